// Two suppliers' invoices of one number, as the loader stores them: every reader and writer of an invoice takes
// the one it is given and leaves the other as it was.

#include "app/documents/InvoiceKey.h"
#include "app/documents/Exports.h"
#include "app/documents/InvoiceDocs.h"
#include "app/documents/InvoiceView.h"
#include "app/documents/PriceTags.h"
#include "app/documents/PricingStore.h"
#include "app/exchange/InvoiceLoader.h"
#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Both keys carry the same document number and differ only in producer, so any reader or writer
// that matches on the number alone would mix the two invoices.
const InvoiceKey kFarmopt{QStringLiteral("Д-7"), QStringLiteral("ООО Фармопт")};
const InvoiceKey kProtek{QStringLiteral("Д-7"), QStringLiteral("АО Протек")};

// Builds a loader file with one CRLF-ended, tab-separated line of 31 fields per (code, name) pair,
// encoded as CP1251. Fields not set stay empty, and every line carries the same date, quantities
// and prices, so lines differ only in key, code and name.
QByteArray invoiceFile(const InvoiceKey& invoice, const QList<std::pair<const char*, const char*>>& lines)
{
    QByteArray out;
    for (const auto& [code, name] : lines) {
        QStringList f(31, QString());
        f[0] = invoice.doc;
        f[1] = QString::fromUtf8(code);
        f[2] = QStringLiteral("05.03.2024");
        f[3] = QString::fromUtf8(name);
        f[5] = f[14] = f[15] = f[16] = QStringLiteral("10");
        f[6] = QStringLiteral("1");
        f[7] = QStringLiteral("10");
        f[18] = f[19] = f[20] = f[21] = f[22] = QStringLiteral(" ");
        f[28] = invoice.producer;
        out += codepage::toCp1251(f.join(u'\t')) + "\r\n";
    }
    return out;
}

// Fixed settings for priceInvoice. Percent 20 is what the grid later shows as a priced line's
// percent, as in "1:Аспирин:20:1". Automatic caps are off, and the three cap texts are given
// against the supplier-with-VAT column.
pricing::Settings settings()
{
    pricing::Settings s;
    s.rounding = 0;
    s.formula = 4;
    s.percent = 20;
    s.autoCaps = false;
    s.capTexts = {"25", "20", "15"};
    s.capColumn = pricing::SupplierWithVat;
    return s;
}

class InvoiceKeyTest : public ::testing::Test
{
  protected:
    // The startup tables are created before either file is loaded. Both files go into one
    // database, so each test sees the two invoices side by side.
    void SetUp() override
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
        // The same code "1" on both: lines and pricing rows pair within their own invoice.
        dir.write("A.123", invoiceFile(kFarmopt, {{"1", "Аспирин"}, {"2", "Бинт"}}));
        // Its one line also has code "1" but another name, so a line taken from the wrong invoice
        // shows up as a wrong name or an extra entry.
        dir.write("B.123", invoiceFile(kProtek, {{"1", "Йод"}}));
        invoices::LoadBill(*database, dir.file("A.123"));
        invoices::LoadBill(*database, dir.file("B.123"));
    }

    // Each row comes back as one string with its columns joined by "|", as the expectations show.
    QStringList rows(const std::string& sql) { return queryRows(*database, sql); }

    // The invoice's lines as its grid shows them: "code:name:percent:tags".
    QStringList shownLines(const InvoiceKey& invoice)
    {
        // Runs the grid's own select with the key bound by invoicekey::bind. A percent that is
        // still null prints empty, which is why unpriced lines read "code:name::tags".
        SQLite::Statement query(*database, invoiceview::linesSelect().toStdString());
        invoicekey::bind(query, invoice);
        QStringList out;
        while (query.executeStep())
            out << QStringList{db::text(query, query.getColumnIndex("Код")),
                               db::text(query, query.getColumnIndex("Наименование")),
                               num::valueText(db::value(query, query.getColumnIndex("%"))),
                               db::text(query, query.getColumnIndex("КолЦенников"))}
                       .join(u':');
        return out;
    }

    // Finds the line with this code among the invoice's pricing lines. A miss records a non-fatal
    // failure and returns a default line, so the test goes on and fails at its next check.
    pricing::InvoiceLine lineOf(const InvoiceKey& invoice, const QString& code)
    {
        for (const pricing::InvoiceLine& line : pricing::readInvoiceLines(*database, invoice))
            if (line.code == code)
                return line;
        ADD_FAILURE() << "no line " << code.toStdString();
        return {};
    }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

