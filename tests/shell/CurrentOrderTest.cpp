/*
 * Exercises the current order: the query that lists ordernow lines against the price list, the
 * rule that turns digits typed on a line into its quantity and sum, the row colours and the paged
 * printout. The fixture hands QuantityTyping a clock that returns the member now, so a test moves
 * time by adding milliseconds to it. Every keystroke goes through line(), which reloads the grid
 * first, so the quantity and price given to the typing are those the grid shows at that moment.
 * orderRows() reads the lines back as code:quantity:sum.
 */
#include "app/shell/CurrentOrder.h"
#include "OrderingFixture.h"
#include "app/shell/PriceQuery.h"
#include "platform/core/Numbers.h"
#include "platform/gui/GridModel.h"

#include <SQLiteCpp/SQLiteCpp.h>

using currentorder::QuantityTyping;

class CurrentOrderTest : public OrderingFixture
{
  protected:
    qint64 now = 1'000'000;
    QuantityTyping typing{[this] { return now; }};
    GridModel model;

    void show(const QString& condition = {})
    {
        SQLite::Statement query(*database, currentorder::orderSelect(condition).toStdString());
        model.load(query);
    }
    // Finds the grid row by the rowid in the kRowId column, the query's last column; a code alone
    // cannot single out a line when it repeats.
    int rowOf(qint64 rowId) { return model.findText(model.column(currentorder::kRowId), QString::number(rowId)); }
    QuantityTyping::Line line(qint64 rowId)
    {
        show();
        const int r = rowOf(rowId);
        return {rowId, model.value(r, "Колво"), model.value(r, "Цена")};
    }
    void type(qint64 rowId, int digit) { typing.digit(*database, line(rowId), digit); }
    void erase(qint64 rowId) { typing.erase(*database, line(rowId)); }
};

// A line whose product has left the price list is neither shown nor counted, and stays in `ordernow`.
TEST_F(CurrentOrderTest, ShowsTheLinesOfListedProductsAndNarrowsByGroups)
{
    addPrice({"1", "Бинт", "5,00", 0, " ", "5"});
    addPrice({"2", "Аспирин", "10,00", 0, " ", "1"});
    // Adding a code already in the order adds no second line: two calls leave one line with
    // quantity 0.
    currentorder::addProduct(*database, "1");
    currentorder::addProduct(*database, "1");
    addOrderLine("2", 3, 30.0);
    addOrderLine("2", 4, 40.0);
    addOrderLine("gone", 2, 8.0);
    EXPECT_EQ(orderRows(), QStringList({"1:0:", "2:3:30.0", "2:4:40.0", "gone:2:8.0"}));

    show();
    QStringList shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.text(r, "Код") + '/' + model.text(r, "Наименование");
    // Lines come sorted by name, and the line for code gone, absent from the price list, is not
    // shown.
    EXPECT_EQ(shown, QStringList({"2/Аспирин", "2/Аспирин", "1/Бинт"}));
    EXPECT_EQ(model.columnName(model.columnCount() - 1), currentorder::kRowId);
    // The window's footer counts the lines it shows, as the printout does.
    EXPECT_EQ(model.columnSum(model.column("Колво")), 7);
    // Only shown lines count: quantity 3 + 4 + 0 = 7 and sum 30 + 40 = 70, leaving out the
    // unlisted line's 2 and 8.
    EXPECT_EQ(model.columnSum(model.column("Сумма")), 70);

    show(price::SqlCondition({false, false, false, false, true}));
    shown.clear();
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.text(r, "Код");
    EXPECT_EQ(shown, QStringList({"1"}));

    const auto printed = currentorder::printLines(*database);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0].name, "Аспирин");
    EXPECT_EQ(printed[2].name, "Бинт");
    EXPECT_EQ(orderRows().last(), "gone:2:8.0");

    currentorder::clear(*database);
    EXPECT_TRUE(orderRows().isEmpty());
}

