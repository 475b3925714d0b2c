#pragma once

#include "platform/transfer/HostKeyStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

// Every failure of the SFTP client; what() holds the text shown to the operator (UTF-8).
class SftpError : public std::runtime_error
{
  public:
    explicit SftpError(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};

// The operation ended because the caller's stop flag was raised.
class SftpStopped : public SftpError
{
  public:
    SftpStopped();
};

// A download whose bytes differ in number from the size the server gave for the open file; nothing was kept.
class SftpSizeError : public SftpError
{
  public:
    SftpSizeError(const QString& remote, qint64 received, qint64 expected);
    qint64 received() const { return received_; }
    qint64 expected() const { return expected_; }

  private:
    qint64 received_;
    qint64 expected_;
};

struct SftpAttributes {
    qint64 size = -1;   // -1 when the server gives none
    QDateTime modified; // UTC; invalid when the server gives none
    QDateTime accessed; // UTC; invalid when the server gives none
    bool isDirectory = false;
};

struct SftpEntry {
    QString name;
    SftpAttributes attributes;
};

// SFTP over libssh (protocol version 3). Remote names travel as UTF-8, as given. One thread at a time.
// Every blocking step is bounded: silence longer than the time-out ends it, and so does the stop flag, which
// is watched while a call waits on the network.
class SftpClient
{
  public:
    enum class Authentication { Password, PasswordOrKeyboardInteractive };
    enum class UploadMode { Overwrite, Append };
    // Bytes transferred so far and the size of the whole file (0 when unknown).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    explicit SftpClient(HostKeyStore hostKeys);
    ~SftpClient();
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;

    // Longest silence of the server before a call fails; 60000 by default; takes full effect at the next open.
    void setTimeout(int milliseconds);
    int timeout() const;
    void setStopFlag(const std::atomic_bool* stop);
    void setProgress(Progress progress);

    // Connects, checks the host key against the store, authenticates once (password; keyboard-interactive
    // when allowed and the server offers no password method: every prompt is answered with the password)
    // and starts SFTP. Throws SftpError; the client is closed again then.
    void open(const QString& host, int port, const QString& user, const QString& password,
              Authentication authentication = Authentication::Password);
    void close();
    bool isOpen() const;
    int protocolVersion() const; // of the open session; 0 when closed

    // Names of the files (not directories) in dir whose names match mask ("*" and "?", case-sensitive). Names
    // that are no exact UTF-8 are left out of both listings: they could not be asked for by name.
    QStringList listDirectory(const QString& dir, const QString& mask = QStringLiteral("*"));
    // Every entry but "." and "..", directories included, with its attributes.
    QList<SftpEntry> listEntries(const QString& dir, const QString& mask = QStringLiteral("*"));
    // False when the server says there is no such file; other failures throw.
    bool exists(const QString& path);
    SftpAttributes attributes(const QString& path);
    // The local file is replaced only when the whole remote file has arrived: the bytes received are compared
    // with the size the server gives for the open file, and another number raises SftpSizeError. Returns that
    // size, -1 when the server gives none (the file is then taken as it came).
    qint64 download(const QString& remote, const QString& localPath);
    void upload(const QString& localPath, const QString& remote, UploadMode mode = UploadMode::Overwrite);
    void remove(const QString& path);

    static bool matchesMask(const QString& name, const QString& mask);

  private:
    struct Private;
    std::unique_ptr<Private> d;
};
