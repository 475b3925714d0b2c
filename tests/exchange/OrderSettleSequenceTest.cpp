// A sending whose outcome the client could not learn is settled exactly: the lines it sent are archived as they
// were sent, and only those that still hold the quantity sent leave the current order; a failure after the upload
// began counts as one only once the file is known to be gone from the server.
#include "SequenceFixture.h"

#include "app/exchange/OrderSending.h"
#include "support/Rows.h"

#include <QFile>
#include <functional>

namespace
{

const QString kFailed = "Отправка не удалась.Проверьте Интеренет соединение и попробуйте отправить заказ снова";
const QString kSettledKept = "Заказ, переданный ранее без подтверждения, получен сервером и записан в архив заказов. "
                             "Строки, изменённые после той отправки, оставлены в текущем заказе.";
const QString kUnconfirmedLine = "Отправка заказа;Передан без подтверждения";
const QString kArchivedLine = "Отправка заказа;Добавление заказа в БД успешно";
const QString kUploadedLine = "Отправка заказа;отправлено успешно";

class OrderSettleSequence : public SequenceFixture
{
  protected:
    OrderSettleSequence()
    {
        insertSendingProduct(*database, "101", "АСПИРИН", "95,00", 100);
        insertSendingProduct(*database, "102", "БИНТ", "12,50", 12.5);
        insertSendingProduct(*database, "103", "ВАТА", "7,00", 7);
        insertSendingProduct(*database, "104", "ГРЕЛКА", "150,00", 150);
    }
    void addLine(const QString& code, int quantity, double summ)
    {
        insertRow(*database, "ordernow", {{"code", code}, {"quantity", quantity}, {"summ", summ}});
    }
    void fillOrder()
    {
        addLine("102", 2, 25.0);
        addLine("101", 3, 285.0);
    }
    void restart()
    {
        for (const char* table : {"ordernow", "orders", "orderlist", "outbox"})
            db::exec(*database, QStringLiteral("DELETE FROM ") + QLatin1String(table));
        messages.clear();
        logged.clear();
    }
    QStringList rows(const std::string& sql) const { return queryRows(*database, sql); }
    // The archive line by line, with the quantities and sums it keeps.
    QStringList archived() const { return rows("SELECT id, Code, quantity, summ FROM orders ORDER BY id, Code"); }
    QStringList current() const { return rows("SELECT code, quantity FROM ordernow ORDER BY code"); }
    bool send(Road& road, const QDateTime& when)
    {
        return ordersending::SendOrder(road, *database, workDir, "12345", "срочно", callbacks, {}, when);
    }
    // The name of the sending of fillOrder() at `when`.
    static QString sentName(const QDateTime& when)
    {
        const qint64 size = 2 * (10 + 8 + 38 + 5 + 2) + codepage::toCp1251(QStringLiteral("срочно")).size() * 2 +
                            QByteArray("101;95,00;3;285;100").size() + QByteArray("102;12,50;2;25;12,5").size();
        return "12345_" + when.toString("yyyy.MM.dd_HH.mm.ss") + "@" + QString::number(size) + ".zak";
    }
    // A server on which the upload of the sending at `moment` is stored whole and then its reply is lost.
    std::unique_ptr<TestServer> losingTheReplyOf(const QString& name)
    {
        FtpPeer::Options ftp;
        ftp.dropAfterStor = name;
        SshPeer::Options ssh;
        ssh.dropAfterUploadMask = name;
        auto server = std::make_unique<TestServer>(GetParam(), ftp, ssh);
        server->timeoutMs = 3000;
        return server;
    }

