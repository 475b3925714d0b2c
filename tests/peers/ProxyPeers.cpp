/*
 * Starts Dante and tinyproxy as foreground daemons from configuration files written into each
 * peer's temporary directory. The FTP proxy script is started through PeerProcess::startScript.
 * The daemons listen on a port held by ReservedPort, from which port_ is initialised, and
 * PeerProcess::startDaemon waits until that port accepts connections. A SocksPeer with a password
 * also creates a system account and later deletes it, using useradd, chpasswd and userdel. These
 * run as short child processes through run, whose waits are bounded.
 */
#include "peers/ProxyPeers.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <stdexcept>
#include <unistd.h>

namespace
{

QString readText(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Returns the exit code. It returns -1 when the program does not start within 5 s, is still
// running after 10 s (it is then killed) or ends abnormally. Input goes to standard input, which
// is then closed so programs that read to the end can finish.
int run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Dante's "username" method looks the user up in the system's password database. Each peer makes an account
// of its own and removes it when it goes, so that runs at the same time never change each other's password.
void addSystemUser(const QString& user, const QString& password)
{
    // The account has no home directory, no own group and no login shell; a nonzero code or -1
    // from run is an error.
    if (run(QStringLiteral("/usr/sbin/useradd"),
            {QStringLiteral("--no-create-home"), QStringLiteral("--no-user-group"), QStringLiteral("--home-dir"),
             QStringLiteral("/nonexistent"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), user}) !=
        0)
        throw std::runtime_error("cannot create the system user " + user.toStdString() + " for Dante");
    // chpasswd reads "user:password" lines from standard input; if that fails, the account just
    // made is deleted before throwing.
    if (run(QStringLiteral("/usr/sbin/chpasswd"), {},
            (user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8()) != 0) {
        run(QStringLiteral("/usr/sbin/userdel"), {user});
        throw std::runtime_error("cannot set the password of " + user.toStdString() + " for Dante");
    }
}

} // namespace

SocksPeer::SocksPeer()
{
    start(QStringLiteral("none"));
}

SocksPeer::SocksPeer(const QString& password)
    : user_(QStringLiteral("zelvanosocks-") + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    addSystemUser(user_, password);
    try {
        start(QStringLiteral("username"));
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the account is
        // deleted here before rethrowing.
        run(QStringLiteral("/usr/sbin/userdel"), {user_});
        throw;
    }
}

SocksPeer::~SocksPeer()
{
    // Without an account there is nothing to delete; the PeerProcess member stops Dante when it is
    // destroyed.
    if (user_.isEmpty())
        return;
    // Dante is stopped before its account is deleted.
    process_.stop();
    run(QStringLiteral("/usr/sbin/userdel"), {user_});
}

bool SocksPeer::socksUserSupported()
{
    // Only an effective user id of 0 qualifies, since useradd and chpasswd are run here.
    return geteuid() == 0;
}

void SocksPeer::start(const QString& method)
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory for Dante");
    const QString config = dir_.filePath(QStringLiteral("danted.conf"));
    writeText(config, QStringLiteral("logoutput: %1\n"
                                     "internal: 127.0.0.1 port = %2\n"
                                     "external: 127.0.0.1\n"
                                     "clientmethod: none\n"
                                     "socksmethod: %3\n"
                                     "user.privileged: root\n"
                                     "user.unprivileged: nobody\n"
                                     "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                     "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 log: connect error }\n")
                          .arg(dir_.filePath(QStringLiteral("danted.log")))
                          .arg(port_)
                          .arg(method));
    // Waits until port_ accepts connections; the pid file is kept in dir_ too.
    process_.startDaemon(QStringLiteral("/usr/sbin/danted"),
                         {QStringLiteral("-f"), config, QStringLiteral("-N"), QStringLiteral("1"), QStringLiteral("-p"),
                          dir_.filePath(QStringLiteral("danted.pid"))},
                         port_, dir_.filePath(QStringLiteral("stderr.log")));
}

QString SocksPeer::log() const
{
    return readText(dir_.filePath(QStringLiteral("danted.log")));
}

void SocksPeer::stop()
{
    process_.stop();
}

bool SocksPeer::running() const
{
    return process_.running();
}

HttpProxyPeer::HttpProxyPeer() : HttpProxyPeer(QString(), QString()) {}

HttpProxyPeer::HttpProxyPeer(const QString& user, const QString& password)
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory for tinyproxy");
    const QString config = dir_.filePath(QStringLiteral("tinyproxy.conf"));
    // No ConnectPort line: CONNECT may reach any port, as FTP data connections need.
    QString text = QStringLiteral("Port %1\n"
                                  "Listen 127.0.0.1\n"
                                  "Timeout 60\n"
                                  "MaxClients 20\n"
                                  "Allow 127.0.0.1\n"
                                  "LogLevel Info\n"
                                  "User nobody\n"
                                  "Group nogroup\n"
                                  "DisableViaHeader Yes\n")
                       .arg(port_);
    // The BasicAuth line is written only when a user is given; a password without a user adds
    // none.
    if (!user.isEmpty())
        text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
    writeText(config, text);
    // -d keeps tinyproxy in the foreground, so PeerProcess owns it; log() reads its stderr.log.
    process_.startDaemon(QStringLiteral("/usr/bin/tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), config},
                         port_, dir_.filePath(QStringLiteral("stderr.log")));
}

HttpProxyPeer::~HttpProxyPeer() = default;

QString HttpProxyPeer::log() const
{
    return readText(dir_.filePath(QStringLiteral("stderr.log")));
}

void HttpProxyPeer::stop()
{
    process_.stop();
}

bool HttpProxyPeer::running() const
{
    return process_.running();
}

FtpProxyPeer::FtpProxyPeer()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory for the FTP proxy");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    // No port is chosen here; the script reports its own port on its first output line.
    port_ = process_.startScript(QStringLiteral(ZELVANO_PEERS_DIR "/ftp_proxy_peer.py"),
                                 {QStringLiteral("--command-log"), dir_.filePath(QStringLiteral("logins.log"))},
                                 environment, dir_.filePath(QStringLiteral("stderr.log")));
}

FtpProxyPeer::~FtpProxyPeer() = default;

QStringList FtpProxyPeer::logins() const
{
    // The log holds one USER argument per line; blank lines are dropped and a missing log gives an
    // empty list.
    return readText(dir_.filePath(QStringLiteral("logins.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FtpProxyPeer::stop()
{
    process_.stop();
}

bool FtpProxyPeer::running() const
{
    return process_.running();
}
