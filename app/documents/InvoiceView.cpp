/*
 * Builds the SQL texts, column layouts and footer list of the invoices tab, and runs its two
 * direct database operations, deleting an invoice and reading its certificate codes. The lines
 * query, the price archive query and certificateCodes all start with the WITH clause of
 * pairedLinesWith and then join `Bills` and `margin` by the paired rowids. The lines query and
 * certificateCodes take their parameters through invoicekey::bind, the list query through
 * bindRange. The layouts name the same aliases that the selects give their columns.
 */
#include "app/documents/InvoiceView.h"

#include "app/documents/InvoiceKey.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <array>

namespace invoiceview
{

namespace
{

using W = ColumnWidth;

// A visible column with the given width fraction, under the title `name`.
std::pair<QString, ColumnWidth> f(const char* name, double fraction)
{
    return {QString::fromUtf8(name), W::fraction(fraction)};
}
// A hidden column stays in the model, so code can still read it by name, as billLineValue reads
// "doc", "producer" and "line".
std::pair<QString, ColumnWidth> hidden(const char* name)
{
    return {QString::fromUtf8(name), W::hidden()};
}

} // namespace

// `where` replaces both %1, so each table is filtered by its own columns. Example: an invoice has
// `Bills` rows 10 and 12 and `margin` rows 40 and 41, all with code 5. Each side numbers them n =
// 1, 2, which gives the pairs (10, 40) and (12, 41). With only row 40 on the margin side, the pair
// for n = 2 is (12, NULL), and the inner joins of the callers drop it. Because side is part of the
// partition, a group holds at most one rowid per side, so max() only picks that rowid.
QString pairedLinesWith(const QString& where)
{
    // Both tables' rowids numbered within their invoice (number and supplier) and code, then grouped by that
    // number: one sort each instead of a join of two unindexed row sets, which grew with the square of the lines.
    return QStringLiteral(
               "WITH paired_rows AS (SELECT doc, coalesce(producer, '') AS supplier, code, 0 AS side, rowid AS r "
               "FROM Bills WHERE (%1) AND code IS NOT NULL UNION ALL SELECT doc, coalesce(producer, ''), code, 1, "
               "rowid FROM margin WHERE (%1) AND code IS NOT NULL), "
               "paired_numbers AS (SELECT side, r, doc, supplier, code, ROW_NUMBER() OVER (PARTITION BY doc, "
               "supplier, code, side ORDER BY r) AS n FROM paired_rows), "
               "pairs AS (SELECT max(CASE WHEN side = 0 THEN r END) AS line, max(CASE WHEN side = 1 THEN r END) "
               "AS pricing FROM paired_numbers GROUP BY doc, supplier, code, n) ")
        .arg(where);
}

// Rows with the same date keep their insertion order through the rowid tiebreak.
QString listSelect()
{
    return QStringLiteral("SELECT producer AS Поставщик, filial AS Филиал, doc AS Документ, data AS Дата, "
                          "quantity AS Колво, summ AS Сумма, contract AS contract, DateContract AS DateContract, "
                          "DateOfShipment AS DateOfShipment, PayTime AS PayTime FROM BillList "
                          "WHERE data >= :BillDateTimeStart AND data <= :BillDateTimeEnd ORDER BY data, rowid");
}

// Both bounds go in through num::isoDate and are compared with `data` by the select's >= and <=.
void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end)
{
    db::bind(statement, ":BillDateTimeStart", num::isoDate(start));
    db::bind(statement, ":BillDateTimeEnd", num::isoDate(end));
}

ColumnLayout listLayout()
{
    // The hidden contract and date columns are loaded but not shown, so they can still be read by
    // name from the list row.
    return {f("Поставщик", 0.2),      f("Филиал", 0.2), f("Документ", 0.2), f("Дата", 0.1),
            f("Колво", 0.1),          f("Сумма", 0.1),  hidden("contract"), hidden("DateContract"),
            hidden("DateOfShipment"), hidden("PayTime")};
}

