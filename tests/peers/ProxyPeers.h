#pragma once

#include "peers/PeerProcess.h"
#include "support/ClosedPort.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The proxies between a client and a test server, each on 127.0.0.1 and a port kept for it while the peer lives,
// reaching loopback only.
// Stopped on destruction.

// Dante. Without a user it takes SOCKS 4 and SOCKS 5 without authentication (Dante has no SOCKS 4A). With a
// user it takes SOCKS 5 with user name and password only; Dante checks those against the system's accounts,
// so each such peer makes a system account of its own (user(), without a shell or home) with the password
// given, and removes it on destruction. That needs root (as the tests and CI run); socksUserSupported() says
// whether it can work here.
class SocksPeer
{
  public:
    SocksPeer();
    explicit SocksPeer(const QString& password);
    ~SocksPeer();
    SocksPeer(const SocksPeer&) = delete;
    SocksPeer& operator=(const SocksPeer&) = delete;

    static bool socksUserSupported();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    // The account the peer made for a SOCKS 5 login; empty without a user.
    QString user() const { return user_; }
    // Dante's own log: connections passed and refused.
    QString log() const;
    void stop();
    bool running() const;

  private:
    void start(const QString& method);

    QString user_;
    QTemporaryDir dir_;
    ReservedPort reserved_;
    PeerProcess process_;
    int port_ = reserved_.port();
};

// tinyproxy as an HTTP proxy that tunnels with CONNECT to any port; with a user it asks for Basic
// authentication.
class HttpProxyPeer
{
  public:
    HttpProxyPeer();
    HttpProxyPeer(const QString& user, const QString& password);
    ~HttpProxyPeer();
    HttpProxyPeer(const HttpProxyPeer&) = delete;
    HttpProxyPeer& operator=(const HttpProxyPeer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    QString log() const;
    void stop();
    bool running() const;

  private:
    QTemporaryDir dir_;
    ReservedPort reserved_;
    PeerProcess process_;
    int port_ = reserved_.port();
};

// An FTP proxy (tests/peers/ftp_proxy_peer.py): the client logs in as "user@host" or "user@host:port" and
// the proxy relays the session, data connections of both modes included, to that server.
class FtpProxyPeer
{
  public:
    FtpProxyPeer();
    ~FtpProxyPeer();
    FtpProxyPeer(const FtpProxyPeer&) = delete;
    FtpProxyPeer& operator=(const FtpProxyPeer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    // The argument of every USER command that reached the proxy, in order.
    QStringList logins() const;
    void stop();
    bool running() const;

  private:
    QTemporaryDir dir_;
    PeerProcess process_;
    int port_ = 0;
};
