// The exchange's connection set-up (the chosen FTP or SFTP server, the proxy, the transfer mode), the
// configuration download that follows it, and the announcements.

#include "app/exchange/WindowExchange.h"

#include "app/MainContext.h"
#include "app/exchange/AnnouncementLoader.h"
#include "app/exchange/ConfigDownload.h"
#include "app/exchange/Connection.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ServiceTab.h"
#include "platform/core/BlockingCall.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QWidget>
#include <exception>
#include <stdexcept>
#include <utility>

namespace
{

// The prefix that the session's own error text is appended to.
const QString kNoLink = QStringLiteral("Нет интернет подключения или ошибка связи: ");

// Copies the account's host, port, user and password onto the session's client, together with the
// transfer mode and proxy; it does not connect.
void configureFtp(FtpSession& ftp, const exchange::Account& account, bool passive, const ProxySettings& proxy)
{
    FtpClient& c = ftp.client();
    c.setHost(account.host);
    c.setPort(account.port);
    c.setUser(account.user);
    c.setPassword(account.password);
    c.setPassive(passive);
    c.setProxy(proxy);
}

} // namespace

// "home" connects FtpClientHome with the Direct account. Any other value picks a server through
// chooseFtpServer, connects FtpClientWWW and downloads the configuration. Each failure shows a
// message and returns false; connection failures also re-enable the exchange buttons.
bool WindowExchange::PrepareConnection(const QString& server)
{
    const exchange::ServerSettings servers = exchange::ServerSettings::read(InstallSettings(ctx.paths.exeDir));
    // Transfers are passive unless active mode is chosen on the service tab.
    const bool passive = !ctx.serviceTab().activeModeChosen();
    const ProxySettings proxy = exchange::proxyFromSettings(*ctx.ConfigFile);

    if (server == QLatin1String("home")) {
        configureFtp(*FtpClientHome, servers.ftpAccount(exchange::Server::Direct), passive, proxy);
        // A session that is already connected is kept as it is; connect is called only when it is
        // not connected.
        if (!FtpClientHome->isConnected() && !FtpClientHome->connect()) {
            showMessage(kNoLink + FtpClientHome->errorText());
            enableExchangeButtons();
            return false;
        }
        FtpClientHome->client().setBinary(true);
        return true;
    }

    // The ping runs inside runWhileResponsive, and its result comes out through `ok`, which is
    // captured by reference.
    const auto responsivePing = [](const QString& host) {
        bool ok = false;
        runWhileResponsive([&] { ok = exchange::pingHost(host); });
        return ok;
    };
    const std::optional<exchange::Server> chosen = exchange::chooseFtpServer(
        ctx.serviceTab().linkCheckChosen(), ctx.serviceTab().directServerChosen(), servers, responsivePing);
    // This status text is set whether or not a server was chosen.
    ctx.setStatusText(QStringLiteral("Соединяемся с сервером...."));
    if (!chosen) {
        // When no server was chosen, only a message is shown; unlike a connection failure, the
        // buttons are not re-enabled here.
        showMessage(QStringLiteral("Нет интернет соединения или не доступен сервер"));
        return false;
    }
    configureFtp(*FtpClientWWW, servers.ftpAccount(*chosen), passive, proxy);
    // The home session gets the same proxy; its other settings stay as they were.
    FtpClientHome->client().setProxy(proxy);
    if (!FtpClientWWW->isConnected() && !FtpClientWWW->connect()) {
        showMessage(kNoLink + FtpClientWWW->errorText());
        enableExchangeButtons();
        return false;
    }
    // The return value reports only the connection; the configuration download's own result is not
    // passed on.
    GetConfiguration(*FtpClientWWW);
    return true;
}

// Closes any open SFTP session and then opens a new one. With the direct server chosen, it uses
// the service tab's address and port with password authentication; otherwise it uses the hosting
// account with password or keyboard-interactive authentication. sftp_home is set to match the
// server, and the configuration download's result is returned.
bool WindowExchange::PrepareSFTPConnection()
{
    if (SFTPClient->isOpen())
        SFTPClient->close();
    const exchange::ServerSettings servers = exchange::ServerSettings::read(InstallSettings(ctx.paths.exeDir));
    exchange::Account account;
    SftpClient::Authentication authentication = SftpClient::Authentication::Password;
    if (ctx.serviceTab().directServerChosen()) {
        ctx.setStatusText(QStringLiteral("Подключаемся к серверу"));
        const QString portText = ctx.serviceTab().sftpPortText().trimmed();
        // A blank port field gives 2222; any other text is read by num::toInt.
        const int port = portText.isEmpty() ? 2222 : num::toInt(portText);
        account = servers.directSftpAccount(ctx.serviceTab().sftpAddress(), port);
        sftp_home = exchange::sftpHome(exchange::Server::Direct);
    } else {
        account = servers.hostingSftpAccount();
        authentication = SftpClient::Authentication::PasswordOrKeyboardInteractive;
        sftp_home = exchange::sftpHome(exchange::Server::Hosting);
    }
    // open reports failure by an exception. The message carries e.what(), the session is closed
    // and the buttons are re-enabled.
    try {
        SFTPClient->open(account.host, account.port, account.user, account.password, authentication);
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Sftp connection failed with message [") + QString::fromUtf8(e.what()) +
                    QStringLiteral("]"));
        SFTPClient->close();
        enableExchangeButtons();
        return false;
    }
    const bool result = SFTPGetConfiguration();
    // The "connected" status text is set whatever the download returned.
    ctx.setStatusText(QStringLiteral("Подключились..."));
    return result;
}