TEST_F(InvoiceKeyTest, EachReaderTakesTheInvoiceItIsGiven)
{
    using Reader = std::function<QStringList(const InvoiceKey&)>;
    struct Case {
        const char* what;
        Reader read;
        QStringList farmopt, protek;
    };
    // Each case reads both invoices. The two expected lists are the first supplier's and the
    // second's, in the order each reader returns them.
    const Case cases[] = {
        {"the invoice grid",
         [&](const InvoiceKey& k) { return shownLines(k); },
         {"1:Аспирин::1", "2:Бинт::1"},
         {"1:Йод::1"}},
        {"the printed documents",
         [&](const InvoiceKey& k) {
             const invoicedocs::InvoiceData data = invoicedocs::readInvoice(*database, k, 0);
             // The header's quantity is 2 for the two-line invoice and 1 for the other, so the
             // header too is read for the given key.
             QStringList out{data.header.producer + u'/' + QString::number(data.header.quantity)};
             for (const QVariantMap& line : data.lines)
                 out << line.value("name").toString();
             return out;
         },
         {"ООО Фармопт/2", "Аспирин", "Бинт"},
         {"АО Протек/1", "Йод"}},
        {"the price tags",
         [&](const InvoiceKey& k) {
             QStringList out;
             for (const pricetags::TagLine& line : pricetags::invoiceLines(*database, k))
                 out << line.name;
             return out;
         },
         {"Аспирин", "Бинт"},
         {"Йод"}},
        {"the export",
         [&](const InvoiceKey& k) {
             // The second call's rows hold only the second invoice, so filling the export leaves
             // none of the previous invoice's rows in the table.
             exports::fillInvoiceExport(*database, k, false);
             return rows("SELECT NDOC, NAME FROM export ORDER BY rowid");
         },
         {"Д-7|Аспирин", "Д-7|Бинт"},
         {"Д-7|Йод"}},
        {"the certificates",
         [&](const InvoiceKey& k) { return invoiceview::certificateCodes(*database, k); },
         {"1", "2"},
         {"1"}},
        {"the pricing's lines",
         [&](const InvoiceKey& k) {
             QStringList out;
             for (const pricing::InvoiceLine& line : pricing::readInvoiceLines(*database, k))
                 out << line.code + u'/' + line.producer;
             return out;
         },
         {"1/ООО Фармопт", "2/ООО Фармопт"},
         {"1/АО Протек"}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the reader's name; both invoices are read in turn from one
        // unchanged database.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read(kFarmopt), c.farmopt);
        EXPECT_EQ(c.read(kProtek), c.protek);
    }
}

TEST_F(InvoiceKeyTest, EachWriterTouchesTheInvoiceItIsGivenOnly)
{
    // Pricing the first invoice gives its lines percent 20, while the other invoice's line with
    // the same code stays unpriced.
    ASSERT_EQ(pricing::priceInvoice(*database, kFarmopt, settings()), pricing::Outcome::Done);
    EXPECT_EQ(shownLines(kFarmopt), QStringList({"1:Аспирин:20:1", "2:Бинт:20:1"}));
    EXPECT_EQ(shownLines(kProtek), QStringList({"1:Йод::1"}));
    // The second supplier's invoice gets its own `storage` rows, though the first has one of that number and code.
    ASSERT_EQ(pricing::priceInvoice(*database, kProtek, settings()), pricing::Outcome::Done);
    EXPECT_EQ(rows("SELECT producer, doc, code FROM storage ORDER BY rowid"),
              QStringList({"ООО Фармопт|Д-7|1", "ООО Фармопт|Д-7|2", "АО Протек|Д-7|1"}));

    // A line whose own rows are not known falls back to its code in its own invoice.
    pricing::InvoiceLine line = lineOf(kFarmopt, "1");
    // With both references zeroed, setTagCount and clearMargin have to find the line by its code
    // within the given invoice.
    line.line = 0;
    line.pricingRow = 0;
    pricing::setTagCount(*database, line, 7);
    pricing::clearMargin(*database, line);
    EXPECT_EQ(shownLines(kFarmopt), QStringList({"1:Аспирин::7", "2:Бинт:20:1"}));
    EXPECT_EQ(shownLines(kProtek), QStringList({"1:Йод:20:1"}));
    line = lineOf(kProtek, "1");
    line.pricingRow = 0;
    // Looking the row up by code finds the second invoice's own pricing row, not the first
    // invoice's row with the same number and code.
    EXPECT_EQ(pricing::pricingRowOf(*database, line), lineOf(kProtek, "1").pricingRow);

    // Deleting the first invoice removes its list row and lines but leaves all three storage rows.
    invoiceview::deleteInvoice(*database, kFarmopt);
    EXPECT_TRUE(shownLines(kFarmopt).isEmpty());
    EXPECT_EQ(shownLines(kProtek), QStringList({"1:Йод:20:1"}));
    EXPECT_EQ(rows("SELECT doc, producer, quantity FROM BillList"), QStringList({"Д-7|АО Протек|1"}));
    EXPECT_EQ(rows("SELECT count(*) FROM storage"), QStringList({"3"}));
}

} // namespace
