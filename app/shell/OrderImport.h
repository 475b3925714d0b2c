#pragma once

#include "platform/formats/XlsReader.h"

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

// The columns of a sheet that the import reads: the product's `dag` and the quantity.
inline const xls::Columns kSheetColumns{0, 2};

// Rows of a sheet (as xls::readSheet gives them): row 0 is the heading; column 0 holds the product's `dag`
// (read without surrounding blanks), column 2 the quantity as the sheet shows it. A row without a `dag` and
// a `dag` the price list lacks are skipped; a quantity that is not a whole number of at least 1 (a fraction,
// a date, a time, a percentage) raises, the rows before it stay added. Every `dag` is looked up in one
// statement; one transaction. `progress` gets the index, counted from 1, of each data row that holds a `dag`.
int addSheetRows(SQLite::Database& database, const xls::Sheet& sheet, const std::function<void(int)>& progress = {});

} // namespace orderimport
