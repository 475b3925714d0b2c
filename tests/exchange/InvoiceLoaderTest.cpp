/*
 * Tests the invoice name rules and the invoice file loader. takesInvoice, deletesInvoice and
 * invoiceMask are checked against ClientCodes, a pair of client code and branch code. LoadBill
 * reads a CP1251 file of tab-separated 31-field lines into Bills rows, one BillList header per
 * document and one margin row per line. LoadBillTest gives each test a fresh database with the
 * startup tables: `load` writes and loads a file, `price` sets pricing the way the pricing does,
 * and `margins` reads it back. The loader tests cover field conversions, rollback when a file
 * fails, and how a reload keeps the pricing of lines that did not change.
 */
#include "app/exchange/InvoiceLoader.h"

#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "support/TempDir.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

using servernames::ClientCodes;

// ---------------------------------------------------------------- names

struct NameCase {
    const char* what;
    // Main code and branch code; a null branch or "0" means the main client.
    ClientCodes client;
    // Whether BillDeleteCheckBox is ticked.
    bool billDelete;
    QString name;
    // Expected takesInvoice result; `deletes` is the expected deletesInvoice result.
    bool takes;
    bool deletes;
};

TEST(InvoiceNames, TakeAndDeleteFollowTheClientAndTheBranchBox)
{
    const ClientCodes main{QStringLiteral("123"), QString()};
    const ClientCodes mainZero{QStringLiteral("123"), QStringLiteral("0")};
    const ClientCodes branch{QStringLiteral("123"), QStringLiteral("2")};
    // A name is taken only when the part after its last point is the code exactly (main client) or
    // the code, '_' and digits (main client) or the code, '_' and this branch's digits (branch),
    // and the name holds no path. A branch invoice is deleted by the main client only when the box
    // is ticked; a branch's own invoice is always deleted.
    const NameCase cases[] = {
        {"main: own invoice", main, false, QStringLiteral("A.123"), true, true},
        {"main: branch 0 is no branch", mainZero, false, QStringLiteral("A.123"), true, true},
        {"main: branch invoice stays", main, false, QStringLiteral("B.123_2"), true, false},
        {"main: branch invoice, box ticked", main, true, QStringLiteral("B.123_2"), true, true},
        {"main: another client's code", main, true, QStringLiteral("C.1234"), false, false},
        {"main: branch part not digits", main, true, QStringLiteral("D.123_2a"), false, false},
        {"main: branch part empty", main, true, QStringLiteral("D.123_"), false, false},
        {"main: no suffix", main, true, QStringLiteral("123"), false, false},
        {"main: underscore only in the prefix", main, false, QStringLiteral("F_1.123"), true, true},
        {"main: suffix after the last point", main, false, QStringLiteral("G.123.7"), false, false},
        {"main: path in the name", main, true, QStringLiteral("../a.123"), false, false},
        {"main: backslash path", main, true, QStringLiteral("..\\a.123"), false, false},
        {"branch: own invoice", branch, false, QStringLiteral("A.123_2"), true, true},
        {"branch: underscore in the prefix", branch, false, QStringLiteral("A_9.123_2"), true, true},
        {"branch: main client's invoice", branch, true, QStringLiteral("A.123"), false, false},
        {"branch: another branch", branch, true, QStringLiteral("A.123_3"), false, false},
        {"branch: longer branch code", branch, true, QStringLiteral("A.123_22"), false, false},
        {"branch: path in the name", branch, true, QStringLiteral("x/A.123_2"), false, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(invoices::takesInvoice(c.name, c.client), c.takes);
        EXPECT_EQ(invoices::deletesInvoice(c.name, c.client, c.billDelete), c.deletes);
    }
}

TEST(InvoiceNames, MasksListTheClientsFiles)
{
    // The main client's mask also lists branch files and longer codes such as C.1234, so
    // takesInvoice has to filter them out.
    EXPECT_EQ(invoices::invoiceMask({QStringLiteral("123"), QString()}), QStringLiteral("*.123*"));
    EXPECT_EQ(invoices::invoiceMask({QStringLiteral("123"), QStringLiteral("0")}), QStringLiteral("*.123*"));
    // A branch lists only its own suffix.
    EXPECT_EQ(invoices::invoiceMask({QStringLiteral("123"), QStringLiteral("2")}), QStringLiteral("*.123_2"));
}

// ---------------------------------------------------------------- loading

// The 31 fields of one invoice line, with usable defaults.
struct LineFields {
    // Fields in file order; index 0 is the document, 1 the code, 28 the supplier.
    QStringList f;

    // Fills fields 0 to 3, 5 to 7 and 14 to 16 with values that load, and 18 to 22 with a single
    // space, which the loader reads as zero.
    LineFields(const QString& doc, const QString& code)
    {
        f = QStringList(31, QString());
        f[0] = doc;
        f[1] = code;
        f[2] = QStringLiteral("05.03.2024");
        f[3] = QStringLiteral("Товар ") + code;
        f[5] = QStringLiteral("10");
        f[6] = QStringLiteral("1");
        f[7] = QStringLiteral("10");
        f[14] = QStringLiteral("9");
        f[15] = QStringLiteral("8");
        f[16] = QStringLiteral("9.5");
        f[18] = f[19] = f[20] = f[21] = f[22] = QStringLiteral(" ");
    }
    // Returns *this so calls can be chained.
    LineFields& set(int i, const QString& v)
    {
        f[i] = v;
        return *this;
    }
    QString text() const { return f.join(u'\t'); }
};

// Each line in CP1251 followed by CRLF, the form LoadBill reads.
QByteArray fileOf(const QList<LineFields>& lines)
{
    QByteArray out;
    for (const LineFields& l : lines)
        out += codepage::toCp1251(l.text()) + "\r\n";
    return out;
}

class LoadBillTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A new database file in this test's temporary directory, so no test sees another's rows.
        database = db::open(dir.file(QStringLiteral("base.abs")));
        schema::createStartupTables(*database);
    }

    // Overwrites the same in.123 on each call; LoadBill takes the path, not the content.
    invoices::BillLoad load(const QByteArray& content)
    {
        dir.write(QStringLiteral("in.123"), content);
        return invoices::LoadBill(*database, dir.file(QStringLiteral("in.123")));
    }

    // Returns the first column of the first row, which is also used to read single values such as
    // a header's quantity.
    int count(const std::string& sql)
    {
        SQLite::Statement q(*database, sql);
        q.executeStep();
        return q.getColumn(0).getInt();
    }

    // Prices one line the way the pricing does: a `margin` row of the line, chosen by its rowid.
    void price(const QString& doc, const QString& code, int occurrence, double margin)
    {
        // OFFSET :n picks the n-th margin row of that code in rowid order, so repeated codes are
        // priced by occurrence; price(doc, "A", 1, 33) sets the second A row to margin 33 and
        // price 43. Exactly one row must change.
        SQLite::Statement q(*database, "UPDATE margin SET margin = :m, percent = 25, price = :m + 10, "
                                       "profit = 1.5, income = 2.5 WHERE rowid = (SELECT rowid FROM margin WHERE "
                                       "doc = :doc AND code = :code ORDER BY rowid LIMIT 1 OFFSET :n)");
        db::bind(q, ":m", margin);
        db::bind(q, ":doc", doc);
        db::bind(q, ":code", code);
        db::bind(q, ":n", occurrence);
        ASSERT_EQ(q.exec(), 1);
    }

    // The `margin` values of a document's lines in their order, "-" for an unpriced line.
    QStringList margins(const QString& doc)
    {
        SQLite::Statement q(*database, "SELECT code, margin FROM margin WHERE doc = :doc ORDER BY rowid");
        db::bind(q, ":doc", doc);
        QStringList out;
        while (q.executeStep())
            out << db::text(q, 0) + u'=' +
                       (db::isNull(q, 1) ? QStringLiteral("-") : num::general(q.getColumn(1).getDouble()));
        return out;
    }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

