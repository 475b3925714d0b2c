#include "peers/FtpPeer.h"
#include "peers/SshPeer.h"
#include "platform/core/InstallSettings.h"
#include "platform/core/Secrets.h"
#include "platform/gui/Application.h"
#include "support/TempDir.h"
#include "updater/ClientSwap.h"
#include "updater/Unit2.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// A stand-in for the new client: records in its working directory that it ran.
// A stand-in for a client that works: it records in its working directory that it ran, then holds the
// client's single-instance lock for a moment, as a running client does.
const QByteArray kNewClient = "#!/bin/sh\necho new >> started.txt\n"
                              "exec flock \"$XDG_RUNTIME_DIR/zelvano_mutex\" sleep 1\n";

class UpdaterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        secrets::setKeyFile(keys.file("secret.key"));
        // The clients started here take their lock in a directory of this test alone.
        qputenv("XDG_RUNTIME_DIR", keys.path().toLocal8Bit());
        setMessageSink([this](const QString& text) { messages << text; });
        setErrorBoxSink([this](const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        setMessageSink({});
        setErrorBoxSink({});
        secrets::setKeyFile({});
    }

    void installOldClient() const { install.write(update::kClientName, "old client"); }

    bool waitStarted(int milliseconds = 3000) const
    {
        for (int i = 0; i < milliseconds / 20; ++i) {
            if (QFile::exists(install.file("started.txt")))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    QLineEdit* edit(TForm2& form, const char* name) { return form.findChild<QLineEdit*>(name); }

    TempDir keys;
    TempDir install;
    QStringList messages;
    QStringList errors;
};

} // namespace

TEST_F(UpdaterTest, FtpRoadWithEmptyEditsUsesTheUpdateAreaSettings)
{
    FtpPeer server;
    server.write("Client.exe", kNewClient);
    InstallSettings settings(install.path());
    settings.setValue(installini::kHostingFtpHost, QStringLiteral("127.0.0.1:%1").arg(server.port()));
    settings.setValue(installini::kHostingFtpUser, server.user());
    settings.setValue(installini::kHostingFtpPassword, server.password());
    installOldClient();

    TForm2 form(install.path());
    // Shown ticked, but the edits start empty.
    EXPECT_TRUE(form.findChild<QCheckBox*>("CheckBox1")->isChecked());
    EXPECT_EQ(edit(form, "Edit1")->text(), "");
    form.Button1Click();

    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(form.finished());
    EXPECT_EQ(install.read(update::kClientName), kNewClient);
    EXPECT_EQ(install.read(update::kOldClientName), "old client");
    EXPECT_FALSE(QFile::exists(install.file(update::kDownloadName)));
    EXPECT_TRUE(waitStarted());
    EXPECT_TRUE(server.commands().contains("USER pharmacy"));
}

TEST_F(UpdaterTest, ABrokenOrMismatchedDownloadLeavesTheInstalledClient)
{
    // Cut short, shorter than the server's size, longer than the server's size.
    for (int fault = 0; fault < 3; ++fault) {
        FtpPeer::Options options;
        if (fault == 0)
            options.shortRetr.insert("Client.exe", 10);
        else
            options.sizeOffset.insert("Client.exe", fault == 1 ? 5 : -3);
        FtpPeer server(options);
        server.write("Client.exe", kNewClient);
        installOldClient();
        TForm2 form(install.path());
        edit(form, "Edit1")->setText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        edit(form, "Edit2")->setText(server.user());
        edit(form, "Edit4")->setText(server.password());
        messages.clear();
        form.Button1Click();
        EXPECT_FALSE(form.finished());
        EXPECT_EQ(messages.size(), 1) << fault;
        EXPECT_EQ(install.read(update::kClientName), "old client") << fault;
        EXPECT_FALSE(QFile::exists(install.file(update::kOldClientName)));
        EXPECT_FALSE(QFile::exists(install.file(update::kPartialName)));
        EXPECT_FALSE(waitStarted(300));
    }
}

// The client program is measured on both roads: a file that arrives short or long is not taken, and the message
// says which way it went.
TEST_F(UpdaterTest, AClientThatArrivesShortOrLongIsNotTakenOnEitherRoad)
{
    const QByteArray whole = kNewClient + "# a build of the right size\n";
    const struct {
        const char* what;
        bool sftp;
        qint64 cut;    // > 0: the transfer ends (as complete) after this many bytes
        qint64 offset; // the server's size of the file is this much off
        QString message;
    } cases[] = {
        {"FTP, short", false, 20, 0,
         QStringLiteral("Файл Client.exe получен не полностью (20 из %1 байт). Программа не обновлена.")
             .arg(whole.size())},
        {"SFTP, short", true, 20, 0,
         QStringLiteral("Файл Client.exe получен не полностью (20 из %1 байт). Программа не обновлена.")
             .arg(whole.size())},
        {"FTP, long", false, 0, -4,
         QStringLiteral("Размер файла Client.exe (%1 байт) не совпадает с размером на сервере (%2 байт). Программа не "
                        "обновлена.")
             .arg(whole.size())
             .arg(whole.size() - 4)},
        {"SFTP, long", true, 0, -4,
         QStringLiteral("Размер файла Client.exe (%1 байт) не совпадает с размером на сервере (%2 байт). Программа не "
                        "обновлена.")
             .arg(whole.size())
             .arg(whole.size() - 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpPeer::Options ftp;
        SshPeer::Options ssh;
        if (c.cut > 0) {
            ftp.cutRetr.insert("Client.exe", c.cut);
            ssh.cutRead.insert("Client.exe", c.cut);
        } else {
            ftp.sizeOffset.insert("Client.exe", c.offset);
            ssh.sizeOffset.insert("Client.exe", c.offset);
        }
        std::unique_ptr<FtpPeer> ftpServer;
        std::unique_ptr<SshPeer> sshServer;
        c.sftp ? void(sshServer = std::make_unique<SshPeer>(ssh)) : void(ftpServer = std::make_unique<FtpPeer>(ftp));
        c.sftp ? sshServer->write("Client.exe", whole) : ftpServer->write("Client.exe", whole);
        installOldClient();
        TForm2 form(install.path());
        form.findChild<QCheckBox*>("SFtpCheckBox")->setChecked(c.sftp);
        edit(form, "Edit1")
            ->setText(c.sftp ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.1:%1").arg(ftpServer->port()));
        edit(form, "Edit2")->setText(c.sftp ? sshServer->user() : ftpServer->user());
        edit(form, "Edit3")->setText(c.sftp ? QString::number(sshServer->port()) : QStringLiteral("21"));
        edit(form, "Edit4")->setText(c.sftp ? sshServer->password() : ftpServer->password());
        messages.clear();
        form.Button1Click();
        EXPECT_FALSE(form.finished());
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(install.read(update::kClientName), "old client");
        EXPECT_FALSE(QFile::exists(install.file(update::kOldClientName)));
        EXPECT_FALSE(QFile::exists(install.file(update::kPartialName)));
        EXPECT_FALSE(QFile::exists(install.file(update::kDownloadName)));
    }
}

TEST_F(UpdaterTest, SftpRoadPortsAndTheHostKey)
{
    SshPeer server;
    server.write("Client.exe", kNewClient);
    InstallSettings settings(install.path());
    settings.setValue(installini::kDirectSftpAddress, "127.0.0.1");
    settings.setValue(installini::kDirectServerUser, server.user());
    settings.setValue(installini::kDirectServerPassword, server.password());

    {
        // An empty port field means 2222; the address, the user and the password come from the settings.
        TForm2 form(install.path());
        edit(form, "Edit3")->clear();
        const TForm2::SftpLogin login = form.sftpLogin();
        EXPECT_EQ(login.port, 2222);
        EXPECT_EQ(login.host, "127.0.0.1");
        EXPECT_EQ(login.user, server.user());
        EXPECT_EQ(login.password, server.password());
    }
    {
        // A port where no SSH server answers (this test's own listener, which hangs up at once): the failure is
        // shown with the connection's error.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        QObject::connect(&silent, &QTcpServer::newConnection, [&silent] {
            while (QTcpSocket* socket = silent.nextPendingConnection())
                socket->abort();
        });
        TForm2 form(install.path());
        form.findChild<QCheckBox*>("SFtpCheckBox")->setChecked(true);
        edit(form, "Edit3")->setText(QString::number(silent.serverPort()));
        form.Button1Click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Sftp connection failed with message [")) << messages[0].toStdString();
        messages.clear();
    }
    {
        // A port that is not a number: the conversion error, nothing transferred.
        TForm2 form(install.path());
        form.findChild<QCheckBox*>("SFtpCheckBox")->setChecked(true);
        edit(form, "Edit3")->setText("abc");
        EXPECT_THROW(form.Button1Click(), std::exception);
    }
    // No old files at all: the new one becomes the client. A second update keeps only the latest old one.
    QByteArray expected = kNewClient;
    for (int round = 0; round < 2; ++round) {
        messages.clear();
        QFile::remove(install.file("started.txt"));
        TForm2 form(install.path());
        form.findChild<QCheckBox*>("SFtpCheckBox")->setChecked(true);
        edit(form, "Edit3")->setText(QString::number(server.port()));
        form.Button1Click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        EXPECT_TRUE(waitStarted());
        EXPECT_EQ(install.read(update::kClientName), expected);
        EXPECT_EQ(QFile::exists(install.file(update::kOldClientName)), round == 1);
        expected = kNewClient + "# " + QByteArray::number(round) + "\n";
        server.write("Client.exe", expected);
    }
    // A server that presents another host key is refused before anything is fetched.
    server.restart(true);
    messages.clear();
    const QByteArray before = install.read(update::kClientName);
    TForm2 form(install.path());
    form.findChild<QCheckBox*>("SFtpCheckBox")->setChecked(true);
    edit(form, "Edit3")->setText(QString::number(server.port()));
    form.Button1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Sftp connection failed with message [")) << messages[0].toStdString();
    EXPECT_EQ(install.read(update::kClientName), before);
}

TEST_F(UpdaterTest, OwnServerBoxFillsAndEmptiesTheEdits)
{
    InstallSettings settings(install.path());
    settings.setValue(installini::kDirectFtpHost, "ftp.direct.test");
    settings.setValue(installini::kDirectServerUser, "client");
    settings.setValue(installini::kDirectServerPassword, "pw");
    TForm2 form(install.path());
    auto* box = form.findChild<QCheckBox*>("CheckBox1");
    box->click(); // unticked
    EXPECT_EQ(edit(form, "Edit1")->text(), "");
    box->click(); // ticked
    EXPECT_EQ(edit(form, "Edit1")->text(), "ftp.direct.test");
    EXPECT_EQ(edit(form, "Edit2")->text(), "client");
    EXPECT_EQ(edit(form, "Edit4")->text(), "pw");
    EXPECT_EQ(edit(form, "Edit2")->echoMode(), QLineEdit::Password);
}

TEST(ClientSwap, AFailedMovePutsThePreviousClientBack)
{
    TempDir dir;
    dir.write(update::kClientName, "installed");
    dir.write(update::kOldClientName, "older");
    QString message;
    // The new file is missing, so its move fails after the installed client was moved aside.
    bool started = false;
    const auto start = [&](const QString&, QString*) { return started = true; };
    EXPECT_FALSE(update::swapInClient(dir.path(), start, &message));
    EXPECT_FALSE(started);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(dir.read(update::kClientName), "installed");
    // A server that reports no size: the download is not accepted.
    dir.write(update::kPartialName, "data");
    EXPECT_FALSE(update::acceptDownload(dir.path(), -1, &message));
    EXPECT_FALSE(QFile::exists(dir.file(update::kPartialName)));
    EXPECT_FALSE(QFile::exists(dir.file(update::kDownloadName)));
}
