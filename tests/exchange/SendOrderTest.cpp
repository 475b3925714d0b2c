/*
 * Tests the send and re-send buttons of the main window against local FTP and SFTP peers. Each
 * test fills the price and ordernow tables through the helpers, answers the confirmation question
 * through the fixture's answers list, and answers warning dialogs through watchWarnings. It then
 * presses SendOrderButton or ReSendOrderButton. The checks cover the uploaded .zak file's name and
 * bytes, the orderlist and orders tables, which ordernow lines remain, the log lines, and the
 * enabled button and closed session afterwards. Failure cases use peer options that report a wrong
 * size, cut an upload short or drop the reply, plus a closed port, and check what stays local and
 * what is removed remotely.
 */
#include "RoadTestFixture.h"
#include "SequenceFixture.h"
#include "support/Controls.h"

#include "app/exchange/Connection.h"
#include "app/exchange/OrderSending.h"
#include "app/exchange/WindowExchange.h"
#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"
#include "support/ClosedPort.h"
#include "support/Rows.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>

namespace
{

// The message a wrong stored size and a short SFTP upload both end with.
const QString kFailed = "Отправка не удалась.Проверьте Интеренет соединение и попробуйте отправить заказ снова";
// A GUID in braces with uppercase hex digits, as carried by the ninth field of every line in a
// sent file; kSentName below splits the sent file's name into date parts, time and byte size.
const QRegularExpression kGuid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
// 12345_YYYY.MM.DD_hh.mm.ss@size.zak
const QRegularExpression kSentName("^12345_(\\d{4})\\.(\\d{2})\\.(\\d{2})_(\\d{2}\\.\\d{2}\\.\\d{2})@(\\d+)\\.zak$");

class SendOrderTest : public RoadFixture
{
  protected:
    // As the refusal test relies on, `limit` is the minimum quantity per line and a nonzero
    // `deficit` marks a special product; both default to 0.
    static void addProduct(TMainForm& form, const QString& code, const QString& name, const QString& price,
                           double pricebs, int limit = 0, int deficit = 0)
    {
        insertSendingProduct(*form.DataBase, code, name, price, pricebs, limit, deficit);
    }
    // QVariant lets a test leave quantity and summ NULL.
    static void addLine(TMainForm& form, const QString& code, const QVariant& quantity, const QVariant& summ)
    {
        insertRow(*form.DataBase, "ordernow", {{"code", code}, {"quantity", quantity}, {"summ", summ}});
    }
    // Two products in the list and a line whose product has left it.
    static void fillOrder(TMainForm& form)
    {
        // Product 102 has a minimum of 2 and gets exactly 2, so it passes the quantity check;
        // 101's base price of 100 differs from its price of 95,00, so the file shows which one
        // goes where.
        addProduct(form, "102", "БИНТ", "12,50", 12.5, 2);
        addProduct(form, "101", "АСПИРИН", "95,00", 100);
        addLine(form, "102", 2, 25.0);
        addLine(form, "101", 3, 285.0);
        // Product 999 is absent from the price table; this line must stay in ordernow.
        addLine(form, "999", 1, 10.0);
    }
    // Each row comes back as its columns joined with '|', as the expectations spell them.
    static QStringList rows(TMainForm& form, const std::string& sql) { return queryRows(*form.DataBase, sql); }

    // Answers the warning dialogs as they come, from warningAnswers ("OK" for true, "Отмена" for false, "Отмена"
    // once they run out), and keeps what each one showed in warnings.
    void watchWarnings(TMainForm* owner)
    {
        // Polls every 10 ms while the click is handled; parented to the form, so it is deleted
        // with it.
        auto* timer = new QTimer(owner);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [this, owner] {
            TAttentionForm* dialog = owner->dialogs.AttentionForm;
            // Ticks with no visible dialog do nothing.
            if (!dialog || !dialog->isVisible())
                return;
            // Keeps the four labels and the memo text, in that order, as one entry.
            warnings << QStringList{dialog->Label1->text(), dialog->Label2->text(), dialog->Label3->text(),
                                    dialog->Label4->text(), dialog->Memo1->toPlainText()};
            // Answers are taken front first; once they run out, Button2 (Отмена) is pressed.
            const bool ok = warningAnswers.isEmpty() ? false : warningAnswers.takeFirst();
            (ok ? dialog->Button1 : dialog->Button2)->click();
        });
        timer->start();
    }

