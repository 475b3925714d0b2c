#include "app/exchange/Outbox.h"

#include "platform/core/Database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace outbox
{

namespace
{

QJsonObject toJson(const orderfile::OrderLine& l)
{
    return QJsonObject{{"rowId", l.rowId},
                       {"code", l.code},
                       {"name", l.name},
                       {"producer", l.producer},
                       {"expirationDate", l.expirationDate},
                       {"balance", l.balance},
                       {"price", l.price},
                       {"quantity", QJsonValue::fromVariant(l.quantity)},
                       {"summ", QJsonValue::fromVariant(l.summ)},
                       {"limit", QJsonValue::fromVariant(l.limit)},
                       {"prepacking", l.prepacking},
                       {"pricebs", QJsonValue::fromVariant(l.pricebs)}};
}

orderfile::OrderLine fromJson(const QJsonObject& o)
{
    orderfile::OrderLine l;
    l.rowId = o.value("rowId").toInteger();
    l.code = o.value("code").toString();
    l.name = o.value("name").toString();
    l.producer = o.value("producer").toString();
    l.expirationDate = o.value("expirationDate").toString();
    l.balance = o.value("balance").toString();
    l.price = o.value("price").toString();
    l.quantity = o.value("quantity").toVariant();
    l.summ = o.value("summ").toVariant();
    l.limit = o.value("limit").toVariant();
    l.prepacking = o.value("prepacking").toString();
    l.pricebs = o.value("pricebs").toVariant();
    return l;
}

} // namespace

qint64 record(SQLite::Database& database, const QString& transport, const orderfile::SentOrder& order)
{
    QJsonArray lines;
    for (const orderfile::OrderLine& l : order.lines)
        lines.append(toJson(l));
    SQLite::Statement insert(database, "INSERT INTO outbox (transport, remote, size, guid, moment, comment, lines) "
                                       "VALUES (:transport, :remote, :size, :guid, :moment, :comment, :lines)");
    db::bind(insert, ":transport", transport);
    db::bind(insert, ":remote", order.fileName);
    db::bind(insert, ":size", order.size);
    db::bind(insert, ":guid", order.guid);
    db::bind(insert, ":moment", order.moment.toString(Qt::ISODate));
    db::bind(insert, ":comment", order.comment);
    const QJsonObject sent{{"total", order.total}, {"lines", lines}};
    db::bind(insert, ":lines", QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Compact)));
    insert.exec();
    return database.getLastInsertRowid();
}

std::vector<Pending> pending(SQLite::Database& database, const QString& transport)
{
    std::vector<Pending> out;
    SQLite::Statement query(database, "SELECT rowid, remote, size, guid, moment, comment, lines FROM outbox "
                                      "WHERE transport = :transport ORDER BY rowid");
    db::bind(query, ":transport", transport);
    while (query.executeStep()) {
        Pending p;
        p.id = query.getColumn(0).getInt64();
        p.transport = transport;
        p.order.fileName = db::text(query, 1);
        p.order.size = query.getColumn(2).getInt64();
        p.order.guid = db::text(query, 3);
        p.order.moment = QDateTime::fromString(db::text(query, 4), Qt::ISODate);
        p.order.comment = db::text(query, 5);
        const QJsonObject sent = QJsonDocument::fromJson(db::text(query, 6).toUtf8()).object();
        p.order.total = sent.value("total").toDouble();
        for (const QJsonValue& v : sent.value("lines").toArray())
            p.order.lines.push_back(fromJson(v.toObject()));
        out.push_back(std::move(p));
    }
    return out;
}

void remove(SQLite::Database& database, qint64 id)
{
    SQLite::Statement del(database, "DELETE FROM outbox WHERE rowid = :id");
    db::bind(del, ":id", id);
    del.exec();
}

qint64 commit(SQLite::Database& database, qint64 id, const orderfile::SentOrder& order)
{
    return orderfile::commitSentOrder(database, order, QDateTime::currentDateTime(), [&] { remove(database, id); });
}

} // namespace outbox
