/*
 * Reads the installed server accounts, picks the FTP server for the main connection and builds the
 * proxy settings from the settings file. It also wraps the FTP and SFTP clients in
 * TransferSession-based sessions for the main window. Each session method hands its work to run().
 * The clients' progress is kept in an atomic and posted to the session at most once until that
 * post is delivered, so a burst of updates gives one delivery carrying the latest value.
 * FtpSession also buffers the server's reply lines under a mutex and passes them to its reply sink
 * after each request, then sets the position to 0.
 */
#include "app/exchange/Connection.h"

#include "app/shell/ConfigIni.h"
#include "platform/core/BlockingCall.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"
#include "platform/transfer/Ping.h"
#include "platform/transfer/Road.h"

#include <QMutexLocker>
#include <QScopeGuard>

namespace exchange
{

ServerSettings ServerSettings::read(const InstallSettings& install)
{
    ServerSettings s;
    s.directFtpHost = install.value(installini::kDirectFtpHost);
    s.directSftpAddress = install.value(installini::kDirectSftpAddress);
    s.directUser = install.value(installini::kDirectServerUser);
    s.directPassword = install.value(installini::kDirectServerPassword);
    s.hostingFtpHost = install.value(installini::kHostingFtpHost);
    s.hostingFtpUser = install.value(installini::kHostingFtpUser);
    s.hostingFtpPassword = install.value(installini::kHostingFtpPassword);
    s.hostingSftpHost = install.value(installini::kHostingSftpHost);
    s.hostingSftpUser = install.value(installini::kHostingSftpUser);
    s.hostingSftpPassword = install.value(installini::kHostingSftpPassword);
    return s;
}

Account ServerSettings::ftpAccount(Server server) const
{
    const bool direct = server == Server::Direct;
    // Port 21 applies only when the host names none: "host:2121" gives port 2121.
    const HostPort hp = splitHostPort(direct ? directFtpHost : hostingFtpHost, 21);
    return {hp.host, hp.port, direct ? directUser : hostingFtpUser, direct ? directPassword : hostingFtpPassword};
}

Account ServerSettings::directSftpAccount(const QString& typedAddress, int port) const
{
    // Only a blank typed address (empty or spaces) falls back to the installed one. A typed
    // address with text is passed on as typed, not trimmed.
    const HostPort hp = splitHostPort(typedAddress.trimmed().isEmpty() ? directSftpAddress : typedAddress, port);
    return {hp.host, hp.port, directUser, directPassword};
}

Account ServerSettings::hostingSftpAccount() const
{
    const HostPort hp = splitHostPort(hostingSftpHost, 22);
    return {hp.host, hp.port, hostingSftpUser, hostingSftpPassword};
}

QString sftpHome(Server server)
{
    // Direct paths get no prefix; hosting paths start with ftp/prog/.
    return server == Server::Direct ? QString() : QStringLiteral("ftp/prog/");
}

bool pingHost(const QString& hostOrHostPort)
{
    // Any port is dropped, because the echo goes to the host alone.
    const QString host = splitHostPort(hostOrHostPort, 0).host;
    if (host.isEmpty())
        return false;
    return ping::echo(host, 2000, QByteArrayLiteral("32")).ok;
}

std::optional<Server> chooseFtpServer(bool linkTest, bool directChosen, const ServerSettings& servers,
                                      const PingFunction& ping)
{
    if (!linkTest)
        return directChosen ? Server::Direct : Server::Hosting;
    // Both are pinged, as the link test always did, even when the first one answers.
    const bool hosting = ping(servers.hostingFtpHost);
    const bool direct = ping(servers.directFtpHost);
    // Hosting wins whenever it answered, even if the direct server answered too.
    if (hosting)
        return Server::Hosting;
    if (direct)
        return Server::Direct;
    return std::nullopt;
}

ProxySettings proxyFromSettings(const IniFile& config)
{
    ProxySettings p;
    // With the proxy disabled, the default ProxySettings is returned and no other key is read.
    if (!config.readBool(configini::kProxy, configini::proxy::kEnable, false))
        return p;
    p.kind = ProxySettings::kindFromIndex(config.readInteger(configini::kProxy, configini::proxy::kType, 0));
    p.host = config.readString(configini::kProxy, configini::proxy::kServer, QString()).trimmed();
    p.port = config.readInteger(configini::kProxy, configini::proxy::kPort, 0);
    p.user = config.readString(configini::kProxy, configini::proxy::kLogin, QString());
    p.password = config.readSecret(configini::kProxy, configini::proxy::kPassword);
    // Missing keys give type index 0, port 0 and authentication index 1.
    p.httpAuth = ProxySettings::httpAuthFromIndex(config.readInteger(configini::kProxy, configini::proxy::kAuth, 1));
    return p;
}

QString StrFromANSI(const QString& Src, bool utf8Names)
{
    // This direction is towards the server; StrToANSI below turns a server name back into a local
    // one.
    return roadnames::toServer(Src, utf8Names);
}

QString StrToANSI(const QString& Src, bool utf8Names)
{
    return roadnames::fromServer(Src, utf8Names);
}

} // namespace exchange

// ---------------------------------------------------------------------------------------------------------
// FTP

FtpSession::FtpSession(QObject* parent)
    : TransferSession(QStringLiteral("The FTP client is busy with another request"), parent)
{
    // Only the byte count is kept and the total is ignored. exchange(true) keeps a single delivery
    // queued: later updates only overwrite position_ until deliverPosition clears the flag.
    client_.setProgress([this](qint64 done, qint64) {
        position_ = done;
        if (!positionPosted_.exchange(true))
            postTo(this, [this] { deliverPosition(); });
    });
    client_.setReplyHandler([this](const QString& line) {
        // Lines that arrive while a request runs are held under the lock until request() takes
        // them.
        const QMutexLocker lock(&repliesLock_);
        replies_ << line;
    });
}

