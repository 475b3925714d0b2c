/*
 * Runs an FtpClient against a local FtpPeer and checks both sides: the peer's files and its log of
 * received commands, and the client's reply codes, error text, current directory and trace file.
 * Each test gets a fresh peer, two temporary directories and a client configured for that peer. No
 * file command succeeds until connect() has opened a session, and the tests expect one control
 * connection per session. The mode and fault variants reuse the fixture, the fault variant through
 * the constructor that takes FtpPeer::Options.
 */
#include "platform/transfer/FtpClient.h"
#include "peers/FtpPeer.h"
#include "support/ClosedPort.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

namespace
{

// Copies the peer's address and login into the client. The 5000 ms time-out keeps a hung exchange
// from stalling a test for long.
void configure(FtpClient& client, const FtpPeer& peer)
{
    client.setHost(peer.host());
    client.setPort(peer.port());
    client.setUser(peer.user());
    client.setPassword(peer.password());
    client.setTimeout(5000);
}

// Deterministic test data. The i / 251 term shifts the 256-byte cycle of i * 7, so data moved by a
// multiple of 256 bytes still compares unequal. For example, byte 1 is 7 and byte 251 is (1757 +
// 1) & 0xFF = 222.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Counts the logged commands whose first word equals verb, ignoring case. For example, "STOR a b"
// counts as STOR. The bool result of the comparison adds 0 or 1.
int countOf(const QStringList& commands, const QString& verb)
{
    int n = 0;
    for (const QString& c : commands)
        n += c.section(QLatin1Char(' '), 0, 0).compare(verb, Qt::CaseInsensitive) == 0;
    return n;
}

// Base fixture: the members are built in declaration order, so the peer already listens when the
// constructor body configures the client.
class FtpClientTest : public ::testing::Test
{
  protected:
    // The Options are handed to the peer before it starts, which lets subclasses inject server
    // faults.
    explicit FtpClientTest(FtpPeer::Options options = {}) : peer(std::move(options))
    {
        configure(client, peer);
        client.setLogFile(traces.file(QStringLiteral("trace.log")));
    }

    // Prints the client's trace only for a failed test, or for every test when FTP_TRACE is set,
    // so that passing runs stay quiet.
    void TearDown() override
    {
        if (HasFailure() || qEnvironmentVariableIsSet("FTP_TRACE"))
            std::cerr << traces.read(QStringLiteral("trace.log")).toStdString();
    }

    // Destroyed in reverse order, so the client goes before the peer it talks to.
    FtpPeer peer;
    TempDir local;
    TempDir traces;
    FtpClient client;
};

// Parameter true selects passive mode, false selects active mode.
class FtpClientModeTest : public FtpClientTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FtpClientModeTest, TransfersOverOneSessionInEitherMode)
{
    const bool passive = GetParam();
    // At 300 KiB the download needs many reads on the data connection, not a single packet.
    const QByteArray content = pattern(300 * 1024);
    peer.write(QStringLiteral("Price.abs"), content);
    client.setPassive(passive);

    ASSERT_TRUE(client.connect()) << client.errorText().toStdString();
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.currentDir(), QStringLiteral("/"));
    ASSERT_TRUE(client.get(QStringLiteral("Price.abs"), local.file(QStringLiteral("Price.abs"))))
        << client.errorText().toStdString();
    EXPECT_EQ(local.read(QStringLiteral("Price.abs")), content);
    // 226 is the closing reply of the data transfer, so a successful get() leaves it as the last
    // reply.
    EXPECT_EQ(client.lastReplyCode(), 226);

    local.write(QStringLiteral("order.zak"), "1;2;3\r\n");
    ASSERT_TRUE(client.put(local.file(QStringLiteral("order.zak")), QStringLiteral("order.zak")));
    EXPECT_EQ(peer.read(QStringLiteral("order.zak")), QByteArray("1;2;3\r\n"));
    QStringList names;
    ASSERT_TRUE(client.list(QStringLiteral("*.zak"), names));
    EXPECT_EQ(names, QStringList{QStringLiteral("order.zak")});

    const QStringList commands = peer.commands();
    // A single USER shows that get, put and list all used the one login made by connect().
    EXPECT_EQ(countOf(commands, QStringLiteral("USER")), 1) << "the control connection is kept";
    EXPECT_EQ(countOf(commands, QStringLiteral("PASV")) > 0, passive);
    EXPECT_EQ(countOf(commands, QStringLiteral("PORT")) > 0, !passive);
    // Only the classic PASV/PORT commands are expected, never their extended forms.
    EXPECT_EQ(countOf(commands, QStringLiteral("EPSV")) + countOf(commands, QStringLiteral("EPRT")), 0);
}

