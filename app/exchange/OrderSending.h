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

// The warning dialog filled with its three lines and the names, shown modally; true when the operator
// pressed OK.
using Warning =
    std::function<bool(const QString& line2, const QString& line3, const QString& line4, const QStringList& names)>;

// The checks before the connection: an order with lines, the operator's OK to its special items, and no
// line without a proper quantity. True when the order may go.
bool checkOrder(SQLite::Database& database, const exchange::Callbacks& callbacks, const Warning& warning);

// Sends the current order with `comment` as one order file named for `clientFileId` and `moment`. True when
// the server holds the whole file and the order is archived; `sent` runs then, before the road is closed.
// Otherwise the file is removed on the server, the current order stays and the operator is told.
bool SendOrder(Road& road, SQLite::Database& database, const QString& workDir, const QString& clientFileId,
               const QString& comment, const exchange::Callbacks& callbacks, const std::function<void()>& sent = {},
               const QDateTime& moment = QDateTime::currentDateTime());

// Uploads archived order `orderId` again (the road's base is the login directory) and marks it repeated;
// `resent` runs after the road is closed. The same size check as the sending.
bool ReSendOrder(Road& road, SQLite::Database& database, qint64 orderId, const QString& workDir,
                 const QString& clientFileId, const exchange::Callbacks& callbacks,
                 const std::function<void()>& resent = {}, const QDateTime& moment = QDateTime::currentDateTime());

} // namespace ordersending
