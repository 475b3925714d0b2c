#pragma once

#include "app/shell/DbFaults.h"

#include <QDate>
#include <QString>
#include <exception>
#include <functional>

namespace SQLite
{
class Database;
}

// Backup, restore, repair and compaction of the local database. Every operation works through the open
// connection, so the client is never left without a usable database.
namespace dbservice
{

// Progress of a copy: total bytes and bytes copied so far.
using CopyProgress = std::function<void(qint64 total, qint64 copied)>;
// One progress event of the engine during a repair or a compaction.
using Tick = std::function<void()>;

// "base_" followed by the day as dd.MM.yyyy, no extension.
QString backupName(const QDate& day);

// The bar position of a copy: copied × 100 ÷ total in whole numbers, 0 when the total is 0.
int copyPercent(qint64 total, qint64 copied);

// Writes a consistent copy of the open database to `target`, replacing a file of that name only once the copy
// is complete. A damaged database is never copied: checkIntact raises first. Raises on failure; an earlier
// copy of that name then stays as it was, and no part of the new one (nor its journal) is left.
void backup(SQLite::Database& database, const QString& target, const CopyProgress& progress);

// Replaces the content of the open database with that of the file `source`, in one step. The source is
// checked first: a file that is not an intact database of this client (no `config` table, or one without the
// columns this client writes there, as an earlier generation's `Config` is) is refused with an error and the
// open database stays as it was.
void restore(SQLite::Database& database, const QString& source, const CopyProgress& progress);
// The same checks, then the copy replaces the file `target` (no connection to it is open).
void restoreFile(const QString& target, const QString& source, const CopyProgress& progress);

// Checks the database; when the check reports faults, rebuilds the indexes and the whole file and checks
// again. Raises when faults remain (saying how many, in Russian).
void repair(SQLite::Database& database, const Tick& tick);

// Rebuilds the file without its free pages. A damaged database is not touched: checkIntact raises first.
void compact(SQLite::Database& database, const Tick& tick);

} // namespace dbservice
