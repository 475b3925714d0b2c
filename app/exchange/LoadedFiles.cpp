/*
 * Identifies a downloaded server file by its server name plus the SHA-256 of its local copy,
 * checks whether that pair is already in the LoadedFile table, records it there, and builds two
 * message texts. A caller hashes the copy with ServerFile::of, skips the file when loadedBefore
 * finds it, and otherwise calls record in the transaction that stores its contents. Only
 * loadedBefore creates the table, so on a fresh database it must run before record.
 */
#include "app/exchange/LoadedFiles.h"

#include "app/exchange/ServerNames.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

namespace loadedfiles
{

ServerFile ServerFile::of(const QString& serverName, const QString& localPath)
{
    QFile file(localPath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The whole file is streamed into the hash. A failed open and a failed read both raise with
    // the file's error text, so a ServerFile is never built from a partial read.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw servernames::FileError(
            QStringLiteral("Не удается прочитать файл %1: %2").arg(localPath, file.errorString()).toStdString());
    // The digest is kept as lowercase hexadecimal text, and the size is that of the local copy,
    // not a size the server reported.
    return {serverName, hash.result().toHex(), file.size()};
}

bool loadedBefore(SQLite::Database& database, const ServerFile& file)
{
    schema::createLoadedFileTable(database);
    SQLite::Statement query(database, "SELECT 1 FROM LoadedFile WHERE name = :name AND sha256 = :sha256 LIMIT 1");
    db::bind(query, ":name", file.name);
    // The hex digest is plain ASCII, so Latin-1 gives the same text that record stores. A match
    // needs both name and digest equal, so changed bytes under an old name count as a new file.
    db::bind(query, ":sha256", QString::fromLatin1(file.sha256));
    return query.executeStep();
}

void record(SQLite::Database& database, const ServerFile& file)
{
    // Date and time are taken from one reading, so both columns describe the same local instant;
    // the date is written as yyyy-MM-dd.
    const QDateTime now = QDateTime::currentDateTime();
    SQLite::Statement insert(database, "INSERT INTO LoadedFile (name, sha256, size, LoadDate, LoadTime) VALUES "
                                       "(:name, :sha256, :size, :date, :time)");
    db::bind(insert, ":name", file.name);
    db::bind(insert, ":sha256", QString::fromLatin1(file.sha256));
    db::bind(insert, ":size", file.size);
    db::bind(insert, ":date", now.date().toString(Qt::ISODate));
    db::bind(insert, ":time", now.time().toString(QStringLiteral("HH:mm:ss")));
    insert.exec();
}

QString unremovedNotice(const QStringList& names)
{
    QString text;
    // Each sentence starts with a space so the text can be appended straight after another
    // message; an empty list gives an empty string.
    for (const QString& name : names)
        text +=
            QStringLiteral(" Файл %1 не удалось удалить с сервера, он будет проверен при следующем обмене.").arg(name);
    return text;
}

QString unmeasuredNote(const QString& name)
{
    return QStringLiteral("Сервер не сообщил размер файла %1; файл принят без проверки размера").arg(name);
}

} // namespace loadedfiles
