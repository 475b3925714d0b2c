/*
 * Reads an invoice's lines and the pricing choices from the local database and writes pricing
 * back. readInvoiceLines pairs each `Bills` line with a `margin` row by its position within its
 * code and orders the result by name. priceInvoice computes every line with priceLine first, then
 * in one transaction updates each line's `margin` row by rowid and inserts a `storage` row per
 * code that lacks one. The single-line entry points go through storeMargin and clearMargin, which
 * find the row with pricingRowOf or else update every row of the code and invoice. The remaining
 * functions read and write `config` choices and the [Calculate] ini texts.
 */
#include "app/documents/PricingStore.h"

#include "app/documents/InvoiceKey.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/ConfigRow.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/Numbers.h"

#include <QHash>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cmath>

namespace pricing
{
namespace
{

using configini::calculate::kBandKeys;
using configini::calculate::kCapKeys;

// `line` points into the vector read by priceInvoice, so a PricedLine is only usable while that
// vector lives.
struct PricedLine {
    const InvoiceLine* line;
    MarginValues values;
};

// The invoice a line belongs to.
InvoiceKey invoiceOf(const InvoiceLine& line)
{
    // `doc` and `producer` together are the invoice key that invoicekey::bind binds to
    // kCondition's parameters.
    return {line.doc, line.producer};
}

// " WHERE <the invoice's condition> AND code = :code", the rows of one code of an invoice.
std::string codeOfInvoice()
{
    // Only the text; each caller must bind `:code` and, through invoicekey::bind, the condition's
    // parameters.
    return std::string(" WHERE ") + invoicekey::kCondition + " AND code = :code";
}

// Binds the five named placeholders that kMarginAssignments uses.
void bindMargin(SQLite::Statement& statement, const MarginValues& values)
{
    db::bind(statement, ":percent", values.percent);
    db::bind(statement, ":margin", values.margin);
    db::bind(statement, ":price", values.price);
    db::bind(statement, ":profit", values.profit);
    db::bind(statement, ":income", values.income);
}

} // namespace

void readConfigCaps(SQLite::Database& database, Settings& settings)
{
    const configrow::ConfigRow row = configrow::read(database);
    // Both outputs are reset first, so a missing `config` row leaves capColumn 0 and three empty
    // caps instead of values from an earlier read.
    settings.capColumn = 0;
    settings.configCaps = {};
    if (!row.exists)
        return;
    // A Null `jvtype` reads as item 0, as the window's list shows it.
    if (const auto column = numberOf(row.jvtype.value))
        settings.capColumn = int(*column);
    // The three columns fill configCaps 0, 1 and 2 in this order.
    const configrow::Value* caps[] = {&row.m50, &row.o50d500, &row.o500};
    for (int i = 0; i < 3; ++i)
        settings.configCaps[i] = numberOf(caps[i]->value);
}

std::vector<InvoiceLine> readInvoiceLines(SQLite::Database& database, const InvoiceKey& invoice)
{
    // Both tables read once in their order and paired here, as invoiceview::pairedLinesWith pairs them: the n-th
    // line of a code with the n-th `margin` row of that code; lines or rows without a partner or a code are left
    // out.
    QHash<QString, std::vector<std::pair<qint64, std::optional<double>>>> pricingRows;
    {
        // Margin rows grouped by code in rowid order, each with its rowid and percent: rows A(5),
        // B(6), A(9) give A → [5, 9] and B → [6].
        SQLite::Statement rows(database, std::string("SELECT code, rowid, percent FROM margin WHERE ") +
                                             invoicekey::kCondition + " AND code IS NOT NULL ORDER BY rowid");
        invoicekey::bind(rows, invoice);
        while (rows.executeStep())
            pricingRows[db::text(rows, 0)].emplace_back(rows.getColumn(1).getInt64(), numberOf(db::value(rows, 2)));
    }
    SQLite::Statement query(database,
                            std::string("SELECT code, doc, producer, data, PriceManufacturer, PriceManufacturerNDS, "
                                        "PriceProducer, price, quantity, jnvl, rowid, name FROM Bills WHERE ") +
                                invoicekey::kCondition + " AND code IS NOT NULL ORDER BY rowid");
    invoicekey::bind(query, invoice);
    struct Sorted {
        bool nullName;
        QString key; // the name as the RU collation compares it
        InvoiceLine line;
    };
    std::vector<Sorted> sorted;
    QHash<QString, size_t> taken;
    while (query.executeStep()) {
        const QString code = db::text(query, 0);
        // `taken` counts the `Bills` lines of each code seen so far, so n is this line's 0-based
        // position in its code: the third line of A gets n = 2 and is skipped when A has only two
        // `margin` rows.
        const size_t n = taken[code]++;
        const auto paired = pricingRows.constFind(code);
        if (paired == pricingRows.cend() || n >= paired->size())
            continue;
        InvoiceLine line;
        line.code = code;
        line.doc = db::text(query, 1);
        line.producer = db::text(query, 2);
        line.data = db::text(query, 3);
        for (int i = 0; i < 4; ++i)
            line.prices[i] = numberOf(db::value(query, 4 + i));
        line.quantity = numberOf(db::value(query, 8));
        line.vital = flagOf(db::value(query, 9));
        line.line = query.getColumn(10).getInt64();
        line.pricingRow = (*paired)[n].first;
        line.percent = (*paired)[n].second;
        // The Null flag is kept apart from the folded key, so the sort can put lines with no name
        // first.
        sorted.push_back({db::isNull(query, 11), db::foldKey(db::text(query, 11)), std::move(line)});
    }
    // By name as ORDER BY name COLLATE RU sorts (no name first), lines of one name in their order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        // Two lines with Null names compare equal, so stable_sort keeps them in rowid order.
        if (a.nullName != b.nullName)
            return a.nullName;
        return a.key.compare(b.key) < 0;
    });
    std::vector<InvoiceLine> lines;
    lines.reserve(sorted.size());
    for (Sorted& s : sorted)
        lines.push_back(std::move(s.line));
    return lines;
}

