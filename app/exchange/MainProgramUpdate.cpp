// The hand-over to the updater: the pending database changes from the server, a new updater when the server
// offers one, the start of the updater and the end of the client.

#include "app/Main.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/ProgramUpdate.h"
#include "platform/core/Ini.h"
#include "platform/core/Shell.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QDir>
#include <QPushButton>

void TMainForm::launchUpdater()
{
    if (!PrepareConnection())
        return;

    // The program's update comes over FTP whatever the choice.
    FtpRoadOver<FtpSession> road(*FtpClientWWW);
    programupdate::HandOver(road, *ConfigFile, paths.workDir, paths.exeDir, exchangeCallbacks());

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
    ExchangeGuard guard(*this, service_->programUpdateButton());
    if (!guard)
        return;
    launchUpdater();
}
