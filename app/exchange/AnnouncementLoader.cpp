/*
 * Turns a downloaded announcement file into rows of `announcement` and reports unread messages for
 * the window caption. Lines are folded into records until a line with enough fields closes one.
 * All records are then inserted in one transaction, unless the same server file was recorded
 * before. The local file is deleted afterwards.
 */
#include "app/exchange/AnnouncementLoader.h"

#include "app/exchange/LoadedFiles.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <vector>

namespace announcements
{

namespace
{

// A line with at least this many fields closes a record; its fields 1 to 5 fill the record's other
// columns.
constexpr int kClosingFields = 6;

// `message` gathers field 0 of every line of the record. `data` and `status` stay null when their
// field is blank.
struct Record {
    QString message;
    QVariant data;
    QString times, topic, manager;
    QVariant status;
};

QString orEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Fields past index 5 are ignored. Apostrophes are stripped from the manager. A status of "1" is
// stored as kUnread (4); any other non-blank status is converted as a number.
void closeRecord(Record& record, const QStringList& f)
{
    record.data = f[1].trimmed().isEmpty() ? QVariant() : QVariant(num::toDate(f[1]));
    record.times = orEmpty(f[2]);
    record.topic = orEmpty(f[3]);
    record.manager = orEmpty(QString(f[4]).remove(u'\''));
    if (f[5] == u"1")
        record.status = kUnread;
    else
        record.status = f[5].trimmed().isEmpty() ? QVariant() : QVariant(num::toInt(f[5]));
}

} // namespace

int LoadAnnouncement(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress,
                     const QString& serverName)
{
    const QStringList lines = servernames::readLines(FileName);
    // For an empty file this is -1 and the loop does not run.
    const int maximum = int(lines.size()) - 1;

    std::vector<Record> records;
    Record current;
    bool inRecord = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (progress)
            progress(i, maximum);
        // Empty parts are kept so field positions stay fixed: "a;;b" gives three fields.
        const QStringList f = lines[i].split(u';', Qt::KeepEmptyParts);
        // Lines "A" and "B;d;t;s;m;1" give the message "A\r\nB\r\n".
        current.message += f[0] + QStringLiteral("\r\n");
        inRecord = true;
        if (f.size() >= kClosingFields) {
            closeRecord(current, f);
            records.push_back(std::move(current));
            current = Record();
            inRecord = false;
        }
    }
    // A tail without its closing line keeps its text; its other fields are empty.
    if (inRecord) {
        // Six null fields make the date and status null and the texts empty.
        closeRecord(current, QStringList(kClosingFields, QString()));
        records.push_back(std::move(current));
    }

    const loadedfiles::ServerFile file =
        loadedfiles::ServerFile::of(serverName.isEmpty() ? QFileInfo(FileName).fileName() : serverName, FileName);
    SQLite::Transaction transaction(database);
    // The same file again (its removal on the server failed) is in the table already; every record of another
    // file is a message of its own, even one equal to an earlier record.
    int added = 0;
    if (!loadedfiles::loadedBefore(database, file)) {
        // New ids continue from the row count: with 10 rows, the first new record gets id 10.
        SQLite::Statement count(database, "SELECT count(*) FROM announcement");
        count.executeStep();
        qlonglong id = count.getColumn(0).getInt64();
        // Resetting finishes the count query before the inserts run.
        count.reset();
        SQLite::Statement insert(database, "INSERT INTO announcement (id, Message, Data, Times, Topic, Manager, "
                                           "Status) VALUES (:id, :Message, :Data, :Times, :Topic, :Manager, :Status)");
        for (const Record& record : records) {
            insert.reset();
            insert.clearBindings();
            db::bind(insert, ":id", id++);
            db::bind(insert, ":Message", record.message);
            db::bind(insert, ":Data", record.data);
            db::bind(insert, ":Times", record.times);
            db::bind(insert, ":Topic", record.topic);
            db::bind(insert, ":Manager", record.manager);
            db::bind(insert, ":Status", record.status);
            insert.exec();
            ++added;
        }
        loadedfiles::record(database, file);
    }
    transaction.commit();

    // The messages are stored; a copy that cannot be removed is overwritten by the next download.
    QFile::remove(FileName);
    // Sets the bar back to its start.
    if (progress)
        progress(0, maximum);
    return added;
}

int unreadCount(SQLite::Database& database)
{
    if (!db::hasTable(database, QStringLiteral("announcement")))
        return 0;
    SQLite::Statement count(database, "SELECT count(*) FROM announcement WHERE Status = :status");
    db::bind(count, ":status", kUnread);
    count.executeStep();
    return count.getColumn(0).getInt();
}

QString unreadCaption(const QString& mainCaption, int count)
{
    // A count of zero or below leaves the caption unchanged.
    if (count <= 0)
        return mainCaption;
    return mainCaption + QStringLiteral(" У Вас не прочитано ") + QString::number(count) + QStringLiteral(" сообщений");
}

} // namespace announcements
