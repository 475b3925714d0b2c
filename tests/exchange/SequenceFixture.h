/*
 * Runs the exchange sequences against a loopback server of either transport. TestServer owns the
 * peer server of one transport and, on each connect, builds the matching client and wraps it in a
 * Road. Its write, read, exists and path helpers go to the peer itself, so a test can put files on
 * the server before a sequence and check them afterwards. SequenceFixture gives every test a
 * temporary directory with a work subdirectory, plus a database built by the schema code with one
 * config row. It also sets callbacks that append to its string lists or take queued answers.
 * ON_BOTH_TRANSPORTS instantiates a parameterized suite once per transport.
 */
#pragma once

#include "app/exchange/Callbacks.h"
#include "app/shell/Schema.h"
#include "peers/FtpPeer.h"
#include "peers/SshPeer.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/transfer/Road.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <QDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <memory>

// The exchange sequences without a window: a real server of either transport on loopback, a connected road
// to it, a database made by the schema code for the client 12345, and callbacks that record what the
// sequence had the window do.
enum class Transport { Ftp, Sftp };

inline const char* transportName(Transport t)
{
    return t == Transport::Ftp ? "FTP" : "SFTP";
}

// One invoice line of 31 TAB-separated fields; `fields` cuts it short.
inline QString invoiceLine(const QString& doc, const QString& code, int fields = 31)
{
    // The list always starts as 31 empty strings, so every index up to 30 is valid, and any field
    // not set below stays empty.
    QStringList f(31, QString());
    f[0] = doc;
    f[1] = code;
    f[2] = QStringLiteral("05.03.2024");
    f[3] = QStringLiteral("Товар ") + code;
    f[5] = QStringLiteral("12.5");
    f[6] = QStringLiteral("2");
    f[7] = QStringLiteral("25.0");
    f[14] = f[15] = f[16] = QStringLiteral("10");
    f[18] = f[19] = f[20] = f[21] = f[22] = QStringLiteral(" ");
    f[28] = QStringLiteral("Поставщик");
    // mid keeps only the first `fields` entries, so fields = 3 gives "doc\tcode\t05.03.2024", and
    // any count above 31 keeps all 31.
    return QStringList(f.mid(0, fields)).join(u'\t');
}

// The order files in a directory.
inline QStringList zakFiles(const QString& directory)
{
    // Only regular files matching *.zak are listed, sorted by name, as bare names without the
    // directory and without looking into subdirectories.
    return QDir(directory).entryList({"*.zak"}, QDir::Files, QDir::Name);
}

// One server of the chosen transport and a road to its account's start directory (FTP "/", SFTP "./" unless
// another base is asked for).
class TestServer
{
  public:
    // Only the peer of the chosen transport is created; the other stays null, so ftpPeer() or
    // sshPeer() returns null for the transport not in use.
    explicit TestServer(Transport transport, const FtpPeer::Options& ftp = {}, const SshPeer::Options& ssh = {})
        : transport_(transport)
    {
        if (transport == Transport::Ftp)
            ftpPeer_ = std::make_unique<FtpPeer>(ftp);
        else
            sshPeer_ = std::make_unique<SshPeer>(ssh);
    }

    bool isSftp() const { return transport_ == Transport::Sftp; }
    // Connects (again) and returns the road; the previous one is closed first.
    Road& connect(const QString& sftpBase = QString())
    {
        // The old road is destroyed before the client it holds a reference to is replaced below.
        road_.reset();
        if (!isSftp()) {
            ftp_ = std::make_unique<FtpClient>();
            ftp_->setHost(ftpPeer_->host());
            ftp_->setPort(ftpPeer_->port());
            ftp_->setUser(ftpPeer_->user());
            ftp_->setPassword(ftpPeer_->password());
            ftp_->setTimeout(timeoutMs);
            // EXPECT rather than ASSERT, so a failed connect records the client's error text but
            // still builds and returns a road.
            EXPECT_TRUE(ftp_->connect()) << ftp_->errorText().toStdString();
            road_ = std::make_unique<FtpRoad>(*ftp_);
        } else {
            // The known_hosts path lies in keys_, a directory that lives as long as this
            // TestServer, so every reconnect uses the same file.
            sftp_ = std::make_unique<SftpClient>(HostKeyStore(keys_.file("known_hosts")));
            sftp_->setTimeout(timeoutMs);
            // The result of open is not checked here; connected() tells whether the session
            // opened.
            sftp_->open(sshPeer_->host(), sshPeer_->port(), sshPeer_->user(), sshPeer_->password());
            road_ = std::make_unique<SftpRoad>(*sftp_, sftpBase);
        }
        return *road_;
    }
    // Dereferences road_, so connect() must have run first.
    Road& road() { return *road_; }
    // False before the first connect, because the client pointers are still null.
    bool connected() const { return isSftp() ? sftp_ && sftp_->isOpen() : ftp_ && ftp_->isConnected(); }

