// The order sheet: rows over pages by the page rules, its header and totals, and the "Печать" button of the
// orders tab for the order of the list and for the same order opened.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/OrderSheet.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "platform/report/Report.h"
#include "support/Rows.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <SQLiteCpp/SQLiteCpp.h>

using namespace ordersheet;

namespace
{

// Builds count lines that differ only by their numbered name; price, quantity and sum are fixed
// texts that the sheet prints as given.
std::vector<SheetLine> linesOf(int count)
{
    std::vector<SheetLine> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back({QStringLiteral("Товар %1").arg(i), "10,5", "2", "21"});
    return lines;
}

// Where row j (1-based) went: page index and top; found by its number box in column 1.
std::pair<int, double> placeOfRow(const ReportDocument& report, int j)
{
    // A number box is told apart by x 30, height 30 and size 10: the header cell at x 30 is size 8
    // and the row under the header is 15 high, so neither of them matches.
    for (int p = 0; p < report.pageCount(); ++p)
        for (const ReportText* text : report.page(p).texts())
            if (text->x == 30 && text->h == 30 && text->text == QString::number(j) && text->style.size == 10)
                return {p, text->y};
    // A row that is not found yields (-1, -1), which fails the comparison and shows up in the
    // message.
    return {-1, -1};
}

std::pair<int, double> placeOfTotals(const ReportDocument& report)
{
    for (int p = 0; p < report.pageCount(); ++p)
        if (const ReportText* text = report.page(p).findText("ИТОГО:"))
            return {p, text->y};
    return {-1, -1};
}

// On the first page rows start at 245 and step 30, so row 4 sits at 245 + 3 × 30 = 335. Later
// pages start at 75, and totals sit 30 below the last row. The first page holds ten rows, and its
// last row moves to a new page once it would follow four or more rows, which is why 5 lines need 2
// pages but 4 lines need only one.
TEST(OrderSheetTest, RowsAndTotalsFollowThePageRules)
{
    struct Case {
        int lines;
        int pages;
        std::vector<std::pair<int, std::pair<int, double>>> rows; // row -> (page, top)
        std::pair<int, double> totals;
    };
    const std::vector<Case> cases = {
        {0, 1, {}, {0, 245}},
        {4, 1, {{1, {0, 245}}, {4, {0, 335}}}, {0, 365}},
        {5, 2, {{4, {0, 335}}, {5, {1, 75}}}, {1, 105}},
        {10, 2, {{9, {0, 485}}, {10, {1, 75}}}, {1, 105}},
        {11, 2, {{10, {0, 515}}, {11, {1, 75}}}, {1, 105}},
        {29, 2, {{11, {1, 75}}, {29, {1, 615}}}, {1, 645}},
        {30, 3, {{29, {1, 615}}, {30, {2, 75}}}, {2, 105}},
        // The last row never joins 19 or more rows of a later page; a later page holds 22.
        {32, 3, {{31, {1, 675}}, {32, {2, 75}}}, {2, 105}},
        {34, 3, {{32, {1, 705}}, {33, {2, 75}}, {34, {2, 105}}}, {2, 135}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ReportDocument report;
        // The header's date and total are passed in as finished texts; the total is never worked
        // out from the lines.
        buildSheet(report, {"05.03.2024", "1234,5"}, linesOf(c.lines));
        EXPECT_EQ(report.pageCount(), c.pages);
        for (const auto& [row, place] : c.rows)
            EXPECT_EQ(placeOfRow(report, row), place) << "row " << row;
        EXPECT_EQ(placeOfTotals(report), c.totals);
        // Every later page starts with the table header at 30.
        for (int p = 1; p < report.pageCount(); ++p)
            EXPECT_EQ(report.page(p).textAt(60, 30)->text, "Товар");
    }
}

// The title spans the printable width from 30 to 730 and is centred at size 16.
TEST(OrderSheetTest, TitleHeaderRowAndTotalsAsLaidOut)
{
    ReportDocument report;
    buildSheet(report, {"05.03.2024", "99,9"}, {{"Аспирин", "95,00", "3", "285"}});
    const ReportPage& page = report.page(0);
    const ReportText* title = page.textAt(30, 100);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Заявка от 05.03.2024");
    EXPECT_EQ(std::tuple(title->w, title->h, title->style.size), std::tuple(700.0, 30.0, 16.0));
    EXPECT_EQ(title->style.align, Qt::AlignCenter);

    struct Column {
        double left, width;
        QString title, row;
        double titleSize, rowSize;
    };
    // Each column has a header cell at 200, a 15-high row at 230 and its first line at 245.
    // Headers are size 8 except Товар, and row cells are size 8 except the number. Every cell
    // except the name is centred horizontally.
    for (const Column& c : {Column{30, 30, "№ п/п", "1", 8, 10}, Column{60, 430, "Товар", "Аспирин", 10, 8},
                            Column{490, 80, "Цена", "95,00", 8, 8}, Column{570, 80, "Количество", "3", 8, 8},
                            Column{650, 80, "Сумма", "285", 8, 8}}) {
        SCOPED_TRACE(c.title.toStdString());
        const ReportText* head = page.textAt(c.left, 200);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(std::tuple(head->text, head->w, head->h, head->style.size),
                  std::tuple(c.title, c.width, 30.0, c.titleSize));
        const ReportText* number = page.textAt(c.left, 230);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->h, 15);
        const ReportText* cell = page.textAt(c.left, 245);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(std::tuple(cell->text, cell->w, cell->h, cell->style.size),
                  std::tuple(c.row, c.width, 30.0, c.rowSize));
        EXPECT_TRUE(cell->style.align & Qt::AlignVCenter);
        EXPECT_EQ(bool(cell->style.align & Qt::AlignHCenter), c.left != 60);
    }
    // Only the four inner column borders start at 200; the outer edges at 30 and 730 are not among
    // them.
    std::vector<double> headerEdges;
    for (const ReportVLine* line : page.itemsOf<ReportVLine>())
        if (line->y == 200)
            headerEdges.push_back(line->x);
    EXPECT_EQ(headerEdges, (std::vector<double>{60, 490, 570, 650}));
    // The stored total, not a sum of the lines.
    EXPECT_EQ(page.textAt(650, 275)->text, "99,9");
    // With one line at 245, the totals row falls 30 lower at 275 and prints at size 14.
    EXPECT_EQ(page.textAt(650, 275)->style.size, 14);
}

// Starts the main form and captures each previewed document in shown instead of displaying it. It
// loads orders 7 (05.03) and 8 (06.03) with their lines, sets a March 2024 range so both orders
// list, and selects the first row of the orders tab.
class OrderSheetWindowTest : public ClientFixture
{
  protected:
    void SetUp() override
    {
        form = start();
        ASSERT_TRUE(form->startupCompleted());
        // The interceptor keeps this fixture's pointer, so TearDown must clear it before the
        // fixture is destroyed.
        ReportPreview::setInterceptor([this](const ReportDocument& d) { shown.push_back(d); });
        // The stored sum of order 7, 1000.5, differs from its lines' 25 + 3; the sheet must print
        // the stored value.
        insertRows(*form->DataBase, "orderlist", {"id", "OrderDate", "OrderTime", "quantity", "summ"},
                   {{7, "2024-03-05", "10:00:00", 2, 1000.5}, {8, "2024-03-06", "11:00:00", 1, 1}});
        insertRows(*form->DataBase, "orders", {"id", "Code", "Name", "Price", "quantity", "summ"},
                   {{7, "1", "Бинт", "12,50", 2, 25}, {7, "2", "Анальгин", "3", 1, 3}, {8, "3", "Чужой", "1", 1, 1}});
        control<QDateEdit>(*form, "OrdersDateTimeStart")->setDate(QDate(2024, 3, 1));
        control<QDateEdit>(*form, "OrdersDateTimeEnd")->setDate(QDate(2024, 3, 31));
        control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(1);
        ASSERT_EQ(control<DataGrid>(*form, "ZakazyTableEh")->rowCount(), 2);
        control<DataGrid>(*form, "ZakazyTableEh")->setCurrentRow(0);
    }
    // An empty interceptor lets later tests show previews normally again.
    void TearDown() override { ReportPreview::setInterceptor({}); }