FtpSession::~FtpSession()
{
    // The client may still talk to the server while it closes, after the members it reports into are gone.
    client_.setReplyHandler({});
    client_.setProgress({});
}

void FtpSession::deliverPosition()
{
    // The flag is cleared before position_ is read, so an update that arrives meanwhile queues a
    // new delivery instead of being lost.
    positionPosted_ = false;
    // A delivery that lands after the request has finished is dropped; request() has already sent
    // 0 by then.
    if (running() && positionSink_)
        positionSink_(position_);
}

template <class Work> auto FtpSession::request(Work work) -> decltype(work(std::declval<FtpClient&>()))
{
    // If run() raises, for example SessionBusy, the buffered lines stay for the next request and
    // no 0 is sent.
    const auto result = run(work);
    QStringList lines;
    {
        const QMutexLocker lock(&repliesLock_);
        // The swap empties the buffer in one step, so the sink is called outside the lock.
        lines.swap(replies_);
    }
    if (replySink_)
        for (const QString& line : std::as_const(lines))
            replySink_(line);
    if (positionSink_)
        positionSink_(0);
    return result;
}

bool FtpSession::connect()
{
    // Each wrapper below goes through request(), so each one delivers its reply lines and the
    // final 0.
    return request([](FtpClient& c) { return c.connect(); });
}

bool FtpSession::quit()
{
    return request([](FtpClient& c) { return c.quit(); });
}

bool FtpSession::changeDir(const QString& dir)
{
    return request([&](FtpClient& c) { return c.changeDir(dir); });
}

std::optional<qint64> FtpSession::size(const QString& remote)
{
    return request([&](FtpClient& c) { return c.size(remote); });
}

bool FtpSession::get(const QString& remote, const QString& localPath, qint64 expected, qint64* received)
{
    return request([&](FtpClient& c) { return c.get(remote, localPath, expected, received); });
}

bool FtpSession::put(const QString& localPath, const QString& remote)
{
    return request([&](FtpClient& c) { return c.put(localPath, remote); });
}

bool FtpSession::append(const QString& localPath, const QString& remote)
{
    return request([&](FtpClient& c) { return c.append(localPath, remote); });
}

bool FtpSession::remove(const QString& remote)
{
    return request([&](FtpClient& c) { return c.remove(remote); });
}

bool FtpSession::list(const QString& mask, QStringList& names)
{
    return request([&](FtpClient& c) { return c.list(mask, names); });
}

bool FtpSession::feat(QStringList& lines)
{
    return request([&](FtpClient& c) { return c.feat(lines); });
}

bool FtpSession::mlst(const QString& remote, QString& facts)
{
    return request([&](FtpClient& c) { return c.mlst(remote, facts); });
}

// ---------------------------------------------------------------------------------------------------------
// SFTP

SftpSession::SftpSession(HostKeyStore hostKeys, QObject* parent)
    : TransferSession(QStringLiteral("The SFTP client is busy with another request"), parent, std::move(hostKeys))
{
    client_.setProgress([this](qint64 done, qint64 total) {
        // An unknown or zero total reports nothing, which also keeps the division below from
        // dividing by zero.
        if (total <= 0)
            return;
        // 512 of 2048 bytes gives 25; integer division rounds down.
        percent_ = int(done * 100 / total);
        if (!percentPosted_.exchange(true))
            postTo(this, [this] { deliverPercent(); });
    });
}

SftpSession::~SftpSession()
{
    client_.setProgress({});
}

void SftpSession::deliverPercent()
{
    // Cleared before percent_ is read, so an update that arrives meanwhile posts again.
    percentPosted_ = false;
    if (running() && percentSink_)
        percentSink_(percent_);
}

void SftpSession::open(const QString& host, int port, const QString& user, const QString& password,
                       SftpClient::Authentication authentication)
{
    // The SFTP methods call run() directly, so unlike FtpSession they end with no reset to 0.
    run([&](SftpClient& c) { c.open(host, port, user, password, authentication); });
}

void SftpSession::close()
{
    // A close during a request is skipped without raising the busy error, and the connection stays
    // open.
    if (running())
        return;
    run([](SftpClient& c) { c.close(); });
}

QStringList SftpSession::listDirectory(const QString& dir, const QString& mask)
{
    return run([&](SftpClient& c) { return c.listDirectory(dir, mask); });
}

QList<SftpEntry> SftpSession::listEntries(const QString& dir, const QString& mask)
{
    return run([&](SftpClient& c) { return c.listEntries(dir, mask); });
}

bool SftpSession::exists(const QString& path)
{
    return run([&](SftpClient& c) { return c.exists(path); });
}

SftpAttributes SftpSession::attributes(const QString& path)
{
    return run([&](SftpClient& c) { return c.attributes(path); });
}

qint64 SftpSession::download(const QString& remote, const QString& localPath)
{
    // Returns the client's byte count as it came.
    return run([&](SftpClient& c) { return c.download(remote, localPath); });
}

void SftpSession::upload(const QString& localPath, const QString& remote, SftpClient::UploadMode mode)
{
    run([&](SftpClient& c) { c.upload(localPath, remote, mode); });
}

void SftpSession::remove(const QString& path)
{
    run([&](SftpClient& c) { c.remove(path); });
}
