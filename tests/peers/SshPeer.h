#pragma once

#include "support/ClosedPort.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

// A real SFTP server (asyncssh, tests/peers/sftp_server.py) on 127.0.0.1 and a port kept for it while the peer
// lives (so that a restart finds it free and nothing else answers there while it is down), with one account
// whose start directory "." is root(), a directory of the test. Lay files out under root() before or while
// the server runs; what a client uploads appears there. The host key is made per peer and kept across
// restart() unless a new one is asked for. Stopped on destruction; every wait is bounded.
class SshPeer
{
  public:
    enum Method { Password = 1, KeyboardInteractive = 2 };

    struct Options {
        QString user = QStringLiteral("pharmacy");
        QString password = QStringLiteral("Secret-42");
        int methods = Password;                          // Method flags the server offers
        QString keyType = QStringLiteral("ssh-ed25519"); // or "ssh-rsa", "ecdsa-sha2-nistp256"
        QString shortUploadMask; // uploads whose file name matches keep only the first half of their bytes
        QString stallMask;       // reads of files whose name matches never get an answer
        // Uploads whose file name matches are stored whole, then the connection drops ...
        QString dropAfterUploadMask;
        // ... or the closing of the file is never answered ...
        QString stallAfterUploadMask;
        // ... or the closing of the file is answered with an error.
        QString closeErrorMask;
        // Reads of the file of this name end (as at its end) at that many bytes ...
        QMap<QString, qint64> cutRead;
        // ... and its attributes report its size plus this (negative: less).
        QMap<QString, qint64> sizeOffset;
        QString refuseRemoveMask; // removals of matching files are refused
        QString refuseNameMask;   // every request naming a matching file fails with "File name too long"
    };

    SshPeer();
    explicit SshPeer(Options options);
    ~SshPeer();
    SshPeer(const SshPeer&) = delete;
    SshPeer& operator=(const SshPeer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    const QString& user() const { return options_.user; }
    const QString& password() const { return options_.password; }

    QString root() const;                                                 // the account's "." on disk
    QString path(const QString& relative) const;                          // root() + "/" + relative
    void write(const QString& relative, const QByteArray& content) const; // makes the directories
    QByteArray read(const QString& relative) const;                       // empty when missing
    bool exists(const QString& relative) const;

    // Lines "password <user> ok|fail" and "kbdint <user> ok|fail", one per finished login attempt.
    QStringList authLog() const;

    // Stops and starts again on the same port with the same tree, presenting a new host key if asked
    // (of keyType when given, else of the type it had).
    void restart(bool newHostKey, const QString& keyType = QString());
    void stop();
    bool running() const;

  private:
    void start();

    Options options_;
    QTemporaryDir dir_;
    ReservedPort reserved_;
    std::unique_ptr<QProcess> process_;
    int port_ = reserved_.port();
};