// The WITH clause carries kCondition, so :doc and :producer appear in it twice. SQLite gives each
// use of a named parameter the same index, so a single invoicekey::bind fills both.
QString linesSelect(bool withTagCount)
{
    QString sql = pairedLinesWith(QLatin1String(invoicekey::kCondition));
    sql += QStringLiteral(
        "SELECT s.doc AS doc, s.data AS data, s.code AS Код, s.name AS Наименование, s.ExpirationDate AS Годен, "
        "s.manufacturer AS manufacturer, s.gosprice AS Реестр, s.PriceManufacturer AS ПроизБезНДС, "
        "s.PriceManufacturerNDS AS ПроизСНДС, s.PriceProducer AS ЦенаБезНДС, s.price AS ЦенаСНДС, "
        "s.quantity AS Колво, s.summ AS Сумма, s.ExpirationDate AS ExpirationDate, s.ean AS ean, "
        "s.serial AS serial, s.certificate AS certificate, s.jnvl AS ЖВ, a.margin AS Наценка, a.percent AS \"%\", "
        "a.price AS Розница, a.profit AS Прибль, a.income AS Приход, s.producer AS producer, s.rowid AS line");
    // The tag count is appended last, so every other column keeps its position in both variants.
    if (withTagCount)
        sql += QStringLiteral(", s.cennik_counts AS КолЦенников");
    // The inner joins drop pairs without a `Bills` line or without a `margin` row. Sorting needs
    // the collation RU on the connection; SQLite rejects the statement without it.
    sql += QStringLiteral(" FROM pairs INNER JOIN Bills s ON s.rowid = pairs.line INNER JOIN margin a ON "
                          "a.rowid = pairs.pricing ORDER BY s.name COLLATE RU, s.rowid");
    return sql;
}

ColumnLayout linesLayout()
{
    // The order follows the aliases of linesSelect with the tag count included.
    return {hidden("doc"),         hidden("data"),           hidden("Код"),        f("Наименование", 0.27),
            f("Годен", 0.05),      hidden("manufacturer"),   f("Реестр", 0.05),    f("ПроизБезНДС", 0.055),
            f("ПроизСНДС", 0.055), f("ЦенаБезНДС", 0.055),   f("ЦенаСНДС", 0.055), f("Колво", 0.035),
            f("Сумма", 0.05),      hidden("ExpirationDate"), hidden("ean"),        hidden("serial"),
            hidden("certificate"), f("ЖВ", 0.035),           f("Наценка", 0.05),   f("%", 0.04),
            f("Розница", 0.05),    f("Прибль", 0.04),        f("Приход", 0.04),    hidden("producer"),
            hidden("line"),        f("КолЦенников", 0.03)};
}

const QStringList& footerSumColumns()
{
    // The list is built once on first use and shared by every caller.
    static const QStringList columns = {QStringLiteral("Колво"), QStringLiteral("Сумма"),   QStringLiteral("Наценка"),
                                        QStringLiteral("%"),     QStringLiteral("Розница"), QStringLiteral("Прибль"),
                                        QStringLiteral("Приход")};
    return columns;
}

// The filter is only on the code, yet pairing still partitions by invoice and supplier. The n-th
// line of a code in each invoice meets the n-th `margin` row of that same invoice.
QString archiveSelect()
{
    QString sql = pairedLinesWith(QStringLiteral("code = :code"));
    sql +=
        QStringLiteral("SELECT s.doc AS Накладная, s.data AS Дата, s.name AS Наименование, s.code AS Код, "
                       "s.ExpirationDate AS Годен, s.manufacturer AS manufacturer, s.PriceManufacturer AS ПроизБезНДС, "
                       "s.PriceManufacturerNDS AS ПроизСНДС, s.PriceProducer AS ЦенаБезНДС, s.price AS ЦенаСНДС, "
                       "s.serial AS serial, s.jnvl AS ЖВ, a.margin AS Наценка, a.percent AS \"%\", a.price AS Розница, "
                       "a.profit AS Прибль, a.income AS Приход "
                       "FROM pairs INNER JOIN Bills s ON s.rowid = pairs.line INNER JOIN margin a ON "
                       "a.rowid = pairs.pricing ORDER BY s.name COLLATE RU, s.rowid");
    return sql;
}