TEST_F(LoadBillTest, TwoLinesWithEveryConversion)
{
    LineFields first(QStringLiteral("Н-101"), QStringLiteral("1001"));
    first.set(3, QStringLiteral("Аспирин таб. 500мг №10"))
        .set(4, QStringLiteral("Байер 'Шеринг' Фарма"))
        .set(5, QStringLiteral("12.5"))
        .set(6, QStringLiteral("3"))
        .set(7, QStringLiteral("37.1"))
        .set(8, QStringLiteral("01.01.2026"))
        .set(9, QStringLiteral("4601234567890"))
        .set(10, QStringLiteral("AB123"))
        .set(11, QStringLiteral("РОСС RU.001"))
        .set(12, QString())
        .set(13, QStringLiteral("1"))
        .set(14, QStringLiteral("11.55"))
        .set(15, QStringLiteral("10.5"))
        .set(16, QStringLiteral("11.36"))
        .set(17, QStringLiteral("10"))
        .set(18, QStringLiteral(" "))
        .set(19, QStringLiteral("37.1"))
        .set(20, QStringLiteral(" "))
        .set(21, QStringLiteral(" "))
        .set(22, QStringLiteral("33.73"))
        .set(23, QStringLiteral("10130000/010124/0000001"))
        .set(24, QStringLiteral("первый"))
        .set(28, QStringLiteral("ООО Зельвано"))
        .set(30, QStringLiteral("Германия"));
    LineFields second(QStringLiteral("Н-101"), QStringLiteral("1002"));
    second.set(4, QString())
        .set(7, QStringLiteral("0.2"))
        .set(12, QStringLiteral("100.25"))
        .set(13, QStringLiteral("0"))
        .set(18, QStringLiteral("1.5"))
        .set(20, QStringLiteral("0.75"))
        .set(24, QStringLiteral("Д-7"))
        .set(25, QStringLiteral("01.01.2024"))
        .set(26, QStringLiteral("04.03.2024"))
        .set(27, QStringLiteral("30"))
        .set(28, QStringLiteral("ООО Зельвано"))
        .set(29, QStringLiteral("Центральный"));

    const invoices::BillLoad result = load(fileOf({first, second}));
    EXPECT_EQ(result.doc, QStringLiteral("Н-101"));
    EXPECT_EQ(result.lines, 2);
    // The returned total is the sum of the line sums: 37.1 plus 0.2.
    EXPECT_DOUBLE_EQ(result.summ, 37.3);

    SQLite::Statement bills(*database,
                            "SELECT producer, doc, data, code, name, manufacturer, typeof(price), price, "
                            "typeof(quantity), quantity, summ, ExpirationDate, typeof(ean), ean, serial, certificate, "
                            "gosprice IS NULL, typeof(jnvl), jnvl, PriceManufacturer, PriceManufacturerNDS, "
                            "PriceProducer, typeof(nds), nds, typeof(nds10), nds10, SumWithNDS10, nds18, "
                            "SumWithNDS18, summ0, gtd, cennik_counts, country FROM Bills ORDER BY rowid");
    ASSERT_TRUE(bills.executeStep());
    EXPECT_EQ(db::text(bills, 0), QStringLiteral("ООО Зельвано"));
    EXPECT_EQ(db::text(bills, 1), QStringLiteral("Н-101"));
    // The date is converted from dd.MM.yyyy in the file to ISO order.
    EXPECT_EQ(db::text(bills, 2), QStringLiteral("2024-03-05"));
    EXPECT_EQ(db::text(bills, 3), QStringLiteral("1001"));
    EXPECT_EQ(db::text(bills, 4), QStringLiteral("Аспирин таб. 500мг №10"));
    // Apostrophes are removed from the manufacturer.
    EXPECT_EQ(db::text(bills, 5), QStringLiteral("Байер Шеринг Фарма"));
    // The price is stored as real and the quantity as integer.
    EXPECT_EQ(db::text(bills, 6), QStringLiteral("real"));
    EXPECT_DOUBLE_EQ(bills.getColumn(7).getDouble(), 12.5);
    EXPECT_EQ(db::text(bills, 8), QStringLiteral("integer"));
    EXPECT_EQ(bills.getColumn(9).getInt(), 3);
    EXPECT_DOUBLE_EQ(bills.getColumn(10).getDouble(), 37.1);
    // The expiration date is kept as the file's text, with no conversion.
    EXPECT_EQ(db::text(bills, 11), QStringLiteral("01.01.2026"));
    // The barcode stays text, so a long string of digits is not turned into a number.
    EXPECT_EQ(db::text(bills, 12), QStringLiteral("text"));
    EXPECT_EQ(db::text(bills, 13), QStringLiteral("4601234567890"));
    EXPECT_EQ(db::text(bills, 14), QStringLiteral("AB123"));
    EXPECT_EQ(db::text(bills, 15), QStringLiteral("РОСС RU.001"));
    // An empty field 12 becomes NULL; the second line's 100.25 does not.
    EXPECT_EQ(bills.getColumn(16).getInt(), 1);
    EXPECT_EQ(db::text(bills, 17), QStringLiteral("integer"));
    EXPECT_EQ(bills.getColumn(18).getInt(), 1);
    // Field 15 goes to PriceManufacturer, field 14 to PriceManufacturerNDS and field 16 to
    // PriceProducer.
    EXPECT_DOUBLE_EQ(bills.getColumn(19).getDouble(), 10.5);
    EXPECT_DOUBLE_EQ(bills.getColumn(20).getDouble(), 11.55);
    EXPECT_DOUBLE_EQ(bills.getColumn(21).getDouble(), 11.36);
    EXPECT_EQ(db::text(bills, 22), QStringLiteral("integer"));
    EXPECT_EQ(bills.getColumn(23).getInt(), 10);
    EXPECT_EQ(db::text(bills, 24), QStringLiteral("real"));
    // Field 18 held a single space and is stored as 0.
    EXPECT_DOUBLE_EQ(bills.getColumn(25).getDouble(), 0.0);
    EXPECT_DOUBLE_EQ(bills.getColumn(26).getDouble(), 37.1);
    EXPECT_DOUBLE_EQ(bills.getColumn(27).getDouble(), 0.0);
    EXPECT_DOUBLE_EQ(bills.getColumn(28).getDouble(), 0.0);
    EXPECT_DOUBLE_EQ(bills.getColumn(29).getDouble(), 33.73);
    EXPECT_EQ(db::text(bills, 30), QStringLiteral("10130000/010124/0000001"));
    // Each new line starts with cennik_counts 1.
    EXPECT_EQ(bills.getColumn(31).getInt(), 1);
    EXPECT_EQ(db::text(bills, 32), QStringLiteral("Германия"));

    ASSERT_TRUE(bills.executeStep());
    EXPECT_EQ(db::text(bills, 3), QStringLiteral("1002"));
    EXPECT_EQ(db::text(bills, 5), QString());
    EXPECT_EQ(bills.getColumn(16).getInt(), 0);
    EXPECT_EQ(bills.getColumn(18).getInt(), 0);
    EXPECT_DOUBLE_EQ(bills.getColumn(25).getDouble(), 1.5);
    EXPECT_DOUBLE_EQ(bills.getColumn(27).getDouble(), 0.75);
    EXPECT_EQ(bills.getColumn(31).getInt(), 1);
    EXPECT_FALSE(bills.executeStep());

    SQLite::Statement header(*database, "SELECT producer, doc, data, quantity, summ, contract, DateContract, "
                                        "DateOfShipment, PayTime, filial FROM BillList");
    ASSERT_TRUE(header.executeStep());
    EXPECT_EQ(db::text(header, 0), QStringLiteral("ООО Зельвано"));
    EXPECT_EQ(db::text(header, 1), QStringLiteral("Н-101"));
    EXPECT_EQ(db::text(header, 2), QStringLiteral("2024-03-05"));
    // The header counts lines, here 2.
    EXPECT_EQ(header.getColumn(3).getInt(), 2);
    // 37.1 + 0.2 is 37.300000000000004 in binary; the header holds the total's general text form.
    EXPECT_EQ(header.getColumn(4).getDouble(), 37.3);
    // The contract, its date, the shipment date, the pay time and the branch match the second
    // line's values, not the first's.
    EXPECT_EQ(db::text(header, 5), QStringLiteral("Д-7"));
    EXPECT_EQ(db::text(header, 6), QStringLiteral("01.01.2024"));
    EXPECT_EQ(db::text(header, 7), QStringLiteral("04.03.2024"));
    EXPECT_EQ(db::text(header, 8), QStringLiteral("30"));
    EXPECT_EQ(db::text(header, 9), QStringLiteral("Центральный"));
    EXPECT_FALSE(header.executeStep());

    // New lines get a margin row with no pricing.
    EXPECT_EQ(margins(QStringLiteral("Н-101")), (QStringList{QStringLiteral("1001=-"), QStringLiteral("1002=-")}));
}

