/*
 * Runs the sending and re-sending of orders over a road in a fixed order. settle() first resolves
 * every outbox record left by an earlier unconfirmed upload. Then a file is built, recorded in the
 * outbox, uploaded through orderupload::upload() and deleted locally. Only a Confirmed outcome
 * moves the order into the archive, through outbox::commit or commitResend. The record written
 * before the upload is the shared state that lets a later call finish what an interrupted one
 * began. checkOrder() holds the operator's checks and does not use a road.
 */
#include "app/exchange/OrderSending.h"

#include "app/exchange/OrderFile.h"
#include "app/exchange/OrderUpload.h"
#include "app/exchange/Outbox.h"
#include "app/exchange/RoadWays.h"
#include "platform/transfer/Road.h"

#include <QFile>

namespace ordersending
{

namespace
{

// Every event-log line of a sending goes under this event name, whether from logSent() or from
// SendOrder() directly.
const QString kSendEvent = QStringLiteral("Отправка заказа");

// Outbox records are written and looked up under this value, so settle() only sees records made
// over the same transport.
QString transportOf(const Road& road)
{
    return exchange::waysOf(road).transport;
}

// The failure of a sending whose file is gone: the transport's text first where the road shows it, then the
// failure.
void sayFailed(const orderupload::Upload& upload, const exchange::Callbacks& callbacks)
{
    // An empty failureText means the road does not show its errors, so only kSendFailed reaches
    // the operator.
    if (!upload.failureText.isEmpty())
        callbacks.say(QStringLiteral("Sftp connection failed with message [") + upload.failureText +
                      QStringLiteral("]"));
    callbacks.say(kSendFailed);
}

// The event log's lines of a sending the server holds: the upload's (where the road logs it) and the archive's.
void logSent(const Road& road, const exchange::Callbacks& callbacks)
{
    if (exchange::waysOf(road).uploadLogged)
        callbacks.logLine(kSendEvent, QStringLiteral("отправлено успешно"));
    callbacks.logLine(kSendEvent, QStringLiteral("Добавление заказа в БД успешно"));
}

// Archives a recorded order found whole on the server; true when lines of the current order differ from it.
bool settleFound(Road& road, SQLite::Database& database, const outbox::Pending& p, const exchange::Callbacks& callbacks,
                 const Hooks& hooks)
{
    // A nonzero resent order id marks a re-sending: it only updates the archived order, so there
    // are no current-order lines to compare and hooks.settled does not run.
    if (p.resentOrder != 0) {
        outbox::commitResend(database, p.id, p.resentOrder, p.resentStatus);
        callbacks.say(kSettled);
        return false;
    }
    // commit() fills changed with the current-order lines that differ from the sending; with 2
    // such lines the message gets kChangedKept and settle() reports LinesLeft.
    int changed = 0;
    outbox::commit(database, p.id, p.order, &changed);
    logSent(road, callbacks);
    callbacks.say(changed > 0 ? kSettled + kChangedKept : kSettled);
    if (hooks.settled)
        hooks.settled();
    return changed > 0;
}

} // namespace

bool checkOrder(SQLite::Database& database, const exchange::Callbacks& callbacks, const Warning& warning)
{
    // Checked before special items and quantities, so an empty order never opens a warning dialog.
    if (orderfile::currentOrderLines(database).empty()) {
        callbacks.say(QStringLiteral("Нет позиций для отправки!!!"));
        return false;
    }
    callbacks.setStatus(QStringLiteral("Отправляем заказы..."));
    const QStringList special = orderfile::specialItemNames(database);
    // An empty Warning counts as the operator declining, so an order with special items stops when
    // no dialog is given.
    if (!special.isEmpty() && !(warning && warning(QStringLiteral("В заказе имеются особые позиции товара!!!"),
                                                   QStringLiteral("Уточняйте иформацию у вашего менеджера"),
                                                   QStringLiteral("Список особых позиций ниже"), special)))
        return false;
    // Bad quantities stop the order whatever the operator presses; the warning's return value is
    // ignored here.
    const QStringList bad = orderfile::badQuantityNames(database);
    if (!bad.isEmpty()) {
        if (warning)
            warning(QStringLiteral("В заказе имеются позиции без указанного количества!!!"),
                    QStringLiteral("Ваш заказ не был отправлен"), QStringLiteral("Список ошибочных позиций ниже"), bad);
        return false;
    }
    return true;
}

Settled settle(Road& road, SQLite::Database& database, const exchange::Callbacks& callbacks, const Hooks& hooks)
{
    // Stays Clear unless a settled sending leaves changed lines; Unreachable returns at once and
    // leaves the later records for the next call.
    Settled result = Settled::Clear;
    for (const outbox::Pending& p : outbox::pending(database, transportOf(road))) {
        std::optional<qint64> held;
        try {
            // A failed probe stops settling: a record whose server state is unknown is neither
            // committed nor dropped.
            held = road.probe(p.order.fileName);
        } catch (const RoadError&) {
            callbacks.say(kUnconfirmed);
            return Settled::Unreachable;
        }
        // Only an exact size match counts as the recorded file; a file of another size is treated
        // as incomplete.
        if (held && *held == p.order.size) {
            if (settleFound(road, database, p, callbacks, hooks))
                result = Settled::LinesLeft;
            continue;
        }
        // The record is dropped only after the removal succeeded, or when the probe found no file
        // at all.
        if (held && !orderupload::removeRemote(road, p.order.fileName)) {
            callbacks.say(kUnconfirmed);
            return Settled::Unreachable;
        }
        outbox::remove(database, p.id);
    }
    return result;
}

bool SendOrder(Road& road, SQLite::Database& database, const QString& workDir, const QString& clientFileId,
               const QString& comment, const exchange::Callbacks& callbacks, const Hooks& hooks,
               const QDateTime& moment)
{
    if (const QString& status = exchange::waysOf(road).sendingStatus; !status.isEmpty())
        callbacks.setStatus(status);
    // Settling comes before the file is built, because committing a pending record removes lines
    // from the current order.
    const Settled settled = settle(road, database, callbacks, hooks);
    if (settled == Settled::Unreachable)
        return false;
    // Returns without building a file; the kept lines go out with a later sending.
    if (settled == Settled::LinesLeft) {
        road.close();
        return false;
    }
    // Checked again after settling, since the commits in settle() can empty the current order.
    if (orderfile::currentOrderLines(database).empty()) {
        callbacks.say(QStringLiteral("Нет позиций для отправки!!!"));
        road.close();
        return false;
    }
    // An OrderFileError from here propagates before any outbox record exists.
    const orderfile::SentOrder order = orderfile::buildOrderFile(database, workDir, clientFileId, comment, moment);
    // Recorded before the upload, so an interrupted upload still leaves a record for settle() to
    // resolve.
    const qint64 recordId = outbox::record(database, transportOf(road), order);
    const orderupload::Upload sent = orderupload::upload(road, order.filePath, order.fileName, order.size);
    // The local file is deleted on every outcome; a later settle works only from the record's name
    // and size.
    QFile::remove(order.filePath);
    if (sent.outcome == orderupload::Outcome::Unconfirmed) {
        // The server may hold the whole file: its record settles it at the next sending.
        callbacks.say(kUnconfirmed);
        callbacks.logLine(kSendEvent, QStringLiteral("Передан без подтверждения"));
        return false;
    }
    // Gone means the server does not hold the file, so the record is dropped and the current order
    // stays as it was.
    if (sent.outcome == orderupload::Outcome::Gone) {
        outbox::remove(database, recordId);
        sayFailed(sent, callbacks);
        if (exchange::waysOf(road).uploadLogged)
            callbacks.logLine(kSendEvent, QStringLiteral("Отправка не удалась"));
        return false;
    }

    // Reached only on Confirmed, the one outcome left after the two returns above.
    try {
        outbox::commit(database, recordId, order);
    } catch (...) {
        // An order the archive does not know must not be processed by the wholesaler either; a file that stays
        // there keeps its record, which settles it at the next sending.
        if (orderupload::removeRemote(road, order.fileName))
            outbox::remove(database, recordId);
        // Rethrows in either case, so the caller sees the commit's error even when the remote file
        // and its record were removed.
        throw;
    }
    logSent(road, callbacks);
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
    // LinesLeft does not stop a re-sending, since its file comes from the archive and not from the
    // current order.
    if (settle(road, database, callbacks, hooks) == Settled::Unreachable)
        return false;
    // The name depends only on the day, so every re-sending of that day uses the same remote name.
    const QString name = orderfile::resendName(clientFileId, moment.date());
    try {
        // Any file under that name, whatever its size, blocks the re-sending, because the upload
        // would replace it.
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
    // The record keeps orderId and order.status, so a later settle() can mark the order through
    // commitResend if this upload stays unconfirmed.
    const qint64 recordId = outbox::recordResend(database, transportOf(road), orderId, order);
    const orderupload::Upload sent = orderupload::upload(road, order.filePath, order.fileName, order.size);
    QFile::remove(order.filePath);
    if (sent.outcome == orderupload::Outcome::Unconfirmed) {
        callbacks.say(kUnconfirmed);
        return false;
    }
    if (sent.outcome == orderupload::Outcome::Gone) {
        outbox::remove(database, recordId);
        road.close();
        sayFailed(sent, callbacks);
        return false;
    }
    outbox::commitResend(database, recordId, orderId, order.status);
    road.close();
    if (hooks.sent)
        hooks.sent();
    callbacks.say(QStringLiteral("Заявка отправлена!!!"));
    return true;
}

} // namespace ordersending