    // The bytes of a sent order file: one line per product, nine fields each followed by ";".
    static QByteArray expectedFile(const QStringList& lines, const QString& date, const QString& time,
                                   const QString& comment, const QString& guid)
    {
        // Each product line gets date, time, comment and guid appended, each followed by ';', then
        // CRLF. For example, "101;95,00;3;285;100" becomes
        // "101;95,00;3;285;100;<date>;<time>;<comment>;<guid>;\r\n".
        QString text;
        for (const QString& l : lines)
            text += l + ';' + date + ';' + time + ';' + comment + ';' + guid + ";\r\n";
        return codepage::toCp1251(text);
    }

    // Answers for warning dialogs, taken front first.
    QList<bool> warningAnswers;
    // One entry of five texts per dialog shown.
    QList<QStringList> warnings;
};

TEST_F(SendOrderTest, FtpUploadsTheOrderFileThenArchivesItAndEmptiesTheSentLines)
{
    FtpPeer peer;
    layOutServer(peer);
    useDirectFtp(peer);
    auto form = startClient(false);
    fillOrder(*form);
    // The semicolon and line break in the comment must appear as spaces in the file so its fields
    // stay intact, while orderlist keeps the text as typed.
    control<QPlainTextEdit>(*form, "MoreInfoMemo")->setPlainText("Звонить;утром\nдо 10");

    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(asked, QStringList{"Текущий заказ будет отправлен! Продолжить?"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});

    const QStringList sent = zakFiles(peer.root());
    ASSERT_EQ(sent.size(), 1);
    const auto name = kSentName.match(sent[0]);
    ASSERT_TRUE(name.hasMatch()) << sent[0].toStdString();
    const QByteArray bytes = peer.read(sent[0]);
    // The size in the name must equal the uploaded file's length.
    EXPECT_EQ(name.captured(5).toLongLong(), bytes.size());
    // Rebuilds dd.MM.yyyy from the name's yyyy.MM.dd parts; the time keeps its dots.
    const QString date = name.captured(3) + '.' + name.captured(2) + '.' + name.captured(1);
    const QString time = name.captured(4);
    // The guid is generated per order, so it is read from field 8 of the first line before
    // building the expected bytes.
    const QString guid = QString::fromLatin1(bytes.left(bytes.indexOf("\r\n"))).section(';', 8, 8);
    EXPECT_TRUE(kGuid.match(guid).hasMatch()) << guid.toStdString();
    // By product name; the line without a product is not sent.
    EXPECT_EQ(bytes,
              expectedFile({"101;95,00;3;285;100", "102;12,50;2;25;12,5"}, date, time, "Звонить утром до 10", guid));

    // quantity 2 counts the two sent lines, and summ 310.0 is 25 + 285.
    EXPECT_EQ(rows(*form, "SELECT id, quantity, summ, status, message, guid FROM orderlist"),
              QStringList{"1|2|310.0|Отправлено!|Звонить;утром\nдо 10|" + guid});
    // OrderDate holds the file's date in ISO form.
    EXPECT_EQ(rows(*form, "SELECT OrderDate FROM orderlist"), QStringList{num::isoDate(num::toDate(date))});
    EXPECT_EQ(rows(*form, "SELECT id, Code, Name, Producer, ExpirationDate, Price, quantity, summ, balance, "
                          "prepacking, lim FROM orders ORDER BY rowid"),
              (QStringList{"1|101|АСПИРИН|Завод|01.01.2030|95,00|3|285.0|7|10|0",
                           "1|102|БИНТ|Завод|01.01.2030|12,50|2|25.0|7|10|2"}));
    EXPECT_EQ(rows(*form, "SELECT code FROM ordernow"), QStringList{"999"}) << "a line without a product stays";
    // After a success, the comment is cleared, no .zak copy stays locally and the FTP session is
    // closed.
    EXPECT_TRUE(control<QPlainTextEdit>(*form, "MoreInfoMemo")->toPlainText().isEmpty());
    EXPECT_TRUE(zakFiles(paths.workDir).isEmpty());
    EXPECT_TRUE(control<QPushButton>(*form, "SendOrderButton")->isEnabled());
    EXPECT_FALSE(form->exchange().FtpClientWWW->isConnected());
    const QByteArray log = dir.read("work/Log.txt");
    EXPECT_TRUE(log.contains(ansi(";Отправка заказа;отправлено успешно;\r\n")));
    EXPECT_TRUE(log.contains(ansi(";Отправка заказа;Добавление заказа в БД успешно;\r\n")));

    // The next order takes the next id.
    addLine(*form, "102", 4, 50.0);
    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(rows(*form, "SELECT id, quantity FROM orderlist ORDER BY id"), (QStringList{"1|2", "2|1"}));
    EXPECT_EQ(rows(*form, "SELECT code FROM ordernow"), QStringList{"999"});
}