ColumnLayout archiveLayout()
{
    return {f("Накладная", 0.1),    f("Дата", 0.07),      f("Наименование", 0.3),
            hidden("Код"),          hidden("Годен"),      hidden("manufacturer"),
            f("ПроизБезНДС", 0.08), f("ПроизСНДС", 0.08), f("ЦенаБезНДС", 0.08),
            f("ЦенаСНДС", 0.08),    hidden("serial"),     hidden("ЖВ"),
            f("Наценка", 0.07),     hidden("%"),          f("Розница", 0.05),
            hidden("Прибль"),       hidden("Приход")};
}

// Example: with formula 0 and a vital line, "ПроизСНДС" is bold through vitalOnly, while on a
// non-vital line it is not. "ЦенаСНДС" is bold in both cases. "Розница" is bold under every
// formula, even -1.
bool isBoldCell(const QString& columnName, int formula, bool vital)
{
    if (columnName == u"Розница")
        return true;
    // `always` holds up to two names, and nullptr marks an unused slot or no vital-only column.
    struct Rule {
        std::array<const char16_t*, 2> always;
        const char16_t* vitalOnly;
    };
    static const Rule rules[10] = {
        {{u"ЦенаСНДС", nullptr}, u"ПроизСНДС"},   {{u"ЦенаБезНДС", nullptr}, u"ПроизБезНДС"},
        {{u"ЦенаБезНДС", nullptr}, u"ПроизСНДС"}, {{u"ЦенаСНДС", nullptr}, u"ПроизБезНДС"},
        {{u"ЦенаСНДС", nullptr}, nullptr},        {{u"ЦенаБезНДС", nullptr}, nullptr},
        {{u"ПроизСНДС", u"ЦенаСНДС"}, nullptr},   {{u"ПроизБезНДС", u"ЦенаБезНДС"}, nullptr},
        {{u"ПроизСНДС", u"ЦенаБезНДС"}, nullptr}, {{u"ПроизБезНДС", u"ЦенаСНДС"}, nullptr},
    };
    // The range check comes before indexing rules[10], so -1 (no formula) and any larger index
    // give no bold.
    if (formula < 0 || formula > 9)
        return false;
    const Rule& rule = rules[formula];
    for (const char16_t* name : rule.always)
        if (name && columnName == QStringView(name))
            return true;
    return vital && rule.vitalOnly && columnName == QStringView(rule.vitalOnly);
}

// The statement is rebuilt for each table because the table name is part of the SQL text. If any
// exec throws, the Transaction is destroyed without commit and SQLiteCpp rolls the deletions back.
void deleteInvoice(SQLite::Database& database, const InvoiceKey& invoice)
{
    SQLite::Transaction transaction(database);
    for (const char* table : {"BillList", "Bills", "Margin"}) {
        SQLite::Statement remove(database, std::string("DELETE FROM ") + table + " WHERE " + invoicekey::kCondition);
        invoicekey::bind(remove, invoice);
        remove.exec();
    }
    transaction.commit();
}

// The same pairing and order as linesSelect, so the codes follow the grid, and lines without a
// `margin` row are left out here too.
QStringList certificateCodes(SQLite::Database& database, const InvoiceKey& invoice)
{
    QString sql = pairedLinesWith(QLatin1String(invoicekey::kCondition));
    sql += QStringLiteral("SELECT s.code FROM pairs INNER JOIN Bills s ON s.rowid = pairs.line "
                          "ORDER BY s.name COLLATE RU, s.rowid");
    SQLite::Statement query(database, sql.toStdString());
    invoicekey::bind(query, invoice);
    QStringList codes;
    while (query.executeStep())
        codes << db::text(query, 0);
    return codes;
}

// The three sentences are joined by "\n\r", each after the first starting with a space.
QString certificatesQuestion()
{
    return QStringLiteral("Распечатать сертификаты на все позиции в накладной?") + QStringLiteral("\n\r") +
           QStringLiteral(" Для этой операции может потребоваться большое количество времени.") +
           QStringLiteral("\n\r") +
           QStringLiteral(" Имеется возможность печати на отдельные позиции, для этого войдите в накладную.");
}

} // namespace invoiceview