// The name generator labels the two instances Passive and Active instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, FtpClientModeTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_F(FtpClientTest, TracksTheCurrentDirectoryLikeASession)
{
    peer.write(QStringLiteral("log/sub/a.txt"), "A");
    peer.write(QStringLiteral("a.txt"), "root");
    ASSERT_TRUE(client.connect());

    // An absolute path replaces the current directory.
    ASSERT_TRUE(client.changeDir(QStringLiteral("/log")));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/log"));
    // A relative name is resolved against /log, so it reaches log/sub/a.txt.
    EXPECT_EQ(client.size(QStringLiteral("sub/a.txt")), 1);
    ASSERT_TRUE(client.changeDir(QStringLiteral("sub")));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/log/sub"));
    ASSERT_TRUE(client.get(QStringLiteral("a.txt"), local.file(QStringLiteral("a.txt"))));
    EXPECT_EQ(local.read(QStringLiteral("a.txt")), QByteArray("A"));
    // ".." drops the last component, taking /log/sub back to /log.
    ASSERT_TRUE(client.changeDir(QStringLiteral("..")));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/log"));

    // A refused CWD keeps both the previous directory and the connection. The error text starts
    // with the server's reply code.
    EXPECT_FALSE(client.changeDir(QStringLiteral("/missing")));
    EXPECT_TRUE(client.errorText().startsWith(QStringLiteral("550"))) << client.errorText().toStdString();
    EXPECT_EQ(client.currentDir(), QStringLiteral("/log"));
    EXPECT_TRUE(client.isConnected());

    // An absolute name works from anywhere and leaves the current directory alone.
    EXPECT_EQ(client.size(QStringLiteral("/a.txt")), 4);
    EXPECT_EQ(client.currentDir(), QStringLiteral("/log"));
    local.write(QStringLiteral("logtmp"), "x");
    // A relative target lands in the current directory /log, not at the root.
    ASSERT_TRUE(client.put(local.file(QStringLiteral("logtmp")), QStringLiteral("12345")));
    EXPECT_TRUE(peer.exists(QStringLiteral("log/12345")));
    ASSERT_TRUE(client.changeDir(QStringLiteral("/")));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/"));
    // After returning to "/", the same relative name now resolves to the root file holding "root"
    // (4 bytes).
    EXPECT_EQ(client.size(QStringLiteral("a.txt")), 4);
}