TEST_F(SendOrderTest, AServerThatStoresAnotherSizeGetsNothingAndTheOrderStays)
{
    // The order file's name carries its second and its size: every name the next seconds can give reports
    // a size one byte off.
    const QString comment = "срочно";
    // Two lines, each with 10 date bytes, 8 time bytes, a 38-byte GUID, 5 semicolons and CRLF,
    // make 126. The comment is 6 bytes twice, adding 12, and the two 19-byte product fields add
    // 38, giving 176.
    const qint64 size = 2 * (10 + 8 + 38 + 5 + 2) + ansi(comment).size() * 2 +
                        QByteArray("101;95,00;3;285;100").size() + QByteArray("102;12,50;2;25;12,5").size();
    FtpPeer::Options options;
    const QDateTime now = QDateTime::currentDateTime();
    // Covers 30 seconds of possible names, so whichever second the upload lands in, the peer
    // reports 177.
    for (int s = 0; s < 30; ++s)
        options.sizeOffset.insert(
            "12345_" + now.addSecs(s).toString("yyyy.MM.dd_HH.mm.ss") + "@" + QString::number(size) + ".zak", 1);
    FtpPeer peer(options);
    layOutServer(peer);
    useDirectFtp(peer);
    auto form = startClient(false);
    fillOrder(*form);
    control<QPlainTextEdit>(*form, "MoreInfoMemo")->setPlainText(comment);

    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{kFailed});
    const QStringList commands = peer.commands();
    // One upload and one delete: the mismatched remote copy is removed.
    EXPECT_EQ(commands.filter(QRegularExpression("^STOR .*\\.zak$")).size(), 1);
    EXPECT_EQ(commands.filter(QRegularExpression("^DELE .*\\.zak$")).size(), 1);
    EXPECT_TRUE(zakFiles(peer.root()).isEmpty()) << "the remote file is removed";
    EXPECT_TRUE(zakFiles(paths.workDir).isEmpty());
    // Nothing is archived, all 3 ordernow lines and the comment stay, and a failure line is
    // logged.
    EXPECT_EQ(count(*form, "orders"), 0);
    EXPECT_EQ(count(*form, "orderlist"), 0);
    EXPECT_EQ(count(*form, "ordernow"), 3);
    EXPECT_EQ(control<QPlainTextEdit>(*form, "MoreInfoMemo")->toPlainText(), comment);
    EXPECT_TRUE(dir.read("work/Log.txt").contains(ansi(";Отправка заказа;Отправка не удалась;\r\n")));
    EXPECT_TRUE(control<QPushButton>(*form, "SendOrderButton")->isEnabled());
}