QString WindowExchange::StrFromANSI(const QString& Src) const
{
    // Names count as UTF-8 only when an SFTP session exists and reports utf8Names; with no session
    // this is false.
    return exchange::StrFromANSI(Src, SFTPClient && SFTPClient->utf8Names());
}

QString WindowExchange::StrToANSI(const QString& Src) const
{
    return exchange::StrToANSI(Src, SFTPClient && SFTPClient->utf8Names());
}

// ---------------------------------------------------------------------------------------------------------
// Configuration, suppliers and announcements

namespace
{

// Builds the callbacks that route a download's status, messages, progress, configuration reload,
// unread count and log to the main window. They capture ctx and exchange by reference, so the
// Window must not outlive them.
configdownload::Window downloadWindow(MainContext& ctx, WindowExchange& exchange)
{
    configdownload::Window w;
    w.status = [&ctx](const QString& text) { ctx.setStatusText(text); };
    w.message = [](const QString& text) { showMessage(text); };
    w.progress = [&ctx](int position, int maximum) {
        // A negative maximum moves only the position: progress(5, -1) sets 5 and keeps the
        // previous maximum.
        if (maximum >= 0)
            ctx.priceTab().setProgressMaximum(maximum);
        ctx.priceTab().setProgress(position);
    };
    w.configuration = [&ctx] { ctx.Configuration(); };
    // The window title always shows the unread caption; the notice is shown only when the unread
    // count is above zero.
    w.counted = [&ctx](int unread) {
        ctx.mainWindow().setWindowTitle(announcements::unreadCaption(ctx.MainCaption, unread));
        if (unread > 0)
            ctx.priceTab().showAnnouncementNotice();
    };
    w.log = [&exchange](const QString& type, const QString& text) { exchange.Log(type, text); };
    return w;
}

// Throws std::runtime_error when there is no database. failureReported is passed by reference, so
// the flag carries over between downloads in announcementFailureReported_.
configdownload::ConfigDownload downloadInto(MainContext& ctx, configdownload::Window window, bool& failureReported)
{
    // A start-up that could not open the database leaves nothing to refresh into.
    if (!ctx.DataBase)
        throw std::runtime_error("The local database is not open");
    return {*ctx.DataBase, ctx.paths.workDir, std::move(window), failureReported};
}

} // namespace

bool WindowExchange::GetConfiguration(FtpSession& ftp)
{
    configdownload::Window window = downloadWindow(ctx, *this);
    // Replaces the default log so that events go through this FTP session's Log overload.
    window.log = [this, &ftp](const QString& type, const QString& text) { Log(ftp, QString(), type, text); };
    configdownload::ConfigDownload download = downloadInto(ctx, std::move(window), announcementFailureReported_);
    // Binary mode is set before the road transfers any file.
    ftp.client().setBinary(true);
    // The road names every file by its absolute path: the session stays in the directory it was in.
    FtpRoadOver<FtpSession> road(ftp);
    return download.GetConfiguration(road);
}

bool WindowExchange::SFTPGetConfiguration()
{
    configdownload::ConfigDownload download =
        downloadInto(ctx, downloadWindow(ctx, *this), announcementFailureReported_);
    // The SFTP download goes through the SFTP road of the main roads, not through SFTPClient
    // itself.
    return download.GetConfiguration(*mainRoads().sftpRoad());
}

void WindowExchange::GetAnnouncement()
{
    configdownload::ConfigDownload download =
        downloadInto(ctx, downloadWindow(ctx, *this), announcementFailureReported_);
    // Announcements are loaded through whichever road is current at the time of the call.
    download.GetAnnouncement(mainRoads().current().get());
}

void WindowExchange::adoptInstalledClientCodes()
{
    // Passes the open database and the installation settings straight to configdownload; the
    // database check in downloadInto does not apply here.
    configdownload::adoptInstalledClientCodes(*ctx.DataBase, InstallSettings(ctx.paths.exeDir));
}
