/*
 * Builds the announcement list's query and column layout, binds its inclusive date range as text
 * from num::isoDate, and reads or sets a message's read status.
 */
#include "app/documents/AnnouncementView.h"

#include "app/exchange/AnnouncementLoader.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace announcementview
{

QString listSelect()
{
    // rowid as the last sort key keeps messages with equal date and time in insertion order.
    return QStringLiteral("SELECT id, Topic AS Тема, Data AS Дата, Times AS Время, Message AS Объявление, "
                          "Manager AS Отправитель, Status FROM announcement "
                          "WHERE Data >= :AnnouncementDateStart AND Data <= :AnnouncementDateEnd "
                          "ORDER BY Data, Times, rowid");
}

void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end)
{
    db::bind(statement, ":AnnouncementDateStart", num::isoDate(start));
    db::bind(statement, ":AnnouncementDateEnd", num::isoDate(end));
}

ColumnLayout listLayout()
{
    return {{QStringLiteral("Объявление"), ColumnWidth::hidden()}, {QStringLiteral("Status"), ColumnWidth::hidden()}};
}

bool isUnread(const QVariant& status)
{
    // Compared as text, so the status matches kUnread whether it is read back as a number or as a
    // string.
    return num::valueText(status) == QString::number(announcements::kUnread);
}

void markRead(SQLite::Database& database, const QVariant& id)
{
    SQLite::Statement update(database, "UPDATE announcement SET Status = :status WHERE id = :id");
    db::bind(update, ":status", announcements::kRead);
    db::bind(update, ":id", id);
    update.exec();
}

} // namespace announcementview
