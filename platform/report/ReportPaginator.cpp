/*
 * Walks the rows once, growing the last slice and opening a new one whenever a test holds, so
 * slices are contiguous and their counts add up to rows.
 */
#include "platform/report/ReportPaginator.h"

#include <algorithm>

std::vector<PageSlice> Paginator::pages(int rows) const
{
    // A page must hold at least one row, or the loop below would never place one.
    const int first = std::max(1, firstPageRows);
    const int other = std::max(1, otherPageRows);
    std::vector<PageSlice> out{PageSlice{0, 0}};
    auto newPage = [&](int nextRow) { out.push_back(PageSlice{nextRow, 0}); };

    for (int j = 1; j <= rows; ++j) {
        const int row = j - 1;
        int d = out.back().rowCount;
        if (out.size() > 1 && d >= other) {
            newPage(row);
            d = 0;
        }
        if (out.size() == 1 && d >= first) {
            newPage(row);
            d = 0;
        }
        if (lastRowAloneFrom > 0 && j == rows && out.size() > 1 && d >= lastRowAloneFrom) {
            newPage(row);
            d = 0;
        }
        // Example: shortListMin 2, firstPageRows 5 and 4 rows give [{0,3},{3,1}]; with one row and
        // shortListMin 1, page 1 is left empty.
        if (shortListMin > 0 && out.size() == 1 && rows >= shortListMin && rows <= first && d == rows - 1) {
            newPage(row);
            d = 0;
        }
        ++out.back().rowCount;
        if (breakAfterFullPage && out.back().rowCount >= (out.size() == 1 ? first : other))
            newPage(row + 1);
    }
    return out;
}