qint64 pricingRowOf(SQLite::Database& database, const InvoiceLine& line)
{
    // A pairing already made by readInvoiceLines wins; with neither the margin row nor the `Bills`
    // rowid known, no row can be found.
    if (line.pricingRow != 0)
        return line.pricingRow;
    if (line.line == 0)
        return 0;
    // Both CTEs number their rows of the same code and invoice in rowid order, and the join
    // returns the `margin` row whose number matches this line's; the second `Bills` row of a code
    // gets the second `margin` row.
    SQLite::Statement query(
        database, "WITH s AS (SELECT rowid AS line, ROW_NUMBER() OVER (ORDER BY rowid) AS n FROM Bills" +
                      codeOfInvoice() +
                      "), a AS (SELECT rowid AS pricing, ROW_NUMBER() OVER (ORDER BY rowid) AS n FROM margin" +
                      codeOfInvoice() + ") SELECT a.pricing FROM s INNER JOIN a ON a.n = s.n WHERE s.line = :line");
    db::bind(query, ":line", line.line);
    // `:code` and the condition's parameters occur in both CTEs; one binding per name serves both.
    invoicekey::bind(query, invoiceOf(line));
    db::bind(query, ":code", line.code);
    if (!query.executeStep() || query.getColumn(0).isNull())
        return 0;
    return query.getColumn(0).getInt64();
}

