#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace SQLite
{
class Database;
}

// The server files whose contents are in the database (rejections, announcements). A file is known by its server
// name and the SHA-256 of its bytes: the same name with the same bytes is the file loaded before (its removal on
// the server failed, or another road fetched it too); the same name with other bytes is a new file.
namespace loadedfiles
{

struct ServerFile {
    QString name;      // where the server keeps it, relative to the road's base ("rejections/OT_1.12345")
    QByteArray sha256; // of its bytes, in hexadecimal
    qint64 size = 0;

    // The downloaded copy `localPath` of the server's file `serverName`. Raises servernames::FileError when the
    // copy cannot be read.
    static ServerFile of(const QString& serverName, const QString& localPath);
};

// Whether this file, name and bytes, was loaded before. Creates the record table when it is missing.
bool loadedBefore(SQLite::Database& database, const ServerFile& file);
// Records the file as loaded now; run it inside the transaction that stores its contents.
void record(SQLite::Database& database, const ServerFile& file);

// " Файл <name> не удалось удалить с сервера, он будет проверен при следующем обмене." for each name, in order:
// what the final message of an exchange adds for the loaded files that stayed on the server.
QString unremovedNotice(const QStringList& names);
// The event log's note of a download taken without its size, the server having told none: "Сервер не сообщил
// размер файла <name>; файл принят без проверки размера".
QString unmeasuredNote(const QString& name);

} // namespace loadedfiles
