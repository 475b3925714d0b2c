// The forms of the numbers and dates an invoice line may carry, as the loader reads them into `Bills`, and the
// forms it refuses (with nothing written).

#include "app/exchange/InvoiceLoader.h"
#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "support/DecimalCommaLocale.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <SQLiteCpp/SQLiteCpp.h>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Builds one 31-field Windows-1251 line ending in CRLF. Document "Н-1", code "1001", the date in
// field 2, the name in 3, the price in 5, quantity "2" in 6 and "10" in 7 (read back as `summ`
// further down). Fields 18 to 22 hold a single space.
QByteArray lineWith(const QString& price, const QString& date, const QString& name = QStringLiteral("Товар"))
{
    QStringList f(31, QString());
    f[0] = QStringLiteral("Н-1");
    f[1] = QStringLiteral("1001");
    f[2] = date;
    f[3] = name;
    f[5] = price;
    f[6] = QStringLiteral("2");
    f[7] = QStringLiteral("10");
    f[18] = f[19] = f[20] = f[21] = f[22] = QStringLiteral(" ");
    return codepage::toCp1251(f.join(u'\t')) + "\r\n";
}

TEST(InvoiceValueForms, NumbersAndDatesInEveryAcceptedFormAndTheRefusedOnes)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    schema::createStartupTables(*database);
    // Rewrites the same file for each call and returns what `LoadBill` returns.
    const auto load = [&](const QByteArray& content) {
        dir.write("in.123", content);
        return invoices::LoadBill(*database, dir.file("in.123"));
    };
    struct Case {
        const char* price;
        const char* date;
        const char* storedPrice; // nullptr: the file is refused
        const char* storedDate;
    } cases[] = {
        {"12.5", "05.03.2024", "12.5", "2024-03-05"},
        {"12,5", "5.3.24", "12.5", "2024-03-05"},
        {" 7 ", "05.03.99", "7.0", "1999-03-05"},
        {",5", "1.12.2027", "0.5", "2027-12-01"},
        {"5.", "05.03.2024", "5.0", "2024-03-05"},
        {"-3,25", " 05.03.2024 ", "-3.25", "2024-03-05"},
        {"+4", "05.03.2024", "4.0", "2024-03-05"},
        {"1e3", "05.03.2024", "1000.0", "2024-03-05"},
        {"", "05.03.2024", nullptr, nullptr},
        {"12,5", "", nullptr, nullptr},
        {"12,5", " ", nullptr, nullptr},
        {"1.2,3", "05.03.2024", nullptr, nullptr},
        {"12 5", "05.03.2024", nullptr, nullptr},
        {"-", "05.03.2024", nullptr, nullptr},
        {"12,5", "32.01.2024", nullptr, nullptr},
        {"12,5", "05.03.202", nullptr, nullptr},
        {"12,5", "2024-03-05", nullptr, nullptr},
        {"١٢", "05.03.2024", nullptr, nullptr},
    };
    // The accepted forms include two-digit years ("24" gives 2024, "99" gives 1999), a leading or
    // trailing point, a sign, an exponent and surrounding spaces. Mixed separators, inner spaces,
    // a lone sign, impossible dates, ISO dates and non-Latin digits are refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.date);
        // The tables are emptied for each case, so a refused case can check that `Bills` holds no
        // rows at all.
        db::exec(*database, QStringLiteral("DELETE FROM Bills; DELETE FROM BillList; DELETE FROM margin"));
        const QByteArray file = lineWith(QString::fromUtf8(c.price), QString::fromUtf8(c.date));
        // The blank price is the one case without a stored value that still loads: the row is
        // stored with a NULL price. Every other such case, blank dates included, must throw.
        if (!c.storedPrice && QByteArray(c.price).isEmpty()) {
            // A blank price is none. (A blank date refuses the invoice: it would never be listed.)
            load(file);
            SQLite::Statement q(*database, "SELECT price IS NULL, data FROM Bills");
            ASSERT_TRUE(q.executeStep());
            EXPECT_EQ(q.getColumn(0).getInt(), 1);
            EXPECT_EQ(q.getColumn(1).getString(), "2024-03-05");
            continue;
        }
        if (!c.storedPrice) {
            // A refused line throws `num::ConversionError` and leaves `Bills` empty.
            EXPECT_THROW(load(file), num::ConversionError);
            SQLite::Statement q(*database, "SELECT count(*) FROM Bills");
            q.executeStep();
            EXPECT_EQ(q.getColumn(0).getInt(), 0);
            continue;
        }
        load(file);
        // The price's text cast shows the stored REAL, so "7" reads back as "7.0". `typeof` checks
        // that quantity "2" is stored as an integer and not as text.
        SQLite::Statement q(*database, "SELECT CAST(price AS TEXT), data, typeof(quantity), quantity FROM Bills");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getString(), c.storedPrice);
        EXPECT_EQ(q.getColumn(1).getString(), c.storedDate);
        EXPECT_EQ(q.getColumn(2).getString(), "integer");
        EXPECT_EQ(q.getColumn(3).getInt(), 2);
    }
}

// Texts keep every character, also outside the code page's letters, as UTF-8.
TEST(InvoiceValueForms, TextsArriveWhole)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    schema::createStartupTables(*database);
    dir.write("in.123", lineWith("1", "05.03.2024", QStringLiteral("Аспирин «Кардио» №20 — 100 мг")));
    invoices::LoadBill(*database, dir.file("in.123"));
    SQLite::Statement q(*database, "SELECT name, manufacturer, serial FROM Bills");
    ASSERT_TRUE(q.executeStep());
    // The text is written as Windows-1251 by `lineWith`, yet it reads back whole, including
    // characters outside that code page's letters.
    EXPECT_EQ(db::text(q, 0), QStringLiteral("Аспирин «Кардио» №20 — 100 мг"));
    // The blank manufacturer field is stored as an empty string, not as NULL.
    EXPECT_EQ(db::text(q, 1), QString());
    EXPECT_FALSE(q.getColumn(1).isNull());
}

// Qt takes the C library's locale from the environment, and a Russian one makes "," its decimal point: the
// numbers are read the same under it. The locale is built for the test; without localedef the test is skipped.
TEST(InvoiceValueForms, NumbersReadTheSameUnderALocaleWithADecimalComma)
{
    TempDir dir;
    const DecimalCommaLocale russian;
    if (!russian.active())
        GTEST_SKIP() << "localedef could not build and set ru_RU.UTF-8";
    // Confirms the C library really uses "," as its decimal point, so the test exercises what it
    // is meant to.
    ASSERT_STREQ(localeconv()->decimal_point, ",");

    auto database = db::open(dir.file("base.abs"));
    schema::createStartupTables(*database);
    // The file holds both separators, so both forms must read the same under the comma locale.
    dir.write("in.123", lineWith("12.5", "05.03.2024") + lineWith("-3,25", "05.03.2024"));
    invoices::LoadBill(*database, dir.file("in.123"));
    SQLite::Statement q(*database, "SELECT price, summ FROM Bills ORDER BY rowid");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getDouble(), 12.5);
    // 10.0 comes from field 7 of `lineWith`.
    EXPECT_EQ(q.getColumn(1).getDouble(), 10.0);
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getDouble(), -3.25);
}

} // namespace
