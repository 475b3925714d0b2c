#pragma once

#include <QString>
#include <functional>

struct InvoiceKey;
namespace SQLite
{
class Database;
}

// The invoice and price list files for the pharmacy's accounting programs (DBF or XLS, Windows or DOS code
// page), staged in the tables `export` and `Price_export`. No widget here: the main window asks for the file
// and shows the progress.
namespace exports
{

// The filter lists of the save dialog and the meaning of their entries (1-based, as the dialog counts).
inline constexpr const char* kInvoiceFilter =
    "*.dbf (DOS)|*.dbf|*.xls (DOS)   |*.xls|*.dbf (WIN)|*.dbf|*.xls (WIN)   |*.xls";
inline constexpr const char* kPriceFilter = "dbf |*.dbf|xls |*.xls|dbf DOS |*.dbf|";
enum InvoiceEntry { InvoiceDosDbf = 1, InvoiceDosXls = 2, InvoiceWinDbf = 3, InvoiceWinXls = 4 };
enum PriceEntry { PriceDbf = 1, PriceXls = 2, PriceDosDbf = 3 };

// The text converted to the DOS code page, one byte per character, and those bytes read back as Windows
// code page characters: stored into a text column as they are, the Windows writers put the DOS bytes into
// the file.
QString ConvertWinToDos(const QString& text);

// The chosen name with ".dbf" or ".xls" appended, whatever was typed.
QString exportFileName(const QString& chosen, bool xls);

// What the window shows while the invoice's lines are staged.
struct Progress {
    std::function<void(int total)> started;
    std::function<void(int record)> advanced; // 1..total
};

// Drops and creates `export` again and fills it with one row per line of the invoice (texts converted for the
// DOS entries). Returns the number of rows.
int fillInvoiceExport(SQLite::Database& database, const InvoiceKey& invoice, bool dos, const Progress& progress = {});
// Writes `export` to `fileName` + ".dbf" or ".xls" as the entry says, then empties it. Returns the file.
QString writeInvoiceExport(SQLite::Database& database, int entry, const QString& fileName);
// Both steps.
QString exportInvoice(SQLite::Database& database, const InvoiceKey& invoice, int entry, const QString& fileName,
                      const Progress& progress = {});

// True when the client of the `config` row receives the titled price list (`titledClient` from the
// installation settings; empty: nobody does).
bool isTitledPriceClient(SQLite::Database& database, const QString& titledClient);
// Writes the price list as the entry says; returns the file written, or "" when the entry writes none.
QString exportPrice(SQLite::Database& database, int entry, const QString& fileName, bool titled);

} // namespace exports
