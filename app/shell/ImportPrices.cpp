#include "app/shell/ImportPrices.h"

#include "app/shell/ImportRows.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <sqlite3.h>
#include <string_view>

namespace orderimport
{

namespace
{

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

} // namespace

// One statement over the distinct codes, a join in the order of the index of its column (a lookup per line in
// file order reads the list's pages in random order, one read per line); both indexes hold the price and the
// code, so that the price rows themselves are never read.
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
    RowsStatement lookup(database, key == Key::Code
                                       ? "SELECT l.rowid, p.rowid, p.price, p.code FROM orderimport_lines(?1) AS l "
                                         "JOIN price AS p ON p.code = l.code"
                                       : "SELECT l.rowid, p.rowid, p.price, p.code FROM orderimport_lines(?1) AS l "
                                         "JOIN price AS p ON p.dag = l.code");
    lookup.bindRows(codes);
    while (lookup.step()) {
        const size_t code = size_t(sqlite3_column_int64(lookup.get(), 0));
        bool first = seen.at(code);
        takePriceRow(lookup.get(), prices.byCode[code], firstRow[code], first);
        seen[code] = char(first);
    }
    return prices;
}

} // namespace orderimport
