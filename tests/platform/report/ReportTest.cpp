/*
 * Tests the row paginator and the report page model. The paginator test runs a table of rules and
 * row counts through pages and checks both the rows per page and that the slices run back to back
 * from row 0 to the total. The document test builds pages through ReportBuilder and directly, then
 * reads back sizes, positions, style defaults and item lists.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportPaginator.h"

#include <gtest/gtest.h>

namespace
{

// Keeps only each slice's row count, so a whole page list compares against an expected vector in
// one check.
std::vector<int> rowCounts(const std::vector<PageSlice>& pages)
{
    std::vector<int> out;
    for (const PageSlice& p : pages)
        out.push_back(p.rowCount);
    return out;
}

} // namespace

TEST(Paginator, SplitsRowsByTheDocumentsPageRules)
{
    const Paginator order{.firstPageRows = 25, .otherPageRows = 31};
    // Per the expected splits, 5 to 10 rows still leave the last row alone on a second page (5 →
    // 4, 1). A last page that would hold 19 to 22 rows keeps all but one (30 → 10, 19, 1; 32 → 10,
    // 21, 1), while 33 fills a page and has one over anyway.
    const Paginator note{.firstPageRows = 10, .otherPageRows = 22, .lastRowAloneFrom = 19, .shortListMin = 5};
    const Paginator pricing{.firstPageRows = 8, .otherPageRows = 21, .lastRowAloneFrom = 19};
    // A page filled exactly is followed by an empty one (40 → 40, 0; 80 → 40, 40, 0).
    const Paginator tags{.firstPageRows = 40, .otherPageRows = 40, .breakAfterFullPage = true};
    struct Case {
        const char* label;
        Paginator rules;
        int rows;
        std::vector<int> pages;
    } cases[] = {
        {"order, empty", order, 0, {0}},
        {"order", order, 25, {25}},
        {"order", order, 26, {25, 1}},
        {"order", order, 56, {25, 31}},
        {"order", order, 57, {25, 31, 1}},
        {"order", order, 60, {25, 31, 4}},
        {"note, empty", note, 0, {0}},
        {"note", note, 4, {4}},
        {"note, short list", note, 5, {4, 1}},
        {"note, short list", note, 10, {9, 1}},
        {"note", note, 11, {10, 1}},
        {"note", note, 29, {10, 19}},
        {"note, last row alone", note, 30, {10, 19, 1}},
        {"note, last row alone", note, 32, {10, 21, 1}},
        {"note, full later page", note, 33, {10, 22, 1}},
        {"note", note, 55, {10, 22, 22, 1}},
        {"pricing", pricing, 8, {8}},
        {"pricing", pricing, 9, {8, 1}},
        {"pricing", pricing, 27, {8, 19}},
        {"pricing", pricing, 28, {8, 19, 1}},
        {"pricing", pricing, 29, {8, 20, 1}},
        {"pricing", pricing, 30, {8, 21, 1}},
        {"tags", tags, 7, {7}},
        {"tags, full page begins another", tags, 40, {40, 0}},
        {"tags", tags, 41, {40, 1}},
        {"tags", tags, 80, {40, 40, 0}},
    };
    for (const Case& c : cases) {
        const auto pages = c.rules.pages(c.rows);
        EXPECT_EQ(rowCounts(pages), c.pages) << c.label << ", " << c.rows << " rows";
        // The slices must tile the rows: each starts where the last ended and together they sum to
        // rows, with 0 rows giving one empty slice.
        int next = 0;
        for (const PageSlice& p : pages) {
            EXPECT_EQ(p.firstRow, next) << c.label << ", " << c.rows << " rows: pages follow each other";
            next += p.rowCount;
        }
        EXPECT_EQ(next, c.rows);
    }
}

TEST(ReportDocument, PagesHoldTheirObjectsAtTheGivenPositions)
{
    ReportDocument doc;
    ReportBuilder b(doc);
    // Adding before any newPage still lands on page 0, which is created at this point.
    b.addText(30, 100, 750, 30, "first page, made on demand");
    // This reference is used after another page is added, so pages must keep their address as the
    // document grows.
    ReportPage& first = doc.page(0);
    b.newPage(ReportOrientation::Landscape);
    b.addText(930, 20, 160, 50, "Унифицированная форма", {.size = 6});
    b.addRect(1020, 75, 50, 240, 2);
    b.addHLine(150, 120, 770);
    b.addVLine(45, 360, 75);
    b.addPicture(20, 20, 1050, 1050, {QByteArray("picture"), QSize(10, 10)}, ReportPictureFit::KeepAspect);
    first.addText(30, 200, 30, 50, "№ п/п", {.bold = true, .align = Qt::AlignCenter});

    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.page(0).orientation(), ReportOrientation::Portrait);
    // 794 by 1123 is A4 in pixels at 96 per inch, and landscape swaps the two.
    EXPECT_EQ(doc.page(0).width(), 794);
    EXPECT_EQ(doc.page(0).height(), 1123);
    EXPECT_EQ(doc.page(1).width(), 1123);
    EXPECT_EQ(doc.page(1).height(), 794);

    const ReportText* header = doc.page(0).findText("№ п/п");
    ASSERT_NE(header, nullptr) << "a page keeps its place while later pages are added";
    EXPECT_EQ(header->x, 30);
    EXPECT_TRUE(header->style.bold);
    EXPECT_EQ(header->style.align, Qt::AlignCenter);

    const ReportText* form = doc.page(1).textAt(930, 20);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->text, "Унифицированная форма");
    EXPECT_EQ(form->style.size, 6);
    // Only the size was given, so the other values checked here are the text style's defaults.
    EXPECT_EQ(form->style.family, "Arial");
    EXPECT_EQ(form->style.align, Qt::AlignLeft | Qt::AlignTop);
    EXPECT_TRUE(form->style.wordWrap);
    EXPECT_TRUE(form->style.clip);
    EXPECT_EQ(form->style.frameWidth, 0);
    ASSERT_EQ(doc.page(1).itemsOf<ReportRect>().size(), 1u);
    EXPECT_EQ(doc.page(1).itemsOf<ReportRect>()[0]->frameWidth, 2);
    EXPECT_EQ(doc.page(1).itemsOf<ReportHLine>()[0]->length, 770);
    EXPECT_EQ(doc.page(1).itemsOf<ReportVLine>()[0]->height, 75);
    // Five items on page 1: the text, the rect, both lines and the picture.
    EXPECT_EQ(doc.page(1).items().size(), 5u);
    EXPECT_EQ(doc.page(0).texts().size(), 2u);
}
