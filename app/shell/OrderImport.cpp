#include "app/shell/OrderImport.h"

#include "app/shell/ConfigLine.h"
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

// A text line up to its second field: its code as UTF-8, as SQLite compares and stores it, and its quantity
// as the file has it (a view into the caller's line).
struct TextLine {
    std::string code;
    QStringView quantity;
};

// The lines up to the first one without a quantity field, which stops the import once the lines before it are
// added (`unsplit`). Blank lines (an editor's last line break, a gap between blocks) name no product.
std::vector<TextLine> readTextLines(const QStringList& lines, bool& unsplit)
{
    std::vector<TextLine> read;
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

// Order lines handed to SQLite as a table, so that one statement reads them all:
//     SELECT code, quantity, summ FROM orderimport_lines(?1)
// with ?1 bound by bindRows. A statement run once per line spends about a third of each insert opening and
// closing it.
struct LineRow {
    std::string_view code;
    int quantity = 0;
    double summ = 0;
};
using LineRows = std::vector<LineRow>;

constexpr const char* kRowsPointer = "orderimport LineRows";

struct RowsCursor : sqlite3_vtab_cursor {
    const LineRows* rows = nullptr;
    size_t at = 0;
};

int rowsConnect(sqlite3* handle, void*, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int rc = sqlite3_declare_vtab(handle, "CREATE TABLE x(code TEXT, quantity INTEGER, summ REAL, rows HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    *table = new sqlite3_vtab{};
    return SQLITE_OK;
}

int rowsDisconnect(sqlite3_vtab* table)
{
    delete table;
    return SQLITE_OK;
}

// Only a scan given its rows (the hidden column's value) is a plan.
int rowsBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn == 3 && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1000;
            info->estimatedRows = 1000;
            return SQLITE_OK;
        }
    }
    return SQLITE_CONSTRAINT;
}

int rowsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new RowsCursor{};
    return SQLITE_OK;
}

int rowsClose(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<RowsCursor*>(cursor);
    return SQLITE_OK;
}

int rowsFilter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<RowsCursor*>(cursor);
    c->rows = argc == 1 ? static_cast<const LineRows*>(sqlite3_value_pointer(argv[0], kRowsPointer)) : nullptr;
    c->at = 0;
    return SQLITE_OK;
}

int rowsNext(sqlite3_vtab_cursor* cursor)
{
    ++static_cast<RowsCursor*>(cursor)->at;
    return SQLITE_OK;
}

int rowsEof(sqlite3_vtab_cursor* cursor)
{
    const auto* c = static_cast<RowsCursor*>(cursor);
    return !c->rows || c->at >= c->rows->size();
}

int rowsColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    const auto* c = static_cast<RowsCursor*>(cursor);
    const LineRow& row = (*c->rows)[c->at];
    switch (column) {
    case 0:
        sqlite3_result_text(context, row.code.data(), int(row.code.size()), SQLITE_STATIC);
        break;
    case 1:
        sqlite3_result_int(context, row.quantity);
        break;
    case 2:
        sqlite3_result_double(context, row.summ);
        break;
    default:
        sqlite3_result_null(context);
    }
    return SQLITE_OK;
}

int rowsRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = sqlite3_int64(static_cast<RowsCursor*>(cursor)->at);
    return SQLITE_OK;
}

const sqlite3_module kRowsModule = {
    0,              // iVersion
    nullptr,        // xCreate: a table-valued function only, never created in the schema
    rowsConnect,    // xConnect
    rowsBestIndex,  // xBestIndex
    rowsDisconnect, // xDisconnect
    nullptr,        // xDestroy
    rowsOpen,       // xOpen
    rowsClose,      // xClose
    rowsFilter,     // xFilter
    rowsNext,       // xNext
    rowsEof,        // xEof
    rowsColumn,     // xColumn
    rowsRowid,      // xRowid
    nullptr,        // xUpdate
    nullptr,        // xBegin
    nullptr,        // xSync
    nullptr,        // xCommit
    nullptr,        // xRollback
    nullptr,        // xFindFunction
    nullptr,        // xRename
    nullptr,        // xSavepoint
    nullptr,        // xRelease
    nullptr,        // xRollbackTo
    nullptr,        // xShadowName
};

