#include "app/shell/OrderImport.h"

#include "app/shell/ConfigLine.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace orderimport
{

namespace
{

// The one insert of every import line, prepared once.
class Inserter
{
  public:
    explicit Inserter(SQLite::Database& database)
        : insert_(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:code, :quantity, :summ)")
    {
    }
    void operator()(const QString& code, int quantity, const QString& price)
    {
        const double summ = num::toDouble(price) * quantity;
        insert_.reset();
        db::bind(insert_, ":code", code);
        db::bind(insert_, ":quantity", quantity);
        db::bind(insert_, ":summ", summ);
        insert_.exec();
    }

  private:
    SQLite::Statement insert_;
};

// Runs `body` (which counts the lines it adds) in one transaction: committed at the end, and also when a line
// stops the import, so that the lines before it stay added. Returns the count.
int inOneTransaction(SQLite::Database& database, const std::function<void(int&)>& body)
{
    int added = 0;
    SQLite::Transaction transaction(database);
    try {
        body(added);
    } catch (...) {
        transaction.commit();
        throw;
    }
    transaction.commit();
    return added;
}

} // namespace

void stamp(SQLite::Database& database, const QDateTime& now)
{
    SQLite::Statement update(database, "UPDATE config SET DateOfOrder = :date, TimeOfOrder = :time");
    db::bind(update, ":date", now.date());
    db::bind(update, ":time", QTime(now.time().hour(), now.time().minute(), now.time().second()));
    update.exec();
}

QString importNote(const QDateTime& moment)
{
    return QStringLiteral("Импорт от ") + num::showDate(moment.date()) + QStringLiteral(" в ") +
           num::showTime(moment.time());
}

namespace
{

// A text line up to its second field.
struct TextLine {
    QString code;
    QString quantity;
};

// The price of each line's code (the first price row of that code), null where the list lacks it. One
// statement over all codes, probed in code order: a lookup per line in file order reads the list's pages in
// random order, one read per line.
std::vector<std::optional<QString>> pricesOf(SQLite::Database& database, const std::vector<TextLine>& lines)
{
    std::vector<size_t> byCode(lines.size());
    std::iota(byCode.begin(), byCode.end(), size_t(0));
    std::sort(byCode.begin(), byCode.end(), [&](size_t a, size_t b) { return lines[a].code < lines[b].code; });
    // A JSON array of the codes, as json_each reads it.
    std::string codes = "[";
    for (size_t i : byCode) {
        if (codes.size() > 1)
            codes += ',';
        codes += '"';
        for (const char c : lines[i].code.toStdString()) {
            if (c == '"' || c == '\\') {
                codes += '\\';
                codes += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                codes += escaped;
            } else {
                codes += c;
            }
        }
        codes += '"';
    }
    codes += ']';
    SQLite::Statement lookup(
        database, "SELECT j.key, (SELECT price FROM price WHERE code = j.value) FROM json_each(:codes) AS j");
    lookup.bind(":codes", codes);
    std::vector<std::optional<QString>> prices(lines.size());
    while (lookup.executeStep())
        if (!lookup.getColumn(1).isNull())
            prices[byCode.at(size_t(lookup.getColumn(0).getInt64()))] = db::text(lookup, 1);
    return prices;
}

} // namespace

int addTextLines(SQLite::Database& database, const QStringList& lines)
{
    // The lines up to the first one without a quantity field, which stops the import once the lines before it
    // are added.
    std::vector<TextLine> read;
    bool unsplit = false;
    for (const QString& line : lines) {
        // A blank line (an editor's last line break, a gap between blocks) names no product.
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = configline::StringBreakOnPart(line, QStringLiteral(";"));
        if (fields.size() < 2) {
            unsplit = true;
            break;
        }
        read.push_back({fields[0].trimmed(), fields[1]});
    }
    return inOneTransaction(database, [&](int& added) {
        const std::vector<std::optional<QString>> prices = pricesOf(database, read);
        Inserter insert(database);
        for (size_t i = 0; i < read.size(); ++i) {
            if (!prices[i])
                continue;
            const int quantity = num::toInt(read[i].quantity);
            if (quantity < 1)
                throw num::ConversionError("'" + read[i].quantity.trimmed().toStdString() +
                                           "' is not a valid quantity");
            insert(read[i].code, quantity, *prices[i]);
            ++added;
        }
        if (unsplit)
            throw std::runtime_error("List index out of bounds (1)");
    });
}

int addSheetRows(SQLite::Database& database, const std::vector<QStringList>& rows,
                 const std::function<void(int)>& progress)
{
    return inOneTransaction(database, [&](int& added) {
        SQLite::Statement lookup(database, "SELECT code, price FROM price WHERE dag = :code");
        Inserter insert(database);
        for (size_t r = 1; r < rows.size(); ++r) {
            if (progress)
                progress(int(r));
            const QStringList& row = rows[r];
            const QString dag = row.value(0);
            const QString quantity = row.value(2);
            lookup.reset();
            db::bind(lookup, ":code", dag);
            if (!lookup.executeStep())
                continue;
            const QString code = db::text(lookup, 0);
            const QString price = db::text(lookup, 1);
            lookup.reset();
            insert(code, num::toInt(quantity), price);
            ++added;
        }
    });
}

} // namespace orderimport
