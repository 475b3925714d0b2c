#include "app/exchange/ProgramUpdate.h"

#include "app/exchange/DbModify.h"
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
    const QString installed = shell::findIgnoringCase(exeDir, kUpdater);
    const QString target = installed.isEmpty() ? dir.filePath(kUpdater) : installed;
    const QString part = dir.filePath(kUpdater + QStringLiteral(".download"));
    QFile::remove(part);
    try {
        road.download(kUpdater, part);
    } catch (const RoadError& e) {
        error = e.text();
        QFile::remove(part);
        return false;
    }
    const qint64 got = QFileInfo(part).size();
    if (got != serverSize) {
        error = QStringLiteral("модуль обновлений получен не полностью: %1 байт из %2").arg(got).arg(serverSize);
        QFile::remove(part);
        return false;
    }
    QFile::setPermissions(part, QFile::permissions(part) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    std::error_code failure;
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
        road.download(QStringLiteral("DbModify.abf"), dbModify);
        dbmodify::applyDbModify(config, dbModify);
        QFile::remove(dbModify);
    } catch (const RoadError&) {
        // No changes are pending.
    }

    if (!road.exists(QStringLiteral("updateU")) ||
        !callbacks.ask(QStringLiteral("Требуется обновление Модуля обновлений. Обновить?")))
        return;
    if (const qint64 size = road.size(kUpdater); size >= 0) {
        QString error;
        if (!fetchUpdater(road, exeDir, size, error))
            callbacks.say(QStringLiteral("Ошибка ") + error);
    }
    callbacks.logLine(QStringLiteral("Обновление"), QStringLiteral("Запущен модуль обновления"));
    road.close();
}

} // namespace programupdate