TEST_F(FtpClientTest, FileCommands)
{
    peer.write(QStringLiteral("log/1234"), "line1\r\n");
    peer.write(QStringLiteral("rejections/От_1.123"), "r");
    peer.write(QStringLiteral("rejections/От_2.123"), "r");
    peer.write(QStringLiteral("rejections/От_1.1234"), "r");
    peer.write(QStringLiteral("rejections/x.123"), "r");
    peer.write(QStringLiteral("Price.abs"), pattern(5000));
    // The modification time is set in UTC. The MLST check below expects exactly these digits back.
    peer.setModified(QStringLiteral("Price.abs"), QDateTime(QDate(2026, 12, 15), QTime(10, 11, 12), Qt::UTC));
    local.write(QStringLiteral("logtmp"), "line2\r\n");
    ASSERT_TRUE(client.connect());

    // SIZE, APPE onto an existing and a new file, DELE.
    ASSERT_TRUE(client.changeDir(QStringLiteral("/log")));
    // "line1\r\n" is 7 bytes.
    EXPECT_EQ(client.size(QStringLiteral("1234")), 7);
    ASSERT_TRUE(client.append(local.file(QStringLiteral("logtmp")), QStringLiteral("1234")));
    EXPECT_EQ(peer.read(QStringLiteral("log/1234")), QByteArray("line1\r\nline2\r\n"));
    // Appending to a file that does not exist creates it with just the appended data.
    ASSERT_TRUE(client.append(local.file(QStringLiteral("logtmp")), QStringLiteral("new")));
    EXPECT_EQ(peer.read(QStringLiteral("log/new")), QByteArray("line2\r\n"));
    // A missing file gives an empty optional rather than a size, with the 550 refusal kept as the
    // last reply and error text.
    EXPECT_EQ(client.size(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(client.lastReplyCode(), 550);
    EXPECT_TRUE(client.errorText().startsWith(QStringLiteral("550"))) << client.errorText().toStdString();
    ASSERT_TRUE(client.remove(QStringLiteral("1234")));
    EXPECT_FALSE(peer.exists(QStringLiteral("log/1234")));
    // Deleting the same file again is refused with 550, and the session stays open.
    EXPECT_FALSE(client.remove(QStringLiteral("1234")));
    EXPECT_EQ(client.lastReplyCode(), 550);
    EXPECT_TRUE(client.isConnected()) << "a refusal keeps the session";

    // NLST with a mask, in the current directory and by path.
    QStringList names;
    // Names come back without their directory. The mask keeps only From_*.123, so the .1234 file
    // and x.123 are left out.
    ASSERT_TRUE(client.list(QStringLiteral("/rejections/От*.123"), names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("От_1.123"), QStringLiteral("От_2.123")}));
    ASSERT_TRUE(client.changeDir(QStringLiteral("/rejections")));
    ASSERT_TRUE(client.list(QStringLiteral("*.1234"), names));
    EXPECT_EQ(names, QStringList{QStringLiteral("От_1.1234")});
    // A mask that matches nothing still succeeds, and the list is cleared rather than keeping the
    // previous names.
    ASSERT_TRUE(client.list(QStringLiteral("*.none"), names));
    EXPECT_TRUE(names.isEmpty());

    // FEAT and MLST.
    QStringList features;
    // The feature list keeps the raw multi-line reply: an opening "211-" line, the features, and a
    // closing "211 " line.
    ASSERT_TRUE(client.feat(features));
    EXPECT_TRUE(features.first().startsWith(QStringLiteral("211-")));
    EXPECT_TRUE(features.last().startsWith(QStringLiteral("211 ")));
    EXPECT_TRUE(std::any_of(features.cbegin(), features.cend(),
                            [](const QString& f) { return f.trimmed().startsWith(QStringLiteral("MLST")); }));
    QString facts;
    ASSERT_TRUE(client.mlst(QStringLiteral("/Price.abs"), facts));
    // 2026-12-15 10:11:12 UTC is written as 20261215101112.
    EXPECT_TRUE(facts.contains(QStringLiteral("modify=20261215101112;"))) << facts.toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("size=5000;"))) << facts.toStdString();
    EXPECT_TRUE(facts.endsWith(QStringLiteral(" /Price.abs"))) << facts.toStdString();
    EXPECT_TRUE(client.lastReply().startsWith(QStringLiteral("250-"))) << client.lastReply().toStdString();
    EXPECT_FALSE(client.mlst(QStringLiteral("/none.abs"), facts));
    EXPECT_EQ(client.lastReplyCode(), 550);
}