    std::unique_ptr<TMainForm> form;
    std::vector<ReportDocument> shown;
};

// One report comes from the list row and one from the same order opened by a double click; both
// must carry the same header, lines and total.
TEST_F(OrderSheetWindowTest, TheListRowAndTheOpenedOrderPrintTheSame)
{
    control<QPushButton>(*form, "PrintOrderButton")->click();
    form->ordersTab().ZakazyTableEhDblClick();
    ASSERT_TRUE(form->OrderOpened);
    control<QPushButton>(*form, "PrintOrderButton")->click();
    ASSERT_EQ(shown.size(), 2u);
    for (const ReportDocument& report : shown) {
        const ReportPage& page = report.page(0);
        EXPECT_EQ(page.textAt(30, 100)->text, "Заявка от 05.03.2024");
        // The lines in the order the table returns them.
        EXPECT_EQ(page.textAt(60, 245)->text, "Бинт");
        EXPECT_EQ(page.textAt(490, 245)->text, "12,50");
        EXPECT_EQ(page.textAt(60, 275)->text, "Анальгин");
        // Two lines at 245 and 275 put the totals row at 305.
        EXPECT_EQ(page.textAt(650, 305)->text, "1000,5");
        EXPECT_EQ(page.findText("Чужой"), nullptr);
    }
    // errors is collected by ClientFixture; printing from either place must record none.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A 2020 range lists no orders, yet printing still builds a sheet, with an empty date and an empty
// total.
TEST_F(OrderSheetWindowTest, AnEmptyListStillShowsTheSheet)
{
    control<QDateEdit>(*form, "OrdersDateTimeStart")->setDate(QDate(2020, 1, 1));
    control<QDateEdit>(*form, "OrdersDateTimeEnd")->setDate(QDate(2020, 1, 2));
    ASSERT_EQ(control<DataGrid>(*form, "ZakazyTableEh")->rowCount(), 0);
    control<QPushButton>(*form, "PrintOrderButton")->click();
    ASSERT_EQ(shown.size(), 1u);
    const ReportPage& page = shown[0].page(0);
    EXPECT_EQ(page.textAt(30, 100)->text, "Заявка от ");
    // With no lines, the totals row takes the first line's place at 245.
    EXPECT_EQ(page.textAt(430, 245)->text, "ИТОГО:");
    EXPECT_EQ(page.textAt(650, 245)->text, "");
}

} // namespace
