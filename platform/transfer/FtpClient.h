#pragma once

#include "platform/transfer/ProxySettings.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// An FTP session over one persistent control connection (libcurl underneath).
//
// Every operation returns its success; after a failure errorText() holds the server's reply when the server
// refused, otherwise the transport's error. Remote names are given as text and travel as Windows-1251 bytes.
// A remote path is absolute ("/log/x") or relative to currentDir(), which the client tracks as a real session
// does: changeDir() moves it, the other operations leave it where it is.
//
// Host, port, account and proxy take effect at the next connect(); the other settings at the next request.
// One thread at a time; the callbacks run on the thread of the call.
class FtpClient
{
  public:
    // Bytes of the current transfer so far and its size when known (0 otherwise).
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // One line of a server reply, as it arrives.
    using ReplyLine = std::function<void(const QString& line)>;

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void setHost(const QString& host);
    void setPort(int port); // 21 by default
    void setUser(const QString& user);
    void setPassword(const QString& password);
    void setProxy(const ProxySettings& proxy); // direct by default; environment proxies never apply
    QString host() const;
    int port() const;
    QString user() const;
    ProxySettings proxy() const;

    void setPassive(bool passive); // passive by default; SOCKS and HTTP proxies always work passively
    bool passive() const;
    void setBinary(bool binary); // binary (image) by default
    bool binary() const;
    // Longest silence of one request: connecting, a reply, or a stalled data connection. Not a limit on a
    // whole transfer. 45 seconds by default.
    void setTimeout(int milliseconds);
    int timeout() const;
    // Watched while a request runs; once it is set the request ends quickly and fails.
    void setStopFlag(const std::atomic_bool* stop);
    void setProgress(Progress progress);
    void setReplyHandler(ReplyLine handler);
    // The trace of the control channel ("ftp.log"), appended as UTF-8; the password shows as "****".
    // Empty: no trace.
    void setLogFile(const QString& path);

    // Connects and logs in; an open session is closed first. The current directory becomes the login
    // directory.
    bool connect();
    // Ends the session with QUIT. True also when no session was open.
    bool quit();
    bool isConnected() const;

    bool changeDir(const QString& dir);
    QString currentDir() const;

    // The size the server reports (SIZE, after TYPE as binary() says); nothing when it reports none.
    std::optional<qint64> size(const QString& remote);
    // RETR into localPath. The local file is replaced only when the whole file has arrived; after a failure
    // it is as it was. With an `expected` size of 0 or more, a transfer that the server ends normally with another
    // number of bytes fails too. `received`, when given, gets the bytes of a transfer the server ended normally,
    // -1 when the transfer broke off or never began.
    bool get(const QString& remote, const QString& localPath, qint64 expected = -1, qint64* received = nullptr);
    bool put(const QString& localPath, const QString& remote);    // STOR
    bool append(const QString& localPath, const QString& remote); // APPE
    bool remove(const QString& remote);                           // DELE
    // NLST with a mask ("*.txt", a path ending in a mask, or empty for the current directory): names only.
    bool list(const QString& mask, QStringList& names);
    // The lines of the FEAT reply, the first and the last included.
    bool feat(QStringList& lines);
    // The fact line of the MLST reply, without its leading blank ("modify=...;size=...; /name").
    bool mlst(const QString& remote, QString& facts);

    QString errorText() const;
    int lastReplyCode() const; // 0 when the last request got no reply
    QString lastReply() const; // every line of the last reply, each ended by CR LF

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