TEST_F(FtpClientTest, CyrillicNamesTravelAsWindows1251)
{
    // The name mixes Cyrillic letters with the № sign and '@', so it must survive the whole trip
    // through encoding and the peer's file system unchanged.
    const QString name = QStringLiteral("Заказ №5@12.zak");
    local.write(QStringLiteral("order"), "строка\r\n");
    ASSERT_TRUE(client.connect());
    // Storing into a directory that does not exist yet fails.
    EXPECT_FALSE(client.put(local.file(QStringLiteral("order")), QStringLiteral("/Накладные/") + name))
        << "no such directory yet";
    // The directory is created on the peer's disk directly, bypassing the client.
    QDir().mkpath(peer.path(QStringLiteral("Накладные")));
    ASSERT_TRUE(client.changeDir(QStringLiteral("Накладные")));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/Накладные"));
    ASSERT_TRUE(client.put(local.file(QStringLiteral("order")), name)) << client.errorText().toStdString();
    EXPECT_EQ(peer.read(QStringLiteral("Накладные/") + name), QByteArray("строка\r\n"));
    // The peer logs the STOR command with the same name the caller passed.
    EXPECT_TRUE(peer.commands().contains(QStringLiteral("STOR ") + name));

    QStringList names;
    ASSERT_TRUE(client.list(QStringLiteral("*.zak"), names));
    EXPECT_EQ(names, QStringList{name});
    // The size reported by the server matches the stored byte count of the text.
    EXPECT_EQ(client.size(name), QByteArray("строка\r\n").size());
    ASSERT_TRUE(client.get(name, local.file(QStringLiteral("back"))));
    EXPECT_EQ(local.read(QStringLiteral("back")), QByteArray("строка\r\n"));
    QString facts;
    ASSERT_TRUE(client.mlst(name, facts));
    // MLST reports the full path, built from the current directory and the relative name.
    EXPECT_TRUE(facts.endsWith(QStringLiteral("/Накладные/") + name)) << facts.toStdString();
}

TEST_F(FtpClientTest, RefusesNamesThatWouldBreakTheCommand)
{
    peer.write(QStringLiteral("keep"), "k");
    ASSERT_TRUE(client.connect());
    // The CR/LF names would smuggle a second command onto the control line. The last name uses
    // characters that have no code in Windows-1251. Each call must fail on the client side.
    for (const QString& bad :
         {QStringLiteral("a\r\nDELE keep"), QStringLiteral("a\nDELE keep"), QStringLiteral("名前.txt")}) {
        EXPECT_FALSE(client.remove(bad));
        EXPECT_FALSE(client.get(bad, local.file(QStringLiteral("x"))));
        QStringList names;
        EXPECT_FALSE(client.list(bad, names));
        EXPECT_FALSE(client.errorText().isEmpty());
    }
    // The peer never received a DELE, so no injected command got through.
    EXPECT_TRUE(peer.exists(QStringLiteral("keep")));
    EXPECT_EQ(countOf(peer.commands(), QStringLiteral("DELE")), 0);
}

TEST_F(FtpClientTest, LoginAndConnectionFailures)
{
    // Nothing works before a session is open.
    EXPECT_FALSE(client.size(QStringLiteral("x")).has_value());
    // Without a session every call fails, and errorText() still explains why.
    EXPECT_FALSE(client.changeDir(QStringLiteral("/log")));
    EXPECT_FALSE(client.errorText().isEmpty());

    // A wrong password is refused with 530. connect() reports failure and leaves no open session.
    client.setPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(client.connect());
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.lastReplyCode(), 530);
    EXPECT_TRUE(client.errorText().startsWith(QStringLiteral("530"))) << client.errorText().toStdString();

    // A silent server: connected, but no greeting within the time-out.
    QTcpServer silent;
    // Listening on port 0 takes a free port. The server accepts the connection but never sends a
    // greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    client.setPort(silent.serverPort());
    client.setPassword(peer.password());
    client.setTimeout(1000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.connect());
    // The 1000 ms time-out must end the wait well before 4 s.
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_FALSE(client.errorText().isEmpty());

    // No server at all.
    const int port = peer.port();
    // The port is closed now, so the connection is refused at once.
    peer.stop();
    client.setPort(port);
    timer.restart();
    EXPECT_FALSE(client.connect());
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(client.errorText().isEmpty());
    // No server replied, so the reply code is 0.
    EXPECT_EQ(client.lastReplyCode(), 0);
}

