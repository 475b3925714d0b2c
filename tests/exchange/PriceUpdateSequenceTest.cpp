/*
 * Calls priceupdate::PriceUpdate directly, without the window, once for each transport that
 * ON_BOTH_TRANSPORTS sets up. Each test checks the returned Result, the messages, errors and
 * statuses reported through callbacks, the price table, the stamp left on the server and the work
 * files. Every test writes its files to a TestServer and sets their modification times before
 * calling. An old price row is kept in the database so that a refused or failed update can be told
 * apart from a load.
 */
#include "SequenceFixture.h"

#include "app/exchange/PriceUpdate.h"
#include "platform/core/Numbers.h"
#include "support/Rows.h"

#include <QFile>

namespace
{

QByteArray zlibStream(const QByteArray& text)
{
    return qCompress(text, 9).mid(4); // without Qt's length prefix: a plain RFC 1950 stream
}

// Builds two lines of twenty semicolon-separated fields, each ended by CRLF, in the single-byte
// code page; the second field is the code and the seventh the price. The producer O'Neil carries
// an apostrophe that the load drops, as the later ONeil check requires.
QByteArray priceList()
{
    QStringList lines;
    for (const auto& [code, price] : {std::pair{"000101", "100.00"}, std::pair{"000102", "12.5"}})
        lines << QStringList{"ТОВАР", code, "10", "01.01.2027", "O'Neil",        "50", price, "1", " ", "False", "0",
                             "3",     " ",  " ",  " ",          "4600000000011", " ",  "МНН", "1", "0"}
                     .join(';');
    return codepage::toCp1251(lines.join("\r\n") + "\r\n");
}

class PriceUpdateSequence : public SequenceFixture
{
  protected:
    // Sets the modification time on whichever side reports it: the FTP peer keeps its own time,
    // otherwise the file on disk is touched; a failing ASSERT here returns only from this method.
    void setModified(TestServer& server, const QString& name, const QDateTime& when)
    {
        if (server.ftpPeer()) {
            server.ftpPeer()->setModified(name, when);
            return;
        }
        QFile file(server.path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    priceupdate::Settings settings() const
    {
        priceupdate::Settings s;
        s.client.registrationCode = "12345";
        s.programVersion = "1.9.82";
        // This previous stamp is quoted word for word by the status text that the stale case
        // expects.
        s.lastUpdate = "01.09.2022 10:00:00";
        s.workDir = workDir;
        return s;
    }
};

TEST_P(PriceUpdateSequence, RefusesAStaleListLoadsAFreshOneAndStampsItOverFtpOnly)
{
    TestServer server(GetParam());
    server.write("PriceOb.abf", zlibStream(priceList()));
    server.write("ClientUpdates/other", "");
    const QDateTime now = QDateTime::currentDateTime();
    // The file is three days older than now, and now is also passed to PriceUpdate as the current
    // time, so the list counts as stale.
    setModified(server, "PriceOb.abf", now.addDays(-3));
    insertRow(*database, "price", {{"code", "OLD"}, {"name", "Прежний"}, {"price", "1,00"}});

    using priceupdate::Result;
    QString recorded;
    priceupdate::Hooks hooks;
    hooks.recorded = [&](const QString& stamp) { recorded = stamp; };
    // The refusal comes before any download: the price table keeps its one old row, the recorded
    // hook is never called and the connection stays open.
    EXPECT_EQ(priceupdate::PriceUpdate(server.connect(), *database, settings(), callbacks, hooks, now), Result::Stale);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              "Прайс-лист на сервере не актуален, обновитесь позднее\n\rТекущая дата: " + num::showDate(now.date()) +
                  "\n\rДата прайс-листа на сервере: " + num::showDate(now.date().addDays(-3)));
    EXPECT_EQ(statuses.last(), "Ваш прайс не обновлялся!!!! Дата Вашего прайса 01.09.2022 10:00:00");
    EXPECT_EQ(count("price"), 1);
    EXPECT_TRUE(server.connected()) << "a refused list leaves the connection open";
    EXPECT_TRUE(recorded.isEmpty());

    setModified(server, "PriceOb.abf", now);
    messages.clear();
    // Once the time is moved to now, the same file loads; prices become text with a decimal comma,
    // so 12.5 gives 12,50, and the recorded stamp is now's date and time.
    EXPECT_EQ(priceupdate::PriceUpdate(server.road(), *database, settings(), callbacks, hooks, now), Result::Updated);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Обмен с сервером завершен!"});
    EXPECT_EQ(count("price"), 2);
    EXPECT_EQ(scalar("SELECT price FROM price WHERE code = '000102'").toString(), "12,50");
    EXPECT_EQ(scalar("SELECT producer FROM price WHERE code = '000101'").toString(), "ONeil");
    EXPECT_EQ(recorded, num::showDate(now.date()) + " " + num::showTime(now.time()));
    EXPECT_EQ(statuses.last(), "Ваш прайс обновлен на " + recorded);
    EXPECT_EQ(logged, QStringList{"Обновление Прайс-листа;Обновлено успешно"});
    // Only FTP appends the stamp line to ClientUpdates under the registration code; over SFTP
    // nothing is read there.
    EXPECT_EQ(server.read("ClientUpdates/12345"), server.isSftp() ? QByteArray() : ansi(recorded + "\r\n"));
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    EXPECT_EQ(transferFailures, 0);
}

TEST_P(PriceUpdateSequence, AMissingFileAndAFileThatBreaksOffLeaveTheOldList)
{
    const bool sftp = GetParam() == Transport::Sftp;
    FtpPeer::Options ftp;
    // For FTP, the peer breaks off the transfer of PriceMax.abf and reports PriceMin.abf's size 7
    // bytes less than its real size; over SFTP, PriceMax.abf is instead written as half a stream.
    ftp.shortRetr.insert("PriceMax.abf", 10);
    ftp.sizeOffset.insert("PriceMin.abf", -7);
    TestServer server(GetParam(), ftp);
    const QByteArray stream = zlibStream(priceList());
    server.write("PriceMax.abf", sftp ? stream.left(stream.size() / 2) : stream);
    server.write("PriceMin.abf", stream);
    setModified(server, "PriceMax.abf", QDateTime::currentDateTime());
    setModified(server, "PriceMin.abf", QDateTime::currentDateTime());
    insertRow(*database, "price", {{"code", "OLD"}, {"name", "Прежний"}, {"price", "1,00"}});

    using priceupdate::Result;
    // Not on the server.
    db::exec(*database, QStringLiteral("UPDATE config SET PriceNumber = '5'"));
    // Price number 5 leads to Price4.abf, which is never written. SFTP reports this as a failed
    // transfer counted in transferFailures, while FTP reports it as a refusal because it cannot
    // get the file's details.
    const Result missing = priceupdate::PriceUpdate(server.connect(), *database, settings(), callbacks);
    if (sftp) {
        EXPECT_EQ(missing, Result::TransferFailed);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Ошибка полчучения файла прайс-листа ")) << messages[0].toStdString();
        EXPECT_EQ(transferFailures, 1);
    } else {
        EXPECT_EQ(missing, Result::Refused);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Прайс-лист не обновлен, прежний прайс-лист сохранен.\nНе удалось получить "
                                         "сведения о файле прайс-листа Price4.abf на сервере: "))
            << errors[0].toStdString();
    }

