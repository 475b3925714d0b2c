/*
 * Tests how orders become files. `buildOrderFile` joins the `ordernow` lines with the `price`
 * table and writes a Windows-1251 file of ';'-ended fields, named from the client code, the moment
 * and the byte size, without writing to the database. `commitSentOrder` runs afterwards: it
 * archives the sent lines into `orders` and `orderlist` and takes them out of `ordernow`.
 * `buildResendFile` rebuilds a file from the archive, and `markRepeated` then records the repeat
 * status. Other tests cover the comment cleaning, the name and stamp helpers and the quantity
 * checks. `OrderDb` owns a temporary directory holding a database with the startup tables.
 */
#include "app/exchange/OrderFile.h"

#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace
{

using orderfile::OrderFileError;

// A fixed moment and GUID make the file names and the file bytes predictable.
const QDateTime kMoment(QDate(2022, 9, 12), QTime(10, 15, 30));
const QString kGuid = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}");

// `dir` is declared first, so it is destroyed last: the database closes before its directory goes.
struct OrderDb {
    TempDir dir;
    std::unique_ptr<SQLite::Database> database;

    OrderDb()
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
    }

    // Adds a price-list row with a fixed producer, expiry date, balance 10 and prepacking 5.
    // `price` is text with a decimal comma, and `pricebs` is a number. The `limit` column is
    // quoted because LIMIT is an SQL keyword, and a null QVariant leaves it NULL.
    void product(const QString& code, const QString& name, const QString& price, double pricebs,
                 const QVariant& limit = QVariant(), int deficit = 0)
    {
        insertRow(*database, "price",
                  {{"code", code},
                   {"name", name},
                   {"producer", "Завод"},
                   {"price", price},
                   {"ExpirationDate", "01.01.2026"},
                   {"balance", "10"},
                   {"prepacking", "5"},
                   {"\"limit\"", limit},
                   {"pricebs", pricebs},
                   {"deficit", deficit}});
    }

    // An order line. A null QVariant stores NULL in quantity or `summ`.
    void line(const QString& code, const QVariant& quantity, const QVariant& summ)
    {
        insertRow(*database, "ordernow", {{"code", code}, {"quantity", quantity}, {"summ", summ}});
    }

    int count(const char* table) { return database->execAndGet(std::string("SELECT count(*) FROM ") + table).getInt(); }

    // Matches final ".zak" names and the name an order is written under first, which starts with
    // the client code.
    QStringList files() const { return QDir(dir.path()).entryList({"*.zak", "12345*"}, QDir::Files); }

    // Two products and a line whose product has left the price list.
    void standardOrder()
    {
        product("B2", "Бинт", "11,88", 12.5);
        product("A1", "Аспирин «Ё»", "95,00", 100);
        line("B2", 1, 11.88);
        // X9 has no price-list row.
        line("X9", 3, 30.0);
        line("A1", 2, 190.0);
    }
};

TEST(OrderFile, BuiltByteByByteWithoutTouchingTheDatabase)
{
    OrderDb db;
    db.standardOrder();
    const QString comment = QStringLiteral("Срочно;\r\nдо обеда\rи\nвсё");
    const auto order = orderfile::buildOrderFile(*db.database, db.dir.path(), "12345_2", comment, kMoment, kGuid);

    // The lines come out sorted by code (A1 first, though added after B2), and X9 is left out.
    // Each line is code; price text; quantity; sum; `pricebs`; date; time; comment; GUID; with a
    // ';' after every field. A sum of 190 prints as "190", 11.88 as "11,88" and 12.5 as "12,5". In
    // the comment, ";" and "\r\n" each become one space, which gives the two spaces after
    // "Срочно".
    const QByteArray expected = codepage::toCp1251(
        QStringLiteral("A1;95,00;2;190;100;12.09.2022;10.15.30;Срочно  до обеда и всё;{0F8FAD5B-D9CB-469F-A165-"
                       "70867728950E};\r\n"
                       "B2;11,88;1;11,88;12,5;12.09.2022;10.15.30;Срочно  до обеда и всё;{0F8FAD5B-D9CB-469F-A165-"
                       "70867728950E};\r\n"));
    // The name is the sending name, then "@", the file's byte size and ".zak".
    EXPECT_EQ(order.fileName, QStringLiteral("12345_2_2022.09.12_10.15.30@%1.zak").arg(expected.size()));
    EXPECT_EQ(order.size, expected.size());
    EXPECT_EQ(order.filePath, db.dir.file(order.fileName));
    EXPECT_EQ(db.dir.read(order.fileName), expected);
    EXPECT_EQ(db.files(), QStringList{order.fileName}); // the written name is gone
    EXPECT_TRUE(
        expected.startsWith("A1;95,00;2;190;100;12.09.2022;10.15.30;\xD1\xF0\xEE\xF7\xED\xEE  ")); // Windows-1251

    ASSERT_EQ(order.lines.size(), 2u);
    EXPECT_EQ(order.lines[0].code, QStringLiteral("A1"));
    // 190 + 11.88 = 201.88. The 30.0 of X9, which has no product, is not counted.
    EXPECT_DOUBLE_EQ(order.total, 201.88);
    EXPECT_EQ(order.comment, comment);
    // The tables are unchanged: building alone touches no table.
    EXPECT_EQ(db.count("ordernow"), 3);
    EXPECT_EQ(db.count("orders"), 0);
    EXPECT_EQ(db.count("orderlist"), 0);
}

