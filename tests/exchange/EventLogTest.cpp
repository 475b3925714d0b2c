/*
 * Checks how one event-log record is formatted and where eventlog::Log writes it: the local
 * Log.txt, a logtmp file holding only the latest record, and a file named after the client code in
 * the server's log folder. A Target names the chosen road first, the other road second, and then
 * the client code. The FTP and SFTP peers are real local servers, so the test reads back the exact
 * bytes written and the FTP commands sent. Failures come back as false and are never thrown, and
 * the caller's session stays open.
 */
#include "app/exchange/EventLog.h"

#include "app/exchange/Connection.h"
#include "peers/FtpPeer.h"
#include "peers/SshPeer.h"
#include "platform/core/CodePage.h"
#include "platform/transfer/Road.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

// Two moments on one day, 31 seconds apart; the second has a one-digit second so the test can see
// it padded to two digits.
const QDateTime kFirst(QDate(2022, 9, 12), QTime(10, 15, 30));
const QDateTime kSecond(QDate(2022, 9, 12), QTime(10, 16, 1));

// Expected bytes of one stored record: the formatted line in CP1251 followed by CRLF, the same on
// disk and on the server.
QByteArray ansiLine(const QDateTime& at, const QString& type, const QString& message)
{
    return codepage::toCp1251(eventlog::line(at, type, message)) + "\r\n";
}

class EventLogTest : public ::testing::Test
{
  protected:
    QByteArray local(const char* name) const { return work.read(name); }

    // Local working directory; Log writes Log.txt and logtmp into the path passed to it, here this
    // one.
    TempDir work;
    TempDir keys;
    // Never opened, so closedSftpRoad stands for a road with no connection in every Target that
    // uses it.
    SftpSession closedSftp{HostKeyStore(keys.file("known_hosts"))};
    SftpRoadOver<SftpSession> closedSftpRoad{closedSftp, "./"};
};

TEST_F(EventLogTest, LineCarriesTheMomentAndTheTextsUnchanged)
{
    // Semicolons and CRLF inside the texts are not escaped, and every field, the last included,
    // ends with ';'.
    EXPECT_EQ(eventlog::line(kFirst, "Отправка заказа", "a;b\r\nc"), "12.09.2022;10:15:30;Отправка заказа;a;b\r\nc;");
    EXPECT_EQ(eventlog::line(kSecond, "", ""), "12.09.2022;10:16:01;;;");
}

TEST_F(EventLogTest, NothingIsWrittenWithoutAConnection)
{
    FtpSession ftp;
    FtpRoadOver<FtpSession> ftpRoad(ftp);
    // The chosen FTP road is unconnected and the other road is the closed SFTP one.
    eventlog::Target target{&ftpRoad, &closedSftpRoad, "123"};
    EXPECT_FALSE(eventlog::Log(work.path(), target, "Обновление", "x"));
    target = {&closedSftpRoad, &ftpRoad, "123"};
    EXPECT_FALSE(eventlog::Log(work.path(), target, "Обновление", "x"));
    // With no connection, not even the local files are created.
    EXPECT_FALSE(QFile::exists(work.file("Log.txt")));
    EXPECT_FALSE(QFile::exists(work.file("logtmp")));
}