TEST_F(SendOrderTest, RefusalsBeforeTheConnectionSendNothing)
{
    // No server is installed: reaching the connection would show its failure.
    auto form = startClient(false);
    // What every refusal must leave: no archive rows, no local file and an enabled button.
    const auto nothingWritten = [&] {
        EXPECT_EQ(count(*form, "orders"), 0);
        EXPECT_EQ(count(*form, "orderlist"), 0);
        EXPECT_TRUE(zakFiles(paths.workDir).isEmpty());
        EXPECT_TRUE(control<QPushButton>(*form, "SendOrderButton")->isEnabled());
    };

    // A No to the confirmation ends silently.
    answers = {false};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_TRUE(messages.isEmpty());

    // A Yes with an empty ordernow gives the no-items message.
    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(messages, QStringList{"Нет позиций для отправки!!!"});

    // Special goods: "Отмена" stops; the dialog names each product once.
    watchWarnings(form.get());
    // 201 is special through its deficit, and 202 has a minimum of 5.
    addProduct(*form, "201", "ОСОБЫЙ", "10,00", 10, 0, 1);
    addProduct(*form, "202", "МАЛО", "10,00", 10, 5);
    // Two lines of 201 still give one name in the dialog.
    addLine(*form, "201", 1, 10.0);
    addLine(*form, "201", 2, 20.0);
    messages.clear();
    answers = {true};
    // Отмена at the special-goods dialog ends with no message and nothing written.
    warningAnswers = {false};
    control<QPushButton>(*form, "SendOrderButton")->click();
    const QStringList special{"Внимание!!!", "В заказе имеются особые позиции товара!!!",
                              "Уточняйте иформацию у вашего менеджера", "Список особых позиций ниже", "ОСОБЫЙ"};
    EXPECT_EQ(warnings, QList<QStringList>{special});
    EXPECT_TRUE(messages.isEmpty());
    nothingWritten();

    // "OK" goes on, to the quantities: 3 under a minimum of 5 and an empty quantity stop the sending, whatever
    // the operator presses.
    addLine(*form, "202", 3, 30.0);
    addLine(*form, "101", QVariant(), QVariant());
    // The product row can be added after its line; only its presence at the press matters.
    addProduct(*form, "101", "АСПИРИН", "95,00", 100);
    warnings.clear();
    answers = {true};
    // The first OK passes the special-goods dialog, and the second answers the quantities dialog,
    // which lists both names one per line.
    warningAnswers = {true, true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(warnings,
              (QList<QStringList>{special,
                                  {"Внимание!!!", "В заказе имеются позиции без указанного количества!!!",
                                   "Ваш заказ не был отправлен", "Список ошибочных позиций ниже", "АСПИРИН\nМАЛО"}}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    nothingWritten();
    // 201 twice, 202 and 101 are all still in ordernow.
    EXPECT_EQ(count(*form, "ordernow"), 4);

    // Without a client code nothing is asked of the server.
    db::exec(*form->DataBase, "UPDATE config SET RegistrationCode = ''");
    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(messages, QStringList{"Нет кода клиента"});
}

// A server that cannot be reached: the connection's own message, then the end of the exchange; nothing is sent,
// recorded or archived, and the session is ended.
TEST_F(SendOrderTest, AServerThatCannotBeReachedEndsTheExchangeAndKeepsTheOrder)
{
    // Nothing listens on this port, so both transports fail to connect to 127.0.0.1.
    const ClosedPort closed;
    install(installini::kDirectFtpHost, hostPort(closed.port()));
    install(installini::kDirectSftpAddress, "127.0.0.1");
    install(installini::kDirectServerUser, "user");
    install(installini::kDirectServerPassword, "secret");
    // Each transport gets a fresh form and its own messages.
    for (const bool sftp : {false, true}) {
        SCOPED_TRACE(sftp ? "SFTP" : "FTP");
        auto form = startClient(sftp, closed.port());
        fillOrder(*form);
        const int lines = count(*form, "ordernow");
        messages.clear();
        answers = {true};
        control<QPushButton>(*form, "SendOrderButton")->click();
        // First the connection's own message, then the end of the exchange.
        ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(sftp ? "Sftp connection failed with message ["
                                                : "Нет интернет подключения или ошибка связи: "))
            << messages[0].toStdString();
        EXPECT_EQ(messages[1], "Обмен завершен");
        EXPECT_EQ(count(*form, "ordernow"), lines);
        EXPECT_EQ(count(*form, "orderlist"), 0);
        // Nothing is queued in outbox either.
        EXPECT_EQ(count(*form, "outbox"), 0);
        EXPECT_TRUE(zakFiles(paths.workDir).isEmpty());
        // Both sessions end closed whichever transport was tried.
        EXPECT_FALSE(form->exchange().FtpClientWWW->isConnected());
        EXPECT_FALSE(form->exchange().SFTPClient->isOpen());
        EXPECT_TRUE(control<QPushButton>(*form, "SendOrderButton")->isEnabled());
    }
}

TEST_F(SendOrderTest, SftpSendsBelowTheServersBaseAndResendsIntoTheLoginDirectory)
{
    SshPeer::Options options;
    // Only names ending in _dd.MM.yyyy.zak for today are cut short, which matches the re-send's
    // name but not the first send's, so only the re-send fails.
    options.shortUploadMask = "*_" + QDate::currentDate().toString("dd.MM.yyyy") + ".zak";
    SshPeer peer(options);
    // The hosting server's base directory; the server files are copied under it so the first send
    // finds them there.
    const QString home = exchange::sftpHome(exchange::Server::Hosting);
    layOutServer(peer);
    peer.write(home + "Contractors.abf", peer.read("Contractors.abf"));
    peer.write(home + "12345.ini", configLine("0"));
    useHostingSftp(peer);
    auto form = startClient(true);
    control<QCheckBox>(*form, "CheckBox1")->setChecked(false);
    fillOrder(*form);

    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});
    // The first send lands under the base directory.
    const QStringList sent = zakFiles(peer.path(home));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(kSentName.match(sent[0]).hasMatch()) << sent[0].toStdString();
    EXPECT_EQ(count(*form, "orderlist"), 1);
    EXPECT_FALSE(form->exchange().SFTPClient->isOpen());
    EXPECT_TRUE(dir.read("work/Log.txt").contains(ansi(";Отправка заказа;Добавление заказа в БД успешно;")));
    EXPECT_FALSE(dir.read("work/Log.txt").contains(ansi("отправлено успешно"))) << "that line is FTP's";

    // A re-send whose upload arrives short: the remote file goes, the status stays.
    form->setActiveTab(1);
    ASSERT_EQ(control<DataGrid>(*form, "ZakazyTableEh")->rowCount(), 1);
    control<DataGrid>(*form, "ZakazyTableEh")->setCurrentRow(0);
    messages.clear();
    answers = {true};
    control<QPushButton>(*form, "ReSendOrderButton")->click();
    EXPECT_EQ(asked.last(), "Вы действительно хотите повторно отправить текущий заказ?");
    EXPECT_EQ(messages, QStringList{kFailed});
    // The re-send goes to the login directory, and its short copy there is deleted; the status
    // keeps the first send's text.
    EXPECT_TRUE(zakFiles(peer.root()).isEmpty());
    EXPECT_TRUE(zakFiles(paths.workDir).isEmpty());
    EXPECT_EQ(rows(*form, "SELECT status FROM orderlist"), QStringList{"Отправлено!"});
}