TEST_F(LoadBillTest, AFileThatFailsLeavesNoRowsAndTheEarlierCopyStays)
{
    // An earlier copy of D1, with price 7, priced with margin 3; every failing load below must
    // leave exactly this.
    load(fileOf({LineFields(QStringLiteral("D1"), QStringLiteral("1")).set(5, QStringLiteral("7"))}));
    price(QStringLiteral("D1"), QStringLiteral("1"), 0, 3);

    struct Case {
        const char* what;
        int field;
        QString value;
        bool shortLine;
    };
    // In each case the first two lines are valid and only the third is broken.
    const Case cases[] = {
        {"line sum not a number", 7, QStringLiteral("abc"), false},
        {"line sum empty", 7, QString(), false},
        {"price with two decimal points", 5, QStringLiteral("1.2.3"), false},
        {"quantity not whole", 6, QStringLiteral("2.5"), false},
        {"date not a date", 2, QStringLiteral("2024-03-05"), false},
        {"VAT not a number", 17, QStringLiteral("десять"), false},
        {"fewer than 31 fields", 0, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineFields third(QStringLiteral("D1"), QStringLiteral("3"));
        if (!c.shortLine)
            third.set(c.field, c.value);
        else
            third.f = third.f.mid(0, 30);
        const QByteArray content = fileOf({LineFields(QStringLiteral("D1"), QStringLiteral("1")),
                                           LineFields(QStringLiteral("D1"), QStringLiteral("2")), third});
        // A short line throws FileError, while a field that does not convert throws
        // ConversionError.
        if (c.shortLine)
            EXPECT_THROW(load(content), servernames::FileError);
        else
            EXPECT_THROW(load(content), num::ConversionError);

        // The earlier rows, header and pricing survive, so neither the new lines nor the deletion
        // of the old ones is committed.
        EXPECT_EQ(count("SELECT count(*) FROM Bills"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM BillList"), 1);
        EXPECT_EQ(margins(QStringLiteral("D1")), QStringList{QStringLiteral("1=3")});
        EXPECT_EQ(count("SELECT count(*) FROM Bills WHERE price = 7"), 1);
    }

    // An empty file and a missing file are both FileError and change nothing.
    EXPECT_THROW(load(QByteArray()), servernames::FileError);
    EXPECT_THROW(invoices::LoadBill(*database, dir.file(QStringLiteral("missing.123"))), servernames::FileError);
    EXPECT_EQ(count("SELECT count(*) FROM Bills"), 1);
}

TEST_F(LoadBillTest, ReloadKeepsThePricingOfUnchangedLinesOnly)
{
    const QString doc = QStringLiteral("B-7");
    // a1 and a2 share code A with quantities 2 and 5; the file order is A, B, A, C.
    auto a1 = [&] { return LineFields(doc, QStringLiteral("A")).set(6, QStringLiteral("2")); };
    auto b = [&] { return LineFields(doc, QStringLiteral("B")).set(5, QStringLiteral("20")); };
    auto a2 = [&] { return LineFields(doc, QStringLiteral("A")).set(6, QStringLiteral("5")); };
    auto c = [&] { return LineFields(doc, QStringLiteral("C")); };
    // Another document priced 55 shows that a reload touches only its own document.
    load(fileOf({LineFields(QStringLiteral("other"), QStringLiteral("A")).set(6, QStringLiteral("2"))}));
    price(QStringLiteral("other"), QStringLiteral("A"), 0, 55);

    struct Case {
        const char* what;
        QList<LineFields> lines;
        QStringList expected;
    };
    const Case cases[] = {
        {"the same file again", {a1(), b(), a2(), c()}, {"A=11", "B=22", "A=33", "C=44"}},
        {"changed supplier price, quantity, producer price and a new line",
         {a1(), b().set(5, QStringLiteral("21")), a2().set(6, QStringLiteral("6")), c().set(15, QStringLiteral("8.01")),
          LineFields(doc, QStringLiteral("D"))},
         {"A=11", "B=-", "A=-", "C=-", "D=-"}},
        {"only the name changed", {a1().set(3, QStringLiteral("новое имя"))}, {"A=11"}},
        {"a line of the code more than before", {a1(), a2(), a2()}, {"A=11", "A=33", "A=-"}},
        {"changed producer price with VAT", {a1().set(14, QStringLiteral("9.1"))}, {"A=-"}},
        {"changed supplier price without VAT", {a1().set(16, QStringLiteral("9.6"))}, {"A=-"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        // Each case starts from the same four lines priced 11, 22, 33 and 44.
        load(fileOf({a1(), b(), a2(), c()}));
        price(doc, QStringLiteral("A"), 0, 11);
        price(doc, QStringLiteral("B"), 0, 22);
        price(doc, QStringLiteral("A"), 1, 33);
        price(doc, QStringLiteral("C"), 0, 44);
        // A missing header (removed by hand, or never written) does not stop the lines being replaced.
        db::exec(*database, QStringLiteral("DELETE FROM BillList WHERE doc = 'B-7'"));

        load(fileOf(cs.lines));
        EXPECT_EQ(margins(doc), cs.expected);
        // Line count, one header, its quantity and cennik_counts all follow the new file.
        EXPECT_EQ(count("SELECT count(*) FROM Bills WHERE doc = 'B-7'"), int(cs.lines.size()));
        EXPECT_EQ(count("SELECT count(*) FROM BillList WHERE doc = 'B-7'"), 1);
        EXPECT_EQ(count("SELECT quantity FROM BillList WHERE doc = 'B-7'"), int(cs.lines.size()));
        EXPECT_EQ(count("SELECT count(*) FROM Bills WHERE doc = 'B-7' AND cennik_counts = 1"), int(cs.lines.size()));
        EXPECT_EQ(margins(QStringLiteral("other")), QStringList{QStringLiteral("A=55")});
    }

    // A kept line keeps every pricing value, not only the markup.
    load(fileOf({a1()}));
    price(doc, QStringLiteral("A"), 0, 11);
    load(fileOf({a1()}));
    SQLite::Statement kept(*database, "SELECT percent, price, profit, income FROM margin WHERE doc = 'B-7'");
    ASSERT_TRUE(kept.executeStep());
    EXPECT_EQ(kept.getColumn(0).getDouble(), 25);
    // The price is the margin plus 10: 11 plus 10 is 21.
    EXPECT_EQ(kept.getColumn(1).getDouble(), 21);
    EXPECT_EQ(kept.getColumn(2).getDouble(), 1.5);
    EXPECT_EQ(kept.getColumn(3).getDouble(), 2.5);
}

// Invoices of every length around the loader's statements of several rows: each line is stored whole, in
// file order, beside its own `margin` row, and a reload pairs each line with its own earlier pricing.
TEST_F(LoadBillTest, EveryLineOfALongInvoiceInFileOrder)
{
    // Sizes on and around 16 and 32.
    for (const int size : {1, 15, 16, 17, 32, 37}) {
        SCOPED_TRACE(size);
        const QString doc = QStringLiteral("L-%1").arg(size);
        QList<LineFields> lines;
        QStringList expected, margined;
        for (int i = 0; i < size; ++i) {
            // Every fifth code comes twice in a row, as a product of two series does.
            const QString code = QStringLiteral("K%1").arg(i % 5 == 4 ? i - 1 : i);
            LineFields line(doc, code);
            // Line i has price "i.25" and quantity i+1.
            line.set(5, QStringLiteral("%1.25").arg(i)).set(6, QString::number(i + 1));
            // Every third line, starting at 0, has a manufacturer with apostrophes, which the
            // loader removes.
            line.set(4, i % 3 ? QStringLiteral("Завод") : QStringLiteral("Завод 'Юг'"));
            // Every seventh line has no date and must be stored as NULL.
            if (i % 7 == 6)
                line.set(2, QString());
            lines << line;
            // Expected row as code:quantity:price:date:manufacturer; for i = 6 that is K6, 7,
            // "6,25", "-" for the empty date, and the manufacturer without apostrophes.
            expected << QStringLiteral("%1:%2:%3,25:%4:%5")
                            .arg(code)
                            .arg(i + 1)
                            .arg(i)
                            .arg(i % 7 == 6 ? QStringLiteral("-") : QStringLiteral("2024-03-05"),
                                 i % 3 ? QStringLiteral("Завод") : QStringLiteral("Завод Юг"));
            // Odd lines will be priced with margin i; for i = 4, the second K3, the line is even
            // and stays "-".
            margined << code + QStringLiteral("=") + (i % 2 ? QString::number(i) : QStringLiteral("-"));
        }
        const auto stored = [&] {
            SQLite::Statement q(*database, "SELECT code, quantity, price, data, manufacturer FROM Bills WHERE doc = "
                                           ":doc ORDER BY rowid");
            db::bind(q, ":doc", doc);
            QStringList out;
            while (q.executeStep())
                out << QStringList{db::text(q, 0), db::text(q, 1), num::general(q.getColumn(2).getDouble()),
                                   db::isNull(q, 3) ? QStringLiteral("-") : db::text(q, 3), db::text(q, 4)}
                           .join(u':');
            return out;
        };
        load(fileOf(lines));
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(count("SELECT count(*) FROM margin WHERE doc = '" + doc.toStdString() + "' AND margin IS NULL"),
                  size);

        // Each odd line priced, then the same file again: each keeps its own pricing.
        QHash<QString, int> occurrence;
        for (int i = 0; i < size; ++i) {
            const QString code = lines[i].f[1];
            const int n = occurrence[code]++;
            if (i % 2)
                price(doc, code, n, i);
        }
        // After the same file again, each line must keep its own margin, not its twin's.
        load(fileOf(lines));
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(margins(doc), margined);
    }
}

} // namespace