TEST_F(EventLogTest, FtpStoresTheServersLogThenAppendsToIt)
{
    FtpPeer peer;
    // The test creates the server's log folder; once it is removed further down, the upload fails.
    QDir(peer.root()).mkpath("log");
    FtpSession ftp;
    ftp.client().setHost(peer.host());
    ftp.client().setPort(peer.port());
    ftp.client().setUser(peer.user());
    ftp.client().setPassword(peer.password());
    ASSERT_TRUE(ftp.connect()) << ftp.errorText().toStdString();

    FtpRoadOver<FtpSession> ftpRoad(ftp);
    const eventlog::Target target{&ftpRoad, &closedSftpRoad, "123_7"};
    EXPECT_TRUE(eventlog::Log(work.path(), target, "Отправка заказа", "Заказ №1 отправлен", kFirst));
    EXPECT_TRUE(eventlog::Log(work.path(), target, "Получение отказов", "Нет отказов", kSecond));
    const QByteArray both = ansiLine(kFirst, "Отправка заказа", "Заказ №1 отправлен") +
                            ansiLine(kSecond, "Получение отказов", "Нет отказов");
    // The server and Log.txt hold both records, while logtmp holds only the second, so logtmp is
    // rewritten on each call.
    EXPECT_EQ(peer.read("log/123_7"), both);
    EXPECT_EQ(local("Log.txt"), both);
    EXPECT_EQ(local("logtmp"), ansiLine(kSecond, "Получение отказов", "Нет отказов"));
    // Log leaves the FTP session inside the log folder.
    EXPECT_EQ(ftp.currentDir(), "/log");
    const QStringList commands = peer.commands();
    // The first record creates the server file with STOR and the next one appends with APPE.
    const auto stor = commands.indexOf("STOR 123_7");
    const auto appe = commands.indexOf("APPE 123_7");
    EXPECT_GE(stor, 0) << commands.join('\n').toStdString();
    EXPECT_GT(appe, stor);

    // SFTP chosen while only FTP is connected: the local files only.
    const eventlog::Target sftpChosen{&closedSftpRoad, &ftpRoad, "123_7"};
    EXPECT_TRUE(eventlog::Log(work.path(), sftpChosen, "Обновление", "local", kFirst));
    EXPECT_EQ(peer.read("log/123_7"), both);
    EXPECT_EQ(local("Log.txt"), both + ansiLine(kFirst, "Обновление", "local"));

    // A server that cannot take the line leaves the caller's operation alone.
    QDir(peer.path("log")).removeRecursively();
    // The failed upload still reaches the local Log.txt, and no exception escapes.
    EXPECT_NO_THROW(EXPECT_FALSE(eventlog::Log(work.path(), target, "Обновление", "lost", kSecond)));
    EXPECT_TRUE(local("Log.txt").endsWith(ansiLine(kSecond, "Обновление", "lost")));
    EXPECT_TRUE(ftp.isConnected());

    // A client code that is no plain name never reaches the server.
    const eventlog::Target unsafe{&ftpRoad, &closedSftpRoad, "../x"};
    EXPECT_FALSE(eventlog::Log(work.path(), unsafe, "Обновление", "x", kSecond));
    // No command may carry both "x" and "..", so the refused name never reached the server.
    EXPECT_EQ(peer.commands().filter("x").filter("..").size(), 0);
}

TEST_F(EventLogTest, SftpCreatesTheServersLogThenAppendsToIt)
{
    SshPeer peer;
    QDir(peer.root()).mkpath("log");
    SftpSession sftp(HostKeyStore(keys.file("known_hosts")));
    sftp.open(peer.host(), peer.port(), peer.user(), peer.password());
    FtpSession idleFtp;
    FtpRoadOver<FtpSession> idleFtpRoad(idleFtp);
    // The SFTP road over the open session, using the session's UTF-8 name setting.
    SftpRoadOver<SftpSession> sftpRoad(sftp, "./", sftp.utf8Names());

    const eventlog::Target target{&sftpRoad, &idleFtpRoad, "123"};
    EXPECT_TRUE(eventlog::Log(work.path(), target, "Получение накладных", "первая", kFirst));
    EXPECT_TRUE(eventlog::Log(work.path(), target, "Получение накладных", "вторая", kSecond));
    const QByteArray both =
        ansiLine(kFirst, "Получение накладных", "первая") + ansiLine(kSecond, "Получение накладных", "вторая");
    // SFTP produces the same bytes on the server as FTP.
    EXPECT_EQ(peer.read("log/123"), both);
    EXPECT_EQ(local("Log.txt"), both);

    // The upload's error does not reach the caller.
    QDir(peer.path("log")).removeRecursively();
    EXPECT_NO_THROW(EXPECT_FALSE(eventlog::Log(work.path(), target, "Обновление", "lost", kSecond)));
    EXPECT_TRUE(sftp.isOpen());
}

} // namespace
