/*
 * Checks the pricing store against a fresh SQLite database for each test. `addLine` writes `Bills`
 * rows, mostly with a matching `margin` row, and the calls under test fill or clear that row's
 * percent, margin, retail price, profit and income. `priceInvoice` prices a whole invoice and adds
 * `storage` rows, while `applyPercentKey`, `applyRetailPrice` and `setTagCount` change one line
 * found through `readInvoiceLines`. Results are read back through `marginOf` in the decimal-comma
 * form of `num::general` and compared with values worked out by hand. Other tests cover the
 * choices saved in the config row and the band and cap texts kept in an ini file.
 */
#include "app/documents/PricingStore.h"

#include "app/documents/ConsignmentNote.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/PricingSheet.h"

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/Numbers.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace pricing;

namespace
{

// Fields are variants so any price, the quantity or the vital mark can be left null, as the tests
// of missing values need. The four prices fill the manufacturer's and the supplier's price
// columns, each without and with VAT.
struct BillRow {
    QString doc;
    QString code;
    QString name;
    QVariant producerNoVat, producerVat, supplierNoVat, supplierVat;
    QVariant quantity;
    QVariant vital;
};

class PricingStoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
    }

    // Each line starts with a tag count of 1; without `withMargin`, the line gets no `margin` row.
    void addLine(const BillRow& row, bool withMargin = true)
    {
        insertRow(*database, "Bills",
                  {{"producer", QStringLiteral("Поставщик")},
                   {"doc", row.doc},
                   {"data", QStringLiteral("2024-03-05")},
                   {"code", row.code},
                   {"name", row.name},
                   {"PriceManufacturer", row.producerNoVat},
                   {"PriceManufacturerNDS", row.producerVat},
                   {"PriceProducer", row.supplierNoVat},
                   {"price", row.supplierVat},
                   {"quantity", row.quantity},
                   {"jnvl", row.vital},
                   {"cennik_counts", 1}});
        if (!withMargin)
            return;
        insertRow(*database, "margin",
                  {{"doc", row.doc}, {"producer", QStringLiteral("Поставщик")}, {"code", row.code}});
    }

    // percent, margin, price, profit, income of a line; null values as "-".
    QStringList marginOf(const QString& doc, const QString& code)
    {
        // Only the first row the query returns is read, so for a code on several lines this is one
        // of them, not all.
        SQLite::Statement q(*database, "SELECT percent, margin, price, profit, income FROM margin "
                                       "WHERE doc = :doc AND code = :code");
        db::bind(q, ":doc", doc);
        db::bind(q, ":code", code);
        if (!q.executeStep())
            return {"no row"};
        QStringList values;
        for (int i = 0; i < 5; ++i) {
            const QVariant v = db::value(q, i);
            values << (v.isNull() ? QStringLiteral("-") : num::general(v.toDouble()));
        }
        return values;
    }

    // The query must return a row; only its first column is read.
    int count(const char* sql)
    {
        SQLite::Statement q(*database, sql);
        q.executeStep();
        return q.getColumn(0).getInt();
    }

    // The lines' invoice: `doc` from the one supplier of the fixture.
    static InvoiceKey invoice(const QString& doc) { return {doc, QStringLiteral("Поставщик")}; }

    InvoiceLine lineOf(const QString& doc, const QString& code)
    {
        for (const InvoiceLine& line : readInvoiceLines(*database, invoice(doc)))
            if (line.code == code)
                return line;
        // A missing line fails the test but still returns an empty line, so the test keeps
        // running.
        ADD_FAILURE() << "no line " << code.toStdString();
        return {};
    }

    // Uses rounding 0, formula 4 and a flat 20 %, with caps of 25, 20 and 15 for vital lines;
    // bands and caps both look at the supplier price with VAT. The six band texts count only in
    // the test that sets `bands`.
    static Settings settings()
    {
        Settings s;
        s.rounding = 0;
        s.formula = 4;
        s.percent = 20;
        s.bandTexts = {"10", "20", "30", "40", "50", "60"};
        s.bandColumn = SupplierWithVat;
        s.autoCaps = false;
        s.capTexts = {"25", "20", "15"};
        s.capColumn = SupplierWithVat;
        return s;
    }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

