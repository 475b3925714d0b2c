#pragma once

#include <QString>
#include <QVariant>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

// The local SQLite database as the whole client uses it.
namespace db
{

// Name of the Russian collation: case-insensitive, "Ё" sorts with "Е". Use it in every ORDER BY of a name:
// "ORDER BY name COLLATE RU".
inline constexpr const char* kCollation = "RU";

// Opens (creating when missing) the file with the client's settings: busy timeout 5 s, rollback journal,
// double-quoted strings off, Unicode-aware upper(), lower() and LIKE, the RU collation.
// Raises NotSqliteError when the file exists and is not an SQLite database; it is never overwritten.
std::unique_ptr<SQLite::Database> open(const QString& path);

// The text of an error for the operator: a database (or disk) that is full is diskspace::kFull, never SQLite's
// own English text; any other error its own text.
QString errorText(const std::exception& error);

class NotSqliteError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// True when the file is missing, empty, or starts with SQLite's header.
bool isSqliteFileOrMissing(const QString& path);

bool hasTable(SQLite::Database& database, const QString& table);
// Column names compare without regard to case.
bool hasColumn(SQLite::Database& database, const QString& table, const QString& column);

// Binds a value: a null QVariant binds NULL; QString text; int, qlonglong, bool integers; double real;
// QDate as 'YYYY-MM-DD'; QTime as 'HH:MM:SS'.
void bind(SQLite::Statement& statement, const char* name, const QVariant& value);
// The same by the parameter's 1-based index (?1, ?2, ...), for statements bound thousands of times.
void bind(SQLite::Statement& statement, int index, const QVariant& value);
// A column as a QVariant (NULL gives a null QVariant; text QString; integer qlonglong; real double).
QVariant value(const SQLite::Statement& statement, int column);
// A column as text (NULL gives "").
QString text(const SQLite::Statement& statement, int column);
bool isNull(const SQLite::Statement& statement, int column);

// The case-folded form that searches compare: Unicode lower case, "ё" as "е".
QString foldKey(QStringView text);
// The RU collation as a comparison: <0, 0, >0.
int compareRu(QStringView a, QStringView b);

// Runs one statement without parameters.
void exec(SQLite::Database& database, const QString& sql);

} // namespace db
