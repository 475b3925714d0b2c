#include "SequenceFixture.h"

#include "app/exchange/OrderSending.h"

#include <QDir>
#include <QRegularExpression>

namespace
{

const QString kFailed = "Отправка не удалась.Проверьте Интеренет соединение и попробуйте отправить заказ снова";

class OrderSendingSequence : public SequenceFixture
{
  protected:
    void addProduct(const QString& code, const QString& name, const QString& price, double pricebs)
    {
        SQLite::Statement insert(*database, "INSERT INTO price (code, name, producer, price, ExpirationDate, balance, "
                                            "prepacking, pricebs, \"limit\", deficit) VALUES (:c, :n, 'Завод', :p, "
                                            "'01.01.2030', '7', '10', :bs, 0, 0)");
        db::bind(insert, ":c", code);
        db::bind(insert, ":n", name);
        db::bind(insert, ":p", price);
        db::bind(insert, ":bs", pricebs);
        insert.exec();
    }
    void addLine(const QString& code, int quantity, double summ)
    {
        SQLite::Statement insert(*database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:c, :q, :s)");
        db::bind(insert, ":c", code);
        db::bind(insert, ":q", quantity);
        db::bind(insert, ":s", summ);
        insert.exec();
    }
    void fillOrder()
    {
        addProduct("102", "БИНТ", "12,50", 12.5);
        addProduct("101", "АСПИРИН", "95,00", 100);
        addLine("102", 2, 25.0);
        addLine("101", 3, 285.0);
    }
    QStringList rows(const std::string& sql) const { return queryRows(*database, sql); }
    // The sending's file name and size for `moment` with the order of fillOrder() and `comment`.
    static QString sentName(const QDateTime& moment, const QString& comment)
    {
        const qint64 size = 2 * (10 + 8 + 38 + 5 + 2) + codepage::toCp1251(comment).size() * 2 +
                            QByteArray("101;95,00;3;285;100").size() + QByteArray("102;12,50;2;25;12,5").size();
        return "12345_" + moment.toString("yyyy.MM.dd_HH.mm.ss") + "@" + QString::number(size) + ".zak";
    }
    const QDateTime moment{QDate(2026, 3, 2), QTime(10, 15, 30)};
};

TEST_P(OrderSendingSequence, AConfirmedFileIsArchivedAndTheSentLinesLeave)
{
    TestServer server(GetParam());
    fillOrder();
    bool sentHook = false;
    ASSERT_TRUE(ordersending::SendOrder(
        server.connect(), *database, workDir, "12345", "срочно", callbacks, [&] { sentHook = server.connected(); },
        moment));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});
    EXPECT_EQ(zakFiles(server.path("")), QStringList{sentName(moment, "срочно")});
    EXPECT_EQ(rows("SELECT id, quantity, summ, status, message FROM orderlist"),
              QStringList{"1|2|310.0|Отправлено!|срочно"});
    EXPECT_EQ(count("orders"), 2);
    EXPECT_EQ(count("ordernow"), 0);
    EXPECT_TRUE(sentHook) << "the window's part runs while the road is open";
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(zakFiles(workDir).isEmpty());
    // The line of a good upload is FTP's; the archive's line comes on both.
    const QStringList ftpLines{"Отправка заказа;отправлено успешно", "Отправка заказа;Добавление заказа в БД успешно"};
    EXPECT_EQ(logged, server.isSftp() ? ftpLines.mid(1) : ftpLines);
}

TEST_P(OrderSendingSequence, AFileTheServerHoldsWithAnotherSizeIsRemovedAndTheOrderStays)
{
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
    EXPECT_EQ(logged, server.isSftp() ? QStringList() : QStringList{"Отправка заказа;Отправка не удалась"});
}

TEST_P(OrderSendingSequence, AResendCarriesTheArchivedOrderWithTodaysBasePriceAndMarksIt)
{
    TestServer server(GetParam());
    fillOrder();
    ASSERT_TRUE(ordersending::SendOrder(server.connect(), *database, workDir, "12345", QString(), callbacks, {},
                                        moment.addDays(-1)));
    const QString guid = rows("SELECT guid FROM orderlist").value(0);
    db::exec(*database, QStringLiteral("UPDATE price SET pricebs = 101.5 WHERE code = '101'"));
    db::exec(*database, QStringLiteral("DELETE FROM price WHERE code = '102'"));

    messages.clear();
    bool shown = false;
    ASSERT_TRUE(ordersending::ReSendOrder(
        server.connect(), *database, 1, workDir, "12345", callbacks, [&] { shown = true; }, moment));
    EXPECT_EQ(messages, QStringList{"Заявка отправлена!!!"});
    EXPECT_TRUE(shown);
    EXPECT_FALSE(server.connected());
    EXPECT_EQ(rows("SELECT status FROM orderlist"), QStringList{"Повтор!2026.03.02.10.15.30"});
    EXPECT_EQ(server.read("12345_02.03.2026.zak"),
              ansi("101;95,00;3;285;101,5;02.03.2026;10.15.30;Повтор!2026.03.02.10.15.30;" + guid + ";\r\n"));
    EXPECT_TRUE(zakFiles(workDir).isEmpty());

    // A second re-send the same day has the same name.
    ASSERT_TRUE(
        ordersending::ReSendOrder(server.connect(), *database, 1, workDir, "12345", callbacks, {}, moment.addSecs(1)));
    EXPECT_EQ(rows("SELECT status FROM orderlist"), QStringList{"Повтор!2026.03.02.10.15.31"});
    EXPECT_EQ(zakFiles(server.path("")).size(), 2) << "the second re-send replaces the first";
    EXPECT_TRUE(server.read("12345_02.03.2026.zak").contains("10.15.31"));
}

ON_BOTH_TRANSPORTS(OrderSendingSequence);

} // namespace
