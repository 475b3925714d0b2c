/*
 * Tests how the main window chooses and opens its exchange connections. The first part checks the
 * helpers on their own. chooseFtpServer decides between the hosting and direct servers, with an
 * optional ping link test. ServerSettings builds the account and base directory for each server.
 * proxyFromSettings maps the [Proxy] section to a ProxySettings. StrFromANSI and StrToANSI convert
 * SFTP names. FtpSession and SftpSession must deliver their progress on the owner's thread. The
 * rest drives PrepareConnection and PrepareSFTPConnection against local FTP, SFTP, HTTP-proxy and
 * SOCKS peers. It covers passive and active mode, the reserve client, failure texts and button
 * state, host-key storage, keyboard-interactive login, ExchangeGuard, and panel handlers that
 * write Config.ini at once.
 */
#include "ConnectionTestFixture.h"
#include "support/Controls.h"

#include "app/exchange/Connection.h"
#include "app/exchange/WindowExchange.h"
#include "peers/ProxyPeers.h"
#include "platform/core/CodePage.h"
#include "platform/core/Numbers.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <QUuid>
#include <algorithm>

namespace
{

using exchange::Server;

// Without a link test the direct flag alone decides, and nothing is pinged. With a link test, a
// hosting server that answers always wins, even when direct is ticked. Otherwise the direct server
// is chosen if it answers, and no server is chosen when neither does.
TEST(ServerChoice, LinkTestPrefersTheHostingServerThenTheDirectOne)
{
    exchange::ServerSettings servers;
    servers.hostingFtpHost = QStringLiteral("hosting:2121");
    servers.directFtpHost = QStringLiteral("direct");
    const struct {
        bool linkTest, direct, hostingAnswers, directAnswers;
        std::optional<Server> chosen;
    } cases[] = {
        {false, true, false, false, Server::Direct}, {false, false, false, false, Server::Hosting},
        {true, false, false, true, Server::Direct},  {true, true, true, true, Server::Hosting},
        {true, true, true, false, Server::Hosting},  {true, true, false, false, std::nullopt},
        {true, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.linkTest << c.direct << c.hostingAnswers << c.directAnswers);
        QStringList pinged;
        // Records every pinged host so the order and the count of pings can be checked.
        const auto ping = [&](const QString& host) {
            pinged << host;
            return host == servers.hostingFtpHost ? c.hostingAnswers : c.directAnswers;
        };
        EXPECT_EQ(exchange::chooseFtpServer(c.linkTest, c.direct, servers, ping), c.chosen);
        // With a link test both hosts are pinged, hosting first, even when the hosting server
        // already answered.
        EXPECT_EQ(pinged, c.linkTest ? QStringList({servers.hostingFtpHost, servers.directFtpHost}) : QStringList());
    }
    // An empty host never answers. A host with a port still answers, because the port is stripped
    // before the echo.
    EXPECT_FALSE(exchange::pingHost(QString()));
    EXPECT_TRUE(exchange::pingHost(QStringLiteral("127.0.0.1:2121"))) << "the port is no part of the echo";
}

TEST(ServerChoice, AccountsAndBaseDirectoriesOfEachServer)
{
    exchange::ServerSettings s;
    s.directFtpHost = QStringLiteral("d.example");
    s.directSftpAddress = QStringLiteral("sd.example");
    s.directUser = QStringLiteral("du");
    s.directPassword = QStringLiteral("dp");
    s.hostingFtpHost = QStringLiteral("h.example:2100");
    s.hostingFtpUser = QStringLiteral("hu");
    s.hostingFtpPassword = QStringLiteral("hp");
    s.hostingSftpHost = QStringLiteral("hs.example");
    s.hostingSftpUser = QStringLiteral("hsu");
    s.hostingSftpPassword = QStringLiteral("hsp");
    // Compares all four account fields at once, so a single expectation covers a whole account.
    const auto same = [](const exchange::Account& a, const char* host, int port, const char* user,
                         const char* password) {
        return a.host == QLatin1String(host) && a.port == port && a.user == QLatin1String(user) &&
               a.password == QLatin1String(password);
    };
    // A direct FTP host without a port gets 21. The hosting host's ":2100" is split off into the
    // port field.
    EXPECT_TRUE(same(s.ftpAccount(Server::Direct), "d.example", 21, "du", "dp"));
    EXPECT_TRUE(same(s.ftpAccount(Server::Hosting), "h.example", 2100, "hu", "hp"));
    EXPECT_TRUE(same(s.directSftpAccount(QString(), 2222), "sd.example", 2222, "du", "dp"));
    // A typed address is trimmed and replaces the stored direct SFTP address; an empty one falls
    // back to the stored address. The port always comes from the argument.
    EXPECT_TRUE(same(s.directSftpAccount(QStringLiteral(" typed.example "), 2200), "typed.example", 2200, "du", "dp"));
    // The hosting SFTP account uses port 22 and its own user and password. Only the hosting server
    // has a base directory.
    EXPECT_TRUE(same(s.hostingSftpAccount(), "hs.example", 22, "hsu", "hsp"));
    EXPECT_EQ(exchange::sftpHome(Server::Direct), QString());
    EXPECT_EQ(exchange::sftpHome(Server::Hosting), QStringLiteral("ftp/prog/"));
}

// Per the cases, Type 0 to 6 map to None, FtpProxy, Socks4, Socks4A, Socks5, Http and OwnServer,
// and an unknown 9 gives None. A disabled proxy is None whatever its Type. auth matters only for
// Http: 2 is Basic, 0 is Detect, and empty is None.
TEST(ProxySettingsFromConfig, FollowTheKindAndTheStoredFields)
{
    TempDir dir;
    secrets::setKeyFile(dir.file("key"));
    IniFile ini(dir.file("Config.ini"));
    ini.writeString("Proxy", "server", " proxy.example ");
    ini.writeString("Proxy", "port", "1080");
    ini.writeString("Proxy", "login", "me");
    ini.writeSecret("Proxy", "password", "p-w!");
    using Kind = ProxySettings::Kind;
    using Auth = ProxySettings::HttpAuth;
    const struct {
        bool enable;
        QString type, auth;
        Kind kind;
        Auth httpAuth;
    } cases[] = {
        {false, "4", "", Kind::None, Auth::None},    {true, "0", "", Kind::None, Auth::None},
        {true, "1", "", Kind::FtpProxy, Auth::None}, {true, "2", "", Kind::Socks4, Auth::None},
        {true, "3", "", Kind::Socks4A, Auth::None},  {true, "4", "", Kind::Socks5, Auth::None},
        {true, "5", "", Kind::Http, Auth::None},     {true, "5", "2", Kind::Http, Auth::Basic},
        {true, "5", "0", Kind::Http, Auth::Detect},  {true, "6", "", Kind::OwnServer, Auth::None},
        {true, "9", "7", Kind::None, Auth::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + "/" + c.auth.toStdString());
        ini.writeBool("Proxy", "enable", c.enable);
        ini.writeString("Proxy", "Type", c.type);
        ini.writeString("Proxy", "auth", c.auth);
        const ProxySettings p = exchange::proxyFromSettings(ini);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.httpAuth, c.httpAuth);
        // The stored fields are compared only when the proxy is enabled, and the server name comes
        // back trimmed.
        if (c.enable) {
            EXPECT_EQ(p.host, "proxy.example");
            EXPECT_EQ(p.port, 1080);
            EXPECT_EQ(p.user, "me");
            EXPECT_EQ(p.password, "p-w!");
        }
    }
    // "-" and "!" never occur in the protected (base64) form, so a hit would mean clear text.
    EXPECT_FALSE(ini.readString("Proxy", "password", "").contains("p-w!")) << "kept protected";
    secrets::setKeyFile({});
}

