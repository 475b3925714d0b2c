/*
 * Runs the same FTP exchange against a local FtpPeer directly and through SOCKS4, SOCKS5, HTTP
 * CONNECT and FTP proxy peers. Each test picks a proxy with useProxy() and calls
 * expectRoundTrip(). It then checks the proxy's own log, the commands the FTP peer saw, and the
 * client's trace. For the trace, it checks that proxy credentials appear only in masked form.
 */
#include "peers/FtpPeer.h"
#include "peers/ProxyPeers.h"
#include "platform/transfer/FtpClient.h"
#include "support/TempDir.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <iostream>

namespace
{

using Kind = ProxySettings::Kind;
using Auth = ProxySettings::HttpAuth;

// The constructor sets up the client for the peer and writes a file to download and a file to
// upload.
class FtpProxyTest : public ::testing::Test
{
  protected:
    FtpProxyTest()
    {
        client.setHost(peer.host());
        client.setPort(peer.port());
        client.setUser(peer.user());
        client.setPassword(peer.password());
        client.setTimeout(5000);
        client.setLogFile(traces.file(QStringLiteral("ftp.log")));
        peer.write(QStringLiteral("Contractors.abf"), "Поставщик\t\r\n");
        local.write(QStringLiteral("logtmp"), "15.12.2026;10:00:00;Обновление;ok;\r\n");
    }

    // Prints the FTP trace only when the test failed.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << trace().toStdString();
    }

    QString trace() const { return QString::fromUtf8(traces.read(QStringLiteral("ftp.log"))); }

    // Each call replaces the client's proxy settings. The proxy host is always 127.0.0.1.
    void useProxy(Kind kind, int port, const QString& user = {}, const QString& password = {}, Auth auth = Auth::None)
    {
        ProxySettings proxy;
        proxy.kind = kind;
        proxy.host = QStringLiteral("127.0.0.1");
        proxy.port = port;
        proxy.user = user;
        proxy.password = password;
        proxy.httpAuth = auth;
        client.setProxy(proxy);
    }

    // A login, both directions of data and a listing: what every exchange needs from the road.
    void expectRoundTrip()
    {
        // A fatal assertion here returns only from this helper. The calling test then continues.
        ASSERT_TRUE(client.connect()) << client.errorText().toStdString();
        ASSERT_TRUE(client.get(QStringLiteral("Contractors.abf"), local.file(QStringLiteral("Contractors.abf"))))
            << client.errorText().toStdString();
        EXPECT_EQ(local.read(QStringLiteral("Contractors.abf")), peer.read(QStringLiteral("Contractors.abf")));
        // The absolute target puts the upload at the peer's root.
        ASSERT_TRUE(client.put(local.file(QStringLiteral("logtmp")), QStringLiteral("/12345")));
        EXPECT_EQ(peer.read(QStringLiteral("12345")), local.read(QStringLiteral("logtmp")));
        QStringList names;
        ASSERT_TRUE(client.list(QStringLiteral("*.abf"), names));
        EXPECT_EQ(names, QStringList{QStringLiteral("Contractors.abf")});
        EXPECT_TRUE(client.quit());
    }

    // Unlike countOf in the client tests, this count is case-sensitive and compares the whole
    // first word.
    int peerCount(const QString& verb) const
    {
        int n = 0;
        for (const QString& command : peer.commands())
            n += command.section(QLatin1Char(' '), 0, 0) == verb;
        return n;
    }

