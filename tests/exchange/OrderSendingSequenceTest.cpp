/*
 * Drives ordersending::SendOrder and ReSendOrder against a TestServer for each transport, with
 * faults injected through FtpPeer and SshPeer options. Each test checks the outcome in the
 * ordernow, orders, orderlist and outbox tables, in the files on the server and in workDir, and in
 * the collected messages and log lines. The fixture fills a two-line current order and derives the
 * remote file name from a fixed moment, so every expectation can name the file exactly. A sending
 * the client cannot confirm leaves an outbox record, and the next sending settles it. One test
 * produces that record by running this same test binary as a child process, limited to
 * SendingChild, and killing it while it waits for the server's reply.
 */
#include "SequenceFixture.h"

#include "app/exchange/OrderFile.h"
#include "app/exchange/OrderSending.h"
#include "app/exchange/Outbox.h"
#include "support/ChildTest.h"
#include "support/Rows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace
{

// Compared whole with the collected messages, so it must stay identical, character for character,
// to the text the sending reports when an upload fails.
const QString kFailed = "Отправка не удалась.Проверьте Интеренет соединение и попробуйте отправить заказ снова";

class OrderSendingSequence : public SequenceFixture
{
  protected:
    // `price` is the product's text form as written to the order file and `pricebs` its base
    // price, which a re-sending reads from this table at the time of the re-send.
    void addProduct(const QString& code, const QString& name, const QString& price, double pricebs)
    {
        insertSendingProduct(*database, code, name, price, pricebs);
    }
    void addLine(const QString& code, int quantity, double summ)
    {
        insertRow(*database, "ordernow", {{"code", code}, {"quantity", quantity}, {"summ", summ}});
    }
    // 2 × 12,50 = 25 and 3 × 95 = 285, so an archived sending of this order shows two lines and a
    // total of 310, as orderlist's row "1|2|310.0|…" does.
    void fillOrder()
    {
        addProduct("102", "БИНТ", "12,50", 12.5);
        addProduct("101", "АСПИРИН", "95,00", 100);
        addLine("102", 2, 25.0);
        addLine("101", 3, 285.0);
    }
    // Each row comes back as its columns joined by '|', the form the expectations below are
    // written in.
    QStringList rows(const std::string& sql) const { return queryRows(*database, sql); }
    // The sending's file name and size for `moment` with the order of fillOrder() and `comment`.
    static QString sentName(const QDateTime& moment, const QString& comment)
    {
        const qint64 size = 2 * (10 + 8 + 38 + 5 + 2) + codepage::toCp1251(comment).size() * 2 +
                            QByteArray("101;95,00;3;285;100").size() + QByteArray("102;12,50;2;25;12,5").size();
        // The killed-client test reads the size after '@' back to tell when the upload is
        // complete.
        return "12345_" + moment.toString("yyyy.MM.dd_HH.mm.ss") + "@" + QString::number(size) + ".zak";
    }
    const QDateTime moment{QDate(2026, 3, 2), QTime(10, 15, 30)};
};

TEST_P(OrderSendingSequence, AConfirmedFileIsArchivedAndTheSentLinesLeave)
{
    TestServer server(GetParam());
    fillOrder();
    bool sentHook = false;
    // The second hook runs after the upload. Recording server.connected() inside it shows the hook
    // runs before the connection is closed, and the check after the call shows the connection is
    // closed once SendOrder returns.
    ASSERT_TRUE(ordersending::SendOrder(server.connect(), *database, workDir, "12345", "срочно", callbacks,
                                        ordersending::Hooks{{}, [&] { sentHook = server.connected(); }}, moment));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});
    EXPECT_EQ(zakFiles(server.path("")), QStringList{sentName(moment, "срочно")});
    // One archived sending: id 1, two lines, total 310, the sent status, and the comment as its
    // message.
    EXPECT_EQ(rows("SELECT id, quantity, summ, status, message FROM orderlist"),
              QStringList{"1|2|310.0|Отправлено!|срочно"});
    EXPECT_EQ(count("orders"), 2);
    EXPECT_EQ(count("ordernow"), 0);
    EXPECT_TRUE(sentHook) << "the window's part runs while the road is open";
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(zakFiles(workDir).isEmpty());
    // The line of a good upload is FTP's; the archive's line comes on both.
    const QStringList ftpLines{"Отправка заказа;отправлено успешно", "Отправка заказа;Добавление заказа в БД успешно"};
    // mid(1) drops the upload line, which only FTP logs.
    EXPECT_EQ(logged, server.isSftp() ? ftpLines.mid(1) : ftpLines);
}

