#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace SQLite
{
class Database;
}

// The direct order import: lines of an order prepared outside the program, added to the current order
// (`ordernow`) without merging with lines it already holds.
namespace orderimport
{

// The moment of the last import, kept in the `config` row (DateOfOrder, TimeOfOrder).
void stamp(SQLite::Database& database, const QDateTime& now);
// "Импорт от " + date + " в " + time, as the order's comment or the description box shows it.
QString importNote(const QDateTime& moment);

// Text lines "code;quantity[;...]", fields read without surrounding blanks; blank lines are skipped. A code the
// price list lacks is skipped; a line without ";" or a quantity that is not a whole number of at least 1
// raises, the lines before it stay added. One transaction. Returns the number of lines added.
int addTextLines(SQLite::Database& database, const QStringList& lines);

// Rows of a sheet (as xls::readSheet gives them): row 0 is the heading; column 0 holds the product's `dag`,
// column 2 the quantity. A `dag` the price list lacks is skipped; a quantity that is not a whole number
// raises, the rows before it stay added. One transaction. `progress` gets each data row's index counted
// from 1.
int addSheetRows(SQLite::Database& database, const std::vector<QStringList>& rows,
                 const std::function<void(int)>& progress = {});

} // namespace orderimport
