#include "app/exchange/OrderSending.h"

#include "app/exchange/OrderFile.h"
#include "platform/transfer/Road.h"

#include <QFile>

namespace ordersending
{

namespace
{

const QString kSendEvent = QStringLiteral("Отправка заказа");

// Uploads the file and returns the size the server then reports; -1 when the upload failed or no size came.
qint64 upload(Road& road, const QString& local, const QString& remote, const exchange::Callbacks& callbacks)
{
    try {
        road.upload(local, remote, Road::UploadMode::Replace);
        return road.size(remote);
    } catch (const RoadError& e) {
        if (road.isSftp())
            callbacks.say(QStringLiteral("Sftp connection failed with message [") + e.text() + QStringLiteral("]"));
        return -1;
    }
}

// A file the server must not pick up: removed on a best-effort basis, since the connection may be gone.
void removeRemote(Road& road, const QString& remote)
{
    try {
        road.remove(remote);
    } catch (const RoadError&) {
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

bool SendOrder(Road& road, SQLite::Database& database, const QString& workDir, const QString& clientFileId,
               const QString& comment, const exchange::Callbacks& callbacks, const std::function<void()>& sent,
               const QDateTime& moment)
{
    const bool sftp = road.isSftp();
    const orderfile::SentOrder order = orderfile::buildOrderFile(database, workDir, clientFileId, comment, moment);
    if (upload(road, order.filePath, order.fileName, callbacks) != order.size) {
        removeRemote(road, order.fileName);
        QFile::remove(order.filePath);
        callbacks.say(kSendFailed);
        if (!sftp)
            callbacks.logLine(kSendEvent, QStringLiteral("Отправка не удалась"));
        return false;
    }

    QFile::remove(order.filePath);
    if (!sftp)
        callbacks.logLine(kSendEvent, QStringLiteral("отправлено успешно"));
    try {
        orderfile::commitSentOrder(database, order);
    } catch (...) {
        // An order the archive does not know must not be processed by the wholesaler either.
        removeRemote(road, order.fileName);
        throw;
    }
    callbacks.logLine(kSendEvent, QStringLiteral("Добавление заказа в БД успешно"));
    if (sent)
        sent();
    road.close();
    callbacks.say(QStringLiteral("Обмен завершен"));
    return true;
}

bool ReSendOrder(Road& road, SQLite::Database& database, qint64 orderId, const QString& workDir,
                 const QString& clientFileId, const exchange::Callbacks& callbacks, const std::function<void()>& resent,
                 const QDateTime& moment)
{
    const orderfile::ResentOrder order = orderfile::buildResendFile(database, orderId, workDir, clientFileId, moment);
    const qint64 remoteSize = upload(road, order.filePath, order.fileName, callbacks);
    QFile::remove(order.filePath);
    if (remoteSize != order.size) {
        removeRemote(road, order.fileName);
        road.close();
        callbacks.say(kSendFailed);
        return false;
    }
    orderfile::markRepeated(database, orderId, order.status);
    road.close();
    if (resent)
        resent();
    callbacks.say(QStringLiteral("Заявка отправлена!!!"));
    return true;
}

} // namespace ordersending