TEST_P(OrderSendingSequence, AFileTheServerHoldsWithAnotherSizeIsRemovedAndTheOrderStays)
{
    // Each transport is made to disagree about the stored size: FTP reports one byte more for this
    // name, and SFTP stores a short file for any .zak.
    FtpPeer::Options ftp;
    ftp.sizeOffset.insert(sentName(moment, "срочно"), 1);
    SshPeer::Options ssh;
    ssh.shortUploadMask = "*.zak";
    TestServer server(GetParam(), ftp, ssh);
    fillOrder();
    EXPECT_FALSE(
        ordersending::SendOrder(server.connect(), *database, workDir, "12345", "срочно", callbacks, {}, moment));
    EXPECT_EQ(messages, QStringList{kFailed});
    EXPECT_TRUE(zakFiles(server.path("")).isEmpty()) << "the remote file is removed";
    EXPECT_TRUE(zakFiles(workDir).isEmpty());
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("orderlist"), 0);
    EXPECT_EQ(count("ordernow"), 2);
    // Only FTP logs the failed upload; on SFTP nothing is logged.
    EXPECT_EQ(logged, server.isSftp() ? QStringList() : QStringList{"Отправка заказа;Отправка не удалась"});
}

TEST_P(OrderSendingSequence, AResendCarriesTheArchivedOrderWithTodaysBasePriceAndMarksIt)
{
    TestServer server(GetParam());
    fillOrder();
    // The original sending is a day earlier. The re-sends below name their file by their own day,
    // 02.03.2026.
    ASSERT_TRUE(ordersending::SendOrder(server.connect(), *database, workDir, "12345", QString(), callbacks, {},
                                        moment.addDays(-1)));
    // The guid stored with the archived order must reappear in the re-sent file.
    const QString guid = rows("SELECT guid FROM orderlist").value(0);
    // Between the sendings the base price of 101 changes and 102 leaves the price table. The
    // re-sent file therefore carries 101 with base price 101,5 and has no line for 102.
    db::exec(*database, QStringLiteral("UPDATE price SET pricebs = 101.5 WHERE code = '101'"));
    db::exec(*database, QStringLiteral("DELETE FROM price WHERE code = '102'"));

    messages.clear();
    bool shown = false;
    ASSERT_TRUE(ordersending::ReSendOrder(server.connect(), *database, 1, workDir, "12345", callbacks,
                                          ordersending::Hooks{{}, [&] { shown = true; }}, moment));
    EXPECT_EQ(messages, QStringList{"Заявка отправлена!!!"});
    EXPECT_TRUE(shown);
    EXPECT_FALSE(server.connected());
    // The status becomes "Повтор!" followed by the re-send's moment as yyyy.MM.dd.HH.mm.ss.
    EXPECT_EQ(rows("SELECT status FROM orderlist"), QStringList{"Повтор!2026.03.02.10.15.30"});
    // There is one file per account and day. Its line holds code, price, quantity, sum, base
    // price, the re-send's date and time, the new status and the guid, and ends with CR LF.
    EXPECT_EQ(server.read("12345_02.03.2026.zak"),
              ansi("101;95,00;3;285;101,5;02.03.2026;10.15.30;Повтор!2026.03.02.10.15.30;" + guid + ";\r\n"));
    EXPECT_TRUE(zakFiles(workDir).isEmpty());

    // A second re-send the same day would have the same name: while the first is on the server nothing is
    // uploaded or changed.
    messages.clear();
    // Kept so the test can show that the refused re-send leaves the server's file byte for byte as
    // it was.
    const QByteArray first = server.read("12345_02.03.2026.zak");
    EXPECT_FALSE(
        ordersending::ReSendOrder(server.connect(), *database, 1, workDir, "12345", callbacks, {}, moment.addSecs(1)));
    EXPECT_EQ(messages, QStringList{"Сегодня уже отправлен повторный заказ, который сервер ещё не обработал. "
                                    "Повторите отправку позднее."});
    EXPECT_EQ(server.read("12345_02.03.2026.zak"), first);
    EXPECT_EQ(rows("SELECT status FROM orderlist"), QStringList{"Повтор!2026.03.02.10.15.30"});
    EXPECT_TRUE(zakFiles(workDir).isEmpty());
    EXPECT_FALSE(server.connected());

    // Once the server has taken it, the next re-send goes.
    QFile::remove(server.path("12345_02.03.2026.zak"));
    ASSERT_TRUE(
        ordersending::ReSendOrder(server.connect(), *database, 1, workDir, "12345", callbacks, {}, moment.addSecs(1)));
    // The status stamp moves to the later second, 10.15.31, and the server's file is replaced by
    // one that carries it.
    EXPECT_EQ(rows("SELECT status FROM orderlist"), QStringList{"Повтор!2026.03.02.10.15.31"});
    EXPECT_TRUE(server.read("12345_02.03.2026.zak").contains("10.15.31"));
}

} // namespace

