#pragma once

#include <vector>

// The rows of one page: rows firstRow .. firstRow + rowCount - 1 (0-based) of the document's table.
struct PageSlice {
    int firstRow = 0;
    int rowCount = 0;
    bool operator==(const PageSlice&) const = default;
};

// How a table of rows is split into pages. Before each row is placed, these tests are made in this order, and each
// one that holds starts a new page:
//  1. a later page already holds otherPageRows rows;
//  2. page 1 already holds firstPageRows rows;
//  3. (lastRowAloneFrom > 0) the row is the last one, and the later page it would go onto already holds
//     lastRowAloneFrom rows or more: the last row, and what follows the table, go onto a new page;
//  4. (shortListMin > 0) the table has shortListMin to firstPageRows rows and this is its last row, still on page 1:
//     it goes onto page 2 with what follows the table.
// With breakAfterFullPage a new page starts as soon as a page is full, so a full last page is followed by an
// empty one.
struct Paginator {
    int firstPageRows = 0;
    int otherPageRows = 0;
    int lastRowAloneFrom = 0;
    int shortListMin = 0;
    bool breakAfterFullPage = false;

    // Always at least one page (an empty table prints its first page with no rows).
    std::vector<PageSlice> pages(int rows) const;
};
