#include "app/shell/OrderImport.h"

#include "app/shell/ImportPrices.h"
#include "app/shell/ImportRows.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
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