namespace
{

// A lost confirmation leaves the order in the outbox; the next sending finds the file and archives it.
TEST_P(OrderSendingSequence, AConfirmationLostAfterTheUploadIsSettledAtTheNextSending)
{
    FtpPeer::Options ftp;
    // Both transports store the whole .zak and then give no reply, so the client cannot learn the
    // outcome.
    ftp.dropAfterStor = "*.zak";
    SshPeer::Options ssh;
    ssh.dropAfterUploadMask = "*.zak";
    TestServer server(GetParam(), ftp, ssh);
    server.timeoutMs = 3000; // what the client waits for a reply that does not come
    fillOrder();
    EXPECT_FALSE(
        ordersending::SendOrder(server.connect(), *database, workDir, "12345", "срочно", callbacks, {}, moment));
    // Only the last message is compared, but no failure message may appear at all: the outcome is
    // unknown, not failed.
    EXPECT_EQ(messages.last(), ordersending::kUnconfirmed);
    EXPECT_FALSE(messages.contains(kFailed));
    EXPECT_EQ(zakFiles(server.path("")), QStringList{sentName(moment, "срочно")}) << "the whole file is there";
    // The unconfirmed sending is kept as one outbox record; nothing is archived and the current
    // order is untouched.
    EXPECT_EQ(count("outbox"), 1);
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("orderlist"), 0);
    EXPECT_EQ(count("ordernow"), 2) << "the current order stays as it is";
    EXPECT_TRUE(zakFiles(workDir).isEmpty());

    // The next sending archives it as a confirmed sending would have, and has nothing left to send.
    messages.clear();
    int settled = 0;
    // The first member of Hooks runs once per settled sending. The call returns false because the
    // current order is empty after the settle.
    EXPECT_FALSE(ordersending::SendOrder(server.connect(), *database, workDir, "12345", "другой", callbacks,
                                         ordersending::Hooks{[&] { ++settled; }, {}}, moment.addSecs(60)));
    EXPECT_EQ(messages, (QStringList{ordersending::kSettled, "Нет позиций для отправки!!!"}));
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(count("outbox"), 0);
    // The archive holds the first sending with its own comment "срочно", not this call's "другой".
    EXPECT_EQ(rows("SELECT id, quantity, summ, status, message FROM orderlist"),
              QStringList{"1|2|310.0|Отправлено!|срочно"});
    EXPECT_EQ(count("orders"), 2);
    EXPECT_EQ(count("ordernow"), 0);
    EXPECT_EQ(zakFiles(server.path("")).size(), 1) << "nothing sent twice";
}

