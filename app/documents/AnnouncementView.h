#pragma once

#include "platform/core/ColumnLayout.h"

#include <QDate>
#include <QString>

namespace SQLite
{
class Database;
class Statement;
} // namespace SQLite

// The announcements tab: the managers' messages of a period, read marks.
namespace announcementview
{

// The messages dated from :AnnouncementDateStart to :AnnouncementDateEnd, by date and time; bind with
// bindRange(). The text ("Объявление") and "Status" are hidden by listLayout().
QString listSelect();
void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end);
ColumnLayout listLayout();

// Whether a row's `Status` marks it unread.
bool isUnread(const QVariant& status);

// Marks message `id` read.
void markRead(SQLite::Database& database, const QVariant& id);

} // namespace announcementview
