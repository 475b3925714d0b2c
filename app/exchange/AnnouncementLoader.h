#pragma once

#include "app/exchange/ServerNames.h"

#include <QString>

namespace SQLite
{
class Database;
}

// Messages of the wholesaler's managers, appended to `announcement`.
namespace announcements
{

// The local name the downloaded announcement file is stored and read under.
inline constexpr char16_t kLocalFile[] = u"announcement";

// `Status` of an unread and of a read message.
inline constexpr int kUnread = 4;
inline constexpr int kRead = 5;

// Appends the records of the announcement file (Windows-1251, ";"-separated; a record ends with its first line
// of 6 or more fields: text, date, time, subject, manager, status) to `announcement` in one transaction, with
// ids following the rows the table held, records the file among the loaded server files in the same transaction,
// then deletes the local file. A last record without its closing line is stored with its text and empty other
// fields. The file is the server's `serverName` (empty: the local file's name), known by that name and the
// SHA-256 of its bytes: the same file fetched again (its removal on the server failed) stores nothing, whatever
// the status of its messages became since; every record of another file is stored, also one equal to a record
// stored before. Returns the number of records stored. Raises (servernames::FileError,
// num::ConversionError for a date or status that does not convert) with nothing written and the file left in
// place.
int LoadAnnouncement(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress = {},
                     const QString& serverName = {});

// Rows of `announcement` with `Status` 4; 0 when there is no such table.
int unreadCount(SQLite::Database& database);

// `mainCaption` + " У Вас не прочитано " + count + " сообщений" when count is above 0, else `mainCaption`.
QString unreadCaption(const QString& mainCaption, int count);

} // namespace announcements