// Names are converted only when the flag is true. StrFromANSI then yields a string whose
// Windows-1251 bytes are the name's UTF-8 bytes, and StrToANSI reverses this. ASCII names come
// through unchanged.
TEST(SftpNames, ConvertOnlyTowardsServersThatTakeUtf8)
{
    const QString name = QStringLiteral("Заказ 1.zak");
    EXPECT_EQ(exchange::StrFromANSI(name, false), name);
    EXPECT_EQ(exchange::StrToANSI(name, false), name);
    const QString wire = exchange::StrFromANSI(name, true);
    EXPECT_EQ(codepage::toCp1251(wire), name.toUtf8());
    EXPECT_EQ(exchange::StrToANSI(wire, true), name);
    EXPECT_EQ(exchange::StrFromANSI(QStringLiteral("log/123_7"), true), QStringLiteral("log/123_7"));
}

TEST(Sessions, ProgressAndRepliesReachTheOwnersThreadWhileTheWindowWaits)
{
    // A 3 MiB file makes each transfer report progress more than once.
    const QByteArray content(3 * 1024 * 1024, 'p');
    TempDir local;
    QThread* const owner = QThread::currentThread();
    bool foreignThread = false;

    FtpPeer ftpPeer;
    ftpPeer.write("Price.abs", content);
    FtpSession ftp;
    ftp.client().setHost(ftpPeer.host());
    ftp.client().setPort(ftpPeer.port());
    ftp.client().setUser(ftpPeer.user());
    ftp.client().setPassword(ftpPeer.password());
    QList<qint64> positions;
    QStringList replies;
    // Every sink notes whether it ran on a thread other than the test's own, and the test requires
    // that this never happens.
    ftp.setPositionSink([&](qint64 p) {
        foreignThread |= QThread::currentThread() != owner;
        positions << p;
    });
    ftp.setReplySink([&](const QString& line) {
        foreignThread |= QThread::currentThread() != owner;
        replies << line;
    });
    ASSERT_TRUE(ftp.connect()) << ftp.errorText().toStdString();
    EXPECT_TRUE(replies.join("").contains("230")) << replies.join("|").toStdString();
    // The positions from connecting are dropped, so only the download's reports are checked.
    positions.clear();
    ASSERT_TRUE(ftp.get("Price.abs", local.file("Price.abs")));
    EXPECT_EQ(local.read("Price.abs"), content);
    ASSERT_GE(positions.size(), 2);
    EXPECT_GT(*std::max_element(positions.begin(), positions.end()), 0);
    EXPECT_LE(*std::max_element(positions.begin(), positions.end()), content.size());
    // The position is reset to zero once a request ends, so the last report is always 0.
    EXPECT_EQ(positions.last(), 0) << "after every request";

    SshPeer sshPeer;
    sshPeer.write("Price.abs", content);
    SftpSession sftp(HostKeyStore(local.file("known_hosts")));
    QList<int> percents;
    sftp.setPercentSink([&](int p) {
        foreignThread |= QThread::currentThread() != owner;
        percents << p;
    });
    sftp.open(sshPeer.host(), sshPeer.port(), sshPeer.user(), sshPeer.password());
    sftp.download("Price.abs", local.file("Price2.abs"));
    EXPECT_EQ(local.read("Price2.abs"), content);
    ASSERT_FALSE(percents.isEmpty());
    // The last percent reported lies in 1 to 100.
    EXPECT_LE(percents.last(), 100);
    EXPECT_GT(percents.last(), 0);
    EXPECT_FALSE(foreignThread);
}

