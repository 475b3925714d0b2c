#include "app/shell/OrderImport.h"

#include "app/shell/ConfigLine.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>
#include <stdexcept>

namespace orderimport
{

namespace
{

void insertLine(SQLite::Database& database, const QString& code, int quantity, const QString& price)
{
    const double summ = num::toDouble(price) * quantity;
    SQLite::Statement insert(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:code, :quantity, :summ)");
    db::bind(insert, ":code", code);
    db::bind(insert, ":quantity", quantity);
    db::bind(insert, ":summ", summ);
    insert.exec();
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

int addTextLines(SQLite::Database& database, const QStringList& lines)
{
    int added = 0;
    SQLite::Statement lookup(database, "SELECT price FROM price WHERE code = :code");
    for (const QString& line : lines) {
        const QStringList fields = configline::StringBreakOnPart(line, QStringLiteral(";"));
        if (fields.size() < 2)
            throw std::runtime_error("List index out of bounds (1)");
        lookup.reset();
        db::bind(lookup, ":code", fields[0]);
        if (!lookup.executeStep())
            continue;
        const QString price = db::text(lookup, 0);
        lookup.reset();
        insertLine(database, fields[0], num::toInt(fields[1]), price);
        ++added;
    }
    return added;
}

int addSheetRows(SQLite::Database& database, const std::vector<QStringList>& rows,
                 const std::function<void(int)>& progress)
{
    int added = 0;
    SQLite::Statement lookup(database, "SELECT code, price FROM price WHERE dag = :code");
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
        insertLine(database, code, num::toInt(quantity), price);
        ++added;
    }
    return added;
}

} // namespace orderimport
