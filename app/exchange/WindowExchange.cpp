// The main window's exchange: its transfer clients with their progress and reply sinks, one exchange at a time,
// the exchange sequences' side of the window, the opening of the main road and the event log.

#include "app/exchange/WindowExchange.h"

#include "app/MainContext.h"
#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/EventLog.h"
#include "app/exchange/Questions.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ServiceTab.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QPushButton>
#include <exception>
#include <limits>

WindowExchange::WindowExchange(MainContext& context) : ctx(context)
{
    // Both FTP sessions write to the same ftp.log and get the same binary mode and 45000 timeout.
    const QString ftpLog = ctx.paths.inWorkDir(QStringLiteral("ftp.log"));
    FtpClientWWW = new FtpSession(this);
    FtpClientHome = new FtpSession(this);
    for (FtpSession* ftp : {FtpClientWWW, FtpClientHome}) {
        ftp->client().setLogFile(ftpLog);
        ftp->client().setBinary(true);
        ftp->client().setTimeout(45000);
        // Position 0 is taken as the end of a request and puts the bar back to 0; any other
        // position is shown as it is. Both FTP sessions drive the same price-tab bar.
        ftp->setPositionSink([this](qint64 position) {
            if (position == 0)
                FtpClientWWWRequestDone();
            else
                FtpClientWWWProgress64(position);
        });
    }
    // Only FtpClientWWW gets a reply sink, so FtpClientHome's reply lines are never gathered into
    // FtpResponse.
    FtpClientWWW->setReplySink([this](const QString& line) { FtpClientWWWDisplay(line); });

    SFTPClient = new SftpSession(HostKeyStore(ctx.paths.inExeDir(exchange::kHostKeyFile)), this);
    SFTPClient->client().setTimeout(60000);
    SFTPClient->setPercentSink([this](int percent) { SFTPClientProgress(percent); });
}

WindowExchange::~WindowExchange() = default;

// ---------------------------------------------------------------------------------------------------------
// Progress and replies of the transfers

void WindowExchange::FtpClientWWWDisplay(const QString& line)
{
    // Lines are gathered only while FtpResponseFlag is set, and they are joined with no separator.
    if (FtpResponseFlag)
        FtpResponse += line;
}

void WindowExchange::FtpClientWWWProgress64(qint64 position)
{
    // Clamps before the int cast, so a position of 3000000000 bytes shows as 2147483647 instead of
    // wrapping.
    ctx.priceTab().setProgress(int(qMin<qint64>(position, std::numeric_limits<int>::max())));
}

void WindowExchange::FtpClientWWWRequestDone()
{
    ctx.priceTab().setProgress(0);
}

void WindowExchange::SFTPClientProgress(int percent)
{
    ctx.priceTab().setProgress(percent);
}

// ---------------------------------------------------------------------------------------------------------
// One exchange at a time

WindowExchange::ExchangeGuard::ExchangeGuard(WindowExchange& exchange, QPushButton* button)
    : exchange_(exchange), button_(button)
{
    // A guard made while another exchange runs stays inactive: it changes no button, its
    // destructor does nothing and emits no signal, and its bool is false.
    if (exchange_.exchangeRunning_)
        return;
    // The port is checked before any state changes. If it throws, the flag and the button stay as
    // they were, and the destructor never runs for the half-built guard.
    exchange_.checkSftpPort();
    exchange_.exchangeRunning_ = true;
    active_ = true;
    if (button_)
        button_->setEnabled(false);
}

WindowExchange::ExchangeGuard::~ExchangeGuard()
{
    if (!active_)
        return;
    exchange_.exchangeRunning_ = false;
    if (button_)
        button_->setEnabled(true);
    // Emitted only by the guard that set the flag, so there is one signal for each exchange that
    // actually ran.
    emit exchange_.exchangeFinished();
}

void WindowExchange::checkSftpPort() const
{
    const ServiceTab& service = ctx.serviceTab();
    const QString port = service.sftpPortText().trimmed();
    // The converted value is discarded; the call is made only so that a port which is no number
    // raises. The check applies only when SFTP and the direct server are both chosen and the port
    // text is not empty.
    if (service.sftpChosen() && service.directServerChosen() && !port.isEmpty())
        num::toInt(port);
}

// ---------------------------------------------------------------------------------------------------------
// The exchange sequences' side of the window, and the main road

void WindowExchange::enableExchangeButtons()
{
    ctx.priceTab().enableExchangeButtons();
}

exchange::Callbacks WindowExchange::exchangeCallbacks()
{
    exchange::Callbacks c;
    c.status = [this](const QString& text) { ctx.setStatusText(text); };
    // progressSteps() is taken once, when the callbacks are built, and kept in the mutable
    // capture. A negative maximum bypasses it and sets the bar's position directly.
    c.progress = [this, bar = ctx.priceTab().progressSteps()](int position, int maximum) mutable {
        if (maximum >= 0)
            bar(position, maximum);
        else
            ctx.priceTab().setProgress(position);
    };
    c.question = [this](const QString& text) { return questions::askYesNo(&ctx.mainWindow(), text); };
    c.message = [](const QString& text) { showMessage(text); };
    c.error = [](const QString& text) { showErrorBox(text); };
    c.log = [this](const QString& type, const QString& text) { Log(type, text); };
    c.transferFailed = [this] { enableExchangeButtons(); };
    return c;
}

exchange::MainRoads WindowExchange::mainRoads()
{
    exchange::MainRoads::Window w;
    w.sftpChosen = [this] { return ctx.serviceTab().sftpChosen(); };
    w.prepareFtp = [this] { return PrepareConnection(); };
    w.prepareSftp = [this] { return PrepareSFTPConnection(); };
    w.sftpHome = [this] { return sftp_home; };
    w.message = [](const QString& text) { showMessage(text); };
    // A fresh MainRoads is built on each call. Its lambdas read the service tab and sftp_home at
    // the time they run, not at the time they are built.
    return exchange::MainRoads(*FtpClientWWW, *SFTPClient, std::move(w));
}

// ---------------------------------------------------------------------------------------------------------
// Event log

bool WindowExchange::Log(FtpSession& ftp, const QString&, const QString& TypeEvent, const QString& Messag)
{
    try {
        const auto [chosen, other] = mainRoads().logRoads(ftp);
        eventlog::Target target{chosen.get(), other.get(), QString()};
        // The client codes are read from the database on every line logged. Without an open
        // database, fileId stays empty.
        target.fileId = ctx.DataBase ? servernames::readClientCodes(*ctx.DataBase).fileId() : QString();
        return eventlog::Log(ctx.paths.workDir, target, TypeEvent, Messag);
    } catch (const std::exception&) {
        return false;
    }
}

bool WindowExchange::Log(const QString& TypeEvent, const QString& Messag)
{
    return Log(*FtpClientWWW, QString(), TypeEvent, Messag);
}
