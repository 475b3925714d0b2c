#include "app/exchange/OrderSending.h"

#include "app/exchange/OrderFile.h"
#include "app/exchange/Outbox.h"
#include "platform/transfer/Road.h"

#include <QFile>

namespace ordersending
{

namespace
{

const QString kSendEvent = QStringLiteral("Отправка заказа");

QString transportOf(const Road& road)
{
    return road.isSftp() ? QStringLiteral("sftp") : QStringLiteral("ftp");
}

// Uploads the file; false when the upload failed (over SFTP its error is shown).
bool upload(Road& road, const QString& local, const QString& remote, const exchange::Callbacks& callbacks)
{
    try {
        road.upload(local, remote, Road::UploadMode::Replace);
        return true;
    } catch (const RoadError& e) {
        if (road.isSftp())
            callbacks.say(QStringLiteral("Sftp connection failed with message [") + e.text() + QStringLiteral("]"));
        return false;
    }
}

// A file the server must not pick up; false when the server did not remove it.
bool removeRemote(Road& road, const QString& remote)
{
    try {
        road.remove(remote);
        return true;
    } catch (const RoadError&) {
        return false;
    }
}

} // namespace

bool checkOrder(SQLite::Database& database, const exchange::Callbacks& callbacks, const Warning& warning)
{
    if (orderfile::currentOrderLines(database).empty()) {
        callbacks.say(QStringLiteral("Нет позиций для отправки!!!"));
        return false;
    }
    callbacks.setStatus(QStringLiteral("Отправляем заказы..."));
    const QStringList special = orderfile::specialItemNames(database);
    if (!special.isEmpty() && !(warning && warning(QStringLiteral("В заказе имеются особые позиции товара!!!"),
                                                   QStringLiteral("Уточняйте иформацию у вашего менеджера"),
                                                   QStringLiteral("Список особых позиций ниже"), special)))
        return false;
    const QStringList bad = orderfile::badQuantityNames(database);
    if (!bad.isEmpty()) {
        if (warning)
            warning(QStringLiteral("В заказе имеются позиции без указанного количества!!!"),
                    QStringLiteral("Ваш заказ не был отправлен"), QStringLiteral("Список ошибочных позиций ниже"), bad);
        return false;
    }
    return true;
}

bool settle(Road& road, SQLite::Database& database, const exchange::Callbacks& callbacks, const Hooks& hooks)
{
    for (const outbox::Pending& p : outbox::pending(database, transportOf(road))) {
        std::optional<qint64> held;
        try {
            held = road.probe(p.order.fileName);
        } catch (const RoadError&) {
            callbacks.say(kUnconfirmed);
            return false;
        }
        if (held && *held == p.order.size) {
            outbox::commit(database, p.id, p.order);
            callbacks.say(kSettled);
            if (hooks.settled)
                hooks.settled();
            continue;
        }
        if (held && !removeRemote(road, p.order.fileName)) {
            callbacks.say(kUnconfirmed);
            return false;
        }
        outbox::remove(database, p.id);
    }
    return true;
}

bool SendOrder(Road& road, SQLite::Database& database, const QString& workDir, const QString& clientFileId,
               const QString& comment, const exchange::Callbacks& callbacks, const Hooks& hooks,
               const QDateTime& moment)
{
    const bool sftp = road.isSftp();
    if (!settle(road, database, callbacks, hooks))
        return false;
    if (orderfile::currentOrderLines(database).empty()) {
        callbacks.say(QStringLiteral("Нет позиций для отправки!!!"));
        road.close();
        return false;
    }
    const orderfile::SentOrder order = orderfile::buildOrderFile(database, workDir, clientFileId, comment, moment);
    const qint64 recordId = outbox::record(database, transportOf(road), order);
    const bool uploaded = upload(road, order.filePath, order.fileName, callbacks);
    QFile::remove(order.filePath);
    std::optional<qint64> held;
    try {
        held = road.probe(order.fileName);
    } catch (const RoadError&) {
        // The server may hold the whole file: its record settles it at the next sending.
        callbacks.say(kUnconfirmed);
        if (!sftp)
            callbacks.logLine(kSendEvent, QStringLiteral("Отправка не удалась"));
        return false;
    }
    if (!uploaded || held != order.size) {
        if (!held || removeRemote(road, order.fileName))
            outbox::remove(database, recordId);
        callbacks.say(kSendFailed);
        if (!sftp)
            callbacks.logLine(kSendEvent, QStringLiteral("Отправка не удалась"));
        return false;
    }

    if (!sftp)
        callbacks.logLine(kSendEvent, QStringLiteral("отправлено успешно"));
    try {
        outbox::commit(database, recordId, order);
    } catch (...) {
        // An order the archive does not know must not be processed by the wholesaler either; a file that stays
        // there keeps its record, which settles it at the next sending.
        if (removeRemote(road, order.fileName))
            outbox::remove(database, recordId);
        throw;
    }
    callbacks.logLine(kSendEvent, QStringLiteral("Добавление заказа в БД успешно"));
    if (hooks.sent)
        hooks.sent();
    road.close();
    callbacks.say(QStringLiteral("Обмен завершен"));
    return true;
}

bool ReSendOrder(Road& road, SQLite::Database& database, qint64 orderId, const QString& workDir,
                 const QString& clientFileId, const exchange::Callbacks& callbacks, const Hooks& hooks,
                 const QDateTime& moment)
{
    if (!settle(road, database, callbacks, hooks))
        return false;
    const QString name = orderfile::resendName(clientFileId, moment.date());
    try {
        if (road.probe(name)) {
            road.close();
            callbacks.say(kResendPending);
            return false;
        }
    } catch (const RoadError&) {
        road.close();
        callbacks.say(kSendFailed);
        return false;
    }
    const orderfile::ResentOrder order = orderfile::buildResendFile(database, orderId, workDir, clientFileId, moment);
    const bool uploaded = upload(road, order.filePath, order.fileName, callbacks);
    QFile::remove(order.filePath);
    qint64 remoteSize = -1;
    try {
        remoteSize = uploaded ? road.size(order.fileName) : -1;
    } catch (const RoadError& e) {
        callbacks.say(QStringLiteral("Sftp connection failed with message [") + e.text() + QStringLiteral("]"));
    }
    if (remoteSize != order.size) {
        removeRemote(road, order.fileName);
        road.close();
        callbacks.say(kSendFailed);
        return false;
    }
    orderfile::markRepeated(database, orderId, order.status);
    road.close();
    if (hooks.sent)
        hooks.sent();
    callbacks.say(QStringLiteral("Заявка отправлена!!!"));
    return true;
}

} // namespace ordersending