TEST_F(SendOrderTest, FtpResendCarriesTheArchivedOrderWithTodaysBasePriceAndMarksIt)
{
    FtpPeer peer;
    layOutServer(peer);
    useDirectFtp(peer);
    auto form = startClient(false);
    fillOrder(*form);
    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    ASSERT_EQ(messages, QStringList{"Обмен завершен"});
    const QString guid = rows(*form, "SELECT guid FROM orderlist").value(0);
    // Today's base price goes into the file; a product that left the list is left out.
    db::exec(*form->DataBase, "UPDATE price SET pricebs = 101.5 WHERE code = '101'");
    db::exec(*form->DataBase, "DELETE FROM price WHERE code = '102'");

    form->setActiveTab(1);
    ASSERT_EQ(control<DataGrid>(*form, "ZakazyTableEh")->rowCount(), 1);
    control<DataGrid>(*form, "ZakazyTableEh")->setCurrentRow(0);
    messages.clear();
    // The file's lines and the same-day rule: OrderSendingSequence. Here the window's side of it.
    answers = {true};
    // Taken before the press to bound the status time stamp.
    const QDateTime before = QDateTime::currentDateTime();
    control<QPushButton>(*form, "ReSendOrderButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Заявка отправлена!!!"});
    // The re-send's name carries only the date, with no time or size.
    const QString name = "12345_" + QDate::currentDate().toString("dd.MM.yyyy") + ".zak";
    ASSERT_TRUE(peer.exists(name));
    const QString status = rows(*form, "SELECT status FROM orderlist").value(0);
    ASSERT_TRUE(status.startsWith("Повтор!")) << status.toStdString();
    // "Повтор!" is 7 characters, and the time stamp follows it.
    const QDateTime stamp = QDateTime::fromString(status.mid(7), "yyyy.MM.dd.HH.mm.ss");
    ASSERT_TRUE(stamp.isValid()) << status.toStdString();
    // The stamp has whole seconds while `before` has milliseconds, so -1 is allowed.
    EXPECT_GE(before.secsTo(stamp), -1);
    // The file's date and time come from the stamp, its comment field is the status text, and its
    // guid is the original order's.
    EXPECT_EQ(peer.read(name), expectedFile({"101;95,00;3;285;101,5"}, stamp.toString("dd.MM.yyyy"),
                                            stamp.toString("HH.mm.ss"), "Повтор!" + status.mid(7), guid));
    EXPECT_TRUE(zakFiles(paths.workDir).isEmpty());
    // The grid is reloaded, so it shows the new status.
    EXPECT_EQ(control<DataGrid>(*form, "ZakazyTableEh")->model()->text(0, "Статус"), status)
        << "the list is shown anew";
}

} // namespace

