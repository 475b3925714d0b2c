/*
 * Checks the archive of past orders against an in-memory copy of its tables. Headers go into
 * orderlist and lines go into orders through the two helpers. The archive's own list and line
 * queries are then run and their results compared. The tests also cover deleting one order and
 * moving an archived order into the current order, including the case where a move fails partway.
 */
#include "app/shell/OrderArchive.h"
#include "OrderingFixture.h"
#include "platform/core/Numbers.h"
#include "support/Rows.h"

#include <SQLiteCpp/SQLiteCpp.h>

class OrderArchiveTest : public OrderingFixture
{
  protected:
    // Only the id, date and time vary; quantity, sum and status are fixed because the range tests
    // look at nothing else.
    void addOrder(int id, const char* date, const char* time = "10:00:00")
    {
        insertRow(*database, "orderlist",
                  {{"id", id},
                   {"OrderDate", QString(date)},
                   {"OrderTime", QString(time)},
                   {"quantity", 1},
                   {"summ", 10.0},
                   {"status", QStringLiteral("Отправлен")}});
    }
    // The price goes in as text with a decimal comma, as in "5,00", so a move has to convert it
    // and can fail on it.
    void addLine(int id, const QString& code, const QVariant& quantity, const QString& price)
    {
        insertRow(*database, "orders",
                  {{"id", id},
                   {"Code", code},
                   {"Name", QStringLiteral("x")},
                   {"Price", price},
                   {"quantity", quantity},
                   {"summ", 0}});
    }
    // Runs the archive's own list query with the range bound to it and returns column 0 in query
    // order, so a test checks both which orders come back and their sequence.
    QStringList ids(const QDate& start, const QDate& end)
    {
        SQLite::Statement query(*database, archive::orderListSelect().toStdString());
        archive::bindRange(query, start, end);
        QStringList list;
        while (query.executeStep())
            list << db::text(query, 0);
        return list;
    }
    // Counts every row of the named table; the table name is spliced into the SQL, so only fixed
    // names are passed.
    qlonglong count(const char* table) { return scalar(std::string("SELECT count(*) FROM ") + table).toLongLong(); }
};

TEST_F(OrderArchiveTest, RangesIncludeBothDaysAcrossMonthsAndYears)
{
    addOrder(1, "2024-01-31");
    addOrder(2, "2024-02-01", "09:00:00");
    addOrder(3, "2024-02-01", "08:00:00");
    addOrder(4, "2024-02-29");
    addOrder(5, "2024-03-01");
    addOrder(6, "2023-12-31");
    const struct {
        QDate start, end;
        QStringList ids;
    } cases[] = {
        {{2024, 1, 31}, {2024, 2, 29}, {"1", "3", "2", "4"}},
        {{2024, 2, 1}, {2024, 2, 1}, {"3", "2"}},
        {{2023, 12, 1}, {2024, 1, 31}, {"6", "1"}},
        {{2024, 3, 1}, {2024, 2, 1}, {}},
        {{2024, 4, 1}, {2024, 4, 30}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.start, c.end), c.ids) << c.start.toString().toStdString();
}

TEST_F(OrderArchiveTest, OpensAndDeletesOneOrder)
{
    addOrder(1, "2024-01-31");
    addOrder(2, "2024-02-01");
    addLine(1, "10", 2, "5,00");
    addLine(2, "20", 1, "7,00");
    addLine(2, "21", 3, "1,00");
    SQLite::Statement lines(*database, archive::orderLinesSelect().toStdString());
    // Only order 2's lines come back; column 1 is the line's code, so order 1's code "10" must be
    // absent.
    db::bind(lines, ":id", 2);
    QStringList codes;
    while (lines.executeStep())
        codes << db::text(lines, 1);
    EXPECT_EQ(codes, QStringList({"20", "21"}));

    // Removes the header and both lines of order 2, and leaves order 1 with its single line.
    archive::deleteOrder(*database, 2);
    EXPECT_EQ(count("orderlist"), 1);
    EXPECT_EQ(count("orders"), 1);
}

TEST_F(OrderArchiveTest, MovePricesAtTodayOrTheArchivedPriceAndDoesNotMerge)
{
    addPrice({"10", "Бинт", "6,50"});
    addOrderLine("10", 1, 6.5);
    addOrder(7, "2024-01-31");
    addLine(7, "10", 2, "5,00");
    addLine(7, "gone", 3, "1,25");
    // Returns the 2 lines moved. Code 10 takes today's price: 2 × 6.5 = 13.0 rather than 2 × 5,00.
    // "gone" is not in the price list and keeps its archived 1,25: 3 × 1.25 = 3.75. The existing
    // 10:1 line stays a separate row, and the archived order is removed.
    EXPECT_EQ(archive::moveToCurrentOrder(*database, 7), 2);
    EXPECT_EQ(orderRows(), QStringList({"10:1:6.5", "10:2:13.0", "gone:3:3.75"}));
    EXPECT_EQ(count("orderlist"), 0);
    EXPECT_EQ(count("orders"), 0);
}

TEST_F(OrderArchiveTest, AMoveThatFailsChangesNothing)
{
    addPrice({"10", "Бинт", "6,50"});
    addOrder(7, "2024-01-31");
    addLine(7, "10", 2, "5,00");
    addLine(7, "gone", 3, "бесплатно");
    EXPECT_THROW(archive::moveToCurrentOrder(*database, 7), num::ConversionError);
    EXPECT_TRUE(orderRows().isEmpty());
    EXPECT_EQ(count("orderlist"), 1);
    EXPECT_EQ(count("orders"), 2);
}