    // Cut short: the transfer breaks off (FTP) or the file on the server is shorter than a whole stream.
    messages.clear();
    errors.clear();
    db::exec(*database, QStringLiteral("UPDATE config SET PriceNumber = '1'"));
    // Number 1 fetches PriceMax.abf: over FTP the transfer breaks off and shows as an error
    // message, while over SFTP the half stream arrives and the list is refused.
    const Result broken = priceupdate::PriceUpdate(server.connect(), *database, settings(), callbacks);
    if (sftp) {
        EXPECT_EQ(broken, Result::Refused);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Прайс-лист не обновлен, прежний прайс-лист сохранен.\n"));
    } else {
        EXPECT_EQ(broken, Result::TransferFailed);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Ошибка ")) << messages[0].toStdString();
    }
    EXPECT_TRUE(statuses.contains("Ваш прайс не обновлялся!!!! Дата Вашего прайса 01.09.2022 10:00:00"));
    if (!sftp) {
        // A download longer than the server's size of the file is no more the file than a shorter one.
        errors.clear();
        // Number 2 fetches PriceMin.abf, where more bytes arrive than the size the server
        // reported.
        db::exec(*database, QStringLiteral("UPDATE config SET PriceNumber = '2'"));
        EXPECT_EQ(priceupdate::PriceUpdate(server.connect(), *database, settings(), callbacks), Result::Refused);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Прайс-лист не обновлен, прежний прайс-лист сохранен.\n"));
    }
    // After every failure the table holds only OLD, no work file is left and nothing was logged as
    // a success.
    EXPECT_EQ(scalar("SELECT group_concat(code) FROM price").toString(), "OLD");
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    EXPECT_TRUE(logged.isEmpty());
}

TEST_P(PriceUpdateSequence, AnOfferedVersionAsksAndYesHandsOverWithoutFetchingThePrice)
{
    TestServer server(GetParam());
    server.write("PriceOb.abf", zlibStream(priceList()));
    setModified(server, "PriceOb.abf", QDateTime::currentDateTime());
    server.write("update", "");
    // Each case gives whether the version check is on, the content of the version file, and
    // whether the update question is expected.
    const struct {
        bool check;
        QByteArray version;
        bool asks;
    } cases[] = {
        {true, "1.9.81\r\n", true}, // older counts as well as newer
        {true, "1.9.82\r\n", false},
        {true, "", false}, // a version file without a line offers nothing
        {false, "1.9.90\r\n", false},
    };
    priceupdate::Settings s = settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        server.write("version", c.version);
        s.versionCheck = c.check;
        asked.clear();
        // No is answered every time, so each case goes on to load the price and must return
        // Updated.
        answers = {false};
        // Over FTP, the peer's command log shows whether the version file was read; with the check
        // off it must not be. Over SFTP there is no log, so the count stays 0.
        const auto versionReads = [&] {
            return server.ftpPeer() ? server.ftpPeer()->commands().count("RETR version") : 0;
        };
        const int readsBefore = versionReads();
        EXPECT_EQ(priceupdate::PriceUpdate(server.connect(), *database, s, callbacks), priceupdate::Result::Updated)
            << "No goes on with the price update";
        EXPECT_EQ(asked, c.asks ? QStringList{"Вам необходимо обновить программу для продолжения работы, это может "
                                              "занять несколько минут"}
                                : QStringList());
        if (server.ftpPeer()) {
            EXPECT_EQ(versionReads() - readsBefore, c.check ? 1 : 0);
        }
        EXPECT_FALSE(QFile::exists(localFile("version")));
    }
    server.write("version", "1.9.81\r\n");
    s.versionCheck = true;
    answers = {true};
    // The price table is emptied so that a count of 0 after Yes proves that no list was loaded.
    db::exec(*database, QStringLiteral("DELETE FROM price"));
    EXPECT_EQ(priceupdate::PriceUpdate(server.connect(), *database, s, callbacks), priceupdate::Result::HandOver);
    EXPECT_EQ(count("price"), 0);
    EXPECT_FALSE(server.connected());
}

ON_BOTH_TRANSPORTS(PriceUpdateSequence);

} // namespace
