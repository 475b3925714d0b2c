/*
 * Exercises SftpClient against a local SSH server: password and keyboard-interactive login, mask
 * listing, attributes, download, upload in two modes, removal, and ending a stalled call by stop
 * flag or time-out. The fixture starts one SshPeer for the whole suite, empties its root before
 * each test and opens the client, so every TEST_F begins with a logged-in session on an empty
 * tree. Failures are checked by their text, which errorText takes out of an SftpError. Tests that
 * need other server options build their own peer and client.
 */
#include "platform/transfer/SftpClient.h"

#include "peers/SshPeer.h"
#include "support/ClosedPort.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// One server for the tests that only need a password account; the tree is cleared before each test.
class SftpClientTest : public ::testing::Test
{
  protected:
    // Created once for the suite and deleted after its last test; the static pointer is how every
    // test instance reaches the same server.
    static void SetUpTestSuite() { peer = new SshPeer(); }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }

    // Runs before each test. It removes and recreates the peer's root so files from an earlier
    // test cannot appear in listings, then opens the client; a failed open throws and fails the
    // test.
    void SetUp() override
    {
        QDir(peer->root()).removeRecursively();
        QDir().mkpath(peer->root());
        client.open(peer->host(), peer->port(), peer->user(), peer->password());
    }

    static SshPeer* peer;
    TempDir local;
    // The host-key store's file lies under this test's own temporary directory, so each test
    // starts with a file of its own.
    SftpClient client{HostKeyStore(local.file(QStringLiteral("keys/known_hosts")))};
};

SshPeer* SftpClientTest::peer = nullptr;

// Runs the call and returns the text of the SftpError it throws, or "<no error>" when it returns
// normally, so a missing failure shows up as a mismatched string; other exception types pass
// through to the test.
QString errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SftpError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

// Besides the open session, this checks that close resets the protocol version to 0 and that a
// call on a closed client fails with text saying it is not open.
TEST_F(SftpClientTest, PasswordLoginOpensVersion3Session)
{
    EXPECT_TRUE(client.isOpen());
    EXPECT_EQ(client.protocolVersion(), 3);
    EXPECT_TRUE(peer->authLog().contains(QStringLiteral("password pharmacy ok")));
    client.close();
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(client.protocolVersion(), 0);
    EXPECT_TRUE(errorText([&] { client.exists(QStringLiteral("x")); }).contains(QStringLiteral("not open")));
}

TEST_F(SftpClientTest, WrongPasswordAndClosedPortFailWithText)
{
    // A second client sharing the host-key file, so the fixture's open client is left untouched.
    SftpClient other{HostKeyStore(local.file(QStringLiteral("keys/known_hosts")))};
    // A rejected password must leave the client closed, and the server's log must record the
    // failed attempt.
    const QString denied = errorText([&] { other.open(peer->host(), peer->port(), peer->user(), "wrong"); });
    EXPECT_TRUE(denied.startsWith(QStringLiteral("Authentication failed"))) << denied.toStdString();
    EXPECT_FALSE(other.isOpen());
    EXPECT_TRUE(peer->authLog().contains(QStringLiteral("password pharmacy fail")));

    // A port of this test's own on which nothing listens.
    const ClosedPort closed;
    const QString refused = errorText([&] { other.open(peer->host(), closed.port(), peer->user(), peer->password()); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Cannot connect to 127.0.0.1:%1:").arg(closed.port())))
        << refused.toStdString();
}

TEST_F(SftpClientTest, ListsFilesMatchingMaskOnly)
{
    // Of these five files, the mask "От*.12345*" takes the first three: "от_2" differs only in the
    // case of its first letter and "Bill" in its prefix, so both must be left out.
    for (const char* name : {"От_1.12345", "От_1.12345_2", "От_1.123456", "от_2.12345", "Bill.12345"})
        peer->write(QStringLiteral("rejections/") + QString::fromUtf8(name), "x");
    // A directory whose name also matches the mask; listDirectory must leave it out, while
    // listEntries below returns it with isDirectory set.
    QDir().mkpath(peer->path(QStringLiteral("rejections/От_dir.12345")));

    // The leading "./" is accepted. The result is sorted before comparing because the server's
    // order is not assumed.
    QStringList all = client.listDirectory(QStringLiteral("./rejections"), QStringLiteral("От*.12345*"));
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("От_1.12345"), QStringLiteral("От_1.123456"),
                                QStringLiteral("От_1.12345_2")}));
    EXPECT_EQ(client.listDirectory(QStringLiteral("rejections"), QStringLiteral("От*.12345_2")),
              QStringList{QStringLiteral("От_1.12345_2")});

    const QList<SftpEntry> entries = client.listEntries(QStringLiteral("rejections"), QStringLiteral("*dir*"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].attributes.isDirectory);

    peer->write(QStringLiteral("top.zak"), "y");
    // An empty directory argument lists the directory the session starts in, here the peer's root.
    EXPECT_EQ(client.listDirectory(QString(), QStringLiteral("*.zak")), QStringList{QStringLiteral("top.zak")});
    // A missing directory throws with the server's "No such file" text instead of returning an
    // empty list.
    EXPECT_TRUE(errorText([&] { client.listDirectory(QStringLiteral("missing")); }).contains("No such file"));
}