TEST_F(FtpClientTest, SessionLifecycle)
{
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.changeDir(QStringLiteral("/")));

    // New settings wait for the next connection.
    client.setPassword(QStringLiteral("wrong"));
    // The changed password only matters at the next connect(). The open session keeps working.
    EXPECT_TRUE(client.changeDir(QStringLiteral("/")));
    EXPECT_TRUE(client.isConnected());

    // quit() sends QUIT once and closes the session. Later commands fail.
    ASSERT_TRUE(client.quit());
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(countOf(peer.commands(), QStringLiteral("QUIT")), 1);
    EXPECT_FALSE(client.changeDir(QStringLiteral("/")));
    // Calling quit() again without a session still returns true and sends no second QUIT.
    EXPECT_TRUE(client.quit()) << "quitting twice is harmless";
    // This connect() uses the wrong password set earlier, so it fails.
    EXPECT_FALSE(client.connect());
    client.setPassword(peer.password());
    ASSERT_TRUE(client.connect());

    // A server that goes away is noticed without a request.
    peer.stop();
    QElapsedTimer timer;
    timer.start();
    // isConnected() is polled without sending any command. It must turn false within 3 s once the
    // peer closes the socket.
    while (client.isConnected() && timer.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(FtpClientTest, TraceMasksThePassword)
{
    // Redirects the trace from the fixture's file to one the test reads back.
    const QString trace = local.file(QStringLiteral("ftp.log"));
    client.setLogFile(trace);
    QStringList replies;
    // The handler gets each server reply line as text.
    client.setReplyHandler([&](const QString& line) { replies << line; });
    peer.write(QStringLiteral("version"), "1.9.82");
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.get(QStringLiteral("version"), local.file(QStringLiteral("version"))));
    ASSERT_TRUE(client.quit());

    const QString text = QString::fromUtf8(local.read(QStringLiteral("ftp.log")));
    // Commands are logged with "> ", and replies with "< ". PASS is logged with its argument
    // masked.
    EXPECT_TRUE(text.contains(QStringLiteral("> PASS ****\r\n")));
    EXPECT_FALSE(text.contains(peer.password()));
    EXPECT_TRUE(text.contains(QStringLiteral("> USER pharmacy\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("> RETR version\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("< 226")));
    EXPECT_TRUE(text.contains(QStringLiteral("> QUIT\r\n")));
    // Every line must start with an HH:MM:SS:mmm time stamp followed by a space and a non-space
    // character.
    const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d \\S"));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();

    // The greeting and the 230 login reply also reach the reply handler.
    EXPECT_TRUE(replies.contains(QStringLiteral("220 Test server ready.")));
    EXPECT_TRUE(std::any_of(replies.cbegin(), replies.cend(),
                            [](const QString& r) { return r.startsWith(QStringLiteral("230")); }));

    // A second client appends to the same trace.
    const qsizetype before = text.size();
    // A second client writing to the same path must add to the trace, not truncate it.
    FtpClient other;
    configure(other, peer);
    other.setLogFile(trace);
    // A command before connect() fails.
    EXPECT_FALSE(other.changeDir(QStringLiteral("/")));
    // A port that refuses connections makes the connect attempt fail fast, and the attempt still
    // leaves lines in the trace.
    const ClosedPort closed;
    other.setPort(closed.port());
    EXPECT_FALSE(other.connect());
    EXPECT_GT(local.read(QStringLiteral("ftp.log")).size(), before);
}

TEST_F(FtpClientTest, ProgressAndStop)
{
    // 4 MiB to download, and a 200 KiB slice of the same data to upload.
    const QByteArray big = pattern(4 * 1024 * 1024);
    peer.write(QStringLiteral("big.bin"), big);
    local.write(QStringLiteral("up.bin"), big.left(200 * 1024));
    // The client reads this flag. Once it is raised, transfers stop.
    std::atomic_bool stop = false;
    client.setStopFlag(&stop);
    qint64 lastDone = 0, lastTotal = 0;
    client.setProgress([&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
    });
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.put(local.file(QStringLiteral("up.bin")), QStringLiteral("up.bin")));
    // The last progress call of a finished upload reports done equal to total, 204800 bytes each.
    EXPECT_EQ(lastDone, 200 * 1024);
    EXPECT_EQ(lastTotal, 200 * 1024);

    // Raises the stop flag on the first progress call that reports any bytes received.
    client.setProgress([&](qint64 done, qint64) {
        if (done > 0)
            stop = true;
    });
    // The existing local file must survive the stopped download.
    local.write(QStringLiteral("big.bin"), "old");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.get(QStringLiteral("big.bin"), local.file(QStringLiteral("big.bin"))));
    // The stop takes effect long before the 4 MiB would finish.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(local.read(QStringLiteral("big.bin")), QByteArray("old"));
    // Only up.bin and big.bin remain, so no temporary download file is left.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files).size(), 2) << "no partial file left behind";
    // The flag is still raised, so even a new connection is refused.
    EXPECT_FALSE(client.connect()) << "a raised flag stops every request";
}

