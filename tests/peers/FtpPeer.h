#pragma once

#include "peers/PeerProcess.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real FTP server (pyftpdlib, tests/peers/ftp_peer.py) on 127.0.0.1 and a free port, with one account whose
// root "/" is root(), a directory of the peer unless the options name one. Names travel as Windows-1251 bytes on the
// control channel and NLST expands masks, as on the wholesaler's server; passive and active mode both work. Lay files
// out under root() before or while it runs; what a client stores appears there. Stopped on destruction.
class FtpPeer
{
  public:
    struct Options {
        QString user = QStringLiteral("pharmacy");
        QString password = QStringLiteral("Secret-42");
        // A directory of the caller to serve as "/"; empty: a fresh one of the peer's own.
        QString root;
        // Faults, by file name (the last part of the path): RETR sends that many bytes and then breaks the
        // data connection (reply 426) ...
        QMap<QString, qint64> shortRetr;
        // ... RETR sends that many bytes and ends the transfer as complete (226) ...
        QMap<QString, qint64> cutRetr;
        // ... SIZE reports the stored size plus this (negative: less) ...
        QMap<QString, qint64> sizeOffset;
        // ... RETR never gets an answer.
        QStringList stallRetr;
        // Faults by mask ("*" and "?") of the file name: STOR stores the whole file, then the control connection
        // closes without the final reply ...
        QString dropAfterStor;
        // ... or stays open and the final reply never comes ...
        QString stallAfterStor;
        // ... or the final reply is an error (451) and the session goes on ...
        QString errorAfterStor;
        // ... DELE is refused ...
        QString refuseDele;
        // ... every request naming the file is refused with "550 File name too long" ...
        QString refuseName;
        // ... SIZE gets no size (502).
        QString refuseSize;
    };

    FtpPeer();
    explicit FtpPeer(Options options);
    ~FtpPeer();
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    const QString& user() const { return options_.user; }
    const QString& password() const { return options_.password; }

    QString root() const;                                                 // the account's "/" on disk
    QString path(const QString& relative) const;                          // root() + "/" + relative
    void write(const QString& relative, const QByteArray& content) const; // makes the directories
    QByteArray read(const QString& relative) const;                       // empty when missing
    bool exists(const QString& relative) const;
    void setModified(const QString& relative, const QDateTime& when) const;

    // Every command line the server received, in order, from all sessions; "PASS ****" for the password.
    QStringList commands() const;

    void stop();
    bool running() const;

  private:
    Options options_;
    QTemporaryDir dir_;
    PeerProcess process_;
    int port_ = 0;
};
