#pragma once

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

// The database file is damaged (the engine finds it malformed, or not a database) or cannot be written.
bool isDamage(const std::exception& error);
// Raises the damage of an open database found before anything is read: a file that cannot be written.
void checkWritable(SQLite::Database& database);
// The one message about a damaged database file, naming it and the way back: the restore of a copy.
QString damagedText(const QString& path);

// "base_" followed by the day as dd.MM.yyyy, no extension.
QString backupName(const QDate& day);

// The bar position of a copy: copied × 100 ÷ total in whole numbers, 0 when the total is 0.
int copyPercent(qint64 total, qint64 copied);

// Writes a consistent copy of the open database to `target`, replacing a file of that name only once the copy
// is complete. Raises on failure; an earlier copy of that name then stays as it was.
void backup(SQLite::Database& database, const QString& target, const CopyProgress& progress);

// Replaces the content of the open database with that of the file `source`, in one step. The source is
// checked first: a file that is not an intact database of the client (no `config` table) is refused with an
// error and the open database stays as it was.
void restore(SQLite::Database& database, const QString& source, const CopyProgress& progress);
// The same checks, then the copy replaces the file `target` (no connection to it is open).
void restoreFile(const QString& target, const QString& source, const CopyProgress& progress);

// Checks the database; when the check reports faults, rebuilds the indexes and the whole file and checks
// again. Raises when faults remain.
void repair(SQLite::Database& database, const Tick& tick);

// Rebuilds the file without its free pages.
void compact(SQLite::Database& database, const Tick& tick);

} // namespace dbservice