// ---------------------------------------------------------------------------------------------------------
// The main window's set-up against real servers

using ConnectionTest = ExchangeFixture;

// Runs the same set-up once in passive mode and once in active mode, each time on a fresh peer and
// a fresh form.
TEST_F(ConnectionTest, FtpLogsInPassiveOrActiveAndKeepsTheSession)
{
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active);
        FtpPeer peer;
        peer.write("Contractors.abf", "");
        useDirectFtp(peer);
        auto form = startOn(false);
        control<QCheckBox>(*form, "CheckBox3")->setChecked(active);

        ASSERT_TRUE(form->exchange().PrepareConnection()) << messages.join('\n').toStdString();
        EXPECT_TRUE(form->exchange().FtpClientWWW->isConnected());
        EXPECT_EQ(form->statusText(), "Получаем данные...");
        // A second call keeps the session but refreshes the configuration again.
        ASSERT_TRUE(form->exchange().PrepareConnection());
        const QStringList commands = peer.commands();
        EXPECT_EQ(countOf(commands, "USER"), 1);
        EXPECT_EQ(countOf(commands, "RETR"), 2);
        // PASV appears only in passive mode and PORT only in active mode.
        EXPECT_EQ(countOf(commands, "PASV") > 0, !active);
        EXPECT_EQ(countOf(commands, "PORT") > 0, active);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

        const QByteArray trace = dir.read("work/ftp.log");
        // The trace in ftp.log masks the password and never holds it in clear.
        EXPECT_TRUE(trace.contains("PASS ****"));
        EXPECT_FALSE(trace.contains(peer.password().toUtf8()));
        form->exchange().FtpClientWWW->quit();
    }
}

