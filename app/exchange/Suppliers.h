#pragma once

#include "app/exchange/ServerNames.h"

#include <QString>

namespace SQLite
{
class Database;
}

// The suppliers' company records that the server keeps for every client ("Contractors.abf"), added to
// `contractors` for the documents' headers.
namespace suppliers
{

struct LoadResult {
    int added = 0;     // new suppliers
    int known = 0;     // lines whose short name `contractors` already had (or an earlier line of the file)
    int malformed = 0; // lines of fewer than ten fields, not taken
};

// Adds, in one transaction, each supplier of the file (Windows-1251, ten TAB-separated fields a line) whose
// short name (`sname`, field 0) no row of `contractors` has, whatever its type: `id` one above the largest,
// `Edit` false, `Type` "Поставщики". Rows already there keep their details. Deletes the file afterwards.
// Raises servernames::FileError when the file cannot be read, and the database's error with nothing added.
LoadResult Contractors(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress = {});

} // namespace suppliers