// A statement over orderimport_lines, prepared on the raw handle (SQLiteCpp binds no pointers).
class RowsStatement
{
  public:
    RowsStatement(SQLite::Database& database, const char* sql) : handle_(database.getHandle())
    {
        // The table is known to the connection from its first import on.
        if (sqlite3_prepare_v2(handle_, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            check(sqlite3_create_module(handle_, "orderimport_lines", &kRowsModule, nullptr));
            check(sqlite3_prepare_v2(handle_, sql, -1, &statement_, nullptr));
        }
    }
    ~RowsStatement() { sqlite3_finalize(statement_); }
    RowsStatement(const RowsStatement&) = delete;
    RowsStatement& operator=(const RowsStatement&) = delete;

    void bindRows(const LineRows& rows)
    {
        check(sqlite3_bind_pointer(statement_, 1, const_cast<LineRows*>(&rows), kRowsPointer, nullptr));
    }
    // Steps once: true while it gives a row.
    bool step()
    {
        const int rc = sqlite3_step(statement_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            check(rc);
        return rc == SQLITE_ROW;
    }
    sqlite3_stmt* get() const { return statement_; }

  private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw SQLite::Exception(handle_, rc);
    }
    sqlite3* handle_;
    sqlite3_stmt* statement_ = nullptr;
};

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

// The price of a code: that of its first price row (the lowest rowid). Unlisted when the list lacks the code
// or that row has no price.
struct CodePrice {
    bool listed = false;
    QString text;
    std::optional<double> value; // the text read as a number, when it is one
};

struct Prices {
    std::vector<CodePrice> byCode; // of each distinct code
    std::vector<uint32_t> codeOf;  // of each line, its code's place in byCode
};

// One join over the distinct codes in the order of the code index: a lookup per line in file order reads the
// list's pages in random order, one read per line.
Prices pricesOf(SQLite::Database& database, const std::vector<TextLine>& lines)
{
    std::vector<CodeKey> keys;
    keys.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        keys.emplace_back(lines[i].code, uint32_t(i));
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
    std::vector<bool> seen(codes.size(), false);
    RowsStatement lookup(database, "SELECT l.rowid, p.rowid, p.price FROM orderimport_lines(?1) AS l "
                                   "JOIN price AS p ON p.code = l.code");
    lookup.bindRows(codes);
    sqlite3_stmt* row = lookup.get();
    while (lookup.step()) {
        const size_t code = size_t(sqlite3_column_int64(row, 0));
        const sqlite3_int64 rowid = sqlite3_column_int64(row, 1);
        if (seen.at(code) && firstRow[code] < rowid)
            continue;
        seen[code] = true;
        firstRow[code] = rowid;
        CodePrice& price = prices.byCode[code];
        price.listed = sqlite3_column_type(row, 2) != SQLITE_NULL;
        price.text = price.listed ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)),
                                                      sqlite3_column_bytes(row, 2))
                                  : QString();
        price.value = price.listed ? num::parse(price.text) : std::nullopt;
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

} // namespace

int addTextLines(SQLite::Database& database, const QStringList& lines)
{
    bool unsplit = false;
    const std::vector<TextLine> read = readTextLines(lines, unsplit);
    return inOneTransaction(database, [&](int& added) {
        const Prices prices = pricesOf(database, read);
        // Every line is judged in file order; what stops the import stops it after the lines before it.
        LineRows rows;
        rows.reserve(read.size());
        std::exception_ptr stop;
        try {
            for (size_t i = 0; i < read.size(); ++i) {
                const CodePrice& price = prices.byCode[prices.codeOf[i]];
                if (!price.listed)
                    continue;
                const int quantity = quantityOf(read[i].quantity);
                if (quantity < 1)
                    throw num::ConversionError("'" + read[i].quantity.trimmed().toString().toStdString() +
                                               "' is not a valid quantity");
                // A price that is no number raises as it did for the line.
                const double value = price.value ? *price.value : num::toDouble(price.text);
                rows.push_back({read[i].code, quantity, value * quantity});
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