namespace
{

// Runs `assignments` on the line's own `margin` row; a line whose row is not known (a grid without the line
// column) falls back to every row of its document and code.
void updateMargin(SQLite::Database& database, const InvoiceLine& line, const char* assignments,
                  const MarginValues* values)
{
    // A result of 0 selects the fallback WHERE over every row of the code and invoice.
    const qint64 row = pricingRowOf(database, line);
    const std::string sql = std::string("UPDATE margin SET ") + assignments +
                            (row != 0 ? std::string(" WHERE rowid = :row") : codeOfInvoice());
    SQLite::Statement update(database, sql);
    // clearMargin passes no values because its assignments have no placeholders.
    if (values)
        bindMargin(update, *values);
    if (row != 0) {
        db::bind(update, ":row", row);
    } else {
        db::bind(update, ":code", line.code);
        invoicekey::bind(update, invoiceOf(line));
    }
    update.exec();
}

const char* const kMarginAssignments =
    "percent = :percent, margin = :margin, price = :price, profit = :profit, income = :income";

} // namespace

void storeMargin(SQLite::Database& database, const InvoiceLine& line, const MarginValues& values)
{
    updateMargin(database, line, kMarginAssignments, &values);
}

void clearMargin(SQLite::Database& database, const InvoiceLine& line)
{
    updateMargin(database, line, "margin = NULL, percent = NULL, price = NULL, profit = NULL, income = NULL", nullptr);
}

Outcome priceInvoice(SQLite::Database& database, const InvoiceKey& invoice, const Settings& settings)
{
    // The check comes before any read, so a missing choice touches nothing.
    if (!choicesMade(settings))
        return Outcome::ChoiceMissing;
    const std::vector<InvoiceLine> lines = readInvoiceLines(database, invoice);
    // Every line is worked out before anything is written, so that a value missing on the tenth line
    // does not leave the invoice half priced.
    std::vector<PricedLine> priced;
    priced.reserve(lines.size());
    for (const InvoiceLine& line : lines) {
        // Lines for which priceLine yields nothing are left out and keep their stored values.
        if (const auto pricing = priceLine(line, settings))
            priced.push_back({&line, pricing->stored()});
    }

    // If any statement throws before commit, the Transaction's destructor rolls back, so the
    // invoice keeps its earlier state.
    SQLite::Transaction transaction(database);
    // The codes that already have their `storage` row, read once.
    QSet<QString> stored;
    {
        SQLite::Statement existing(database, std::string("SELECT code FROM storage WHERE ") + invoicekey::kCondition);
        invoicekey::bind(existing, invoice);
        while (existing.executeStep())
            stored.insert(db::text(existing, 0));
    }
    // Both statements are prepared once and reset for each line; the update uses line.pricingRow
    // directly, which readInvoiceLines sets for every line it returns.
    SQLite::Statement update(database, std::string("UPDATE margin SET ") + kMarginAssignments + " WHERE rowid = :row");
    SQLite::Statement insert(database,
                             "INSERT INTO storage (producer, doc, data, code) VALUES (:producer, :doc, :data, :code)");
    for (const PricedLine& p : priced) {
        const InvoiceLine& line = *p.line;
        update.reset();
        update.clearBindings();
        bindMargin(update, p.values);
        db::bind(update, ":row", line.pricingRow);
        update.exec();

        if (stored.contains(line.code))
            continue;
        // Adding the code here means two lines of one code produce one `storage` row.
        stored.insert(line.code);
        insert.reset();
        // An empty producer or data is stored as Null rather than as empty text.
        db::bind(insert, ":producer", line.producer.isEmpty() ? QVariant() : QVariant(line.producer));
        db::bind(insert, ":doc", line.doc);
        db::bind(insert, ":data", line.data.isEmpty() ? QVariant() : QVariant(line.data));
        db::bind(insert, ":code", line.code);
        insert.exec();
    }
    transaction.commit();
    return Outcome::Done;
}

Outcome applyPercentKey(SQLite::Database& database, const InvoiceLine& line, const Settings& settings, PercentKey key,
                        PercentTyping& typing)
{
    // An unrelated key returns before the choice check, so it never reports missing choices.
    if (key.kind == PercentKey::Other)
        return Outcome::Unchanged;
    if (!choicesMade(settings))
        return Outcome::ChoiceMissing;
    if (key.kind == PercentKey::Clear) {
        // Clearing a line with no percent writes nothing and leaves the typing state as it is.
        if (!line.percent)
            return Outcome::Unchanged;
        clearMargin(database, line);
        typing.reset();
        return Outcome::Done;
    }
    // typing.extend combines the typed character with what was typed before on this line into the
    // percent to price at.
    const auto pricing = priceLineAtPercent(line, settings, typing.extend(line, key.typed));
    if (!pricing)
        return Outcome::Unchanged;
    storeMargin(database, line, pricing->stored());
    // Records the percent text actually stored, so the next key extends it.
    typing.stored(line, pricing->texts.percent);
    return Outcome::Done;
}

