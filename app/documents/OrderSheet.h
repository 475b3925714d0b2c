#pragma once

#include <QString>
#include <vector>

class ReportDocument;
class ReportPage;
namespace SQLite
{
class Database;
}

// The order sheet of one sent order: title with the order's date, a table of its lines, the stored total.
namespace ordersheet
{

struct SheetLine {
    QString name, price, quantity, sum; // as stored, in their text form
};

// The order of the archive as the sheet prints it; empty texts for an order that is not there.
struct SheetOrder {
    QString date;  // dd.MM.yyyy
    QString total; // `orderlist.summ`
};

// The lines of order `number` (its "№" as text), as the table returns them.
std::vector<SheetLine> orderLines(SQLite::Database& database, const QString& number);
SheetOrder archivedOrder(SQLite::Database& database, const QString& number);

inline constexpr int kFirstPageRows = 10;
inline constexpr int kOtherPageRows = 22;
inline constexpr int kFirstRowTop = 245; // page 1, under the header at 200
inline constexpr int kLaterRowTop = 75;  // later pages, under the header at 30
inline constexpr int kRowHeight = 30;

// The table header, 45 high, with its upper edge at `top`.
void ReportZagolovokZakaz(int top, ReportPage& reportPage);
// One table row, 30 high, at `top`.
void ReportLineShapeZakaz(const QString& num, const QString& name, const QString& Price, const QString& quantity,
                          const QString& sum, ReportPage& reportPage, int top);

// Clears `report` and builds the sheet: title, header, rows over as many pages as the page rules ask, totals.
void buildSheet(ReportDocument& report, const SheetOrder& order, const std::vector<SheetLine>& lines);

} // namespace ordersheet
