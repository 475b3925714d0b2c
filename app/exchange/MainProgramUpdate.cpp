// The hand-over to the updater: the pending database changes from the server, a new updater when the server
// offers one, the start of the updater and the end of the client.

#include "app/exchange/WindowExchange.h"

#include "app/MainContext.h"
#include "app/shell/ServiceTab.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/ProgramUpdate.h"
#include "platform/core/Ini.h"
#include "platform/core/Shell.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QDir>

void WindowExchange::launchUpdater()
{
    if (!PrepareConnection())
        return;

    // The program's update comes over FTP whatever the choice.
    FtpRoadOver<FtpSession> road(*FtpClientWWW);
    programupdate::HandOver(road, *ctx.ConfigFile, ctx.paths.workDir, ctx.paths.exeDir, exchangeCallbacks());

    const QString program = shell::findIgnoringCase(ctx.paths.exeDir, QStringLiteral("update.exe"));
    QString error;
    if (program.isEmpty()) {
        showMessage(QStringLiteral("Модуль обновления не найден в папке программы ") +
                    QDir::toNativeSeparators(ctx.paths.exeDir));
        return;
    }
    if (!shell::startProgram(program, ctx.paths.exeDir, &error)) {
        showMessage(QStringLiteral("Модуль обновления не запущен. ") + error);
        return;
    }
    updaterStarted = true;
    if (FtpClientWWW->isConnected())
        FtpClientWWW->quit();
    // The updater replaces this program's file: the client ends at once, as by "Выход".
    ctx.N2Click();
}

void ServiceTab::ProgrammUpdateButtonClick()
{
    WindowExchange::ExchangeGuard guard(ctx.exchange(), ProgrammUpdateButton);
    if (!guard)
        return;
    ctx.exchange().launchUpdater();
}