// Represents a `margin` row that is present with all five values null.
const QStringList kUnpriced = {"-", "-", "-", "-", "-"};

TEST_F(PricingStoreTest, PricesEveryLineAndKeepsOneStorageRowEach)
{
    // For code 1, 20 % of 123.45 is 24.69 and the retail price is 148.14, with profit and income
    // doubled for quantity 2. Code 2's 10.03 gives a margin of 2.006, stored as 2.01, and a price
    // of 12.036, stored as 12.04.
    addLine({"D1", "1", "Анальгин", 1, 1, 1, 123.45, 2, 0});
    addLine({"D1", "2", "Бинт", 1, 1, 1, 10.03, 1, 1});
    addLine({"D1", "2", "Бинт", 1, 1, 1, 10.03, 1, 1}); // the same product twice on one invoice
    addLine({"D2", "1", "Анальгин", 1, 1, 1, 50, 1, 0});
    addLine({"D1", "3", "Вата", 1, 1, 1, 5, 1, 0}, false); // no margin row: not part of the invoice view

    ASSERT_EQ(priceInvoice(*database, invoice("D1"), settings()), Outcome::Done);
    EXPECT_EQ(marginOf("D1", "1"), QStringList({"20", "24,69", "148,14", "49,38", "296,28"}));
    EXPECT_EQ(marginOf("D1", "2"), QStringList({"20", "2,01", "12,04", "2,01", "12,04"}));
    // Only the named invoice is priced; the same code on D2 keeps its nulls.
    EXPECT_EQ(marginOf("D2", "1"), kUnpriced);

    SQLite::Statement storage(*database, "SELECT producer, doc, data, code, name, price FROM storage ORDER BY code");
    QStringList rows;
    while (storage.executeStep())
        rows << QStringList{db::text(storage, 0),
                            db::text(storage, 1),
                            db::text(storage, 2),
                            db::text(storage, 3),
                            db::isNull(storage, 4) ? "null" : "set",
                            db::isNull(storage, 5) ? "null" : "set"}
                    .join('|');
    // `storage` gets one row per code, not per line: the doubled code 2 gives one row, and code 3,
    // outside the invoice view, gives none. Name and price stay null.
    EXPECT_EQ(rows, QStringList({"Поставщик|D1|2024-03-05|1|null|null", "Поставщик|D1|2024-03-05|2|null|null"}));

    Settings again = settings();
    again.percent = 30;
    ASSERT_EQ(priceInvoice(*database, invoice("D1"), again), Outcome::Done);
    // 30 % of 123.45 is 37.035. The margin is stored as 37.04, yet the profit is 37.035 × 2 =
    // 74.07, not 2 × 37.04. Repricing adds no second `storage` row.
    EXPECT_EQ(marginOf("D1", "1"), QStringList({"30", "37,04", "160,49", "74,07", "320,98"}));
    EXPECT_EQ(count("SELECT count(*) FROM storage"), 2);
}