TEST(OrderFile, CommitArchivesTheSentLinesAndKeepsTheOthers)
{
    OrderDb db;
    db.standardOrder();
    const auto order = orderfile::buildOrderFile(*db.database, db.dir.path(), "12345", "", kMoment, kGuid);
    const QDateTime recorded(QDate(2022, 9, 12), QTime(10, 15, 42));
    // Returns the new order id, 1 for an empty archive.
    EXPECT_EQ(orderfile::commitSentOrder(*db.database, order, recorded), 1);

    // Name, producer, expiry date, price text, balance and prepacking are copied from the price
    // list. Quantity is stored as an integer and `summ` as a real, and `lim` stays NULL because
    // the product had no limit.
    SQLite::Statement lines(*db.database, "SELECT id, Code, Name, Producer, ExpirationDate, Price, quantity, "
                                          "typeof(quantity), summ, typeof(summ), balance, prepacking, lim "
                                          "FROM orders ORDER BY rowid");
    ASSERT_TRUE(lines.executeStep());
    EXPECT_EQ(lines.getColumn(0).getInt(), 1);
    EXPECT_EQ(db::text(lines, 1), QStringLiteral("A1"));
    EXPECT_EQ(db::text(lines, 2), QStringLiteral("Аспирин «Ё»"));
    EXPECT_EQ(db::text(lines, 3), QStringLiteral("Завод"));
    EXPECT_EQ(db::text(lines, 4), QStringLiteral("01.01.2026"));
    EXPECT_EQ(db::text(lines, 5), QStringLiteral("95,00"));
    EXPECT_EQ(lines.getColumn(6).getInt(), 2);
    EXPECT_EQ(db::text(lines, 7), QStringLiteral("integer"));
    EXPECT_EQ(lines.getColumn(8).getDouble(), 190.0);
    EXPECT_EQ(db::text(lines, 9), QStringLiteral("real"));
    EXPECT_EQ(db::text(lines, 10), QStringLiteral("10"));
    EXPECT_EQ(db::text(lines, 11), QStringLiteral("5"));
    EXPECT_TRUE(db::isNull(lines, 12));
    ASSERT_TRUE(lines.executeStep());
    EXPECT_EQ(db::text(lines, 1), QStringLiteral("B2"));
    EXPECT_FALSE(lines.executeStep());

    // The date and time come from `recorded` (10:15:42), not from the file's moment. Quantity is
    // the number of lines sent (2), and `summ` is the order total.
    SQLite::Statement list(*db.database, "SELECT id, OrderDate, OrderTime, quantity, summ, status, message, guid "
                                         "FROM orderlist");
    ASSERT_TRUE(list.executeStep());
    EXPECT_EQ(list.getColumn(0).getInt(), 1);
    EXPECT_EQ(db::text(list, 1), QStringLiteral("2022-09-12"));
    EXPECT_EQ(db::text(list, 2), QStringLiteral("10:15:42"));
    EXPECT_EQ(list.getColumn(3).getInt(), 2);
    EXPECT_EQ(list.getColumn(4).getDouble(), 201.88);
    EXPECT_EQ(db::text(list, 5), QStringLiteral("Отправлено!"));
    EXPECT_EQ(db::text(list, 6), QString());
    EXPECT_EQ(db::text(list, 7), kGuid);

    // The line whose product left the price list stays for the operator.
    EXPECT_EQ(db.database->execAndGet("SELECT group_concat(code) FROM ordernow").getString(), "X9");

    // The next order takes the next id; an archive row without lines counts too.
    insertRow(*db.database, "orderlist", {{"id", 7}, {"status", "Принят!"}});
    // A line with a product, so the second order has something to send.
    db.line("A1", 1, 95.0);
    // No GUID is passed here, so one is generated. The regex below checks its braced, upper-case
    // form.
    const auto next = orderfile::buildOrderFile(*db.database, db.dir.path(), "12345", "", kMoment.addSecs(60));
    // Row 7 is the highest id in `orderlist`, so the next order gets 8 even though `orders` holds
    // only id 1.
    EXPECT_EQ(orderfile::commitSentOrder(*db.database, next), 8);
    EXPECT_EQ(db.database->execAndGet("SELECT group_concat(code) FROM ordernow").getString(), "X9");
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
                    .match(next.guid)
                    .hasMatch())
        << qPrintable(next.guid);
}

