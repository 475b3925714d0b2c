/*
 * Gives the SQL text and grid column layouts for the archive of sent orders and its lines, and
 * changes that archive. deleteOrder and moveToCurrentOrder each run in one SQLiteCpp transaction
 * and both remove an order through removeOrder. moveToCurrentOrder copies the lines into ordernow
 * and removes the order only after that. When anything throws before commit, the Transaction's
 * destructor rolls back and the archive stays as it was.
 */
#include "app/shell/OrderArchive.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace archive
{

namespace
{

// Opens no transaction of its own; both callers wrap it in one. An id with no rows deletes nothing
// and raises nothing.
void removeOrder(SQLite::Database& database, qint64 id)
{
    for (const char* sql : {"DELETE FROM orderlist WHERE id = :id", "DELETE FROM orders WHERE id = :id"}) {
        SQLite::Statement remove(database, sql);
        db::bind(remove, ":id", id);
        remove.exec();
    }
}

// A quantity as the order line holds it: a whole number (Null counts as none, 0).
int quantityOf(const QVariant& value)
{
    // Null gives 0; a LongLong goes through its decimal text, 3 becoming "3" and then 3; any other
    // value goes through num::valueText, and num::toInt raises on text that is no whole number.
    if (value.isNull())
        return 0;
    if (value.typeId() == QMetaType::LongLong)
        return num::toInt(QString::number(value.toLongLong()));
    return num::toInt(num::valueText(value));
}

} // namespace

QString orderListSelect()
{
    return QStringLiteral("SELECT id AS №, OrderDate AS Дата, OrderTime AS Время, quantity AS Колво, "
                          "summ AS Сумма, status AS Статус, message AS ДопУсл, guid FROM orderlist "
                          "WHERE OrderDate >= :OrdersDateTimeStart AND OrderDate <= :OrdersDateTimeEnd "
                          "ORDER BY OrderDate, OrderTime");
}

// The select uses these as inclusive bounds (>= and <=), so a one-day range gives start and end
// the same date.
void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end)
{
    db::bind(statement, ":OrdersDateTimeStart", num::isoDate(start));
    db::bind(statement, ":OrdersDateTimeEnd", num::isoDate(end));
}

ColumnLayout orderListLayout()
{
    using W = ColumnWidth;
    return {{"№", W::pixels(20)},     {"Дата", W::pixels(50)},   {"Время", W::pixels(50)},   {"Колво", W::shown()},
            {"Сумма", W::pixels(50)}, {"Статус", W::pixels(50)}, {"ДопУсл", W::pixels(100)}, {"guid", W::hidden()}};
}

QString orderLinesSelect()
{
    return QStringLiteral("SELECT id AS №, code AS Код, name AS Наименование, Producer AS Производитель, "
                          "ExpirationDate AS Годен, price AS Цена, quantity AS Колво, summ AS Сумма, "
                          "balance AS Остаток, prepacking AS Фасовка, lim AS \"Мин\\заказ\" FROM orders "
                          "WHERE id = :id ORDER BY rowid");
}

ColumnLayout orderLinesLayout()
{
    using W = ColumnWidth;
    return {{"№", W::hidden()},
            {"Код", W::pixels(10)},
            {"Наименование", W::pixels(50)},
            {"Производитель", W::pixels(50)},
            {"Годен", W::pixels(10)},
            {"Цена", W::pixels(10)},
            {"Колво", W::pixels(10)},
            {"Сумма", W::pixels(10)},
            {"Остаток", W::hidden()},
            {"Фасовка", W::hidden()},
            {"Мин\\заказ", W::hidden()}};
}

void deleteOrder(SQLite::Database& database, qint64 id)
{
    SQLite::Transaction transaction(database);
    removeOrder(database, id);
    transaction.commit();
}

int moveToCurrentOrder(SQLite::Database& database, qint64 id)
{
    SQLite::Transaction transaction(database);
    // The three statements are prepared once and reused for every archived line.
    SQLite::Statement lines(database, "SELECT Code, quantity, Price FROM orders WHERE id = :Number ORDER BY rowid");
    db::bind(lines, ":Number", id);
    SQLite::Statement current(database, "SELECT price FROM price WHERE code = :code");
    SQLite::Statement insert(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:code, :quantity, :summ)");
    int added = 0;
    while (lines.executeStep()) {
        const QString code = db::text(lines, 0);
        const int quantity = quantityOf(db::value(lines, 1));
        // Resetting and clearing keep the previous line's result and code from being reused when
        // this code has no price row.
        current.reset();
        current.clearBindings();
        db::bind(current, ":code", code);
        // Today's price when the code is still in `price`, else the archived price. Example:
        // quantity 3 and price "12.5" give a summ of 37.5.
        const QString price = current.executeStep() ? db::text(current, 0) : db::text(lines, 2);
        const double summ = quantity * num::toDouble(price);
        // Only reset is needed here: all three parameters are bound again for every line.
        insert.reset();
        db::bind(insert, ":code", code);
        db::bind(insert, ":quantity", quantity);
        db::bind(insert, ":summ", summ);
        insert.exec();
        ++added;
    }
    // Runs after every insert and inside the same transaction, so a conversion error on any line
    // leaves both the archive and ordernow unchanged.
    removeOrder(database, id);
    transaction.commit();
    // Equals the number of archived lines; an unknown id gives 0.
    return added;
}

} // namespace archive
