#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace SQLite
{
class Database;
}
class IniFile;

// The company records of `contractors` that the buyers editor lists and changes. The record with id 1 is never
// listed; suppliers' records come from the server and may be edited here like the buyers' own.
namespace buyers
{

// The ten edited columns, in the order of the window's edits Edit1 .. Edit10.
const std::array<QString, 10>& editColumns();
// Every record but id 1, by id.
QString listSelect();
// A new buyer's record with the next id (the largest, record 1 included, plus one; 1 in an empty table).
// Returns that id.
qlonglong newContractor(SQLite::Database& database);
// Sets the ten columns of record `id` (values in the order of editColumns()), marks it edited and clears its
// type and branch.
void saveContractor(SQLite::Database& database, qlonglong id, const QStringList& values);
void deleteContractor(SQLite::Database& database, qlonglong id);

// [ClientInfo] client: the id of the pharmacy's own record; 0 when none is chosen.
int chosenClient(const IniFile& config);
void chooseClient(IniFile& config, qlonglong id);

} // namespace buyers
