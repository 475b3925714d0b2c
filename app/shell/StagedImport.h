#pragma once

#include "platform/core/ColumnLayout.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace SQLite
{
class Database;
}

// The staged order import: an order file of another pharmacy program ("code;name;EAN[~EAN...];quantity")
// matched against the price list and sorted into four work tables, settled by hand where it matches several
// products, and moved into the current order.
namespace stagedimport
{

// Drops and creates the four work tables (LoadOrder, LoadOrderFromFile, LoadOrderFromFileReject,
// LoadOrderFromFileNoEAN).
void recreateWorkTables(SQLite::Database& database);
// Creates the no-barcode table when it is missing (a database from before it existed).
void ensureNoEanTable(SQLite::Database& database);

using Progress = std::function<void(int position, int maximum)>;

// Sorts the file's lines into the work tables, their fields (and each of several barcodes) read without the
// blanks around them; blank lines are skipped. A file that cannot be read raises before anything is written;
// a line of fewer than four fields raises, the lines before it stay sorted.
void ParseImportFile(SQLite::Database& database, const QString& fileName, const Progress& progress = {});
// The same for lines already read.
void parseLines(SQLite::Database& database, const QStringList& lines, const Progress& progress = {});
// Settles the staged lines that one price row matches, by code or by their one barcode. A quantity that is
// not a whole number raises.
void ProcessLoadOrderFromFile(SQLite::Database& database, const Progress& progress = {});

// The grids' statements.
QString settledSelect(); // grid 1: Код, Наименование, Производитель, ШтрихКод, Цена, Кол
QString toChooseSelect();  // grid 2: Код, Наименование, Кол
QString candidateSelect(); // grid 3, parameter :code: Код ... Остаток
QString rejectSelect();    // grid 4: Наименование, ШтрихКод, Количество
QString noEanSelect();     // grid 5: Наименование, Количество
ColumnLayout settledLayout();
ColumnLayout toChooseLayout();
ColumnLayout candidateLayout();
ColumnLayout rejectLayout();
ColumnLayout noEanLayout();

// The operator's choice of `quantity` of the price row `selCode` for the staged line `fileCode`: added to
// that code's settled line (or a new one), and taken off what the staged line still has to place (never
// below 0). A stored quantity that is not a whole number raises before anything changes.
void choose(SQLite::Database& database, const QString& selCode, const QString& fileCode, int quantity);

// Typing in the settled lines: the quantity text after a digit, appended while the typing timer runs.
QString typedQuantity(bool timerRunning, const QString& current, int digit);
void setSettledQuantity(SQLite::Database& database, const QString& code, const QString& quantity);
// Delete or Backspace: a line without a quantity goes, another loses its quantity.
void eraseSettledQuantity(SQLite::Database& database, const QString& code, bool quantityEmpty);

// Staged lines that still have a quantity to place.
bool hasUnsettled(SQLite::Database& database);
// The current order has lines with a quantity.
bool currentOrderHasQuantities(SQLite::Database& database);
// Adds every settled line (as grid 1 lists it) to `ordernow`; with `replace` the current order is emptied
// first, unless there is nothing settled. All of it or nothing. Returns the number of lines added.
int moveToCurrentOrder(SQLite::Database& database, bool replace, const Progress& progress = {});
// The sum of a settled line: price times quantity in single precision, kept as its two-decimal text.
double lineSum(const QString& price, int quantity);

// One printed line of the rejects or no-barcode list.
struct PrintLine {
    QString name;
    QString ean;
    QString quantity;
};
inline constexpr int kFirstPageRows = 25;
inline constexpr int kFurtherPageRows = 31;
// `title` is "Отказы по заказу от " or "Товары без штрих-кода ".
ReportDocument buildListPrintout(const QString& title, const std::vector<PrintLine>& lines, const QDate& today);
void ReportZagolovok(ReportPage& page, double top);
void ReportLineShape(ReportPage& page, double top, const PrintLine& line);

} // namespace stagedimport