// A product on two and on three lines of one invoice: each line is priced from its own prices, quantity and mark,
// and stored in its own `margin` row (the n-th row of a code with the n-th line of that code).
TEST_F(PricingStoreTest, EachLineOfARepeatedProductIsPricedOnItsOwn)
{
    struct Line {
        BillRow row;
        QStringList priced; // percent, margin, price, profit, income, worked out by hand
    };
    // Worked for the first line: 100 with 20 % is 120, a profit of 20 × 2 = 40 and an income of
    // 240.
    const Line lines[] = {
        {{"D1", "7", "Аспирин", 1, 1, 1, 100, 2, 0}, {"20", "20", "120", "40", "240"}},
        {{"D1", "8", "Бинт", 1, 1, 1, 10.03, 1, 0}, {"20", "2,01", "12,04", "2,01", "12,04"}},
        // vital, 200 lies in the second cap row (10): held at the cap, cut
        {{"D1", "7", "Аспирин", 1, 1, 1, 200, 1, 1}, {"10", "20", "220", "20", "220"}},
        // vital, below its cap of 25 in the first row: its own 20
        {{"D1", "8", "Бинт", 1, 1, 1, 40, 5, 1}, {"20", "8", "48", "40", "240"}},
        {{"D1", "7", "Аспирин", 1, 1, 1, 150, 3, 0}, {"20", "30", "180", "90", "540"}},
    };
    for (const Line& line : lines)
        addLine(line.row);
    Settings s = settings();
    // The second cap becomes 10, below the flat 20 %, so the line of 200 is held at it.
    s.capTexts = {"25", "10", "15"};
    ASSERT_EQ(priceInvoice(*database, invoice("D1"), s), Outcome::Done);

    const auto stored = [&] {
        // Rows are read in `rowid` order, which follows insertion and so the order of `lines`, so
        // each expected row lines up with its line.
        SQLite::Statement q(*database, "SELECT percent, margin, price, profit, income FROM margin ORDER BY rowid");
        std::vector<QStringList> rows;
        while (q.executeStep()) {
            QStringList values;
            for (int i = 0; i < 5; ++i)
                values << (db::isNull(q, i) ? QStringLiteral("-") : num::general(db::value(q, i).toDouble()));
            rows.push_back(values);
        }
        return rows;
    };
    std::vector<QStringList> expected;
    for (const Line& line : lines)
        expected.push_back(line.priced);
    EXPECT_EQ(stored(), expected);
    // Two codes give two `storage` rows, however many lines each code has.
    EXPECT_EQ(count("SELECT count(*) FROM storage"), 2);

    // The grid's lines: each once, with its own percent.
    const std::vector<InvoiceLine> read = readInvoiceLines(*database, invoice("D1"));
    ASSERT_EQ(read.size(), 5u);
    QStringList percents;
    for (const InvoiceLine& line : read)
        percents << QStringLiteral("%1:%2").arg(line.code, num::general(line.percent.value_or(-1)));
    // Lines come grouped by code in name order, and in entry order within a code, so the 10 % line
    // is the second of code 7.
    EXPECT_EQ(percents, QStringList({"7:20", "7:10", "7:20", "8:20", "8:20"}));

    // A typed retail price and a tag count on the second line of code 7 change that line only.
    InvoiceLine second = read[1];
    // The second line of code 7 is the third row entered, hence `expected[2]` below.
    EXPECT_EQ(second.prices[SupplierWithVat], 200.0);
    second.pricingRow = 0; // as the grid gives it: by its `Bills` row
    ASSERT_EQ(applyRetailPrice(*database, second, s, "215"), Outcome::Done);
    // 215 over a price of 200 is a margin of 15, i.e. 7.5 %; quantity 1 makes profit and income
    // equal to the margin and the price.
    expected[2] = {"7,5", "15", "215", "15", "215"};
    EXPECT_EQ(stored(), expected);
    PercentTyping typing;
    // Delete clears all five values of this line only.
    ASSERT_EQ(applyPercentKey(*database, second, s, percentKeyFromVirtualKey(46), typing), Outcome::Done);
    expected[2] = {"-", "-", "-", "-", "-"};
    EXPECT_EQ(stored(), expected);
    setTagCount(*database, second, 4);
    SQLite::Statement tags(*database, "SELECT group_concat(cennik_counts, '|') FROM "
                                      "(SELECT cennik_counts FROM Bills ORDER BY rowid)");
    ASSERT_TRUE(tags.executeStep());
    // Only the third `Bills` row, this line's own, changes its count.
    EXPECT_EQ(db::text(tags, 0), "1|1|4|1|1");
}