TEST_F(CurrentOrderTest, DigitsWithinThreeSecondsOnOneLineAppend)
{
    addPrice({"1", "Бинт", "2,50"});
    addPrice({"2", "Вата", "1,00"});
    const qint64 a = addOrderLine("1", 0);
    const qint64 b = addOrderLine("2", 7, 7.0);

    // 2999 ms after the first digit the second one appends, 12 × 2,50 = 30.0; at 3000 ms the
    // window has closed and 5 starts a new quantity, 12.5.
    type(a, 1);
    now += 2999;
    type(a, 2);
    EXPECT_EQ(orderRows().at(0), "1:12:30.0");
    now += 3000;
    type(a, 5);
    EXPECT_EQ(orderRows().at(0), "1:5:12.5");

    // Another line within the 3 s: a new quantity there, never the old line's digits.
    now += 100;
    type(b, 3);
    EXPECT_EQ(orderRows(), QStringList({"1:5:12.5", "2:3:3.0"}));
    now += 100;
    // Going back to a within 100 ms still restarts it: the last typed line was b, so 4 replaces 5
    // rather than making 54.
    type(a, 4);
    EXPECT_EQ(orderRows().at(0), "1:4:10.0");

    // stop() ends the typing at once, so 9 replaces 4 with no time passing: 9 × 2,50 = 22.5.
    typing.stop();
    type(a, 9);
    EXPECT_EQ(orderRows().at(0), "1:9:22.5");
}

TEST_F(CurrentOrderTest, DeleteZeroesThenRemovesAndAddressesOneLineOfARepeatedCode)
{
    addPrice({"1", "Бинт", "2,00"});
    const qint64 first = addOrderLine("1", 12, 24.0);
    const qint64 second = addOrderLine("1", 6, 12.0);

    // A first delete zeroes the line and clears its sum; typing then fills only the line of that
    // rowid, 5 × 2,00 = 10.0, and leaves the other line of code 1 as it was.
    erase(first);
    EXPECT_EQ(orderRows(), QStringList({"1:0:", "1:6:12.0"}));
    now += 10;
    type(first, 5);
    EXPECT_EQ(orderRows(), QStringList({"1:5:10.0", "1:6:12.0"}));

    erase(second);
    now += 10;
    // A second delete on a line already zeroed removes it, and the typing then points at no row.
    erase(second);
    EXPECT_EQ(orderRows(), QStringList({"1:5:10.0"}));
    EXPECT_EQ(typing.typingRow(), -1);
}

TEST_F(CurrentOrderTest, BadPriceOrOverflowLeavesTheLineUnchanged)
{
    addPrice({"1", "Бинт", "нет"});
    addPrice({"2", "Вата", "1,00"});
    const qint64 a = addOrderLine("1", 2, 4.0);
    const qint64 b = addOrderLine("2", 0);
    const qint64 gone = addOrderLine("x", 1);
    // The price text нет cannot be converted, and the unlisted line x is not in the grid to give a
    // price, so both throw and keep their values.
    EXPECT_THROW(type(a, 3), num::ConversionError);
    EXPECT_THROW(type(gone, 3), num::ConversionError);
    // Nine digits typed with no time passing build 214748364; a tenth would make 2147483648, past
    // the largest 32-bit int 2147483647, so it throws and the line keeps its value.
    for (int d : {2, 1, 4, 7, 4, 8, 3, 6, 4})
        type(b, d);
    EXPECT_EQ(orderRows().at(1), "2:214748364:214748364.0");
    EXPECT_THROW(type(b, 8), num::ConversionError);
    EXPECT_EQ(orderRows(), QStringList({"1:2:4.0", "2:214748364:214748364.0", "x:1:"}));
}