TEST_F(ConnectionTest, LinkTestAndTheReserveClient)
{
    FtpPeer direct, hosting;
    for (const FtpPeer* p : {&direct, &hosting})
        p->write("Contractors.abf", "");
    useDirectFtp(direct);
    useHostingFtp(hosting);
    auto form = startOn(false, true);
    control<QCheckBox>(*form, "CheckBox2")->setChecked(true);

    // Both answer the echo: the hosting server, although the direct one is ticked.
    ASSERT_TRUE(form->exchange().PrepareConnection()) << messages.join('\n').toStdString();
    EXPECT_EQ(countOf(hosting.commands(), "USER"), 1);
    EXPECT_EQ(countOf(direct.commands(), "USER"), 0);

    // The reserve client always reaches the direct server, without a link test or a configuration refresh.
    ASSERT_TRUE(form->exchange().PrepareConnection("home")) << messages.join('\n').toStdString();
    EXPECT_TRUE(form->exchange().FtpClientHome->isConnected());
    EXPECT_EQ(countOf(direct.commands(), "USER"), 1);
    EXPECT_EQ(countOf(direct.commands(), "RETR"), 0);
}

TEST_F(ConnectionTest, FailuresShowTheirTextsAndEnableTheButtons)
{
    FtpPeer peer;
    auto form = startOn(false);

    // No server answers the link test: nothing is connected, the caller enables its own button.
    control<QCheckBox>(*form, "CheckBox2")->setChecked(true);
    disableExchangeButtons(*form);
    EXPECT_FALSE(form->exchange().PrepareConnection());
    // The set-up returns false with the no-connection text and leaves the connecting status shown.
    // The buttons stay disabled for the caller to enable.
    EXPECT_EQ(messages, QStringList{"Нет интернет соединения или не доступен сервер"});
    EXPECT_EQ(form->statusText(), "Соединяемся с сервером....");
    EXPECT_FALSE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
    control<QCheckBox>(*form, "CheckBox2")->setChecked(false);

    // A refused login and a server that is down.
    install(installini::kDirectFtpHost, hostPort(peer.port()));
    install(installini::kDirectServerUser, peer.user());
    install(installini::kDirectServerPassword, "wrong");
    // Round 0 uses a wrong password. Round 1 runs after the peer is stopped, so the server is
    // down. Both give the connection-error prefix followed by a detail, and re-enable the buttons.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        messages.clear();
        disableExchangeButtons(*form);
        EXPECT_FALSE(form->exchange().PrepareConnection());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Нет интернет подключения или ошибка связи: "));
        EXPECT_GT(messages[0].size(), QString("Нет интернет подключения или ошибка связи: ").size());
        EXPECT_TRUE(exchangeButtonsEnabled(*form));
        peer.stop();
    }

    // An SFTP server that is down.
    messages.clear();
    disableExchangeButtons(*form);
    control<QLineEdit>(*form, "SFtpAddressEdit")->setText("127.0.0.1");
    control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(peer.port()));
    // The SFTP set-up points at the stopped peer's port. The expected message wraps the SFTP error
    // in brackets, and the client is left closed.
    EXPECT_FALSE(form->exchange().PrepareSFTPConnection());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Sftp connection failed with message [")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("]"));
    EXPECT_TRUE(exchangeButtonsEnabled(*form));
    EXPECT_FALSE(form->exchange().SFTPClient->isOpen());
}

