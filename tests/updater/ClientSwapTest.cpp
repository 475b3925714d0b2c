// The swap of the client program never loses the last client that started: a new one that cannot start is
// removed again and the installed one put back, however often the update is tried.
#include "updater/ClientSwap.h"
#include "peers/FtpPeer.h"
#include "platform/core/Secrets.h"
#include "platform/gui/Application.h"
#include "support/ClosedPort.h"
#include "support/TempDir.h"
#include "updater/Unit2.h"

#include <QFile>
#include <QLineEdit>
#include <QThread>
#include <gtest/gtest.h>

namespace
{

// Not a program the system can run, though it is marked executable once downloaded.
const QByteArray kBrokenClient = "\x7f"
                                 "ELF\x02\x01\x01 not a program";
// A stand-in for a client that works: it records in its working directory that it ran, then holds the
// client's single-instance lock for a moment, as a running client does.
const QByteArray kGoodClient = "#!/bin/sh\necho new >> started.txt\n"
                               "exec flock \"$XDG_RUNTIME_DIR/zelvano_mutex\" sleep 1\n";

class ClientSwapTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        secrets::setKeyFile(keys.file("secret.key"));
        // The clients started here take their lock in a directory of this test alone.
        qputenv("XDG_RUNTIME_DIR", keys.path().toLocal8Bit());
        setMessageSink([this](const QString& text) { messages << text; });
        install.write(update::kClientName, "working client");
        install.write(update::kOldClientName, "client before it");
    }
    void TearDown() override
    {
        setMessageSink({});
        secrets::setKeyFile({});
    }

    bool press(FtpPeer& server)
    {
        TForm2 form(install.path());
        form.findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        form.findChild<QLineEdit*>("Edit2")->setText(server.user());
        form.findChild<QLineEdit*>("Edit4")->setText(server.password());
        form.Button1Click();
        return form.finished();
    }

    bool waitStarted() const
    {
        for (int i = 0; i < 150; ++i) {
            if (QFile::exists(install.file("started.txt")))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    TempDir keys;
    TempDir install;
    QStringList messages;
};

TEST_F(ClientSwapTest, ANewClientThatCannotStartIsRemovedAndTheInstalledOnePutBackAtEachPress)
{
    FtpPeer server;
    server.write("Client.exe", kBrokenClient);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        messages.clear();
        EXPECT_FALSE(this->press(server));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось запустить ") + install.file(update::kClientName)))
            << messages[0].toStdString();
        EXPECT_TRUE(
            messages[0].endsWith(QStringLiteral(". Новая версия удалена, прежняя версия программы восстановлена.")))
            << messages[0].toStdString();
        EXPECT_EQ(install.read(update::kClientName), "working client");
        EXPECT_EQ(install.read(update::kOldClientName), "client before it");
        EXPECT_FALSE(QFile::exists(install.file(update::kPreviousClientName)));
        EXPECT_FALSE(QFile::exists(install.file(update::kDownloadName)));
        EXPECT_FALSE(QFile::exists(install.file(update::kPartialName)));
    }

    // Once a client that starts is offered, the one it replaces becomes the only old one.
    server.write("Client.exe", kGoodClient);
    messages.clear();
    EXPECT_TRUE(press(server));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(waitStarted());
    EXPECT_EQ(install.read(update::kClientName), kGoodClient);
    EXPECT_EQ(install.read(update::kOldClientName), "working client");
    EXPECT_FALSE(QFile::exists(install.file(update::kPreviousClientName)));
}

// A cut build of the right size starts and dies at once: it never showed that it runs, so it is a failed start,
// however often the operator presses, and the working client and its old one stay as they were.
TEST_F(ClientSwapTest, ANewClientThatDiesAtOnceIsAFailedStartAtEachPress)
{
    FtpPeer server;
    server.write("Client.exe", "#!/bin/sh\nexit 1\n");
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        messages.clear();
        EXPECT_FALSE(this->press(server));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Не удалось запустить ") + install.file(update::kClientName) +
                                   QStringLiteral(": программа завершилась сразу после запуска. Новая версия удалена, "
                                                  "прежняя версия программы восстановлена."));
        EXPECT_EQ(install.read(update::kClientName), "working client");
        EXPECT_EQ(install.read(update::kOldClientName), "client before it");
        EXPECT_FALSE(QFile::exists(install.file(update::kPreviousClientName)));
        EXPECT_FALSE(QFile::exists(install.file(update::kDownloadName)));
    }
}

// Killed between its two renames, an update left the installed client aside and no client in place: the next
// start of the updater puts it back before anything else, also when the server cannot be reached then.
TEST_F(ClientSwapTest, AClientLeftAsideBetweenTheRenamesIsPutBackAtTheNextStartWhateverTheServer)
{
    QFile::remove(install.file(update::kClientName));
    install.write(update::kPreviousClientName, "working client");
    install.write(update::kDownloadName, "the new one, never started");
    const ClosedPort unreachable;
    TForm2 form(install.path());
    EXPECT_EQ(install.read(update::kClientName), "working client") << "put back at the start";
    form.findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("127.0.0.1:%1").arg(unreachable.port()));
    form.findChild<QLineEdit*>("Edit2")->setText("pharmacy");
    form.Button1Click();
    EXPECT_FALSE(form.finished());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(install.read(update::kClientName), "working client");
    EXPECT_EQ(install.read(update::kOldClientName), "client before it");
    EXPECT_FALSE(QFile::exists(install.file(update::kPreviousClientName)));
}

TEST(ClientSwap, AClientLeftAsideByAKilledUpdateIsPutBackFirst)
{
    const auto starts = [](const QString&, QString*) { return true; };
    struct Case {
        const char* what;
        bool clientThere;
        QByteArray expectClient, expectOld;
    };
    // Killed after the installed client was moved aside, before or after the new one was moved in: the client
    // aside is the last one known to start, so it becomes the old one of this update.
    const Case cases[] = {
        {"no client", false, "new", "aside"},
        {"an unproven client", true, "new", "aside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(update::kPreviousClientName, "aside");
        dir.write(update::kOldClientName, "older");
        if (c.clientThere)
            dir.write(update::kClientName, "unproven");
        dir.write(update::kDownloadName, "new");
        QString message;
        EXPECT_TRUE(update::swapInClient(dir.path(), starts, &message)) << message.toStdString();
        EXPECT_EQ(dir.read(update::kClientName), c.expectClient);
        EXPECT_EQ(dir.read(update::kOldClientName), c.expectOld);
        EXPECT_FALSE(QFile::exists(dir.file(update::kPreviousClientName)));
    }
}

} // namespace