    const QDateTime moment{QDate(2026, 3, 2), QTime(10, 15, 30)};
};

// What the operator did to the current order between an unconfirmed sending and the next one.
TEST_P(OrderSettleSequence, TheSettleRemovesExactlyWhatWasSent)
{
    const QStringList firstOrder{"1|101|3|285.0", "1|102|2|25.0"};
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList currentAfterSettle; // code|quantity
        QStringList nextOrder;          // what the sending after the settle archives
    } cases[] = {
        {"emptied and other products added",
         [&] {
             db::exec(*database, QStringLiteral("DELETE FROM ordernow"));
             addLine("103", 1, 7.0);
             addLine("104", 4, 600.0);
         },
         {"103|1", "104|4"},
         {"2|103|1|7.0", "2|104|4|600.0"}},
        {"a quantity changed",
         [&] { db::exec(*database, "UPDATE ordernow SET quantity = 5, summ = 475 WHERE code = '101'"); },
         {"101|5"},
         {"2|101|5|475.0"}},
        {"a line deleted and another added",
         [&] {
             db::exec(*database, QStringLiteral("DELETE FROM ordernow WHERE code = '102'"));
             addLine("103", 1, 7.0);
         },
         {"103|1"},
         {"2|103|1|7.0"}},
        {"a line deleted",
         [&] { db::exec(*database, QStringLiteral("DELETE FROM ordernow WHERE code = '102'")); },
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto server = losingTheReplyOf(sentName(moment));
        fillOrder();
        EXPECT_FALSE(send(server->connect(), moment));
        EXPECT_EQ(messages, QStringList{ordersending::kUnconfirmed});
        c.change();

        messages.clear();
        EXPECT_FALSE(send(server->connect(), moment.addSecs(60)));
        EXPECT_EQ(archived(), firstOrder) << "the lines as they were sent";
        EXPECT_EQ(current(), c.currentAfterSettle);
        EXPECT_EQ(zakFiles(server->path("")), QStringList{sentName(moment)}) << "nothing sent with the settle";
        EXPECT_EQ(count("outbox"), 0);
        if (c.currentAfterSettle.isEmpty()) {
            EXPECT_EQ(messages, (QStringList{ordersending::kSettled, "Нет позиций для отправки!!!"}));
            continue;
        }
        // The operator has seen what stayed; the next sending carries it.
        EXPECT_EQ(messages, QStringList{kSettledKept});
        messages.clear();
        EXPECT_TRUE(send(server->connect(), moment.addSecs(120)));
        EXPECT_EQ(messages, QStringList{"Обмен завершен"});
        EXPECT_EQ(archived(), firstOrder + c.nextOrder);
        EXPECT_EQ(current(), QStringList{});
        EXPECT_EQ(zakFiles(server->path("")).size(), 2);
    }
}

// A failure after the upload began, on either transport: unconfirmed (and only that is said) while the file may
// be on the server; a failure once the server has removed it.
TEST_P(OrderSettleSequence, AFailureAfterTheUploadIsOneOnlyOnceTheFileIsGone)
{
    const bool sftp = GetParam() == Transport::Sftp;
    const QString name = sentName(moment);
    FtpPeer::Options errorRefused, errorRemoved, dropped;
    SshPeer::Options closeRefused, closeRemoved, droppedSsh;
    errorRefused.errorAfterStor = errorRemoved.errorAfterStor = name;
    errorRefused.refuseDele = name;
    closeRefused.closeErrorMask = closeRemoved.closeErrorMask = name;
    closeRefused.refuseRemoveMask = name;
    dropped.dropAfterStor = name;
    droppedSsh.dropAfterUploadMask = name;
    const struct {
        const char* what;
        FtpPeer::Options ftp;
        SshPeer::Options ssh;
        bool mayBeThere; // the client could not make sure that the file is gone
    } cases[] = {
        {"an error reply to the stored upload, its removal refused", errorRefused, closeRefused, true},
        {"an error reply to the stored upload, its removal done", errorRemoved, closeRemoved, false},
        {"the connection dropped after the stored upload", dropped, droppedSsh, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        TestServer server(GetParam(), c.ftp, c.ssh);
        server.timeoutMs = 3000;
        fillOrder();
        EXPECT_FALSE(send(server.connect(), moment));
        EXPECT_EQ(count("orders"), 0);
        EXPECT_EQ(current(), (QStringList{"101|3", "102|2"}));
        if (!c.mayBeThere) {
            EXPECT_EQ(messages.last(), kFailed);
            EXPECT_FALSE(messages.contains(ordersending::kUnconfirmed));
            EXPECT_FALSE(server.exists(name));
            EXPECT_EQ(count("outbox"), 0);
            EXPECT_EQ(logged, sftp ? QStringList() : QStringList{"Отправка заказа;Отправка не удалась"});
            continue;
        }
        EXPECT_EQ(messages, QStringList{ordersending::kUnconfirmed}) << "one outcome, one message";
        EXPECT_EQ(logged, QStringList{kUnconfirmedLine});
        EXPECT_TRUE(server.exists(name));
        EXPECT_EQ(count("outbox"), 1);

        // The next sending finds it, archives it and logs it as a confirmed sending, after the unconfirmed line.
        messages.clear();
        EXPECT_FALSE(send(server.connect(), moment.addSecs(60)));
        EXPECT_EQ(messages, (QStringList{ordersending::kSettled, "Нет позиций для отправки!!!"}));
        EXPECT_EQ(archived(), (QStringList{"1|101|3|285.0", "1|102|2|25.0"}));
        EXPECT_EQ(rows("SELECT id, quantity, status, message FROM orderlist"), QStringList{"1|2|Отправлено!|срочно"});
        EXPECT_EQ(current(), QStringList{});
        EXPECT_EQ(logged, sftp ? (QStringList{kUnconfirmedLine, kArchivedLine})
                               : (QStringList{kUnconfirmedLine, kUploadedLine, kArchivedLine}));
    }
}

// A re-sending whose reply was lost is unconfirmed too; the next re-sending settles it as a confirmed one would
// have left the archive, and then finds its file still waiting on the server.
TEST_P(OrderSettleSequence, AReSendingWhoseReplyWasLostIsSettledLater)
{
    auto server = losingTheReplyOf("12345_02.03.2026.zak");
    fillOrder();
    ASSERT_TRUE(send(server->connect(), moment.addDays(-1)));

    messages.clear();
    EXPECT_FALSE(ordersending::ReSendOrder(server->connect(), *database, 1, workDir, "12345", callbacks, {}, moment));
    EXPECT_EQ(messages, QStringList{ordersending::kUnconfirmed});
    EXPECT_EQ(rows("SELECT status FROM orderlist"), QStringList{"Отправлено!"});
    EXPECT_TRUE(server->exists("12345_02.03.2026.zak"));

    messages.clear();
    EXPECT_FALSE(
        ordersending::ReSendOrder(server->connect(), *database, 1, workDir, "12345", callbacks, {}, moment.addSecs(1)));
    EXPECT_EQ(messages, (QStringList{ordersending::kSettled, ordersending::kResendPending}));
    EXPECT_EQ(rows("SELECT status FROM orderlist"), QStringList{"Повтор!2026.03.02.10.15.30"});
    EXPECT_EQ(archived(), (QStringList{"1|101|3|285.0", "1|102|2|25.0"}));
}

} // namespace

ON_BOTH_TRANSPORTS(OrderSettleSequence);