// matchesMask is static, so these cases need no server. A * matches any run, including an empty
// one, and a ? matches exactly one character. Case counts, brackets are literal, and the whole
// name must match, so "x.zak.tmp" fails "*.zak" and an empty mask matches nothing.
TEST(SftpMask, MatchesStarsAndQuestionMarksCaseSensitively)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"От_1.12345", "От*.12345*", true},
        {"От_1.12345_2", "От*.12345_2", true},
        {"От_1.123456", "От*.12345_2", false},
        {"от_1.12345", "От*.12345*", false},
        {"a.b.c", "*.c", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "*", true},
        {"abc", "", false},
        {"aaa.zak", "*a*a*.zak", true},
        {"[1].txt", "[1].txt", true},
        {"x.zak.tmp", "*.zak", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SftpClient::matchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
}

TEST_F(SftpClientTest, ExistsAndAttributes)
{
    // The file holds 8 bytes, "1.9.83" plus CR LF, which the size check below expects.
    peer->write(QStringLiteral("ftp/prog/version"), "1.9.83\r\n");
    QFile f(peer->path(QStringLiteral("ftp/prog/version")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // A fixed UTC modification time is set on the server's copy, so the attribute can be compared
    // exactly and its time spec checked as UTC.
    const QDateTime stamp(QDate(2024, 3, 1), QTime(10, 20, 30), QTimeZone::utc());
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();

    EXPECT_TRUE(client.exists(QStringLiteral("ftp/prog/version")));
    EXPECT_TRUE(client.exists(QStringLiteral("ftp/prog")));
    // A missing file and a file under a missing directory both give false rather than an error.
    EXPECT_FALSE(client.exists(QStringLiteral("ftp/prog/update")));
    EXPECT_FALSE(client.exists(QStringLiteral("nowhere/update")));

    const SftpAttributes a = client.attributes(QStringLiteral("ftp/prog/version"));
    EXPECT_EQ(a.size, 8);
    EXPECT_EQ(a.modified, stamp);
    EXPECT_EQ(a.modified.timeSpec(), Qt::UTC);
    EXPECT_TRUE(a.accessed.isValid());
    EXPECT_FALSE(a.isDirectory);
    EXPECT_TRUE(client.attributes(QStringLiteral("ftp")).isDirectory);
    // Attributes of a missing path throw, and the text quotes the path as it was given.
    const QString missing = errorText([&] { client.attributes(QStringLiteral("ftp/none")); });
    EXPECT_TRUE(missing.contains(QStringLiteral("\"ftp/none\": No such file"))) << missing.toStdString();
}

TEST_F(SftpClientTest, DownloadReplacesLocalFileOnlyWhenComplete)
{
    QByteArray content;
    // 20000 numbered lines make the file large enough for the progress callback to fire at least
    // three times. The first call must be (0, size) and the last (size, size).
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i) + "\r\n";
    peer->write(QStringLiteral("Price.zip"), content);
    QList<std::pair<qint64, qint64>> steps;
    client.setProgress([&](qint64 done, qint64 total) { steps.append({done, total}); });

    client.download(QStringLiteral("Price.zip"), local.file(QStringLiteral("Price.abs")));
    EXPECT_EQ(local.read(QStringLiteral("Price.abs")), content);
    ASSERT_GE(steps.size(), 3);
    EXPECT_EQ(steps.first(), std::make_pair(qint64(0), qint64(content.size())));
    EXPECT_EQ(steps.last(), std::make_pair(qint64(content.size()), qint64(content.size())));

    // A local file already at the target path must survive a failed download unchanged, and the
    // session must stay open after the error.
    local.write(QStringLiteral("Contractors.abf"), "old");
    EXPECT_TRUE(errorText([&] {
                    client.download(QStringLiteral("Contractors.abf"), local.file(QStringLiteral("Contractors.abf")));
                }).contains(QStringLiteral("No such file")));
    EXPECT_EQ(local.read(QStringLiteral("Contractors.abf")), "old");
    EXPECT_TRUE(client.isOpen());
}

TEST_F(SftpClientTest, UploadOverwritesOrAppends)
{
    local.write(QStringLiteral("logtmp"), "line 2\r\n");
    peer->write(QStringLiteral("log/12345"), "line 1 that is longer\r\n");

    // Append adds the local bytes after the remote ones. Overwrite then replaces the longer remote
    // content completely, so no tail of the old line remains.
    client.upload(local.file(QStringLiteral("logtmp")), QStringLiteral("log/12345"), SftpClient::UploadMode::Append);
    EXPECT_EQ(peer->read(QStringLiteral("log/12345")), "line 1 that is longer\r\nline 2\r\n");

    client.upload(local.file(QStringLiteral("logtmp")), QStringLiteral("log/12345"), SftpClient::UploadMode::Overwrite);
    EXPECT_EQ(peer->read(QStringLiteral("log/12345")), "line 2\r\n");

    // Append to a remote file that does not exist creates it.
    client.upload(local.file(QStringLiteral("logtmp")), QStringLiteral("log/new"), SftpClient::UploadMode::Append);
    EXPECT_EQ(peer->read(QStringLiteral("log/new")), "line 2\r\n");

    // No mode is passed here. Writing into a missing remote directory fails when the remote file
    // is opened.
    EXPECT_TRUE(errorText([&] {
                    client.upload(local.file(QStringLiteral("logtmp")), QStringLiteral("nodir/x.zak"));
                }).startsWith(QStringLiteral("Cannot open \"nodir/x.zak\" for writing")));
    // A missing local file fails with text starting "Cannot read".
    EXPECT_TRUE(errorText([&] {
                    client.upload(local.file(QStringLiteral("none")), QStringLiteral("x"));
                }).startsWith(QStringLiteral("Cannot read")));
}

TEST_F(SftpClientTest, RemoveDeletesOrFails)
{
    peer->write(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}.otk"), "");
    // The name contains braces and dashes and is addressed with a leading "./". Whether it is gone
    // is checked through the peer, not the client.
    client.remove(QStringLiteral("./{6F9619FF-8B86-D011-B42D-00C04FC964FF}.otk"));
    EXPECT_FALSE(peer->exists(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}.otk")));
    // Removing a missing file throws rather than doing nothing.
    EXPECT_TRUE(errorText([&] { client.remove(QStringLiteral("gone")); }).contains(QStringLiteral("No such file")));
}

TEST(SftpClientLogin, KeyboardInteractiveAnswersEveryPromptWithPassword)
{
    SshPeer::Options options;
    // The peer offers only keyboard-interactive login. With PasswordOrKeyboardInteractive the
    // client answers its prompts with the password.
    options.methods = SshPeer::KeyboardInteractive;
    SshPeer peer(options);
    TempDir local;
    SftpClient client{HostKeyStore(local.file(QStringLiteral("known_hosts")))};

    client.open(peer.host(), peer.port(), peer.user(), peer.password(),
                SftpClient::Authentication::PasswordOrKeyboardInteractive);
    EXPECT_TRUE(client.isOpen());
    EXPECT_TRUE(peer.authLog().contains(QStringLiteral("kbdint pharmacy ok")));

    // With the default authentication the same server is refused with a text naming the missing
    // method. The client was open before this call and must be closed after it.
    const QString passwordOnly =
        errorText([&] { client.open(peer.host(), peer.port(), peer.user(), peer.password()); });
    EXPECT_EQ(passwordOnly, QStringLiteral("Authentication failed: the server offers no password authentication"));
    EXPECT_FALSE(client.isOpen());

    // A wrong password over keyboard-interactive fails and is logged as a failed kbdint attempt.
    const QString wrong = errorText([&] {
        client.open(peer.host(), peer.port(), peer.user(), "wrong",
                    SftpClient::Authentication::PasswordOrKeyboardInteractive);
    });
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("Authentication failed"))) << wrong.toStdString();
    EXPECT_TRUE(peer.authLog().contains(QStringLiteral("kbdint pharmacy fail")));
}