Outcome applyRetailPrice(SQLite::Database& database, const InvoiceLine& line, const Settings& settings,
                         const QString& enteredPrice)
{
    if (!choicesMade(settings))
        return Outcome::ChoiceMissing;
    if (enteredPrice.isEmpty())
        return Outcome::Unchanged;
    const auto pricing = priceLineAtRetail(line, settings, enteredPrice);
    if (!pricing)
        return Outcome::Unchanged;
    storeMargin(database, line, pricing->stored());
    return Outcome::Done;
}

void setTagCount(SQLite::Database& database, const InvoiceLine& line, int count)
{
    // With the line's rowid known, the update is narrowed to that one `Bills` row; otherwise every
    // row of the code and invoice is set.
    SQLite::Statement update(database, "UPDATE Bills SET cennik_counts = :cennik_counts" + codeOfInvoice() +
                                           (line.line != 0 ? " AND rowid = :line" : ""));
    db::bind(update, ":cennik_counts", std::max(count, 0));
    if (line.line != 0)
        db::bind(update, ":line", line.line);
    db::bind(update, ":code", line.code);
    invoicekey::bind(update, invoiceOf(line));
    update.exec();
}

void saveConfigChoice(SQLite::Database& database, ConfigChoice choice, int value)
{
    const char* sql = nullptr;
    switch (choice) {
    case ConfigChoice::Percent:
        // Each choice writes one `config` column; the statement has no WHERE.
        sql = "UPDATE config SET percent = :value";
        break;
    case ConfigChoice::CapColumn:
        sql = "UPDATE config SET jvtype = :value";
        break;
    case ConfigChoice::Rounding:
        sql = "UPDATE config SET rounding = :value";
        break;
    case ConfigChoice::Formula:
        sql = "UPDATE config SET rprice = :value";
        break;
    }
    // `config` holds a single row.
    SQLite::Statement update(database, sql);
    db::bind(update, ":value", value);
    update.exec();
}

std::array<QString, 6> readBandTexts(const IniFile& config)
{
    std::array<QString, 6> texts;
    for (int i = 0; i < 6; ++i)
        texts[i] = config.readString(configini::kCalculate, QLatin1String(kBandKeys[i]), QStringLiteral("20"));
    return texts;
}

void writeBandTexts(IniFile& config, const std::array<QString, 6>& texts)
{
    for (int i = 0; i < 6; ++i)
        config.writeString(configini::kCalculate, QLatin1String(kBandKeys[i]), texts[i]);
}

std::array<QString, 3> readCapTexts(const IniFile& config)
{
    std::array<QString, 3> texts;
    // Cap keys read as empty text when missing.
    for (int i = 0; i < 3; ++i)
        texts[i] = config.readString(configini::kCalculate, QLatin1String(kCapKeys[i]), QString());
    return texts;
}

void writeCapTexts(IniFile& config, const std::array<QString, 3>& texts)
{
    for (int i = 0; i < 3; ++i)
        config.writeString(configini::kCalculate, QLatin1String(kCapKeys[i]), texts[i]);
}

std::array<QString, 3> capTextsShown(const std::array<std::optional<double>, 3>& configCaps,
                                     const std::array<QString, 3>& present)
{
    std::array<QString, 3> texts = present;
    for (int i = 0; i < 3; ++i)
        if (configCaps[i])
            texts[i] = QString::number(qlonglong(std::trunc(*configCaps[i])));
    return texts;
}

} // namespace pricing