// A recorded file that is not on the server is forgotten; one of another size is removed there first. Then
// the sending goes on as usual.
TEST_P(OrderSendingSequence, ARecordOfAFileThatIsAbsentOrOfAnotherSizeIsDropped)
{
    TestServer server(GetParam());
    fillOrder();
    // Two order files with different seconds and comments, and so with different names, each
    // recorded for this test's transport.
    const orderfile::SentOrder absent = orderfile::buildOrderFile(*database, workDir, "12345", "a", moment);
    const orderfile::SentOrder other = orderfile::buildOrderFile(*database, workDir, "12345", "b", moment.addSecs(1));
    outbox::record(*database, server.isSftp() ? "sftp" : "ftp", absent);
    outbox::record(*database, server.isSftp() ? "sftp" : "ftp", other);
    outbox::record(*database, server.isSftp() ? "ftp" : "sftp", other); // the other transport's: left alone
    // The server holds "part" under the second name, a size other than the recorded one, while the
    // first name is absent there.
    server.write(other.fileName, "part");
    QFile::remove(absent.filePath);
    QFile::remove(other.filePath);

    ASSERT_TRUE(ordersending::SendOrder(server.connect(), *database, workDir, "12345", "срочно", callbacks, {},
                                        moment.addSecs(60)));
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});
    EXPECT_FALSE(server.exists(other.fileName));
    EXPECT_EQ(zakFiles(server.path("")), QStringList{sentName(moment.addSecs(60), "срочно")});
    // The other transport's record is left alone. A count of one shows that the dropped records
    // and this sending leave no other record behind.
    EXPECT_EQ(count("outbox"), 1);
    EXPECT_EQ(count("orderlist"), 1);
}

// The client killed between the upload and the archive: the next sending settles the file it left.
TEST_P(OrderSendingSequence, AClientKilledBetweenTheUploadAndTheArchiveIsSettledAtTheNextSending)
{
    FtpPeer::Options ftp;
    // Each server stalls after storing the .zak, so the child blocks waiting for a reply until it
    // is killed.
    ftp.stallAfterStor = "*.zak";
    SshPeer::Options ssh;
    ssh.stallAfterUploadMask = "*.zak";
    TestServer server(GetParam(), ftp, ssh);
    fillOrder();
    const QString expected = sentName(moment, "срочно");

    QProcess child;
    QProcessEnvironment environment = childTestEnvironment();
    const int port = server.isSftp() ? server.sshPeer()->port() : server.ftpPeer()->port();
    // Five newline-separated values that the child reads by position: transport, port, database
    // file, work directory and known-hosts file.
    environment.insert("ZELVANO_SENDING_CHILD", QStringList{server.isSftp() ? "sftp" : "ftp", QString::number(port),
                                                            dir.file("base.abs"), workDir, dir.file("known_hosts")}
                                                    .join('\n'));
    child.setProcessEnvironment(environment);
    // The child is this same test binary, filtered to the single child test.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SendingChild.SendsTheCurrentOrderOverTheGivenServer"});
    ASSERT_TRUE(child.waitForStarted());
    // The upload is complete when the server's copy has the size written after '@' in the expected
    // name: "…@176.zak" gives 176.
    const auto uploaded = [&] {
        return QFileInfo(server.path(expected)).size() == expected.section('@', 1).section('.', 0, 0).toLongLong();
    };
    ASSERT_TRUE(QTest::qWaitFor(uploaded, 30000)) << child.readAllStandardOutput().toStdString();
    // Killed after the upload but before any reply, so its outbox record stays and nothing is
    // archived.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(count("outbox"), 1);
    EXPECT_EQ(count("orderlist"), 0);

    // A different comment shows that the settled archive keeps the first sending's comment. The
    // call returns false because nothing is left to send.
    EXPECT_FALSE(ordersending::SendOrder(server.connect(), *database, workDir, "12345", "другой", callbacks, {},
                                         moment.addSecs(60)));
    EXPECT_EQ(messages, (QStringList{ordersending::kSettled, "Нет позиций для отправки!!!"}));
    EXPECT_EQ(rows("SELECT quantity, status, message FROM orderlist"), QStringList{"2|Отправлено!|срочно"});
    EXPECT_EQ(count("ordernow"), 0);
    EXPECT_EQ(count("outbox"), 0);
    EXPECT_EQ(zakFiles(server.path("")), QStringList{expected});
}

