// The main window's side of the server exchange: the connection panel of the tab "Сервис", the set-up of the
// transfer clients, the configuration download and the event log.

#include "app/Main.h"
#include "app/shell/ServiceTab.h"

#include "app/exchange/AnnouncementLoader.h"
#include "app/exchange/Callbacks.h"
#include "app/exchange/ConfigDownload.h"
#include "app/exchange/Connection.h"
#include "app/exchange/EventLog.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/exchange/Questions.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/ConfigIni.h"
#include "platform/core/BlockingCall.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <exception>
#include <limits>
#include <stdexcept>

namespace
{

// Prefix of the message shown when an FTP session fails to connect; the session's own error text
// is appended to it.
const QString kNoLink = QStringLiteral("Нет интернет подключения или ошибка связи: ");

// Only sets the session's client: account, transfer mode and proxy. It does not connect.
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

void TMainForm::connectExchangeHandlers()
{
    const QString ftpLog = paths.inWorkDir(QStringLiteral("ftp.log"));
    FtpClientWWW = new FtpSession(this);
    FtpClientHome = new FtpSession(this);
    // Both FTP sessions share one log file, binary mode, a 45-second timeout and the same position
    // handler.
    for (FtpSession* ftp : {FtpClientWWW, FtpClientHome}) {
        ftp->client().setLogFile(ftpLog);
        ftp->client().setBinary(true);
        ftp->client().setTimeout(45000);
        // A position of 0 is taken as the end of a request and resets the bar; any other value is
        // shown as progress.
        ftp->setPositionSink([this](qint64 position) {
            if (position == 0)
                FtpClientWWWRequestDone();
            else
                FtpClientWWWProgress64(position);
        });
    }
    // Server replies are collected only from the WWW session.
    FtpClientWWW->setReplySink([this](const QString& line) { FtpClientWWWDisplay(line); });

    // Host keys are checked against the store beside the executable, the same file the background
    // pass uses.
    SFTPClient = new SftpSession(HostKeyStore(paths.inExeDir(exchange::kHostKeyFile)), this);
    SFTPClient->client().setTimeout(60000);
    SFTPClient->setPercentSink([this](int percent) { SFTPClientProgress(percent); });

    connectBackgroundHandlers();
    connectRoadHandlers();
}

// ---------------------------------------------------------------------------------------------------------
// Connection panel

void ServiceTab::storeConnectionChoice(const QString& key, const QCheckBox* box)
{
    // With no settings file open, the click changes only the box and nothing is stored.
    if (ctx.ConfigFile)
        ctx.ConfigFile->writeBool(configini::kConnection, key, box->isChecked());
}

void ServiceTab::SFTPCheckBoxClick()
{
    storeConnectionChoice(configini::connection::kSftp, SFTPCheckBox);
}

void ServiceTab::CheckBox1Click()
{
    storeConnectionChoice(configini::connection::kDirectConnection, CheckBox1);
}

void ServiceTab::CheckBox2Click()
{
    storeConnectionChoice(configini::connection::kTestConnection, CheckBox2);
}

void ServiceTab::CheckBox3Click()
{
    storeConnectionChoice(configini::connection::kFtpActive, CheckBox3);
}

void ServiceTab::BillDeleteCheckBoxClick()
{
    storeConnectionChoice(configini::connection::kBillDelete, BillDeleteCheckBox);
}

void ServiceTab::ProxyTypeChange()
{
    const int kind = ProxyType->currentIndex();
    // An index outside 0..5 (-1 when the list is empty) or a missing settings file changes
    // nothing. Index 0 means no proxy; 1 and up enable server, port and login; 4 and 5 also the
    // password; only 5 the authentication type.
    if (kind < 0 || kind > 5 || !ctx.ConfigFile)
        return;
    IniFile& ini = *ctx.ConfigFile;
    const bool proxy = kind >= 1;
    const bool withPassword = kind == 4 || kind == 5;
    ProxyServerEdit->setEnabled(proxy);
    ProxyPortEdit->setEnabled(proxy);
    ProxyLoginEdit->setEnabled(proxy);
    ProxyPasswordEdit->setEnabled(withPassword);
    ProxyAuthType->setEnabled(kind == 5);
    // Fields are refilled from stored values only for the parts this kind uses; the login is
    // loaded from 2 up although its field is enabled from 1.
    if (proxy) {
        ProxyServerEdit->setText(ini.readString(configini::kProxy, configini::proxy::kServer, QString()));
        ProxyPortEdit->setText(ini.readString(configini::kProxy, configini::proxy::kPort, QString()));
    }
    if (kind >= 2)
        ProxyLoginEdit->setText(ini.readString(configini::kProxy, configini::proxy::kLogin, QString()));
    if (withPassword)
        ProxyPasswordEdit->setText(ini.readSecret(configini::kProxy, configini::proxy::kPassword));
    ini.writeBool(configini::kProxy, configini::proxy::kEnable, proxy);
    ini.writeInteger(configini::kProxy, configini::proxy::kType, kind);
    // The stored authentication type is set with signals blocked, so ProxyAuthTypeChange then runs
    // exactly once. Its default of 1 disables login and password.
    if (kind == 5) {
        {
            const QSignalBlocker blocker(ProxyAuthType);
            ProxyAuthType->setCurrentIndex(ini.readInteger(configini::kProxy, configini::proxy::kAuth, 1));
        }
        ProxyAuthTypeChange();
    }
}

void ServiceTab::ProxyAuthTypeChange()
{
    const int auth = ProxyAuthType->currentIndex();
    // Index 1 takes no credentials, so login and password are disabled, overriding what
    // ProxyTypeChange enabled for kind 5; any other index enables them.
    const bool credentials = auth != 1;
    ProxyLoginEdit->setEnabled(credentials);
    ProxyPasswordEdit->setEnabled(credentials);
    if (ctx.ConfigFile)
        ctx.ConfigFile->writeInteger(configini::kProxy, configini::proxy::kAuth, auth);
}

// ---------------------------------------------------------------------------------------------------------
// Progress and replies of the transfers

void TMainForm::FtpClientWWWDisplay(const QString& line)
{
    // Lines are appended with no separator, and only while a caller has FtpResponseFlag set.
    if (FtpResponseFlag)
        FtpResponse += line;
}

void TMainForm::FtpClientWWWProgress64(qint64 position)
{
    // The 64-bit position is capped at the int maximum, so the bar stops there for transfers past
    // about 2 GiB.
    price_->setProgress(int(qMin<qint64>(position, std::numeric_limits<int>::max())));
}

void TMainForm::FtpClientWWWRequestDone()
{
    price_->setProgress(0);
}

void TMainForm::SFTPClientProgress(int percent)
{
    price_->setProgress(percent);
}

// ---------------------------------------------------------------------------------------------------------
// One exchange at a time

TMainForm::ExchangeGuard::ExchangeGuard(TMainForm& form, QPushButton* button) : form_(form)
{
    // With a null button the guard has nothing to toggle, but it still marks the exchange as
    // running.
    if (button)
        enableButton_ = [button](bool enabled) { button->setEnabled(enabled); };
    start();
}

TMainForm::ExchangeGuard::ExchangeGuard(TMainForm& form, PriceTab::ExchangeButton button) : form_(form)
{
    enableButton_ = [&tab = form.priceTab(), button](bool enabled) { tab.setExchangeButtonEnabled(button, enabled); };
    start();
}

void TMainForm::ExchangeGuard::start()
{
    // A guard made while an exchange runs stays inactive: it toggles no button and emits nothing,
    // so only the first guard ends the exchange.
    if (form_.exchangeRunning_)
        return;
    // Runs before the flag is set. If the port check raises, the guard never becomes active and no
    // exchange is marked as running.
    form_.checkSftpPort();
    form_.exchangeRunning_ = true;
    active_ = true;
    if (enableButton_)
        enableButton_(false);
}

TMainForm::ExchangeGuard::~ExchangeGuard()
{
    // Only the guard that started the exchange clears the flag, re-enables its button and emits
    // exchangeFinished.
    if (!active_)
        return;
    form_.exchangeRunning_ = false;
    if (enableButton_)
        enableButton_(true);
    emit form_.exchangeFinished();
}

void TMainForm::checkSftpPort() const
{
    // num::toInt is called only as a check: a typed direct SFTP port that is not a number raises
    // here, before an exchange starts. Empty text stands for the default port.
    const QString port = service_->sftpPortText().trimmed();
    if (service_->sftpChosen() && service_->directServerChosen() && !port.isEmpty())
        num::toInt(port);
}

void TMainForm::enableExchangeButtons()
{
    price_->enableExchangeButtons();
}

exchange::Callbacks TMainForm::exchangeCallbacks()
{
    exchange::Callbacks c;
    c.status = [this](const QString& text) { setStatusText(text); };
    // The function from progressSteps is copied into the mutable lambda, so whatever state it
    // holds persists between calls. A negative maximum means only the position is set, on the
    // bar's current range.
    c.progress = [this, bar = price_->progressSteps()](int position, int maximum) mutable {
        if (maximum >= 0)
            bar(position, maximum);
        else
            price_->setProgress(position);
    };
    c.question = [this](const QString& text) { return questions::askYesNo(this, text); };
    c.message = [](const QString& text) { showMessage(text); };
    c.error = [](const QString& text) { showErrorBox(text); };
    c.log = [this](const QString& type, const QString& text) { Log(type, text); };
    // A failed transfer re-enables the price tab's exchange buttons.
    c.transferFailed = [this] { enableExchangeButtons(); };
    return c;
}

exchange::MainRoads TMainForm::mainRoads()
{
    exchange::MainRoads::Window w;
    w.sftpChosen = [this] { return service_->sftpChosen(); };
    w.prepareFtp = [this] { return PrepareConnection(); };
    w.prepareSftp = [this] { return PrepareSFTPConnection(); };
    w.sftpHome = [this] { return sftp_home; };
    w.message = [](const QString& text) { showMessage(text); };
    // The roads wrap the WWW FTP session and the SFTP session. The window callbacks let them
    // prepare a connection and read sftp_home when they are used.
    return exchange::MainRoads(*FtpClientWWW, *SFTPClient, std::move(w));
}

// ---------------------------------------------------------------------------------------------------------
// Connection set-up

bool TMainForm::PrepareConnection(const QString& server)
{
    // Accounts are reread from the installation settings on each call, so edited settings take
    // effect at the next connection.
    const exchange::ServerSettings servers = exchange::ServerSettings::read(InstallSettings(paths.exeDir));
    const bool passive = !service_->activeModeChosen();
    const ProxySettings proxy = exchange::proxyFromSettings(*ConfigFile);

    // The "home" server uses the direct FTP account on its own session, with no server choice and
    // no configuration download; a connected session is reused as it is.
    if (server == QLatin1String("home")) {
        configureFtp(*FtpClientHome, servers.ftpAccount(exchange::Server::Direct), passive, proxy);
        if (!FtpClientHome->isConnected() && !FtpClientHome->connect()) {
            showMessage(kNoLink + FtpClientHome->errorText());
            enableExchangeButtons();
            return false;
        }
        FtpClientHome->client().setBinary(true);
        return true;
    }

    // The ping runs inside runWhileResponsive so the window keeps handling events while a host is
    // checked.
    const auto responsivePing = [](const QString& host) {
        bool ok = false;
        runWhileResponsive([&] { ok = exchange::pingHost(host); });
        return ok;
    };
    // The server is picked from the link-check and direct-server choices, with the ping as its
    // test. With no server, no connection is attempted.
    const std::optional<exchange::Server> chosen =
        exchange::chooseFtpServer(service_->linkCheckChosen(), service_->directServerChosen(), servers, responsivePing);
    setStatusText(QStringLiteral("Соединяемся с сервером...."));
    if (!chosen) {
        showMessage(QStringLiteral("Нет интернет соединения или не доступен сервер"));
        return false;
    }
    configureFtp(*FtpClientWWW, servers.ftpAccount(*chosen), passive, proxy);
    // Gives the home session the same proxy as the WWW one.
    FtpClientHome->client().setProxy(proxy);
    if (!FtpClientWWW->isConnected() && !FtpClientWWW->connect()) {
        showMessage(kNoLink + FtpClientWWW->errorText());
        enableExchangeButtons();
        return false;
    }
    // The configuration is downloaded after every successful connection; its result does not
    // change the return value.
    GetConfiguration(*FtpClientWWW);
    return true;
}

bool TMainForm::PrepareSFTPConnection()
{
    // An open session is closed first, so each call connects anew with the current settings.
    if (SFTPClient->isOpen())
        SFTPClient->close();
    const exchange::ServerSettings servers = exchange::ServerSettings::read(InstallSettings(paths.exeDir));
    exchange::Account account;
    SftpClient::Authentication authentication = SftpClient::Authentication::Password;
    if (service_->directServerChosen()) {
        setStatusText(QStringLiteral("Подключаемся к серверу"));
        const QString portText = service_->sftpPortText().trimmed();
        // An empty port text gives 2222; any other non-numeric text raises from num::toInt, the
        // same way checkSftpPort does.
        const int port = portText.isEmpty() ? 2222 : num::toInt(portText);
        account = servers.directSftpAccount(service_->sftpAddress(), port);
        // sftp_home is set before opening, so it names the chosen server even if the connection
        // then fails.
        sftp_home = exchange::sftpHome(exchange::Server::Direct);
    } else {
        account = servers.hostingSftpAccount();
        // The hosting server also accepts keyboard-interactive login; the direct server takes only
        // a password.
        authentication = SftpClient::Authentication::PasswordOrKeyboardInteractive;
        sftp_home = exchange::sftpHome(exchange::Server::Hosting);
    }
    // A failed open is reported with the library's message, the session is closed and the buttons
    // re-enabled, and the caller gets false.
    try {
        SFTPClient->open(account.host, account.port, account.user, account.password, authentication);
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Sftp connection failed with message [") + QString::fromUtf8(e.what()) +
                    QStringLiteral("]"));
        SFTPClient->close();
        enableExchangeButtons();
        return false;
    }
    // The configuration download's result is returned as the result of the whole preparation.
    const bool result = SFTPGetConfiguration();
    setStatusText(QStringLiteral("Подключились..."));
    return result;
}

QString TMainForm::StrFromANSI(const QString& Src) const
{
    // Name conversion follows whether the SFTP session reports UTF-8 names; with no session, names
    // are treated as not UTF-8.
    return exchange::StrFromANSI(Src, SFTPClient && SFTPClient->utf8Names());
}

QString TMainForm::StrToANSI(const QString& Src) const
{
    return exchange::StrToANSI(Src, SFTPClient && SFTPClient->utf8Names());
}

// ---------------------------------------------------------------------------------------------------------
// Configuration, suppliers and announcements

namespace
{

// The callbacks hold a reference to the form, so the returned Window must not outlive it.
configdownload::Window downloadWindow(TMainForm& form)
{
    // A start-up that could not open the database leaves nothing to refresh into.
    if (!form.DataBase)
        throw std::runtime_error("The local database is not open");
    configdownload::Window w;
    w.status = [&form](const QString& text) { form.setStatusText(text); };
    w.message = [](const QString& text) { showMessage(text); };
    // A negative maximum leaves the bar's range unchanged and only moves the position.
    w.progress = [&form](int position, int maximum) {
        if (maximum >= 0)
            form.priceTab().setProgressMaximum(maximum);
        form.priceTab().setProgress(position);
    };
    w.configuration = [&form] { form.Configuration(); };
    // The caption is rebuilt from MainCaption with the unread count each time; the notice is shown
    // only when some announcements are unread.
    w.counted = [&form](int unread) {
        form.setWindowTitle(announcements::unreadCaption(form.MainCaption, unread));
        if (unread > 0)
            form.priceTab().showAnnouncementNotice();
    };
    w.log = [&form](const QString& type, const QString& text) { form.Log(type, text); };
    return w;
}

} // namespace

bool TMainForm::GetConfiguration(FtpSession& ftp)
{
    configdownload::Window window = downloadWindow(*this);
    // The log callback is replaced so that entries go through the same FTP session the download
    // uses.
    window.log = [this, &ftp](const QString& type, const QString& text) { Log(ftp, QString(), type, text); };
    configdownload::ConfigDownload download(*DataBase, paths.workDir, window, announcementFailureReported_);
    ftp.client().setBinary(true);
    // The road names every file by its absolute path: the session stays in the directory it was in.
    FtpRoadOver<FtpSession> road(ftp);
    return download.GetConfiguration(road);
}

bool TMainForm::SFTPGetConfiguration()
{
    configdownload::ConfigDownload download(*DataBase, paths.workDir, downloadWindow(*this),
                                            announcementFailureReported_);
    // The SFTP configuration goes over the SFTP road built by mainRoads(), which wraps the
    // window's SFTP session.
    return download.GetConfiguration(*mainRoads().sftpRoad());
}

void TMainForm::GetAnnouncement()
{
    configdownload::ConfigDownload download(*DataBase, paths.workDir, downloadWindow(*this),
                                            announcementFailureReported_);
    // Announcements come over whichever road mainRoads() reports as current.
    download.GetAnnouncement(mainRoads().current().get());
}

void TMainForm::adoptInstalledClientCodes()
{
    configdownload::adoptInstalledClientCodes(*DataBase, InstallSettings(paths.exeDir));
}

// ---------------------------------------------------------------------------------------------------------
// Event log

bool TMainForm::Log(FtpSession& ftp, const QString&, const QString& TypeEvent, const QString& Messag)
{
    try {
        // logRoads gives the road for this session and the other road; both go to the event log,
        // together with the client's file id, which is empty when no database is open.
        const auto [chosen, other] = mainRoads().logRoads(ftp);
        eventlog::Target target{chosen.get(), other.get(), QString()};
        target.fileId = DataBase ? servernames::readClientCodes(*DataBase).fileId() : QString();
        return eventlog::Log(paths.workDir, target, TypeEvent, Messag);
    } catch (const std::exception&) {
        return false;
    }
}

bool TMainForm::Log(const QString& TypeEvent, const QString& Messag)
{
    // The short form logs through the WWW FTP session.
    return Log(*FtpClientWWW, QString(), TypeEvent, Messag);
}
