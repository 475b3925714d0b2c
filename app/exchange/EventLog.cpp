#include "app/exchange/EventLog.h"

#include "app/exchange/Connection.h"
#include "app/exchange/ServerNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Numbers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <exception>

namespace eventlog
{

namespace
{

bool appendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush();
}

bool replace(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool sendOverFtp(FtpSession& ftp, const QString& logtmp, const QString& fileId)
{
    if (!ftp.changeDir(QStringLiteral("/log")))
        return false;
    if (ftp.size(fileId))
        return ftp.append(logtmp, fileId);
    return ftp.put(logtmp, fileId);
}

bool sendOverSftp(SftpSession& sftp, const QString& logtmp, const QString& fileId)
{
    try {
        const QString remote = exchange::StrFromANSI(QStringLiteral("./log/") + fileId, sftp.utf8Names());
        bool present = false;
        try {
            present = sftp.exists(remote);
        } catch (const std::exception&) {
            present = false;
        }
        sftp.upload(logtmp, remote, present ? SftpClient::UploadMode::Append : SftpClient::UploadMode::Overwrite);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QString line(const QDateTime& at, const QString& TypeEvent, const QString& Messag)
{
    const QChar sep = QLatin1Char(';');
    return num::showDate(at.date()) + sep + num::showTime(at.time()) + sep + TypeEvent + sep + Messag + sep;
}

bool Log(const QString& workDir, const Target& target, const QString& TypeEvent, const QString& Messag,
         const QDateTime& at)
{
    const bool ftpConnected = target.ftp && target.ftp->isConnected();
    const bool sftpOpen = target.sftp && target.sftp->isOpen();
    if (!ftpConnected && !sftpOpen)
        return false;

    const QDir dir(workDir);
    const QByteArray bytes = codepage::toCp1251(line(at, TypeEvent, Messag)) + "\r\n";
    bool ok = appendTo(dir.filePath(QStringLiteral("Log.txt")), bytes);
    const QString logtmp = dir.filePath(QStringLiteral("logtmp"));
    if (!replace(logtmp, bytes))
        return false;
    // The name becomes part of a server path: a code that is no plain name is never sent.
    if (!servernames::isPlainName(target.fileId))
        return false;

    if (!target.sftpChosen) {
        if (ftpConnected)
            ok = sendOverFtp(*target.ftp, logtmp, target.fileId) && ok;
    } else if (sftpOpen) {
        ok = sendOverSftp(*target.sftp, logtmp, target.fileId) && ok;
    }
    return ok;
}

} // namespace eventlog