TEST_F(ConnectionTest, ProxiesGetTheStoredUserAndPassword)
{
    FtpPeer peer;
    peer.write("Contractors.abf", "");
    useDirectFtp(peer);
    // A random 16-character password makes its absence from the log a meaningful check.
    const QString password = QUuid::createUuid().toString(QUuid::Id128).left(16);
    HttpProxyPeer http(QStringLiteral("proxyuser"), password);
    std::unique_ptr<SocksPeer> socks;
    // The SOCKS peer is made only where SOCKS users are supported. Without it only the HTTP proxy
    // is exercised, and the test is skipped at its end.
    if (SocksPeer::socksUserSupported())
        socks = std::make_unique<SocksPeer>(password);

    auto form = startOn(false);
    // Active mode is ticked on purpose: the expectations below show that the client still works
    // passively through the tunnel.
    control<QCheckBox>(*form, "CheckBox3")
        ->setChecked(true); // active mode cannot pass a tunnel: the client works passively
    // Writes an enabled proxy of the given Type with basic authentication (auth 2) and the
    // password kept as a secret.
    const auto useProxy = [&](int type, int port, const QString& login) {
        IniFile config = ini();
        config.writeBool("Proxy", "enable", true);
        config.writeInteger("Proxy", "Type", type);
        config.writeString("Proxy", "server", "127.0.0.1");
        config.writeInteger("Proxy", "port", port);
        config.writeString("Proxy", "login", login);
        config.writeSecret("Proxy", "password", password);
        config.writeInteger("Proxy", "auth", 2);
    };

    // Type 5 is the HTTP proxy, so ftp.log must show a CONNECT to the FTP peer's port.
    useProxy(5, http.port(), "proxyuser");
    ASSERT_TRUE(form->exchange().PrepareConnection()) << messages.join('\n').toStdString();
    EXPECT_TRUE(dir.read("work/ftp.log").contains(QStringLiteral("> CONNECT 127.0.0.1:%1").arg(peer.port()).toUtf8()));
    form->exchange().FtpClientWWW->quit();
    if (socks) {
        // Type 4 is SOCKS5, and the peer's log must show the authenticated connect passing.
        useProxy(4, socks->port(), socks->user());
        ASSERT_TRUE(form->exchange().PrepareConnection()) << messages.join('\n').toStdString();
        EXPECT_TRUE(socks->log().contains("pass(1): tcp/connect")) << socks->log().toStdString();
        form->exchange().FtpClientWWW->quit();
    }
    // No PORT was sent and PASV was, so the tunnel forced passive mode despite the ticked box.
    EXPECT_EQ(countOf(peer.commands(), "PORT"), 0);
    EXPECT_GT(countOf(peer.commands(), "PASV"), 0);
    EXPECT_FALSE(dir.read("work/ftp.log").contains(password.toUtf8()));

    // A wrong password is refused by the proxy.
    IniFile(configPath()).writeSecret("Proxy", "password", "wrong");
    EXPECT_FALSE(form->exchange().PrepareConnection());
    EXPECT_EQ(messages.size(), 1);
    if (!socks)
        GTEST_SKIP() << "SOCKS users need system accounts, which only root can make";
}