namespace
{

// The reply to the upload is lost: the press after it settles the order, and both the local log and the server's
// log of the client then hold the lines of a confirmed sending.
TEST_F(SendOrderTest, AnOrderSettledAtTheNextPressIsLoggedAsAConfirmedSending)
{
    FtpPeer::Options options;
    // The peer keeps the .zak upload but the client never gets the reply.
    options.dropAfterStor = "*.zak";
    FtpPeer peer(options);
    layOutServer(peer);
    useDirectFtp(peer);
    auto form = startClient(false);
    // Bounds the wait for the lost reply to 3000 ms so the first press ends quickly.
    form->exchange().FtpClientWWW->client().setTimeout(3000);
    fillOrder(*form);

    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(messages, QStringList{ordersending::kUnconfirmed});
    // An unconfirmed upload is not logged as a failure.
    EXPECT_FALSE(dir.read("work/Log.txt").contains(ansi("Отправка не удалась")));
    ASSERT_EQ(zakFiles(peer.root()).size(), 1);

    messages.clear();
    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(messages, (QStringList{ordersending::kSettled, "Нет позиций для отправки!!!"}));
    EXPECT_EQ(rows(*form, "SELECT Code, quantity FROM orders ORDER BY Code"), (QStringList{"101|3", "102|2"}));
    const QByteArray sent = ansi(";Отправка заказа;отправлено успешно;\r\n");
    const QByteArray archived = ansi(";Отправка заказа;Добавление заказа в БД успешно;\r\n");
    // The local log and the peer's log for client 12345 must each hold the sent line before the
    // archived one.
    for (const QByteArray& log : {dir.read("work/Log.txt"), peer.read("log/12345")}) {
        EXPECT_TRUE(log.contains(sent)) << log.toStdString();
        EXPECT_TRUE(log.contains(archived)) << log.toStdString();
        EXPECT_LT(log.indexOf(sent), log.indexOf(archived));
    }
}

} // namespace
