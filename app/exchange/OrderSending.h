#pragma once

#include "app/exchange/Callbacks.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Road;
namespace SQLite
{
class Database;
}

// The order sending and re-sending over a connected road: the order file is uploaded first; the archive and
// the current order change only once the server holds the whole file.
namespace ordersending
{

inline const QString kSendFailed =
    QStringLiteral("Отправка не удалась.Проверьте Интеренет соединение и попробуйте отправить заказ снова");
inline const QString kUnconfirmed =
    QStringLiteral("Заказ передан на сервер, но подтверждение не получено. Не отправляйте его повторно: программа "
                   "проверит его при следующей отправке.");
inline const QString kSettled =
    QStringLiteral("Заказ, переданный ранее без подтверждения, получен сервером и записан в архив заказов.");
// Follows kSettled when the current order holds lines that differ from that sending (changed or added since).
inline const QString kChangedKept =
    QStringLiteral(" Строки, изменённые после той отправки, оставлены в текущем заказе.");
inline const QString kResendPending = QStringLiteral(
    "Сегодня уже отправлен повторный заказ, который сервер ещё не обработал. Повторите отправку позднее.");

// What the window does at the points of a sending; every member may be empty.
struct Hooks {
    std::function<void()> settled; // an earlier, unconfirmed sending was archived (its lines left the order)
    std::function<void()> sent;    // this sending (or re-sending) is done
};

enum class Settled {
    Clear,       // nothing was left to settle, or every record was settled
    LinesLeft,   // a sending was archived while the current order holds lines changed or added since
    Unreachable, // the server could not be asked, or a partial file could not be removed; the operator was told
};

// Settles the records of earlier sendings and re-sendings over this road (see app/exchange/Outbox.h). A file the
// server holds with the recorded size is archived as a confirmed sending (logged as one, after the unconfirmed
// line) or marks the re-sent order, and the operator is told (kSettled, followed by kChangedKept when lines of the
// current order differ from that sending); an absent one is forgotten, one of another size is removed on the
// server. Nothing may be sent before every record is settled.
Settled settle(Road& road, SQLite::Database& database, const exchange::Callbacks& callbacks, const Hooks& hooks);

// The warning dialog filled with its three lines and the names, shown modally; true when the operator
// pressed OK.
using Warning =
    std::function<bool(const QString& line2, const QString& line3, const QString& line4, const QStringList& names)>;

// The checks before the connection: an order with lines, the operator's OK to its special items, and no
// line without a proper quantity. True when the order may go.
bool checkOrder(SQLite::Database& database, const exchange::Callbacks& callbacks, const Warning& warning);

// Sends the current order with `comment` as one order file named for `clientFileId` and `moment`, after
// settling earlier sendings; a settle that leaves changed or added lines in the current order ends the sending
// there, so that the operator sees them first. The order is recorded in the outbox before its upload. True when
// the server holds the whole file and the order is archived; `hooks.sent` runs then, before the road is closed.
// A failure once the upload has begun is a failure (kSendFailed, the record dropped, the current order as it was)
// only when the file is known not to be on the server: its removal succeeded or the server says it is absent.
// Otherwise the sending is unconfirmed: the record stays for the next sending, the operator sees kUnconfirmed
// alone, and the event log says "Передан без подтверждения".
bool SendOrder(Road& road, SQLite::Database& database, const QString& workDir, const QString& clientFileId,
               const QString& comment, const exchange::Callbacks& callbacks, const Hooks& hooks = {},
               const QDateTime& moment = QDateTime::currentDateTime());

// Uploads archived order `orderId` again (the road's base is the login directory) and marks it repeated;
// `hooks.sent` runs after the road is closed. Earlier sendings are settled first; a re-sent file of the same
// name still on the server is never replaced. The re-sending goes through the outbox with the same size check
// and the same rule for a failure after the upload began as the sending; an unconfirmed one marks the order
// when a later sending or re-sending settles it.
bool ReSendOrder(Road& road, SQLite::Database& database, qint64 orderId, const QString& workDir,
                 const QString& clientFileId, const exchange::Callbacks& callbacks, const Hooks& hooks = {},
                 const QDateTime& moment = QDateTime::currentDateTime());

} // namespace ordersending