TEST_F(ConnectionTest, SftpHostKeyIsStoredThenARotatedKeyIsRefused)
{
    SshPeer peer;
    peer.write("Contractors.abf", "");
    useDirectSftp(peer);
    auto form = startOn(true);
    control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(peer.port()));

    // The first connection stores the server's key in sftp_known_hosts beside the executable, and
    // the direct server has an empty home.
    ASSERT_TRUE(form->exchange().PrepareSFTPConnection()) << messages.join('\n').toStdString();
    EXPECT_TRUE(form->exchange().SFTPClient->isOpen());
    EXPECT_EQ(form->exchange().sftp_home, "");
    EXPECT_EQ(form->statusText(), "Подключились...");
    EXPECT_TRUE(HostKeyStore(dir.file("exe/sftp_known_hosts")).contains(peer.host(), peer.port()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The peer restarts with a different host key. The stored key must make the set-up refuse it,
    // leave the client closed, and re-enable the buttons.
    peer.restart(true);
    disableExchangeButtons(*form);
    EXPECT_FALSE(form->exchange().PrepareSFTPConnection());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Sftp connection failed with message [")) << messages[0].toStdString();
    EXPECT_FALSE(form->exchange().SFTPClient->isOpen());
    EXPECT_TRUE(exchangeButtonsEnabled(*form));
}

TEST_F(ConnectionTest, SftpHostingServerAnswersKeyboardInteractivePrompts)
{
    SshPeer::Options options;
    options.methods = SshPeer::KeyboardInteractive;
    SshPeer peer(options);
    // The file lies under ftp/prog/, the hosting server's base, and the set-up finds it there.
    peer.write("ftp/prog/Contractors.abf", "");
    useHostingSftp(peer);
    auto form = startOn(true, false);
    // The port edit holds text that is not a number, which the hosting server ignores because it
    // takes no typed port.
    control<QLineEdit>(*form, "SFtpPortEdit")->setText("not used on the hosting server");

    ASSERT_TRUE(form->exchange().PrepareSFTPConnection()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->exchange().sftp_home, "ftp/prog/");
    // The peer accepts only keyboard-interactive login, and its log must show the prompt answered
    // successfully.
    EXPECT_TRUE(peer.authLog().contains("kbdint pharmacy ok"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ConnectionTest, OneExchangeAtATimeAndAPortThatIsNoNumber)
{
    auto form = startOn(true);
    {
        // A guard that takes the exchange disables its own button and marks the exchange as
        // running.
        WindowExchange::ExchangeGuard first(form->exchange(), control<QPushButton>(*form, "PriceUpdateButton"));
        ASSERT_TRUE(first);
        EXPECT_FALSE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
        EXPECT_TRUE(form->exchange().exchangeRunning());
        // A second guard is refused while the first lives, and its button is left enabled.
        WindowExchange::ExchangeGuard second(form->exchange(), control<QPushButton>(*form, "GetBillButton"));
        EXPECT_FALSE(second);
        EXPECT_TRUE(control<QPushButton>(*form, "GetBillButton")->isEnabled());
    }
    // Leaving the scope re-enables the first button and clears the running flag.
    EXPECT_TRUE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
    EXPECT_FALSE(form->exchange().exchangeRunning());

    control<QLineEdit>(*form, "SFtpPortEdit")->setText("22x");
    // A port that is not a number makes the guard's constructor throw ConversionError, and the
    // button and flag stay as they were.
    EXPECT_THROW(
        { WindowExchange::ExchangeGuard refused(form->exchange(), control<QPushButton>(*form, "PriceUpdateButton")); },
        num::ConversionError);
    EXPECT_TRUE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
    EXPECT_FALSE(form->exchange().exchangeRunning());
    EXPECT_THROW(form->exchange().PrepareSFTPConnection(), num::ConversionError);
    control<QCheckBox>(*form, "CheckBox1")->setChecked(false); // the hosting server takes no typed port
    // With the direct connection off the typed port is no longer read, so the same bad text lets
    // the guard take the exchange.
    WindowExchange::ExchangeGuard hosting(form->exchange(), control<QPushButton>(*form, "PriceUpdateButton"));
    EXPECT_TRUE(hosting);
}

TEST_F(ConnectionTest, PanelHandlersWriteTheSettingsAtOnce)
{
    auto form = startOn(true);
    const struct {
        const char* box; // object name
        const char* key;
    } boxes[] = {{"SFTPCheckBox", "SFTP"},
                 {"CheckBox1", "DirectConnection"},
                 {"CheckBox2", "TestConnection"},
                 {"CheckBox3", "FTPActive"},
                 {"BillDeleteCheckBox", "BillDelete"}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.key);
        // Toggling true, false, true shows the value is written on every change, not only once.
        for (const bool on : {true, false, true}) {
            control<QCheckBox>(*form, b.box)->setChecked(on);
            EXPECT_EQ(ini().readString("Connection", b.key, "?"), on ? "1" : "0");
        }
    }

    IniFile config = ini();
    config.writeString("Proxy", "server", "px");
    config.writeString("Proxy", "port", "3128");
    config.writeString("Proxy", "login", "stored");
    config.writeSecret("Proxy", "password", "pw");
    config.writeInteger("Proxy", "auth", 1);
    // Enabled: server, port, login, password, auth. Filled: the same letters; "-" untouched.
    const struct {
        int item;
        const char* enabled;
        const char* filled;
    } kinds[] = {{0, "-----", "-----"}, {1, "SPL--", "SP---"}, {2, "SPL--", "SPL--"},
                 {3, "SPL--", "SPL--"}, {4, "SPLW-", "SPLW-"}, {5, "SP--A", "SPLWA"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.item);
        for (QLineEdit* e :
             {control<QLineEdit>(*form, "ProxyServerEdit"), control<QLineEdit>(*form, "ProxyPortEdit"),
              control<QLineEdit>(*form, "ProxyLoginEdit"), control<QLineEdit>(*form, "ProxyPasswordEdit")})
            e->setText("typed");
        control<QComboBox>(*form, "ProxyType")->setCurrentIndex(k.item);
        form->serviceTab().ProxyTypeChange();
        const QLineEdit* edits[] = {
            control<QLineEdit>(*form, "ProxyServerEdit"), control<QLineEdit>(*form, "ProxyPortEdit"),
            control<QLineEdit>(*form, "ProxyLoginEdit"), control<QLineEdit>(*form, "ProxyPasswordEdit")};
        const char* stored[] = {"px", "3128", "stored", "pw"};
        // Each edit must be enabled or disabled as the table says, and must show either the stored
        // value or the "typed" text it was given.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(edits[i]->isEnabled(), k.enabled[i] != '-') << i;
            EXPECT_EQ(edits[i]->text(), k.filled[i] != '-' ? stored[i] : "typed") << i;
        }
        EXPECT_EQ(control<QComboBox>(*form, "ProxyAuthType")->isEnabled(), k.enabled[4] != '-');
        // Item 0 writes enable as 0 and every other item writes 1. Type always receives the item
        // index.
        EXPECT_EQ(ini().readInteger("Proxy", "enable", -1), k.item == 0 ? 0 : 1);
        EXPECT_EQ(ini().readInteger("Proxy", "Type", -1), k.item);
    }
    // The auth combo shows the stored auth value of 1.
    EXPECT_EQ(control<QComboBox>(*form, "ProxyAuthType")->currentIndex(), 1) << "from [Proxy] auth";

    // "Свой Сервер" changes neither the controls nor the settings.
    const QByteArray before = configBytes();
    // Item 6 must leave Config.ini byte for byte unchanged and keep the auth combo enabled.
    control<QComboBox>(*form, "ProxyType")->setCurrentIndex(6);
    form->serviceTab().ProxyTypeChange();
    EXPECT_EQ(configBytes(), before);
    EXPECT_TRUE(control<QComboBox>(*form, "ProxyAuthType")->isEnabled());

    // Auth item 3 enables login and password and writes auth 3 at once.
    control<QComboBox>(*form, "ProxyAuthType")->setCurrentIndex(3);
    form->serviceTab().ProxyAuthTypeChange();
    EXPECT_TRUE(control<QLineEdit>(*form, "ProxyLoginEdit")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(*form, "ProxyPasswordEdit")->isEnabled());
    EXPECT_EQ(ini().readInteger("Proxy", "auth", -1), 3);
}

} // namespace