// Each case gives the cold mark, the limit, the quantity and the expected colour, or none; a
// non-numeric limit gives no colour, and a null or negative quantity gets the colour zero gets.
TEST(CurrentOrderRules, RowColours)
{
    const QVariant none(QStringLiteral(" ")), cold(QStringLiteral("+2..+8"));
    const struct {
        QVariant cold, limit, quantity;
        std::optional<int> color;
    } cases[] = {
        {none, 0LL, 0LL, 255},
        {none, 5LL, 3LL, 947949},
        {none, 5LL, 30LL, std::nullopt},
        {cold, 0LL, 30LL, 16760576},
        {cold, 5LL, 3LL, 947949},
        {cold, 5LL, 0LL, 255},
        {none, "abc", 3LL, std::nullopt},
        {none, 5LL, QVariant(), 255},
        {none, 0LL, -2LL, 255},
        {QVariant(), QVariant(), 2LL, 16760576},
    };
    for (const auto& c : cases)
        EXPECT_EQ(currentorder::rowColor(c.cold, c.limit, c.quantity), c.color)
            << c.limit.toString().toStdString() << " " << c.quantity.toString().toStdString();
}

TEST(CurrentOrderPrintout, PagesHold25ThenThirtyOneLinesAndTotalsThePrintedOnes)
{
    const auto lines = [](int n) {
        std::vector<currentorder::PrintLine> list;
        // Quantities cycle 0, 1, 2; the sum is 1.25 times the quantity, or null when it is 0.
        for (int i = 0; i < n; ++i)
            list.push_back({QStringLiteral("Товар %1").arg(i + 1), "01.01.2030", "5", QVariant(qlonglong(i % 3)),
                            i % 3 ? QVariant(1.25 * (i % 3)) : QVariant()});
        return list;
    };
    const struct {
        int lines;
        std::vector<int> rowsPerPage;
    } cases[] = {{1, {1}}, {25, {25}}, {26, {25, 1}}, {56, {25, 31}}, {57, {25, 31, 1}}};
    // The first page puts its header at y 200 and later pages at 30; rows start 50 below it, 30
    // apart, and the totals take the next row on the last page only, so for 57 lines the third
    // page holds one row and its totals sit at 80 + 30 = 110.
    for (const auto& c : cases) {
        const auto document = currentorder::buildPrintout(lines(c.lines), QDate(2024, 3, 5));
        ASSERT_EQ(document.pageCount(), int(c.rowsPerPage.size())) << c.lines;
        int number = 0;
        for (int p = 0; p < document.pageCount(); ++p) {
            const ReportPage& page = document.page(p);
            const double header = p == 0 ? 200 : 30;
            ASSERT_NE(page.textAt(60, header), nullptr);
            EXPECT_EQ(page.textAt(60, header)->text, "Наименование");
            EXPECT_TRUE(page.textAt(60, header)->style.bold);
            for (int r = 0; r < c.rowsPerPage[size_t(p)]; ++r) {
                const ReportText* cell = page.textAt(30, header + 50 + 30 * r);
                ASSERT_NE(cell, nullptr) << c.lines << " page " << p << " row " << r;
                EXPECT_EQ(cell->text, QString::number(++number));
            }
            EXPECT_EQ(page.findText("ИТОГО:") != nullptr, p == document.pageCount() - 1);
        }
        const ReportPage& last = document.page(document.pageCount() - 1);
        const double totalsTop = (document.pageCount() == 1 ? 250 : 80) + 30 * c.rowsPerPage.back();
        EXPECT_EQ(last.textAt(430, totalsTop)->text, "ИТОГО:");
        double quantity = 0;
        for (int i = 0; i < c.lines; ++i)
            quantity += i % 3;
        EXPECT_EQ(last.textAt(660, totalsTop)->text, num::general(quantity));
        EXPECT_EQ(last.textAt(720, totalsTop)->text, num::general(1.25 * quantity));
    }
    const auto document = currentorder::buildPrintout(lines(3), QDate(2024, 3, 5));
    const ReportText* title = document.page(0).textAt(30, 100);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Формирование заказа от 05.03.2024");
    EXPECT_EQ(title->style.size, 16);
    // The second line, one row below the first, shows its sum with a decimal comma; the first
    // shows quantity 0 and an empty sum for its null.
    EXPECT_EQ(document.page(0).textAt(720, 280)->text, "1,25");
    EXPECT_EQ(document.page(0).textAt(660, 250)->text, "0");
    EXPECT_EQ(document.page(0).textAt(720, 250)->text, "");
}