// The server holds the whole file, but the archive cannot take the order: the file is removed there, so that
// the wholesaler never processes an order the archive does not know, and nothing stays in the outbox.
TEST_P(OrderSendingSequence, AnOrderTheArchiveCannotTakeIsRemovedFromTheServer)
{
    TestServer server(GetParam());
    fillOrder();
    // The trigger aborts every insert into orderlist, so archiving fails after the upload has
    // stored the file.
    db::exec(*database,
             QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON orderlist BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The archive failure reaches the caller as an exception. The checks below show that by then
    // the remote file and the outbox record are gone.
    EXPECT_ANY_THROW(
        ordersending::SendOrder(server.connect(), *database, workDir, "12345", "срочно", callbacks, {}, moment));
    EXPECT_TRUE(zakFiles(server.path("")).isEmpty());
    EXPECT_EQ(count("outbox"), 0);
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("orderlist"), 0);
    EXPECT_EQ(count("ordernow"), 2);
    EXPECT_TRUE(zakFiles(workDir).isEmpty());
}

// The child of AClientKilledBetweenTheUploadAndTheArchiveIsSettledAtTheNextSending: sends the current order of the
// given database over the given server, at the test's moment, and is killed while it waits for the server's answer.
// Skipped when run on its own.
TEST(SendingChild, SendsTheCurrentOrderOverTheGivenServer)
{
    // The parent passes its five values through one newline-joined variable.
    const QStringList given = qEnvironmentVariable("ZELVANO_SENDING_CHILD").split('\n');
    // Any other count, as in an ordinary run of the suite, skips the test.
    if (given.size() != 5)
        GTEST_SKIP() << "run by AClientKilledBetweenTheUploadAndTheArchiveIsSettledAtTheNextSending";
    // The child opens the parent's database file, so the outbox record it writes is what the
    // parent counts afterwards.
    auto database = db::open(given[2]);
    std::unique_ptr<Road> road;
    FtpClient ftp;
    SftpClient sftp{HostKeyStore(given[4])};
    const FtpPeer::Options account;
    if (given[0] == "ftp") {
        ftp.setHost("127.0.0.1");
        ftp.setPort(given[1].toInt());
        ftp.setUser(account.user);
        ftp.setPassword(account.password);
        ASSERT_TRUE(ftp.connect());
        road = std::make_unique<FtpRoad>(ftp);
    } else {
        sftp.open("127.0.0.1", given[1].toInt(), account.user, account.password);
        road = std::make_unique<SftpRoad>(sftp, QString());
    }
    // Same account, comment and moment as the parent, so the file name matches the parent's
    // expected name; callbacks and hooks are left empty.
    ordersending::SendOrder(*road, *database, given[3], "12345", "срочно", {}, {},
                            QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30)));
    // Reached only if SendOrder returned instead of waiting on the stalled server.
    ADD_FAILURE() << "the sending was to wait for the server until it was killed";
}

} // namespace

// Instantiates the parameterised suite; GetParam() selects the transport each TEST_P runs over.
ON_BOTH_TRANSPORTS(OrderSendingSequence);
