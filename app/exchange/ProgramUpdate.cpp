/*
 * Prepares the hand-over to the updater. HandOver first fetches and applies the server's pending
 * database changes. Then, when the server carries the "updateU" marker and the operator agrees, it
 * replaces the installed updater through fetchUpdater and closes the road. fetchUpdater downloads
 * into a ".download" file beside the updater, compares its size with the server's, makes it
 * executable and renames it over the installed file. On every failure path it removes the partial
 * file.
 */
#include "app/exchange/ProgramUpdate.h"

#include "app/exchange/DbModify.h"
#include "app/exchange/LoadedFiles.h"
#include "platform/core/Shell.h"
#include "platform/transfer/Road.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace programupdate
{

namespace
{

// The installed updater is replaced only by a complete, executable copy; until then it stays as it was.
bool fetchUpdater(Road& road, const QString& exeDir, qint64 serverSize, QString& error)
{
    const QDir dir(exeDir);
    // The installed file is looked up regardless of case, so the rename replaces it rather than
    // adding a second file whose name differs only in case.
    const QString installed = shell::findIgnoringCase(exeDir, kUpdater);
    const QString target = installed.isEmpty() ? dir.filePath(kUpdater) : installed;
    const QString part = dir.filePath(kUpdater + QStringLiteral(".download"));
    // A partial file left by an earlier attempt is removed first, so the size check below measures
    // only this download.
    QFile::remove(part);
    qint64 got = -1;
    try {
        road.download(kUpdater, part);
        got = QFileInfo(part).size();
    } catch (const RoadSizeError& e) {
        got = e.received();
    } catch (const RoadError& e) {
        error = e.text();
        QFile::remove(part);
        return false;
    }
    // Example: the server reports 1048576 bytes and 1048000 arrive; the error is set, the partial
    // file is removed and the installed updater stays as it was.
    if (got != serverSize) {
        error = RoadSizeError(kUpdater, got, serverSize)
                    .describeAs(QStringLiteral("модуль обновлений"), QStringLiteral("модуля обновлений"));
        QFile::remove(part);
        return false;
    }
    QFile::setPermissions(part, QFile::permissions(part) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    std::error_code failure;
    // The error_code overload turns a failed rename into error text instead of an exception.
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), failure);
    if (failure) {
        error = QStringLiteral("не удается заменить модуль обновлений %1: %2")
                    .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(failure.message()));
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace

void HandOver(Road& road, IniFile& config, const QString& workDir, const QString& exeDir,
              const exchange::Callbacks& callbacks)
{
    const QString dbModify = QDir(workDir).filePath(QStringLiteral("DbModify.abf"));
    try {
        // A negative result means the size was not measured; the file is still applied, with a
        // note in the log.
        if (road.download(QStringLiteral("DbModify.abf"), dbModify) < 0)
            callbacks.logLine(QStringLiteral("Обновление"),
                              loadedfiles::unmeasuredNote(QStringLiteral("DbModify.abf")));
        dbmodify::applyDbModify(config, dbModify);
        QFile::remove(dbModify);
    } catch (const RoadError&) {
        // No changes are pending, or the file did not arrive whole: nothing of it is applied.
    }

    // Without the marker, or when the operator declines, the function returns with the road still
    // open.
    if (!road.exists(QStringLiteral("updateU")) ||
        !callbacks.ask(QStringLiteral("Требуется обновление Модуля обновлений. Обновить?")))
        return;
    // A negative server size skips the download. Even then, and also after a failed fetch, the log
    // line is written and the road is closed.
    if (const qint64 size = road.size(kUpdater); size >= 0) {
        QString error;
        if (!fetchUpdater(road, exeDir, size, error))
            callbacks.say(QStringLiteral("Ошибка ") + error);
    }
    callbacks.logLine(QStringLiteral("Обновление"), QStringLiteral("Запущен модуль обновления"));
    road.close();
}

} // namespace programupdate
