#include "app/shell/OrderImport.h"

#include "app/shell/ImportRows.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orderimport
{

namespace
{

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

// An import line up to its quantity: the code (of a text line) or `dag` (of a sheet row) that names its
// product, trimmed, as UTF-8 (as SQLite compares and stores it), and its quantity as the file has it (a view
// into the caller's line or cell). `row` is a sheet row's index, for the progress.
struct ImportLine {
    std::string key;
    QStringView quantity;
    int row = 0;
};

// The lines up to the first one without a quantity field, which stops the import once the lines before it are
// added (`unsplit`). Blank lines (an editor's last line break, a gap between blocks) name no product.
std::vector<ImportLine> readTextLines(const QStringList& lines, bool& unsplit)
{
    std::vector<ImportLine> read;
    read.reserve(size_t(lines.size()));
    unsplit = false;
    for (const QString& line : lines) {
        const QStringView text(line);
        if (text.trimmed().isEmpty())
            continue;
        const qsizetype first = text.indexOf(u';');
        if (first < 0) {
            unsplit = true;
            break;
        }
        const qsizetype second = text.indexOf(u';', first + 1);
        const QStringView quantity = second < 0 ? text.sliced(first + 1) : text.sliced(first + 1, second - first - 1);
        read.push_back({text.first(first).trimmed().toUtf8().toStdString(), quantity});
    }
    return read;
}

// The data rows of a sheet (from its second row) with their `dag` (column 1) and quantity (column 3). A row
// without a `dag` names no product, as a blank text line.
std::vector<ImportLine> readSheetRows(const xls::Sheet& sheet)
{
    std::vector<ImportLine> read;
    const auto& cells = sheet.cells;
    for (size_t i = 0; i < cells.size();) {
        const int row = cells[i].row;
        QStringView dag, quantity;
        for (; i < cells.size() && cells[i].row == row; ++i) {
            if (cells[i].column == 0)
                dag = QStringView(cells[i].text).trimmed();
            else if (cells[i].column == 2)
                quantity = cells[i].text;
        }
        if (row > 0 && !dag.isEmpty())
            read.push_back({dag.toUtf8().toStdString(), quantity, row});
    }
    return read;
}

// The lines' codes in the order of the code index (SQLite's BINARY order, that of memcmp), compared first on
// their leading 16 bytes as two big-endian integers.
struct CodeKey {
    uint64_t high = 0, low = 0;
    std::string_view code;
    uint32_t line = 0;

    CodeKey(std::string_view c, uint32_t l) : code(c), line(l)
    {
        for (size_t i = 0; i < 16; ++i) {
            const uint64_t byte = i < c.size() ? static_cast<unsigned char>(c[i]) : 0;
            (i < 8 ? high : low) |= byte << (8 * (7 - i % 8));
        }
    }
    bool operator<(const CodeKey& other) const
    {
        if (high != other.high)
            return high < other.high;
        if (low != other.low)
            return low < other.low;
        return code < other.code;
    }
};

// The price of a code (or `dag`): that of its first price row (the lowest rowid), with that row's code.
// Unlisted when the list lacks the code or that row has no price.
struct CodePrice {
    bool listed = false;
    QString text;
    std::optional<double> value; // the text read as a number, when it is one
    std::string code;            // of the price row
};

// Which column of the price list names an import line's product.
enum class Key { Code, Dag };

struct Prices {
    std::vector<CodePrice> byCode; // of each distinct code
    std::vector<uint32_t> codeOf;  // of each line, its code's place in byCode
};

// Takes a price row (its rowid, price and code as the statement's columns 1 to 3) for the distinct code
// `code`, unless that code has a row of a lower rowid already.
void takePriceRow(sqlite3_stmt* row, CodePrice& price, sqlite3_int64& firstRow, bool& seen)
{
    const sqlite3_int64 rowid = sqlite3_column_int64(row, 1);
    if (seen && firstRow < rowid)
        return;
    seen = true;
    firstRow = rowid;
    const auto text = [row](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                           size_t(sqlite3_column_bytes(row, column)));
    };
    price.listed = sqlite3_column_type(row, 2) != SQLITE_NULL;
    price.text = price.listed ? QString::fromStdString(text(2)) : QString();
    price.value = price.listed ? num::parse(price.text) : std::nullopt;
    price.code = text(3);
}

// One statement over the distinct codes: by code, a join in the order of the code index (a lookup per line
// in file order reads the list's pages in random order, one read per line); by `dag`, which has no index,
// one pass over the price list that tests each row's `dag` against the lines' set.
Prices pricesOf(SQLite::Database& database, const std::vector<ImportLine>& lines, Key key)
{
    std::vector<CodeKey> keys;
    keys.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        keys.emplace_back(lines[i].key, uint32_t(i));
    std::sort(keys.begin(), keys.end());
    Prices prices;
    LineRows codes;
    prices.codeOf.resize(lines.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k == 0 || keys[k].code != keys[k - 1].code)
            codes.push_back({keys[k].code});
        prices.codeOf[keys[k].line] = uint32_t(codes.size() - 1);
    }

    prices.byCode.resize(codes.size());
    std::vector<sqlite3_int64> firstRow(codes.size(), 0);
    std::vector<char> seen(codes.size(), 0);
    if (key == Key::Code) {
        RowsStatement lookup(database, "SELECT l.rowid, p.rowid, p.price, p.code FROM orderimport_lines(?1) AS l "
                                       "JOIN price AS p ON p.code = l.code");
        lookup.bindRows(codes);
        while (lookup.step()) {
            const size_t code = size_t(sqlite3_column_int64(lookup.get(), 0));
            bool first = seen.at(code);
            takePriceRow(lookup.get(), prices.byCode[code], firstRow[code], first);
            seen[code] = first;
        }
        return prices;
    }
    RowsStatement lookup(database, "SELECT p.dag, p.rowid, p.price, p.code FROM price AS p "
                                   "WHERE p.dag IN (SELECT code FROM orderimport_lines(?1))");
    lookup.bindRows(codes);
    while (lookup.step()) {
        const std::string_view dag(reinterpret_cast<const char*>(sqlite3_column_text(lookup.get(), 0)),
                                   size_t(sqlite3_column_bytes(lookup.get(), 0)));
        const auto at = std::lower_bound(codes.begin(), codes.end(), dag, [](const LineRow& row, std::string_view d) {
            return CodeKey(row.code, 0) < CodeKey(d, 0);
        });
        if (at == codes.end() || at->code != dag)
            continue;
        const size_t code = size_t(at - codes.begin());
        bool first = seen[code];
        takePriceRow(lookup.get(), prices.byCode[code], firstRow[code], first);
        seen[code] = first;
    }
    return prices;
}

