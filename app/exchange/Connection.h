#pragma once

#include "app/exchange/TransferSession.h"
#include "platform/transfer/FtpClient.h"
#include "platform/transfer/ProxySettings.h"
#include "platform/transfer/Road.h"
#include "platform/transfer/SftpClient.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

class IniFile;
class InstallSettings;

// The wholesaler's file servers as this installation reaches them, and the two transfer sessions the main
// window's exchange handlers share. Nothing here knows a widget.
namespace exchange
{

// The wholesaler's own server, or the one at the hosting provider.
enum class Server { Direct, Hosting };

struct Account {
    QString host;
    int port = 0;
    QString user;
    QString password;
};

// The servers and accounts chosen at installation. A host may carry its port ("host:port").
struct ServerSettings {
    QString directFtpHost;
    QString directSftpAddress;
    QString directUser;
    QString directPassword;
    QString hostingFtpHost;
    QString hostingFtpUser;
    QString hostingFtpPassword;
    QString hostingSftpHost;
    QString hostingSftpUser;
    QString hostingSftpPassword;

    static ServerSettings read(const InstallSettings& install);

    // The FTP service of a server: port 21 unless the host names another.
    Account ftpAccount(Server server) const;
    // The direct SFTP service: `typedAddress` (the operator's) or the installed address, on `port` unless the
    // address names another.
    Account directSftpAccount(const QString& typedAddress, int port) const;
    // The hosting SFTP service: port 22 unless the host names another.
    Account hostingSftpAccount() const;
};

// Base directory of the remote SFTP paths on each server.
QString sftpHome(Server server);

// The client's SFTP host key store, beside the executable; the window and the background pass share it.
inline const QString kHostKeyFile = QStringLiteral("sftp_known_hosts");

// The link test's echo to a server's FTP host: one request carrying "32", at most 2000 ms. An empty host fails.
bool pingHost(const QString& hostOrHostPort);

using PingFunction = std::function<bool(const QString& hostOrHostPort)>;

// The FTP server of the main connection. With the link test the hosting server is tried first, then the
// direct one; nothing when neither answers. Without it the operator's choice holds.
std::optional<Server> chooseFtpServer(bool linkTest, bool directChosen, const ServerSettings& servers,
                                      const PingFunction& ping);

// How the FTP clients reach their servers, from the settings file's [Proxy]: direct unless `enable` is 1.
ProxySettings proxyFromSettings(const IniFile& config);

// SFTP names. Towards a server that takes UTF-8 names (`utf8Names`) a name is turned into the text whose
// characters are its UTF-8 bytes read in Windows-1251, and back; otherwise the name stays as it is.
QString StrFromANSI(const QString& Src, bool utf8Names);
QString StrToANSI(const QString& Src, bool utf8Names);

} // namespace exchange

// A request made of a session while its previous one still runs (from an event delivered during the wait).
class SessionBusy : public RoadError
{
  public:
    using RoadError::RoadError;
};

// One FTP client of the main window (see TransferSession); reports as FtpClient does: success by result, the
// reason by errorText(). A request made while another runs raises SessionBusy.
class FtpSession : public TransferSession<FtpClient, SessionBusy>
{
  public:
    // On the owner's thread: the byte count of the current transfer, and 0 after every request.
    using Position = std::function<void(qint64 position)>;
    // On the owner's thread, after the request that got it: each line of the server's replies, in order.
    using ReplyLine = std::function<void(const QString& line)>;

    explicit FtpSession(QObject* parent = nullptr);
    ~FtpSession() override;

    void setPositionSink(Position sink) { positionSink_ = std::move(sink); }
    void setReplySink(ReplyLine sink) { replySink_ = std::move(sink); }

    bool connect();
    bool quit();
    bool isConnected() const { return client_.isConnected(); }

    bool changeDir(const QString& dir);
    QString currentDir() const { return client_.currentDir(); }
    std::optional<qint64> size(const QString& remote);
    bool get(const QString& remote, const QString& localPath, qint64 expected = -1, qint64* received = nullptr);
    bool put(const QString& localPath, const QString& remote);    // STOR
    bool append(const QString& localPath, const QString& remote); // APPE
    bool remove(const QString& remote);
    bool list(const QString& mask, QStringList& names);
    bool feat(QStringList& lines);
    bool mlst(const QString& remote, QString& facts);

    QString errorText() const { return client_.errorText(); }
    int lastReplyCode() const { return client_.lastReplyCode(); }
    QString lastReply() const { return client_.lastReply(); }

  private:
    // run(), then the request's reply lines and the position 0 to the sinks.
    template <class Work> auto request(Work work) -> decltype(work(std::declval<FtpClient&>()));
    void deliverPosition();

    Position positionSink_;
    ReplyLine replySink_;
    QMutex repliesLock_;
    QStringList replies_;
    std::atomic<qint64> position_{0};
    std::atomic_bool positionPosted_{false};
};

// The SFTP client of the main window (see TransferSession); failures raise SftpError, as SftpClient's do, and
// so does a request made while another runs.
class SftpSession : public TransferSession<SftpClient, SftpError>
{
  public:
    // On the owner's thread: the percentage of the current transfer (not reported while the size is unknown).
    using Percent = std::function<void(int percent)>;

    explicit SftpSession(HostKeyStore hostKeys, QObject* parent = nullptr);
    ~SftpSession() override;

    void setPercentSink(Percent sink) { percentSink_ = std::move(sink); }

    void open(const QString& host, int port, const QString& user, const QString& password,
              SftpClient::Authentication authentication = SftpClient::Authentication::Password);
    // Does nothing while a request runs.
    void close();
    bool isOpen() const { return client_.isOpen(); }
    // Whether names travel as UTF-8 re-read in Windows-1251 (servers above protocol version 3).
    bool utf8Names() const { return client_.isOpen() && client_.protocolVersion() > 3; }

    QStringList listDirectory(const QString& dir, const QString& mask = QStringLiteral("*"));
    QList<SftpEntry> listEntries(const QString& dir, const QString& mask = QStringLiteral("*"));
    bool exists(const QString& path);
    SftpAttributes attributes(const QString& path);
    qint64 download(const QString& remote, const QString& localPath);
    void upload(const QString& localPath, const QString& remote,
                SftpClient::UploadMode mode = SftpClient::UploadMode::Overwrite);
    void remove(const QString& path);

  private:
    void deliverPercent();

    Percent percentSink_;
    std::atomic<int> percent_{-1};
    std::atomic_bool percentPosted_{false};
};
