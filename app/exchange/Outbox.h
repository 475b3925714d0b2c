#pragma once

#include "app/exchange/OrderFile.h"

#include <QString>
#include <vector>

namespace SQLite
{
class Database;
}

// Orders on their way to the server. Before an order file is uploaded its record is written (remote name,
// size, GUID, the lines sent by their never reused ids with the quantities sent; for a re-sending the archived
// order and its new status); it is removed together with the archive's change once the server's size confirms
// the file, or once the file is known not to be on the server. A record left behind (a lost reply, a client
// killed between the upload and the archive) is settled at the next sending or re-sending.
namespace outbox
{

struct Pending {
    qint64 id = 0;
    QString transport;          // "ftp" or "sftp"
    orderfile::SentOrder order; // fileName, size, guid, moment, comment, lines, total and last line id as sent
    qint64 resentOrder = 0;     // a re-sending: the archived order's id (0: a sending)
    QString resentStatus;       // a re-sending: the order's status once its file is confirmed
};

// Records the order about to be uploaded over `transport`; returns the record's id.
qint64 record(SQLite::Database& database, const QString& transport, const orderfile::SentOrder& order);
// Records the re-sending of archived order `orderId` about to be uploaded; returns the record's id.
qint64 recordResend(SQLite::Database& database, const QString& transport, qint64 orderId,
                    const orderfile::ResentOrder& order);
// The records left for `transport`, oldest first.
std::vector<Pending> pending(SQLite::Database& database, const QString& transport);
void remove(SQLite::Database& database, qint64 id);
// Archives the order as a confirmed sending and removes its record, in one transaction (see
// orderfile::commitSentOrder, also for `changedSince`). Returns the order id.
qint64 commit(SQLite::Database& database, qint64 id, const orderfile::SentOrder& order, int* changedSince = nullptr);
// Marks the re-sent order with its new status and removes the record, in one transaction.
void commitResend(SQLite::Database& database, qint64 id, qint64 orderId, const QString& status);

} // namespace outbox
