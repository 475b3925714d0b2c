// The hand-over to the updater: the pending database changes from the server, a new updater when the server
// offers one, the start of the updater and the end of the client.

#include "app/Main.h"

#include "app/exchange/Connection.h"
#include "app/exchange/DbModify.h"
#include "app/exchange/Questions.h"
#include "platform/core/Ini.h"
#include "platform/core/Shell.h"
#include "platform/gui/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <filesystem>
#include <system_error>

namespace
{

const QString kUpdater = QStringLiteral("Update.exe");

} // namespace

bool TMainForm::fetchUpdater(qint64 serverSize, QString& error)
{
    // The installed updater is replaced only by a complete, executable copy; until then it stays as it was.
    const QString installed = shell::findIgnoringCase(paths.exeDir, kUpdater);
    const QString target = installed.isEmpty() ? paths.inExeDir(kUpdater) : installed;
    const QString part = paths.inExeDir(kUpdater + QStringLiteral(".download"));
    QFile::remove(part);
    if (!FtpClientWWW->get(kUpdater, part)) {
        error = FtpClientWWW->errorText();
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

void TMainForm::launchUpdater()
{
    if (!PrepareConnection())
        return;

    const QString dbModify = paths.inWorkDir(QStringLiteral("DbModify.abf"));
    if (FtpClientWWW->get(QStringLiteral("DbModify.abf"), dbModify)) {
        dbmodify::applyDbModify(*ConfigFile, dbModify);
        QFile::remove(dbModify);
    }

    FtpClientWWW->changeDir(QStringLiteral("/"));
    if (FtpClientWWW->size(QStringLiteral("updateU")) &&
        questions::askYesNo(this, QStringLiteral("Требуется обновление Модуля обновлений. Обновить?"))) {
        FtpClientWWW->changeDir(QStringLiteral("/"));
        if (const std::optional<qint64> size = FtpClientWWW->size(kUpdater)) {
            QString error;
            if (!fetchUpdater(*size, error))
                showMessage(QStringLiteral("Ошибка ") + error);
        }
        Log(QStringLiteral("Обновление"), QStringLiteral("Запущен модуль обновления"));
        FtpClientWWW->quit();
    }

    const QString program = shell::findIgnoringCase(paths.exeDir, QStringLiteral("update.exe"));
    QString error;
    if (program.isEmpty()) {
        showMessage(QStringLiteral("Модуль обновления не найден в папке программы ") +
                    QDir::toNativeSeparators(paths.exeDir));
        return;
    }
    if (!shell::startProgram(program, paths.exeDir, &error)) {
        showMessage(QStringLiteral("Модуль обновления не запущен. ") + error);
        return;
    }
    updaterStarted = true;
    if (FtpClientWWW->isConnected())
        FtpClientWWW->quit();
    // The updater replaces this program's file: the client ends at once, as by "Выход".
    N2Click();
}

void TMainForm::ProgrammUpdateButtonClick()
{
    ExchangeGuard guard(*this, ProgrammUpdateButton);
    if (!guard)
        return;
    launchUpdater();
}
