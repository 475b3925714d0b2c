// The main window's side of the exchange: it makes the exchange, and owns the background pass: the timer that
// starts it with copies of the settings, the calls it makes onto the main thread, and its end when the window goes.

#include "app/Main.h"

#include "app/exchange/BackgroundPass.h"
#include "app/exchange/Connection.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/WindowExchange.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/Application.h"

#include <QTimer>
#include <exception>
#include <optional>

namespace
{

// The database the main window uses; the host key store is shared too (exchange::kHostKeyFile).
const QString kDatabaseFile = QStringLiteral("base.abs");

// The typed SFTP port; nothing when the text is no port.
std::optional<int> typedPort(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 2222;
    bool ok = false;
    const int port = trimmed.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

void TMainForm::connectExchangeHandlers()
{
    exchange_ = std::make_unique<WindowExchange>(*this);
    connectBackgroundHandlers();
}

void TMainForm::connectBackgroundHandlers()
{
    background::MainThreadTargets targets;
    targets.showNewVersion = [this](const QString& newest) { SyncShowNewVersion(newest); };
    targets.showRejectionNotice = [this] { SyncShowRejectionNotice(); };
    targets.loadRejection = [this](const QString& file) { SyncLoadRejection(file); };
    targets.exchangeRunning = [this] { return exchange_->exchangeRunning(); };
    backgroundPass = new background::BackgroundPass(std::move(targets), this);

    connect(frame.Timer2, &QTimer::timeout, this, guardHandler(this, &TMainForm::Timer2Timer));
}

void TMainForm::Timer2Timer()
{
    if (!backgroundPass || backgroundPass->running() || !DataBase || !ConfigFile)
        return;
    background::PassCopies copies;
    try {
        copies.version = ProgramVersion;
        copies.client = servernames::readClientCodes(*DataBase);
        copies.sftp = service_->sftpChosen();
        if (copies.sftp) {
            const std::optional<int> port = typedPort(service_->sftpPortText());
            if (!port)
                return;
            copies.sftpAddress = service_->sftpAddress();
            copies.sftpPort = *port;
        } else {
            copies.directServer = service_->directServerChosen();
            copies.activeMode = service_->activeModeChosen();
            copies.proxy = exchange::proxyFromSettings(*ConfigFile);
        }
        copies.servers = exchange::ServerSettings::read(InstallSettings(paths.exeDir));
        copies.hostKeyFile = paths.inExeDir(exchange::kHostKeyFile);
        copies.databaseFile = paths.inWorkDir(kDatabaseFile);
        copies.workDir = paths.workDir;
    } catch (const std::exception&) {
        // The pass is silent: nothing to start with is no pass.
        return;
    }
    backgroundPass->start(std::move(copies));
}

void TMainForm::SyncShowNewVersion(const QString& newest)
{
    ver_new = newest;
    const QString notice = QStringLiteral(" возможно обновление до ") + newest;
    // Still the caption this notice left: shown already. Anything else means the caption was built again.
    const bool noticeShown = !captionWithVersionNotice_.isEmpty() && windowTitle() == captionWithVersionNotice_;
    if (noticeShown && captionWithVersionNotice_ == captionBeforeVersionNotice_ + notice)
        return;
    if (!noticeShown)
        captionBeforeVersionNotice_ = windowTitle();
    setWindowTitle(captionBeforeVersionNotice_ + notice);
    captionWithVersionNotice_ = windowTitle();
}

void TMainForm::SyncShowRejectionNotice()
{
    price_->showRejectionNotice();
}

void TMainForm::SyncLoadRejection(const QString& FileName)
{
    price_->LoadRejection(FileName);
}

void TMainForm::stopBackgroundPass()
{
    if (backgroundPass)
        backgroundPass->stop();
}
