/*
 * Checks a finished download and swaps it in as the client, so that a working client remains
 * whatever fails. acceptDownload turns the partial file into the download only when its size
 * equals the server's. swapInClient then parks the installed client as the previous file, moves
 * the download in and starts it. Only after a proven start does the parked client become the
 * single old one. restoreClientLeftAside and the first step of swapInClient repair a swap that was
 * cut off between those moves.
 */
#include "updater/ClientSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update
{

// Only a shortfall is called incomplete; anything else, e.g. 64 bytes received where the server
// said 60, gets the size-mismatch text.
QString sizeMismatchMessage(qint64 received, qint64 expected)
{
    if (received < expected)
        return QStringLiteral("Файл Client.exe получен не полностью (%1 из %2 байт). Программа не обновлена.")
            .arg(received)
            .arg(expected);
    return QStringLiteral("Размер файла Client.exe (%1 байт) не совпадает с размером на сервере (%2 байт). Программа "
                          "не обновлена.")
        .arg(received)
        .arg(expected);
}

bool acceptDownload(const QString& dir, qint64 expectedSize, QString* message)
{
    const QDir d(dir);
    const QString partial = d.filePath(kPartialName);
    const qint64 size = QFileInfo(partial).size();
    // A negative expected size means the server gave none, so even a file that looks complete is
    // dropped.
    if (expectedSize < 0 || size != expectedSize) {
        QFile::remove(partial);
        *message = expectedSize < 0
                       ? QStringLiteral("Сервер не сообщил размер файла Client.exe. Программа не обновлена.")
                       : sizeMismatchMessage(size, expectedSize);
        return false;
    }
    const QString target = d.filePath(kDownloadName);
    // QFile::rename does not overwrite an existing file, so a download left by an earlier run is
    // removed first.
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

bool restoreClientLeftAside(const QString& dir)
{
    const QDir d(dir);
    const QString client = d.filePath(kClientName);
    const QString previous = d.filePath(kPreviousClientName);
    if (QFileInfo::exists(client) || !QFileInfo::exists(previous))
        return true;
    return QFile::rename(previous, client);
}

bool swapInClient(const QString& dir, const StartClient& start, QString* message)
{
    const QDir d(dir);
    const QString client = d.filePath(kClientName);
    const QString old = d.filePath(kOldClientName);
    const QString previous = d.filePath(kPreviousClientName);
    const QString fresh = d.filePath(kDownloadName);

    // An update killed before its end left the installed client aside; what it may have put in its place never
    // proved to start.
    if (QFileInfo::exists(previous)) {
        // The client found here is what a killed update had moved in and never proved, so it is
        // deleted before the parked one goes back.
        if ((QFileInfo::exists(client) && !QFile::remove(client)) || !QFile::rename(previous, client)) {
            *message = QStringLiteral("Не удалось восстановить файл Зельвано.exe из Зельвано.exe.prev. Программа не "
                                      "обновлена.");
            return false;
        }
    }
    const bool hadClient = QFileInfo::exists(client);
    if (hadClient && !QFile::rename(client, previous)) {
        *message = QStringLiteral("Не удалось переименовать файл Зельвано.exe. Программа не обновлена.");
        return false;
    }
    // Deletes whatever now sits at the client path (the new file, or nothing if its move failed)
    // and returns the parked client; with no client before, the path is simply left empty.
    const auto putBack = [&] {
        QFile::remove(client);
        if (hadClient)
            QFile::rename(previous, client);
    };
    if (!QFile::rename(fresh, client)) {
        putBack();
        *message = QStringLiteral("Не удалось установить новую версию программы. Прежняя версия оставлена.");
        return false;
    }
    QString error;
    if (!start(client, &error)) {
        putBack();
        *message = error + QStringLiteral(". Новая версия удалена, прежняя версия программы восстановлена.");
        return false;
    }
    // The new client runs: the one before it becomes the only old one.
    if (hadClient && (!QFileInfo::exists(old) || QFile::remove(old)))
        QFile::rename(previous, old);
    return true;
}

} // namespace update