TEST(OrderFile, NothingToSendWritesNoFile)
{
    OrderDb db;
    db.line("X9", 3, 30.0); // its product is not in the price list
    // The only line has no product, so there is nothing to send: the build throws and no file is
    // left behind.
    EXPECT_THROW(orderfile::buildOrderFile(*db.database, db.dir.path(), "12345", "", kMoment), OrderFileError);
    EXPECT_TRUE(db.files().isEmpty());
    // A client code that leads out of the directory is refused with the same error.
    EXPECT_THROW(orderfile::buildOrderFile(*db.database, db.dir.path(), "../x", "", kMoment), OrderFileError);
}

TEST(OrderFile, CommentKeepsTheNineFields)
{
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {
        {"", ""},        {"до 12", "до 12"},     {"a\r\nb", "a b"},  {"a\rb", "a b"},
        {"a\nb", "a b"}, {"a\r\n\r\nb", "a  b"}, {"a\n\rb", "a  b"}, {"1;2;", "1 2 "},
        {"\r\n", " "},   {"a\tb", "a b"},        {"\t\t;", "   "},   {"до\t12\r\n", "до 12 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(orderfile::orderComment(QString::fromUtf8(c.typed)), QString::fromUtf8(c.sent));
    }

    OrderDb db;
    db.product("A1", "Аспирин", "95,00", 100);
    db.line("A1", 2, 190.0);
    const auto order = orderfile::buildOrderFile(*db.database, db.dir.path(), "12345", "x;y\r\nz\tw", kMoment, kGuid);
    const QByteArray bytes = db.dir.read(order.fileName);
    // Nine ';'-ended fields and one line, so the comment's own ';', CRLF and tab are all gone.
    EXPECT_EQ(bytes.count(';'), 9);
    EXPECT_EQ(bytes.count('\n'), 1);
    EXPECT_EQ(bytes.count('\t'), 0);
    EXPECT_TRUE(bytes.endsWith(";\r\n"));
}

TEST(OrderFile, NamesStampsAndSizes)
{
    // Sending names are code_yyyy.MM.dd_hh.mm.ss. Re-sending names carry only the date, in
    // dd.MM.yyyy, so two re-sendings on the same day share a name.
    EXPECT_EQ(orderfile::sendingName("12345_2", kMoment), QStringLiteral("12345_2_2022.09.12_10.15.30"));
    EXPECT_EQ(orderfile::sendingName("12345", QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("12345_2023.01.02_03.04.05"));
    EXPECT_EQ(orderfile::finalName("12345_2023.01.02_03.04.05", 118),
              QStringLiteral("12345_2023.01.02_03.04.05@118.zak"));
    EXPECT_EQ(orderfile::resendName("12345_2", QDate(2022, 9, 2)), QStringLiteral("12345_2_02.09.2022.zak"));
    EXPECT_EQ(orderfile::repeatStamp(kMoment), QStringLiteral("2022.09.12.10.15.30"));
    EXPECT_EQ(orderfile::repeatStatus(kMoment), QStringLiteral("Повтор!2022.09.12.10.15.30"));
    EXPECT_EQ(orderfile::repeatComment(QVariant(), kMoment), QStringLiteral("Повтор!2022.09.12.10.15.30"));
    // An empty comment counts as none.
    EXPECT_EQ(orderfile::repeatComment(QStringLiteral(""), kMoment), QStringLiteral("Повтор!2022.09.12.10.15.30"));
    // An existing comment gets the repeat status appended after a space. An empty or null comment
    // becomes the status alone.
    EXPECT_EQ(orderfile::repeatComment(QStringLiteral("до обеда"), kMoment),
              QStringLiteral("до обеда Повтор!2022.09.12.10.15.30"));

    TempDir dir;
    dir.write("f", QByteArray(1234, 'x'));
    EXPECT_EQ(orderfile::GetFileSizes(dir.file("f")), 1234);
    // A missing file gives -1 rather than 0.
    EXPECT_EQ(orderfile::GetFileSizes(dir.file("missing")), -1);
}

TEST(OrderFile, QuantityChecksAndSpecialItems)
{
    OrderDb db;
    // A and B have a minimum of 5, while C and E are marked `deficit`.
    db.product("A", "Анальгин", "1,00", 1, 5);
    db.product("B", "Бинт", "1,00", 1, 5);
    db.product("C", "Вата", "1,00", 1, QVariant(), 1);
    db.product("D", "Гель", "1,00", 1);
    db.product("E", "Душица", "1,00", 1, QVariant(), 1);
    db.line("A", 3, 3.0); // below the minimum
    db.line("B", 5, 5.0); // at the minimum
    db.line("C", 0, QVariant());
    db.line("D", QVariant(), QVariant());
    db.line("E", 1, 1.0);
    db.line("E", 2, 2.0);
    db.line("X", 0, QVariant()); // no product: not examined
    // A is below its minimum, C has quantity 0 and D a NULL one. B at exactly 5 passes, and the X
    // line has no product to check.
    EXPECT_EQ(orderfile::badQuantityNames(*db.database), (QStringList{"Анальгин", "Вата", "Гель"}));
    // Products marked `deficit` that have lines. E is named once despite its two lines.
    EXPECT_EQ(orderfile::specialItemNames(*db.database), (QStringList{"Вата", "Душица"}));
}

TEST(OrderFile, ResendFileFromTheArchive)
{
    OrderDb db;
    db.product("A1", "Аспирин", "96,00", 101.5);
    insertRow(
        *db.database, "orderlist",
        {{"id", 4}, {"status", "Отправлено!"}, {"message", {}}, {"guid", "{0F8FAD5B-D9CB-469F-A165-70867728950E}"}});
    // Order 4 archives A1 and a code that has left the price list. The order 5 row must not leak
    // into order 4's file.
    insertRows(*db.database, "orders", {"id", "Code", "Price", "quantity", "summ"},
               {{4, "A1", "95,00", 2, 190.5}, {4, "GONE", "1,00", 1, 1}, {5, "A1", "1,00", 9, 9}});

    // Only lines whose code is still in the price list are written, so GONE is dropped and `lines`
    // is 1. Price and sum come from the archive (95,00 and 190,5), while `pricebs` comes from the
    // current price list (101,5). Since the archived message is NULL, the comment is just the
    // repeat status.
    const auto first = orderfile::buildResendFile(*db.database, 4, db.dir.path(), "12345_2", kMoment);
    EXPECT_EQ(first.fileName, QStringLiteral("12345_2_12.09.2022.zak"));
    EXPECT_EQ(first.lines, 1);
    EXPECT_EQ(first.status, QStringLiteral("Повтор!2022.09.12.10.15.30"));
    const QByteArray expected = codepage::toCp1251(
        QStringLiteral("A1;95,00;2;190,5;101,5;12.09.2022;10.15.30;Повтор!2022.09.12.10.15.30;{0F8FAD5B-D9CB-469F-A165-"
                       "70867728950E};\r\n"));
    EXPECT_EQ(db.dir.read(first.fileName), expected);
    EXPECT_EQ(first.size, expected.size());
    // Building the file leaves the archived status unchanged, and only `markRepeated` below
    // changes it.
    EXPECT_EQ(db.database->execAndGet("SELECT status FROM orderlist WHERE id = 4").getString(), "Отправлено!");

    // A later re-sending the same day replaces the file; the comment rule applies to the archived comment.
    db::exec(*db.database, "UPDATE orderlist SET message = 'до;обеда' WHERE id = 4");
    const QDateTime later = kMoment.addSecs(3600);
    // The same day gives the same name, so the second file replaces the first. The ';' in the
    // archived message is cleaned to a space.
    const auto second = orderfile::buildResendFile(*db.database, 4, db.dir.path(), "12345_2", later);
    EXPECT_EQ(second.fileName, first.fileName);
    EXPECT_TRUE(db.dir.read(second.fileName)
                    .contains(codepage::toCp1251(QStringLiteral(";11.15.30;до обеда Повтор!2022.09.12.11.15.30;"))));

    orderfile::markRepeated(*db.database, 4, second.status);
    EXPECT_EQ(db.database->execAndGet("SELECT status FROM orderlist WHERE id = 4").getString(),
              "Повтор!2022.09.12.11.15.30");

    // An unknown id throws. So does order 6, whose only line has left the price list.
    EXPECT_THROW(orderfile::buildResendFile(*db.database, 99, db.dir.path(), "12345", kMoment), OrderFileError);
    insertRow(*db.database, "orderlist", {{"id", 6}});
    insertRow(*db.database, "orders", {{"id", 6}, {"Code", "GONE"}});
    EXPECT_THROW(orderfile::buildResendFile(*db.database, 6, db.dir.path(), "12345", kMoment), OrderFileError);
}

} // namespace
