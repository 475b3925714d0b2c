#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SQLite
{
class Database;
}

// The prices of an order import's products, looked up for all its lines in one statement.
namespace orderimport
{

// An import line up to its quantity: the code (of a text line) or `dag` (of a sheet row) that names its
// product, trimmed, as UTF-8 (as SQLite compares and stores it), and its quantity as the file has it (a view
// into the caller's line or cell). `row` is a sheet row's index, for the progress.
struct ImportLine {
    std::string key;
    QStringView quantity;
    int row = 0;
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

// The price of each line's product, read from `price` by the lines' codes (Key::Code) or `dag` values
// (Key::Dag). Raises SQLite::Exception.
Prices pricesOf(SQLite::Database& database, const std::vector<ImportLine>& lines, Key key);

} // namespace orderimport
