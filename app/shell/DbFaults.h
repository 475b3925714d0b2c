#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace SQLite
{
class Database;
}

// What can be wrong with the local database file, and how the operator is told: in the client's words, never
// in the engine's English.
namespace dbservice
{

// The database file is damaged: its text is damagedText of the file.
class DamagedError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The database file is damaged (the engine finds it malformed, or not a database) or cannot be written.
bool isDamage(const std::exception& error);
// Raises the damage of an open database found before anything is read: a file that cannot be written.
void checkWritable(SQLite::Database& database);
// The one message about a damaged database file, naming it and the way back: the restore of a copy.
QString damagedText(const QString& path);

// Reads every page of the open database the engine's quick check reads (the pages of every table and index,
// not the order of the index entries): raises DamagedError when it finds a fault or cannot read one. Changes
// nothing.
void checkIntact(SQLite::Database& database);

// Why an operation failed, for the operator: a damaged file as damagedText of `path`, a full disk as
// "Недостаточно места на диске", the engine's other errors in a few words of Russian; the client's own texts
// as they are.
QString operatorText(const std::exception& error, const QString& path);

} // namespace dbservice
