#pragma once

#include "app/exchange/OrderFile.h"

#include <QString>
#include <vector>

namespace SQLite
{
class Database;
}

// Orders on their way to the server. Before an order file is uploaded its record is written (remote name,
// size, GUID, the lines sent); it is removed together with the archive rows once the server's size confirms
// the file, or when the sending failed with the server's answer. A record left behind (a lost reply, a client
// killed between the upload and the archive) is settled at the next sending.
namespace outbox
{

struct Pending {
    qint64 id = 0;
    QString transport;          // "ftp" or "sftp"
    orderfile::SentOrder order; // fileName, size, guid, moment, comment, lines and total as sent
};

// Records the order about to be uploaded over `transport`; returns the record's id.
qint64 record(SQLite::Database& database, const QString& transport, const orderfile::SentOrder& order);
// The records left for `transport`, oldest first.
std::vector<Pending> pending(SQLite::Database& database, const QString& transport);
void remove(SQLite::Database& database, qint64 id);
// Archives the order as a confirmed sending and removes its record, in one transaction.
qint64 commit(SQLite::Database& database, qint64 id, const orderfile::SentOrder& order);

} // namespace outbox