// Lines from a million to a billion priced as the invoice's button does: every stored value is the exact decimal
// result, and, at 0 %, the pricing sheet's total of incomes equals the consignment note's total with VAT to the
// kopeck.
TEST_F(PricingStoreTest, LargeAmountsAreStoredExactlyAndBothDocumentsAgree)
{
    struct Line {
        BillRow row;
        double summ;
        QStringList priced;
    };
    // At 0 % each income is exactly price × quantity, e.g. 1481.47 × 1001 = 1482951.47.
    const Line lines[] = {
        {{"D1", "1", "Анальгин", 1, 1, 1, 1481.47, 1001, 0}, 1482951.47, {"0", "0", "1481,47", "0", "1482951,47"}},
        {{"D1", "2", "Бинт", 1, 1, 1, 1999.99, 999, 0}, 1997990.01, {"0", "0", "1999,99", "0", "1997990,01"}},
        {{"D1", "3", "Вата", 1, 1, 1, 123456789.12, 7, 0},
         864197523.84,
         {"0", "0", "123456789,12", "0", "864197523,84"}},
        {{"D1", "4", "Грелка", 1, 1, 1, 999999999.99, 1, 1},
         999999999.99,
         {"0", "0", "999999999,99", "0", "999999999,99"}},
    };
    // `addLine` writes no `BillList` row, so this one gives D1 a header with its date and line
    // count.
    insertRow(*database, "BillList",
              {{"producer", QStringLiteral("Поставщик")}, {"doc", "D1"}, {"data", "2024-03-05"}, {"quantity", 4}});
    for (const Line& line : lines) {
        addLine(line.row);
        // Sets each line's `summ` and `SumWithNDS10` to the same amount, so the note's amount
        // column can be compared with the sheet's income column.
        SQLite::Statement vat(*database, "UPDATE Bills SET summ = :summ, nds = 10, nds10 = 0, SumWithNDS10 = :summ "
                                         "WHERE code = :code");
        db::bind(vat, ":summ", line.summ);
        db::bind(vat, ":code", line.row.code);
        vat.exec();
    }
    Settings s = settings();
    s.percent = 0;
    ASSERT_EQ(priceInvoice(*database, invoice("D1"), s), Outcome::Done);
    for (const Line& line : lines)
        EXPECT_EQ(marginOf("D1", line.row.code).join(' ').toStdString(), line.priced.join(' ').toStdString());

    // The totals row is the last to print in the column of the amounts with VAT and of the incomes.
    const auto lastAt = [](const ReportDocument& document, double x) {
        QString text;
        for (const ReportPage& page : document.pages())
            for (const ReportText* t : page.texts())
                if (t->x == x)
                    text = t->text;
        return text;
    };
    const invoicedocs::InvoiceData data = invoicedocs::readInvoice(*database, invoice("D1"), 0);
    const QString note = lastAt(consignment::build(data, {}), 1025);
    // The total is 1482951.47 + 1997990.01 + 864197523.84 + 999999999.99 = 1867678465.31.
    EXPECT_EQ(note.toStdString(), "1867678465,31");
    EXPECT_EQ(lastAt(pricingsheet::build(data), 1055).toStdString(), note.toStdString());
}

TEST_F(PricingStoreTest, OneFailingValueLeavesTheWholeInvoiceAsItWas)
{
    addLine({"D1", "1", "Анальгин", 1, 1, 1, 40, 1, 0});
    addLine({"D1", "2", "Бинт", 1, 1, 1, 400, 1, 0});
    addLine({"D1", "3", "Вата", 1, 1, 1, 4000, 1, 0});
    Settings s = settings();
    s.bands = true;
    // With bands on, 40 falls in the band of 10 %, giving 44, and 400 in that of 20 %, giving 480.
    ASSERT_EQ(priceInvoice(*database, invoice("D1"), s), Outcome::Done);
    const QStringList first = marginOf("D1", "1");
    EXPECT_EQ(first, QStringList({"10", "4", "44", "4", "44"}));

    // The band of 3000 to 7000 is needed by the last line in name order only.
    s.bandTexts = {"11", "21", "31", "41", "", "61"};
    // Only Вата, last in name order, needs the empty text. Still, the first two lines keep their
    // 10 % and 20 % rather than taking 11 % and 21 %.
    EXPECT_THROW(priceInvoice(*database, invoice("D1"), s), num::ConversionError);
    EXPECT_EQ(marginOf("D1", "1"), first);
    EXPECT_EQ(marginOf("D1", "2"), QStringList({"20", "80", "480", "80", "480"}));
    // These three `storage` rows come from the first pricing.
    EXPECT_EQ(count("SELECT count(*) FROM storage"), 3);

    // An empty edit that no line needs blocks nothing.
    s.bandTexts[4] = "51";
    s.bandTexts[5] = "";
    ASSERT_EQ(priceInvoice(*database, invoice("D1"), s), Outcome::Done);
    // 4000 with 51 % gives a margin of 2040 and a price of 6040.
    EXPECT_EQ(marginOf("D1", "3"), QStringList({"51", "2040", "6040", "2040", "6040"}));
}