// A quantity of up to nine digits, read without Qt's general conversion; any other text goes to num::toInt,
// which reads or refuses it.
int quantityOf(QStringView text)
{
    const QStringView digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 9)
        return num::toInt(text);
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return num::toInt(text);
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Judges every line in file order and adds the listed ones in one statement; what stops the import stops it
// after the lines before it. A line takes the code of its product's price row.
int addLines(SQLite::Database& database, const std::vector<ImportLine>& read, Key key, bool unsplit,
             const std::function<void(int)>& progress)
{
    return inOneTransaction(database, [&](int& added) {
        const Prices prices = pricesOf(database, read, key);
        LineRows rows;
        rows.reserve(read.size());
        std::exception_ptr stop;
        try {
            for (size_t i = 0; i < read.size(); ++i) {
                if (progress)
                    progress(read[i].row);
                const CodePrice& price = prices.byCode[prices.codeOf[i]];
                if (!price.listed)
                    continue;
                const int quantity = quantityOf(read[i].quantity);
                if (quantity < 1)
                    throw num::ConversionError("'" + read[i].quantity.trimmed().toString().toStdString() +
                                               "' is not a valid quantity");
                // A price that is no number raises as it did for the line.
                const double value = price.value ? *price.value : num::toDouble(price.text);
                rows.push_back({price.code, quantity, value * quantity});
            }
            if (unsplit)
                throw std::runtime_error("List index out of bounds (1)");
        } catch (...) {
            stop = std::current_exception();
        }
        RowsStatement insert(database, "INSERT INTO ordernow (code, quantity, summ) "
                                       "SELECT code, quantity, summ FROM orderimport_lines(?1)");
        insert.bindRows(rows);
        insert.step();
        added = int(rows.size());
        if (stop)
            std::rethrow_exception(stop);
    });
}

} // namespace

int addTextLines(SQLite::Database& database, const QStringList& lines)
{
    bool unsplit = false;
    const std::vector<ImportLine> read = readTextLines(lines, unsplit);
    return addLines(database, read, Key::Code, unsplit, {});
}

int addSheetRows(SQLite::Database& database, const xls::Sheet& sheet, const std::function<void(int)>& progress)
{
    return addLines(database, readSheetRows(sheet), Key::Dag, false, progress);
}

} // namespace orderimport