    void write(const QString& relative, const QByteArray& content) const
    {
        // Goes to the peer's own storage, not through the road, so it works whether or not a
        // client is connected.
        isSftp() ? sshPeer_->write(relative, content) : ftpPeer_->write(relative, content);
    }
    QByteArray read(const QString& relative) const
    {
        return isSftp() ? sshPeer_->read(relative) : ftpPeer_->read(relative);
    }
    bool exists(const QString& relative) const
    {
        return isSftp() ? sshPeer_->exists(relative) : ftpPeer_->exists(relative);
    }
    QString path(const QString& relative) const
    {
        return isSftp() ? sshPeer_->path(relative) : ftpPeer_->path(relative);
    }
    FtpPeer* ftpPeer() const { return ftpPeer_.get(); }
    SshPeer* sshPeer() const { return sshPeer_.get(); }

    // Read only inside connect(), so a change takes effect at the next connect.
    int timeoutMs = 10000;

  private:
    Transport transport_;
    std::unique_ptr<FtpPeer> ftpPeer_;
    std::unique_ptr<SshPeer> sshPeer_;
    TempDir keys_;
    // Members are destroyed in reverse order of declaration: the road goes before the clients, and
    // the clients before keys_ and the peer servers.
    std::unique_ptr<FtpClient> ftp_;
    std::unique_ptr<SftpClient> sftp_;
    std::unique_ptr<Road> road_;
};

class SequenceFixture : public ::testing::TestWithParam<Transport>
{
  protected:
    SequenceFixture()
    {
        // The work directory is created before its path is stored, so localFile and workFiles
        // always point at an existing directory.
        QDir(dir.path()).mkpath(QStringLiteral("work"));
        workDir = dir.file(QStringLiteral("work"));
        database = db::open(dir.file(QStringLiteral("base.abs")));
        schema::createStartupTables(*database);
        // Upgrades run after the start-up tables exist, because they change those tables.
        schema::applyUpgrades(*database);
        // A CodFilial of 0 makes the client a non-branch, so its file id is just 12345.
        db::exec(*database, QStringLiteral("INSERT INTO config (RegistrationCode, PriceNumber, CodFilial, Discount, "
                                           "Pharmacy_margin) VALUES ('12345', '0', 0, 0, -1)"));
        callbacks.status = [this](const QString& text) { statuses << text; };
        callbacks.question = [this](const QString& text) {
            asked << text;
            // answers is used as a queue, front first; once it is empty every question gets false.
            // For example, answers = {true} answers yes to the first question and no to all later
            // ones.
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        callbacks.message = [this](const QString& text) { messages << text; };
        callbacks.error = [this](const QString& text) { errors << text; };
        // Each entry is stored as "type;text".
        callbacks.log = [this](const QString& type, const QString& text) { logged << type + ";" + text; };
        callbacks.transferFailed = [this] { ++transferFailures; };
    }

    static QByteArray ansi(const QString& text) { return codepage::toCp1251(text); }
    QVariant scalar(const std::string& sql) const
    {
        SQLite::Statement query(*database, sql);
        // A query with no row gives a null QVariant, which count() turns into 0 through toInt.
        return query.executeStep() ? db::value(query, 0) : QVariant();
    }
    // The table name is joined straight into the SQL, so it must be a plain table name.
    int count(const std::string& table) const { return scalar("SELECT count(*) FROM " + table).toInt(); }
    QString localFile(const QString& name) const { return QDir(workDir).filePath(name); }
    QStringList workFiles() const { return QDir(workDir).entryList(QDir::Files); }

    TempDir dir;
    QString workDir;
    std::unique_ptr<SQLite::Database> database;
    exchange::Callbacks callbacks;
    QStringList statuses, asked, messages, errors, logged;
    QList<bool> answers;
    int transferFailures = 0;
};

// Names each instance by transportName, so every TEST_P of Suite runs as .../FTP and .../SFTP.
#define ON_BOTH_TRANSPORTS(Suite)                                                                                      \
    INSTANTIATE_TEST_SUITE_P(                                                                                          \
        BothTransports, Suite, ::testing::Values(Transport::Ftp, Transport::Sftp),                                     \
        [](const ::testing::TestParamInfo<Transport>& info) { return std::string(transportName(info.param)); })
