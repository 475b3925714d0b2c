#include "updater/ClientSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update
{

bool acceptDownload(const QString& dir, qint64 expectedSize, QString* message)
{
    const QDir d(dir);
    const QString partial = d.filePath(kPartialName);
    const qint64 size = QFileInfo(partial).size();
    if (expectedSize < 0 || size != expectedSize) {
        QFile::remove(partial);
        *message = expectedSize < 0
                       ? QStringLiteral("Сервер не сообщил размер файла Client.exe. Программа не обновлена.")
                       : QStringLiteral("Файл Client.exe получен не полностью (%1 из %2 байт). Программа не обновлена.")
                             .arg(size)
                             .arg(expectedSize);
        return false;
    }
    const QString target = d.filePath(kDownloadName);
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        *message = QStringLiteral("Не удалось сохранить файл Client.exe. Программа не обновлена.");
        return false;
    }
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther |
                                      QFile::ReadOwner);
    return true;
}

bool swapInClient(const QString& dir, QString* message)
{
    const QDir d(dir);
    const QString client = d.filePath(kClientName);
    const QString old = d.filePath(kOldClientName);
    const QString fresh = d.filePath(kDownloadName);

    if (QFileInfo::exists(old) && !QFile::remove(old)) {
        *message = QStringLiteral("Не удалось удалить файл Зельвано.exe.old. Программа не обновлена.");
        return false;
    }
    const bool hadClient = QFileInfo::exists(client);
    if (hadClient && !QFile::rename(client, old)) {
        *message = QStringLiteral("Не удалось переименовать файл Зельвано.exe. Программа не обновлена.");
        return false;
    }
    if (!QFile::rename(fresh, client)) {
        if (hadClient)
            QFile::rename(old, client);
        *message = QStringLiteral("Не удалось установить новую версию программы. Прежняя версия оставлена.");
        return false;
    }
    return true;
}

} // namespace update
