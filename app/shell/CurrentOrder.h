#pragma once

#include "platform/core/ColumnLayout.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace SQLite
{
class Database;
}

// The current order (`ordernow`): the statement the order window shows, the operator's edits of it, the row
// colours and the printout's lines and pages.
namespace currentorder
{

// The hidden column that carries each line's rowid, so that an edit reaches exactly the line it was made on.
inline const QString kRowId = QStringLiteral("rid");

// The lines of the order whose product is in the price list, in name order: a line whose product has left
// the list stays in `ordernow` but is neither shown nor counted in the window's footer (nor printed, nor sent).
// `groupCondition` is the price grid's goods-group clause (price::SqlCondition); with groups ticked only their
// products are listed.
QString orderSelect(const QString& groupCondition);
ColumnLayout orderLayout();

// A product put in from the price grid: a line of quantity 0 and no sum, unless its code has a line already.
void addProduct(SQLite::Database& database, const QString& code);
// Removes every line, also those hidden by the goods groups.
void clear(SQLite::Database& database);

// Row background of the order grid as a Windows colour, or nullopt for white: cold storage blue, under the
// minimum orange, no quantity red (the last that applies wins).
std::optional<int> rowColor(const QVariant& cold, const QVariant& limit, const QVariant& quantity);

// The operator's typing of quantities. Digits typed within 3 s of each other on one line are appended to
// its quantity; a pause, a Delete/Backspace or another line starts a new quantity. The clock gives
// milliseconds and is injected so that the rule can be checked without waiting.
class QuantityTyping
{
  public:
    using Clock = std::function<qint64()>;
    static constexpr qint64 kWindowMs = 3000;

    explicit QuantityTyping(Clock clock);

    // The line the key was typed on, as the grid shows it.
    struct Line {
        qint64 rowId = -1;
        QVariant quantity; // Колво
        QVariant price;    // Цена, text with ","
    };

    // Sets quantity and sum of the line; a price that is not a number or digits that no longer fit a 32-bit
    // integer raise num::ConversionError and leave the line unchanged.
    void digit(SQLite::Database& database, const Line& line, int digit);
    // Delete or Backspace: a line of quantity 0 or none is removed, another gets quantity 0 and no sum.
    void erase(SQLite::Database& database, const Line& line);

    // The 3 s have run out (the window's timer).
    void stop() { typing_ = false; }
    // Typing goes on for this line at this moment.
    bool isTyping(qint64 rowId) const;
    // The line whose typing is running, -1 when none.
    qint64 typingRow() const { return typing_ ? row_ : -1; }

  private:
    void touch(qint64 rowId);

    Clock clock_;
    bool typing_ = false;
    qint64 row_ = -1;
    qint64 lastKey_ = 0;
};

// One printed line of the current order.
struct PrintLine {
    QString name;
    QString expiry;
    QString balance;
    QVariant quantity;
    QVariant sum;
};
// Every line whose product is in the price list, by name; the goods groups do not apply.
std::vector<PrintLine> printLines(SQLite::Database& database);

inline constexpr int kFirstPageRows = 25;
inline constexpr int kFurtherPageRows = 31;

// The printout: a title with the day, a header row on every page, 25 lines on the first page and 31 on each
// further one, and the totals of the printed lines under the last. Always at least one page.
ReportDocument buildPrintout(const std::vector<PrintLine>& lines, const QDate& today);
// The header row and one order row of the printout, at a given top.
void ReportZagolovok(ReportPage& page, double top);
void ReportLineShape(ReportPage& page, double top, int number, const PrintLine& line);

} // namespace currentorder