// A server that never answers must not hold the caller: the stop flag and the time-out both end the call.
TEST(SftpClientStall, StopFlagAndTimeOutEndABlockedTransfer)
{
    SshPeer::Options options;
    // Downloads of names matching stallMask never get an answer. Uploads matching shortUploadMask
    // are stored short: below, 100 bytes arrive as 50.
    options.stallMask = QStringLiteral("*.stall");
    options.shortUploadMask = QStringLiteral("*.zak");
    SshPeer peer(options);
    peer.write(QStringLiteral("price.stall"), QByteArray(1000, 'p'));
    TempDir local;
    SftpClient client{HostKeyStore(local.file(QStringLiteral("known_hosts")))};
    std::atomic_bool stop{false};
    // The client is given the flag's address, and a separate thread raises it 300 ms into the
    // download.
    client.setStopFlag(&stop);

    client.open(peer.host(), peer.port(), peer.user(), peer.password());
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    // The raised flag ends the stalled download with SftpStopped in under 5 s and leaves no local
    // file. A later call on the same session also throws SftpStopped.
    EXPECT_THROW(client.download(QStringLiteral("price.stall"), local.file(QStringLiteral("p"))), SftpStopped);
    raiser.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(QFileInfo::exists(local.file(QStringLiteral("p"))));
    EXPECT_THROW(client.exists(QStringLiteral("x")), SftpStopped);

    stop = false;
    // With the flag cleared, a 500 ms time-out and a new session, the same stall fails with text
    // giving the limit in seconds, "0.5 s".
    client.setTimeout(500);
    client.open(peer.host(), peer.port(), peer.user(), peer.password());
    const QString timedOut =
        errorText([&] { client.download(QStringLiteral("price.stall"), local.file(QStringLiteral("p"))); });
    EXPECT_TRUE(timedOut.contains(QStringLiteral("did not answer within 0.5 s"))) << timedOut.toStdString();

    // The peer's short-upload fault, which later size checks rely on.
    client.open(peer.host(), peer.port(), peer.user(), peer.password());
    // 100 bytes uploaded to a .zak name arrive as 50, as the reported size shows.
    local.write(QStringLiteral("order.zak"), QByteArray(100, 'z'));
    client.upload(local.file(QStringLiteral("order.zak")), QStringLiteral("order.zak"));
    EXPECT_EQ(client.attributes(QStringLiteral("order.zak")).size, 50);
}

} // namespace