// Fixture whose peer misbehaves for chosen file names.
class FtpClientFaultTest : public FtpClientTest
{
  protected:
    // Per the assertions below: cut.bin's transfer ends early with an error reply, SIZE for A.123
    // reports 7 bytes too many, and stall.bin's transfer hangs.
    static FtpPeer::Options faults()
    {
        FtpPeer::Options options;
        options.shortRetr.insert(QStringLiteral("cut.bin"), 1000);
        options.sizeOffset.insert(QStringLiteral("A.123"), 7);
        options.stallRetr << QStringLiteral("stall.bin");
        return options;
    }
    FtpClientFaultTest() : FtpClientTest(faults()) {}
};

TEST_F(FtpClientFaultTest, BrokenDownloadsLeaveTheLocalFileAlone)
{
    peer.write(QStringLiteral("cut.bin"), pattern(5000));
    peer.write(QStringLiteral("stall.bin"), pattern(5000));
    local.write(QStringLiteral("Update.exe"), "installed");
    ASSERT_TRUE(client.connect());

    // The broken transfer fails with 426, and the existing local file keeps its old content.
    EXPECT_FALSE(client.get(QStringLiteral("cut.bin"), local.file(QStringLiteral("Update.exe"))));
    EXPECT_TRUE(client.errorText().startsWith(QStringLiteral("426"))) << client.errorText().toStdString();
    EXPECT_EQ(local.read(QStringLiteral("Update.exe")), QByteArray("installed"));

    // A 1 s time-out bounds the wait on the stalled data connection.
    client.setTimeout(1000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.get(QStringLiteral("stall.bin"), local.file(QStringLiteral("Update.exe"))));
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_EQ(local.read(QStringLiteral("Update.exe")), QByteArray("installed"));
    // Neither failed download leaves a temporary file beside the target.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("Update.exe")});
}

TEST_F(FtpClientFaultTest, AWrongSizeDoesNotCutTheDownload)
{
    peer.write(QStringLiteral("A.123"), pattern(3000));
    ASSERT_TRUE(client.connect());
    // The peer adds 7 to the real size of 3000 bytes.
    EXPECT_EQ(client.size(QStringLiteral("A.123")), 3007);
    // The download reads until the data connection ends, not up to the reported size, so it gets
    // exactly the 3000 bytes.
    ASSERT_TRUE(client.get(QStringLiteral("/A.123"), local.file(QStringLiteral("A.123"))));
    EXPECT_EQ(local.read(QStringLiteral("A.123")), pattern(3000));
}

} // namespace