TEST_F(PricingStoreTest, NothingIsStoredWhenAFirstPricingFails)
{
    addLine({"D1", "1", "Анальгин", 1, 1, 1, 40, 1, 0});
    addLine({"D1", "2", "Бинт", 1, 1, QVariant(), 40, 1, 1}); // vital; its cap price column is empty
    Settings s = settings();
    s.capColumn = SupplierNoVat;
    // The failing vital line makes the whole call fail. The first line, though it could be priced,
    // stays unpriced, and no `storage` row is written.
    EXPECT_THROW(priceInvoice(*database, invoice("D1"), s), num::ConversionError);
    EXPECT_EQ(marginOf("D1", "1"), kUnpriced);
    EXPECT_EQ(count("SELECT count(*) FROM storage"), 0);
}

TEST_F(PricingStoreTest, ALineWithoutTheVitalDrugMarkIsNotTouched)
{
    addLine({"D1", "1", "Анальгин", 1, 1, 1, 40, 1, 0});
    // Every column is null, the vital mark too. The line is skipped rather than treated as an
    // error, and it gets no `storage` row.
    addLine({"D1", "2", "Бинт", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    ASSERT_EQ(priceInvoice(*database, invoice("D1"), settings()), Outcome::Done);
    // 40 with 20 % gives 8 and 48.
    EXPECT_EQ(marginOf("D1", "1"), QStringList({"20", "8", "48", "8", "48"}));
    EXPECT_EQ(marginOf("D1", "2"), kUnpriced);
    EXPECT_EQ(count("SELECT count(*) FROM storage WHERE code = '2'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM storage WHERE code = '1'"), 1);
}

TEST_F(PricingStoreTest, WithoutRoundingOrFormulaNothingIsStored)
{
    addLine({"D1", "1", "Анальгин", 1, 1, 1, 40, 1, 0});
    Settings s = settings();
    s.formula = -1;
    // A choice of -1 stops the call with `ChoiceMissing`, and nothing is written.
    EXPECT_EQ(priceInvoice(*database, invoice("D1"), s), Outcome::ChoiceMissing);
    s = settings();
    s.rounding = -1;
    EXPECT_EQ(priceInvoice(*database, invoice("D1"), s), Outcome::ChoiceMissing);
    EXPECT_EQ(marginOf("D1", "1"), kUnpriced);
    EXPECT_EQ(count("SELECT count(*) FROM storage"), 0);
    // An invoice with no lines is done without error.
    EXPECT_EQ(priceInvoice(*database, invoice("EMPTY"), settings()), Outcome::Done);
}

TEST_F(PricingStoreTest, CapsOfTheConfigRow)
{
    Settings s;
    readConfigCaps(*database, s);
    // With no config row, the column stays 0 and every cap is empty.
    EXPECT_EQ(s.capColumn, 0);
    EXPECT_FALSE(s.configCaps[0]);
    db::exec(*database, "INSERT INTO config (m50, o50d500, o500, jvtype) VALUES (25, 20, NULL, NULL)");
    readConfigCaps(*database, s);
    EXPECT_EQ(s.capColumn, 0);
    EXPECT_EQ(s.configCaps[0], 25.0);
    EXPECT_EQ(s.configCaps[1], 20.0);
    // A NULL column gives an empty cap, not 0.
    EXPECT_FALSE(s.configCaps[2]);
    db::exec(*database, "UPDATE config SET jvtype = 3");
    readConfigCaps(*database, s);
    // The cap column comes from `jvtype`.
    EXPECT_EQ(s.capColumn, 3);
}

// Keys pressed one after another on the current line, each stored at once.
TEST_F(PricingStoreTest, TypedPercentKeyByKey)
{
    addLine({"D1", "1", "Анальгин", 1, 1, 1, 100, 2, 0});
    addLine({"D1", "2", "Бинт", 1, 1, 1, 10.03, 1, 1});
    // Both lines start at 20 %, the text that the typed digits continue.
    db::exec(*database, "UPDATE margin SET percent = 20");
    struct Step {
        const char* code;
        int key; // virtual-key code
        Outcome outcome;
        const char* percent; // stored afterwards, "-" for none
        const char* price;
    };
    const Step steps[] = {
        {"1", 53, Outcome::Done, "205", "305"},           // 20 and 5 give 205
        {"1", 46, Outcome::Done, "-", "-"},               // Delete clears the line
        {"1", 8, Outcome::Unchanged, "-", "-"},           // nothing left to clear
        {"1", 50, Outcome::Done, "2", "102"},             // 2
        {"1", 101, Outcome::Done, "25", "125"},           // keypad 5
        {"1", 110, Outcome::Done, "25", "125"},           // keypad decimal
        {"1", 53, Outcome::Done, "25,5", "125,5"},        // 25,5
        {"1", 48, Outcome::Done, "25,5", "125,5"},        // 25,50
        {"1", 49, Outcome::Done, "25,501", "125,5"},      // 25,501
        {"1", 65, Outcome::Unchanged, "25,501", "125,5"}, // a letter types nothing
        {"2", 53, Outcome::Done, "25", "12,53"},          // vital: 205 capped at 25, cut
        {"2", 46, Outcome::Done, "-", "-"},
        {"2", 50, Outcome::Done, "2", "10,23"},
        {"2", 48, Outcome::Done, "20", "12,03"}, // below the cap, still cut
        {"1", 8, Outcome::Done, "-", "-"},
        {"1", 110, Outcome::Done, "-", "-"}, // a lone comma is no number: raises, see below
    };
    // One typing state serves all steps, so each key continues what the earlier keys typed.
    PercentTyping typing;
    for (const Step& step : steps) {
        const InvoiceLine line = lineOf("D1", step.code);
        const PercentKey key = percentKeyFromVirtualKey(step.key);
        // A comma pressed on a line with no percent leaves "," alone, which does not convert.
        if (QString(key.typed) == "," && !line.percent) {
            EXPECT_THROW(applyPercentKey(*database, line, settings(), key, typing), num::ConversionError);
        } else {
            EXPECT_EQ(applyPercentKey(*database, line, settings(), key, typing), step.outcome)
                << step.code << " key " << step.key;
        }
        const QStringList stored = marginOf("D1", step.code);
        EXPECT_EQ(stored[0], QString::fromUtf8(step.percent)) << step.code << " key " << step.key;
        EXPECT_EQ(stored[2], QString::fromUtf8(step.price)) << step.code << " key " << step.key;
    }
    // Typed keys add no `storage` row.
    EXPECT_EQ(count("SELECT count(*) FROM storage"), 0);
}

TEST_F(PricingStoreTest, KeysWithoutRoundingOrFormulaChangeNothing)
{
    addLine({"D1", "1", "Анальгин", 1, 1, 1, 100, 2, 0});
    db::exec(*database, "UPDATE margin SET percent = 20");
    Settings s = settings();
    s.rounding = -1;
    PercentTyping typing;
    // Without rounding even Delete is refused, and the stored 20 stays.
    EXPECT_EQ(applyPercentKey(*database, lineOf("D1", "1"), s, percentKeyFromVirtualKey(53), typing),
              Outcome::ChoiceMissing);
    EXPECT_EQ(applyPercentKey(*database, lineOf("D1", "1"), s, percentKeyFromVirtualKey(46), typing),
              Outcome::ChoiceMissing);
    EXPECT_EQ(marginOf("D1", "1")[0], "20");
}

TEST_F(PricingStoreTest, RetailPriceAndTagCountOfOneLine)
{
    addLine({"D1", "1", "Анальгин", 1, 1, 100, 40, 3, 1});
    addLine({"D1", "2", "Бинт", 1, 1, 100, 40, 3, QVariant()});
    addLine({"D2", "1", "Анальгин", 1, 1, 100, 40, 3, 1});
    Settings s = settings();
    s.formula = 5;
    EXPECT_EQ(applyRetailPrice(*database, lineOf("D1", "1"), s, ""), Outcome::Unchanged);
    EXPECT_EQ(marginOf("D1", "1"), kUnpriced);
    // The margin is taken from the price of 100: 120 is a margin of 20, i.e. 20 %, with a profit
    // of 60 and an income of 360 for quantity 3.
    EXPECT_EQ(applyRetailPrice(*database, lineOf("D1", "1"), s, "120"), Outcome::Done);
    EXPECT_EQ(marginOf("D1", "1"), QStringList({"20", "20", "120", "60", "360"}));
    // 130 would be 30 %, over the vital cap of 25, so 125 = 100 × 1.25 is stored, with a profit of
    // 75 and an income of 375.
    EXPECT_EQ(applyRetailPrice(*database, lineOf("D1", "1"), s, "130"), Outcome::Done);
    EXPECT_EQ(marginOf("D1", "1"), QStringList({"25", "25", "125", "75", "375"}));
    // A letter O in place of a zero does not convert, and the stored 125 stays.
    EXPECT_THROW(applyRetailPrice(*database, lineOf("D1", "1"), s, "13O"), num::ConversionError);
    EXPECT_EQ(marginOf("D1", "1")[2], "125");
    // A line without the vital mark is left as it is.
    EXPECT_EQ(applyRetailPrice(*database, lineOf("D1", "2"), s, "120"), Outcome::Unchanged);
    EXPECT_EQ(marginOf("D1", "2"), kUnpriced);
    EXPECT_EQ(marginOf("D2", "1"), kUnpriced);
    EXPECT_EQ(count("SELECT count(*) FROM storage"), 0);

    setTagCount(*database, lineOf("D1", "1"), 5);
    EXPECT_EQ(count("SELECT cennik_counts FROM Bills WHERE doc = 'D1' AND code = '1'"), 5);
    EXPECT_EQ(count("SELECT cennik_counts FROM Bills WHERE doc = 'D2' AND code = '1'"), 1);
    // A negative count is stored as 0.
    setTagCount(*database, lineOf("D1", "1"), -3);
    EXPECT_EQ(count("SELECT cennik_counts FROM Bills WHERE doc = 'D1' AND code = '1'"), 0);
}

TEST_F(PricingStoreTest, SettingsOfTheConfigRowAndCalculateSection)
{
    db::exec(*database, "INSERT INTO config (percent, jvtype, rounding, rprice) VALUES (20, 3, 0, 3)");
    // Values are written as given, negatives included, as the query below shows.
    saveConfigChoice(*database, ConfigChoice::Percent, -5);
    saveConfigChoice(*database, ConfigChoice::CapColumn, -1);
    saveConfigChoice(*database, ConfigChoice::Rounding, 2);
    saveConfigChoice(*database, ConfigChoice::Formula, 9);
    SQLite::Statement q(*database, "SELECT percent, jvtype, rounding, rprice FROM config");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(QStringList({db::text(q, 0), db::text(q, 1), db::text(q, 2), db::text(q, 3)}),
              QStringList({"-5", "-1", "2", "9"}));

    IniFile ini(dir.file("Config.ini"));
    // With no ini file, every band reads "20" and every cap is empty.
    EXPECT_EQ(readBandTexts(ini), (std::array<QString, 6>{"20", "20", "20", "20", "20", "20"}));
    EXPECT_EQ(readCapTexts(ini), (std::array<QString, 3>{}));
    writeBandTexts(ini, {"10", "12,5", "", "40", "15", "60"});
    writeCapTexts(ini, {"25", "", "15"});
    // The fifth band text is stored under this key of the `calculate` section.
    EXPECT_EQ(ini.readString("calculate", "F3000TO7000", ""), "15");
    EXPECT_EQ(readBandTexts(ini), (std::array<QString, 6>{"10", "12,5", "", "40", "15", "60"}));
    EXPECT_EQ(readCapTexts(ini), (std::array<QString, 3>{"25", "", "15"}));

    // A cap from the config row wins over its text and shows without its fraction, 15.7 as "15";
    // an empty cap falls back to the text.
    EXPECT_EQ(capTextsShown({25.0, std::nullopt, 15.7}, {"1", "2", "3"}), (std::array<QString, 3>{"25", "2", "15"}));
}

} // namespace
