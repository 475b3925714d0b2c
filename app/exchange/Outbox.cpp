/*
 * Keeps a SQLite table `outbox` of uploads in flight for each transport. Each row holds the remote
 * file name, size, guid, moment and comment, plus a compact JSON text of what was sent. record and
 * recordResend write a row before the upload and return its rowid. pending reads a transport's
 * rows back in insertion order and rebuilds the SentOrder and the re-send fields from that JSON.
 * commit and commitResend later settle a row together with the archive change, and remove deletes
 * it. A sending stores total, last line id and lines; a re-sending stores only a "resend" object
 * with the archived order id and the new status.
 */
#include "app/exchange/Outbox.h"

#include "platform/core/Database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace outbox
{

namespace
{

// quantity, summ, limit and pricebs go through fromVariant, so a null variant becomes JSON null
// and a number stays a number; the other fields are written as texts.
QJsonObject toJson(const orderfile::OrderLine& l)
{
    return QJsonObject{{"id", l.lineId},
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

// Inverse of toJson. A key missing from the object reads back as an empty string, or as an empty
// QVariant for the four variant fields.
orderfile::OrderLine fromJson(const QJsonObject& o)
{
    orderfile::OrderLine l;
    // Records of an earlier version name the line by its rowid, which became its id.
    l.lineId = o.contains("id") ? o.value("id").toInteger() : o.value("rowId").toInteger();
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

// A null moment, as in a re-sending, becomes an empty ISO text here, and pending reads it back as
// an invalid QDateTime. The returned rowid is the id that remove, commit and commitResend take
// later.
qint64 insert(SQLite::Database& database, const QString& transport, const QString& remote, qint64 size,
              const QString& guid, const QDateTime& moment, const QString& comment, const QJsonObject& sent)
{
    SQLite::Statement insert(database, "INSERT INTO outbox (transport, remote, size, guid, moment, comment, lines) "
                                       "VALUES (:transport, :remote, :size, :guid, :moment, :comment, :lines)");
    db::bind(insert, ":transport", transport);
    db::bind(insert, ":remote", remote);
    db::bind(insert, ":size", size);
    db::bind(insert, ":guid", guid);
    db::bind(insert, ":moment", moment.toString(Qt::ISODate));
    db::bind(insert, ":comment", comment);
    db::bind(insert, ":lines", QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Compact)));
    insert.exec();
    return database.getLastInsertRowid();
}

} // namespace

qint64 record(SQLite::Database& database, const QString& transport, const orderfile::SentOrder& order)
{
    QJsonArray lines;
    for (const orderfile::OrderLine& l : order.lines)
        lines.append(toJson(l));
    return insert(database, transport, order.fileName, order.size, order.guid, order.moment, order.comment,
                  QJsonObject{{"total", order.total}, {"lastLine", order.lastLineId}, {"lines", lines}});
}

// No guid, moment, comment or lines are stored. When pending reads such a row, total and
// lastLineId come out 0 and the line list is empty, while resentOrder carries orderId; a sending's
// row has no "resend" object, so its resentOrder stays 0.
qint64 recordResend(SQLite::Database& database, const QString& transport, qint64 orderId,
                    const orderfile::ResentOrder& order)
{
    return insert(database, transport, order.fileName, order.size, QString(), QDateTime(), QString(),
                  QJsonObject{{"resend", QJsonObject{{"order", orderId}, {"status", order.status}}}});
}

std::vector<Pending> pending(SQLite::Database& database, const QString& transport)
{
    std::vector<Pending> out;
    // Ordering by rowid gives the oldest record first, since rowids grow with each insert.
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
        // A lines text that does not parse as a JSON object gives an empty object, so such a row
        // comes back with zero total and no lines rather than throwing.
        const QJsonObject sent = QJsonDocument::fromJson(db::text(query, 6).toUtf8()).object();
        p.order.total = sent.value("total").toDouble();
        p.order.lastLineId = sent.value("lastLine").toInteger();
        const QJsonObject resend = sent.value("resend").toObject();
        p.resentOrder = resend.value("order").toInteger();
        p.resentStatus = resend.value("status").toString();
        for (const auto& v : sent.value("lines").toArray())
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

qint64 commit(SQLite::Database& database, qint64 id, const orderfile::SentOrder& order, int* changedSince)
{
    // The removal of the outbox row is handed to commitSentOrder as a callback, so it runs inside
    // that function's archive step; changedSince passes straight through.
    return orderfile::commitSentOrder(
        database, order, QDateTime::currentDateTime(), [&] { remove(database, id); }, changedSince);
}

void commitResend(SQLite::Database& database, qint64 id, qint64 orderId, const QString& status)
{
    // If markRepeated or the delete throws, the uncommitted Transaction rolls back on destruction,
    // and the row stays for the next pending pass.
    SQLite::Transaction transaction(database);
    orderfile::markRepeated(database, orderId, status);
    remove(database, id);
    transaction.commit();
}

} // namespace outbox