    // A fresh 64-bit value in base 36 per run, so finding it in a trace can only mean the password
    // leaked.
    static QString randomPassword()
    {
        return QStringLiteral("Pw-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    }

    FtpPeer peer;
    TempDir local;
    TempDir traces;
    FtpClient client;
};

TEST_F(FtpProxyTest, DirectConnectionsIgnoreEnvironmentProxies)
{
    // Port 1 has no listener, so any client that honoured these variables would fail to connect.
    for (const char* name : {"ftp_proxy", "all_proxy", "ALL_PROXY"})
        qputenv(name, "http://127.0.0.1:1");
    useProxy(Kind::None, 0);
    expectRoundTrip();
    // The client's own-server setting with port 0 connects directly, just like None.
    useProxy(Kind::OwnServer, 0);
    expectRoundTrip();
    // This cleanup still runs if expectRoundTrip fails, because a fatal failure only leaves the
    // helper.
    for (const char* name : {"ftp_proxy", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

TEST_F(FtpProxyTest, Socks5WithUserAndPassword)
{
    // Skipped where the SOCKS peer cannot check users.
    if (!SocksPeer::socksUserSupported())
        GTEST_SKIP() << "Dante checks SOCKS users against system accounts, which only root can make";
    const QString password = randomPassword();
    SocksPeer socks(password);

    // Active mode was asked for; through SOCKS the client works passively.
    client.setPassive(false);
    useProxy(Kind::Socks5, socks.port(), socks.user(), password);
    expectRoundTrip();
    // The peer saw PASV and never PORT.
    EXPECT_GT(peerCount(QStringLiteral("PASV")), 0);
    EXPECT_EQ(peerCount(QStringLiteral("PORT")), 0);
    EXPECT_FALSE(trace().contains(password));
    // Four proxied connections: the control connection plus one data connection each for get, put
    // and list.
    EXPECT_EQ(socks.log().count(QStringLiteral("pass(1): tcp/connect")), 4) << socks.log().toStdString();

    // A wrong password fails at connect(), with an error text.
    useProxy(Kind::Socks5, socks.port(), socks.user(), QStringLiteral("wrong"));
    EXPECT_FALSE(client.connect());
    EXPECT_FALSE(client.errorText().isEmpty());
    useProxy(Kind::Socks5, socks.port());
    // Without a user, the same proxy refuses the client.
    EXPECT_FALSE(client.connect()) << "the proxy takes no client without a user";
}

TEST_F(FtpProxyTest, SocksWithoutAuthentication)
{
    SocksPeer socks;
    // The user is passed but there is no password. SOCKS4 takes only a user ID.
    for (const Kind kind : {Kind::Socks4, Kind::Socks5}) {
        SCOPED_TRACE(int(kind));
        useProxy(kind, socks.port(), QStringLiteral("pharmacy"));
        expectRoundTrip();
    }
    // Each session passed the proxy with its control connection and its three data connections.
    EXPECT_EQ(socks.log().count(QStringLiteral("pass(1): tcp/connect")), 8) << socks.log().toStdString();
    // One login per proxy kind.
    EXPECT_EQ(peerCount(QStringLiteral("USER")), 2);
}

TEST_F(FtpProxyTest, HttpTunnelWithBasicAuthentication)
{
    const QString password = randomPassword();
    HttpProxyPeer http(QStringLiteral("proxyuser"), password);
    client.setPassive(false);
    // Basic and Detect must both reach the tunnel with the correct credentials.
    for (const Auth auth : {Auth::Basic, Auth::Detect}) {
        SCOPED_TRACE(int(auth));
        useProxy(Kind::Http, http.port(), QStringLiteral("proxyuser"), password, auth);
        expectRoundTrip();
    }
    // Active mode was requested, yet no PORT reached the peer.
    EXPECT_EQ(peerCount(QStringLiteral("PORT")), 0);
    // The trace logs the CONNECT request line sent to the proxy.
    EXPECT_TRUE(trace().contains(QStringLiteral("> CONNECT 127.0.0.1:%1 HTTP/1.1").arg(peer.port())));
    EXPECT_TRUE(trace().contains(QStringLiteral("> Proxy-Authorization: ****")));
    EXPECT_FALSE(trace().contains(password));
    // Neither the password nor the Base64 of "user:password" may appear in the trace.
    EXPECT_FALSE(trace().contains(QString::fromLatin1(("proxyuser:" + password).toUtf8().toBase64())));

    useProxy(Kind::Http, http.port(), QStringLiteral("proxyuser"), QStringLiteral("wrong"), Auth::Basic);
    EXPECT_FALSE(client.connect());
    useProxy(Kind::Http, http.port(), QStringLiteral("proxyuser"), password, Auth::None);
    // With Auth::None, correct credentials are not sent, so the proxy refuses.
    EXPECT_FALSE(client.connect()) << "no credentials are sent without an authentication kind";
}

TEST_F(FtpProxyTest, FtpProxyLogsInAsUserAtHost)
{
    FtpProxyPeer proxy;
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive);
        client.setPassive(passive);
        useProxy(Kind::FtpProxy, proxy.port());
        expectRoundTrip();
    }
    // The FTP proxy receives the target as user@host:port in USER and forwards the login to the
    // peer.
    const QString login = QStringLiteral("pharmacy@127.0.0.1:%1").arg(peer.port());
    EXPECT_EQ(proxy.logins(), (QStringList{login, login}));
    EXPECT_EQ(peerCount(QStringLiteral("USER")), 2);
    EXPECT_GT(peerCount(QStringLiteral("PASV")), 0);
    // Through this proxy both modes work, so the peer saw PASV and PORT.
    EXPECT_GT(peerCount(QStringLiteral("PORT")), 0);
    EXPECT_TRUE(trace().contains(QStringLiteral("> USER ") + login));
}

} // namespace
