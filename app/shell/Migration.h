#pragma once

#include <QString>

namespace SQLite
{
class Database;
}

// The data of an installation of the earlier client generation ("b.vt": other table and column names) moved
// into the client's tables.
namespace migration
{

// Appends the old database's order archive, first settings row, priced lines, companies, pricing and invoices
// to the tables of `database` (which has every start-up table), then removes the old file.
// All or nothing: an old file that cannot be read, a missing old table or column, or a value the new column
// does not take raises an error; nothing is copied then and the old file stays, so the next start tries again.
void convertOldDatabase(SQLite::Database& database, const QString& oldPath);

// The old file is an SQLite file that cannot be read: empty, cut short, or with pages the engine's quick check
// finds damaged. Changes nothing.
bool isDamaged(const QString& oldPath);

// Moves an old file that cannot be converted aside, unchanged: to oldPath + ".unconverted", or, when that name
// is taken by an earlier one, ".unconverted.2" and on. Returns the new path, "" when it could not be moved.
QString setAside(const QString& oldPath);

} // namespace migration
