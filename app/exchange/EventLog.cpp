/*
 * Formats an event line and appends it to the local "Log.txt", rewrites "logtmp" to hold only that
 * line, and then adds "logtmp" to the server's log through the chosen road. appendTo and replace
 * do the local writes. send turns a road exception into false, so Log itself never raises.
 */
#include "app/exchange/EventLog.h"

#include "app/exchange/ServerNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Numbers.h"
#include "platform/transfer/Road.h"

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
    // QSaveFile replaces logtmp only on commit, so a failed write leaves its previous content
    // whole.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool send(Road& road, const QString& logtmp, const QString& fileId)
{
    // Any std::exception from the road becomes false, so the caller's operation goes on.
    try {
        road.addToFile(logtmp, QStringLiteral("log"), fileId);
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
    // Only the chosen road's session decides the send; an open session on the other road only lets
    // the local writes happen.
    const bool open = target.road && target.road->isOpen();
    if (!open && !(target.other && target.other->isOpen()))
        return false;

    const QDir dir(workDir);
    const QByteArray bytes = codepage::toCp1251(line(at, TypeEvent, Messag)) + "\r\n";
    // A failed append to Log.txt only makes the result false; logtmp is still written and sent.
    bool ok = appendTo(dir.filePath(QStringLiteral("Log.txt")), bytes);
    const QString logtmp = dir.filePath(QStringLiteral("logtmp"));
    // Without the new logtmp there is no line to send, so the function stops here.
    if (!replace(logtmp, bytes))
        return false;
    // The name becomes part of a server path: a code that is no plain name is never sent.
    if (!servernames::isPlainName(target.fileId))
        return false;

    if (open)
        ok = send(*target.road, logtmp, target.fileId) && ok;
    return ok;
}

} // namespace eventlog
