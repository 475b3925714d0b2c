/*
 * Runs the price update through the main window against local FTP and SFTP peers. Each test lays
 * out a server, starts the client and clicks PriceUpdateButton. It then reads back the price
 * table, grid, status text, messages, errors, ini stamp, the server's ClientUpdates and log files,
 * and the work directory. The helpers build server lines of twenty fields in the single-byte code
 * page. Loaded columns are read together with their SQLite storage type, so both the text and
 * whether it is stored as text, real, integer or null are checked.
 */
#include "RoadTestFixture.h"
#include "support/Controls.h"

#include "app/exchange/Connection.h"
#include "app/exchange/PriceList.h"
#include "app/exchange/WindowExchange.h"
#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"
#include "support/HeapBytes.h"
#include "support/Rows.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QProgressBar>
#include <sqlite3.h>

namespace
{

// One line of the server's price list: the fields the tests look at, the others plain.
QString priceLine(const QString& code, const QString& name, const QString& price, const QString& producer = "Фарм",
                  const QString& limit = "0", const QString& jv = "False", const QString& deficit = "0")
{
    // The fields are in the order the load reads them: name first, code second, producer fifth,
    // price seventh, jv tenth, limit eleventh and deficit twentieth, with fixed fillers in
    // between.
    const QStringList fields{name, code, "10", "01.01.2027", producer,        "50", price, "1", " ",    jv, limit,
                             "3",  " ",  " ",  " ",          "4600000000011", " ",  "МНН", "1", deficit};
    return fields.join(';');
}

QByteArray priceText(const QStringList& lines)
{
    // Every line ends with CRLF, the last one too.
    return codepage::toCp1251(lines.join("\r\n") + "\r\n");
}

// Each line covers certain checks: 000101 has a limit, jv True and an apostrophe in its producer;
// 000102 has a deficit and a one-decimal price; 000103 has a whole price and a twenty-first field.
const QStringList kLines{
    priceLine("000101", "АСПИРИН табл.", "100.00", "O'Neil", "5", "True"),
    priceLine("000102", "АНАЛЬГИН", "12.5", "Фарм", "0", "False", "1"),
    // A field beyond the twentieth is ignored.
    priceLine("000103", "ВАЛИДОЛ", "81", "Фарм") + ";лишнее",
};

class PriceUpdateTest : public RoadFixture
{
  protected:
    // A single row coded OLD stands for the list before the update, and a failed update must leave
    // exactly this row.
    static void addOldList(TMainForm& form)
    {
        insertRow(*form.DataBase, "price", {{"code", "OLD"}, {"name", "Прежний"}, {"price", "1,00"}});
    }
    static QString priceText(TMainForm& form, const std::string& column, const QString& code)
    {
        SQLite::Statement query(*form.DataBase,
                                "SELECT " + column + ", typeof(" + column + ") FROM price WHERE code = :c");
        db::bind(query, ":c", code);
        if (!query.executeStep())
            return "<none>";
        return db::text(query, 0) + "/" + db::text(query, 1);
    }
    // Returns ? when the ini has no stamp key.
    QString lastUpdate() const { return ini().readString("Price", "PriceLastUpdate", "?"); }
    bool succeeded() const { return messages.contains("Обмен с сервером завершен!"); }
    QByteArray localLog() const { return dir.read("work/Log.txt"); }
};

TEST_F(PriceUpdateTest, FtpRefusesAStaleListThenLoadsTheFreshOneAndStampsIt)
{
    FtpPeer peer;
    // The config gives price number 0, which fetches PriceOb.abf, a discount of -5 and a pharmacy
    // margin of 25.
    layOutServer(peer, configLine("0", "-5", "25"));
    peer.write("PriceOb.abf", zlibStream(::priceText(kLines)));
    const QDateTime now = QDateTime::currentDateTime();
    peer.setModified("PriceOb.abf", now.addDays(-3));
    useDirectFtp(peer);
    auto form = startClient(false);
    addOldList(*form);
    IniFile(configPath()).writeString("Price", "PriceLastUpdate", "01.09.2022 10:00:00");

    control<QPushButton>(*form, "PriceUpdateButton")->click();
    const QDate today = QDate::currentDate();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString() << errors.join('\n').toStdString()
                                  << form->statusText().toStdString();
    EXPECT_EQ(messages[0],
              "Прайс-лист на сервере не актуален, обновитесь позднее\n\rТекущая дата: " + num::showDate(today) +
                  "\n\rДата прайс-листа на сервере: " + num::showDate(today.addDays(-3)));
    EXPECT_EQ(form->statusText(), "Ваш прайс не обновлялся!!!! Дата Вашего прайса 01.09.2022 10:00:00");
    EXPECT_EQ(count(*form, "price"), 1);
    EXPECT_EQ(lastUpdate(), "01.09.2022 10:00:00");
    EXPECT_FALSE(peer.exists("ClientUpdates/12345"));
    // The stale check goes by the file time alone, so the list is never retrieved.
    EXPECT_EQ(countOf(peer.commands(), "RETR PriceOb.abf"), 0);
    EXPECT_TRUE(form->exchange().FtpClientWWW->isConnected()) << "a refused list leaves the connection open";
    EXPECT_TRUE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    peer.setModified("PriceOb.abf", now);
    messages.clear();
    control<QPushButton>(*form, "PriceUpdateButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Обмен с сервером завершен!"});
    EXPECT_EQ(count(*form, "price"), 3);
    // Discount -5, pharmacy margin 25: 100 gives 95,00 and 118,75, raised to 119,00.
    EXPECT_EQ(priceText(*form, "price", "000101"), "95,00/text");
    EXPECT_EQ(priceText(*form, "price_in_pharmacy", "000101"), "119,00/text");
    // pricebs keeps the server's price as a real with its dot, while the discounted 12.5 × 0.95 =
    // 11.875 is stored as the text 11,88.
    EXPECT_EQ(priceText(*form, "pricebs", "000102"), "12.5/real");
    EXPECT_EQ(priceText(*form, "price", "000102"), "11,88/text");
    EXPECT_EQ(priceText(*form, "producer", "000101"), "ONeil/text");
    EXPECT_EQ(priceText(*form, "jv", "000101"), "1/integer");
    EXPECT_EQ(priceText(*form, "\"limit\"", "000101"), "5/integer");
    EXPECT_EQ(priceText(*form, "deficit", "000102"), "1/integer");
    // Here 81 × 0.95 = 76.95, and the twenty-first field changes nothing.
    EXPECT_EQ(priceText(*form, "price", "000103"), "76,95/text");
    EXPECT_EQ(control<DataGrid>(*form, "PriceTableEh")->rowCount(), 3);

    const QString status = form->statusText();
    ASSERT_TRUE(status.startsWith("Ваш прайс обновлен на ")) << status.toStdString();
    // The stamp is taken from the status line; its first ten characters must parse as a date, it
    // must match the ini, and it must be what was appended on the server.
    const QString stamp = status.mid(QStringLiteral("Ваш прайс обновлен на ").size());
    EXPECT_NO_THROW(num::toDate(stamp.left(10)));
    EXPECT_EQ(lastUpdate(), stamp);
    EXPECT_EQ(peer.read("ClientUpdates/12345"), ansi(stamp + "\r\n"));
    EXPECT_TRUE(localLog().contains(ansi(";Обновление Прайс-листа;Обновлено успешно;\r\n")));
    EXPECT_TRUE(peer.read("log/12345").contains(ansi(";Обновление Прайс-листа;Обновлено успешно;")));
    EXPECT_FALSE(form->exchange().FtpClientWWW->isConnected());
    EXPECT_EQ(control<QProgressBar>(*form, "OperationProgress")->value(), 0);
    // None of the downloaded stream, its unpacked text, the stamp file or the version file may be
    // left in work.
    for (const char* local : {"work/Price.abs", "work/Price.txt", "work/12345", "work/version"})
        EXPECT_FALSE(QFile::exists(dir.file(local))) << local;

    // The next update adds its line to the client's record on the server.
    messages.clear();
    control<QPushButton>(*form, "PriceUpdateButton")->click();
    EXPECT_EQ(messages, QStringList{"Обмен с сервером завершен!"});
    EXPECT_EQ(peer.read("ClientUpdates/12345").count("\r\n"), 2);
    EXPECT_EQ(countOf(peer.commands(), "APPE"), 2) << "the stamp and the log line appended";
}

// A later update's grid takes the place of the one before it: no press holds two lists, so that the peak of every
// later press is the first one's, not one list higher.
TEST_F(PriceUpdateTest, RepeatedUpdatesHoldOneListAtATime)
{
    FtpPeer peer;
    layOutServer(peer, configLine("0", "-5", "25"));
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << priceLine(QString::number(100000 + i), QString("Товар %1 таб. 500мг №20").arg(i), "10.50");
    peer.write("PriceOb.abf", zlibStream(::priceText(lines)));
    // The file is dated a day ahead, so it is never stale in any of the four presses.
    peer.setModified("PriceOb.abf", QDateTime::currentDateTime().addDays(1));
    useDirectFtp(peer);
    auto form = startClient(false);
    // The heap is looked at while the database works: through the load of the list and the grid's reading of it.
    size_t peak = 0;
    sqlite3* handle = form->DataBase->getHandle();
    // Every 200 SQLite virtual machine steps the handler keeps the highest heapBytes seen in peak;
    // returning 0 lets the statement go on.
    sqlite3_progress_handler(
        handle, 200,
        [](void* seen) {
            *static_cast<size_t*>(seen) = std::max(*static_cast<size_t*>(seen), heapBytes());
            return 0;
        },
        &peak);
    std::vector<double> peaks;
    for (int i = 0; i < 4; ++i) {
        peak = 0;
        control<QPushButton>(*form, "PriceUpdateButton")->click();
        EXPECT_EQ(control<DataGrid>(*form, "PriceTableEh")->rowCount(), 20000);
        peaks.push_back(double(peak));
    }
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    // What one list holds in the grid: what goes when the grid is emptied.
    const double held = double(heapBytes());
    control<DataGrid>(*form, "PriceTableEh")->model()->clear();
    const double list = held - double(heapBytes());
    ASSERT_GT(list, 1e6);
    // Each later press may peak at most three quarters of a list above the first one. For example,
    // with an 8 MB list the bound is the first peak plus 6 MB, which a press holding the old grid
    // next to the new one would exceed.
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LT(peaks[i], peaks[0] + 0.75 * list)
            << "press " << i + 1 << " against the first; a list holds about " << list << " bytes";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PriceUpdateTest, AListThatCannotBeTakenKeepsTheOldOneAndRecordsNoUpdate)
{
    FtpPeer::Options options;
    options.shortRetr.insert("PriceMax.abf", 10);
    // Over FTP, PriceMax.abf's transfer is broken off and PriceMin.abf's size is reported 7 bytes
    // off.
    options.sizeOffset.insert("PriceMin.abf", 7);
    FtpPeer peer(options);
    layOutServer(peer);
    const QByteArray good = zlibStream(::priceText(kLines));
    QStringList broken = kLines;
    // This line is cut to its first nineteen fields by section(';', 0, 18) and inserted second, so
    // the lines around it stay valid.
    broken.insert(1, priceLine("000200", "КОРОТКАЯ", "10").section(';', 0, 18));
    // PriceOb.abf holds only the first half of the stream.
    peer.write("PriceOb.abf", good.left(good.size() / 2));
    peer.write("PriceMax.abf", good);
    peer.write("PriceMin.abf", good);
    peer.write("Price2.abf", zlibStream(::priceText(broken)));
    peer.write("Price3.abf", "not a zlib stream at all");
    for (const char* name : {"PriceOb.abf", "PriceMax.abf", "PriceMin.abf", "Price2.abf", "Price3.abf"})
        peer.setModified(name, QDateTime::currentDateTime());
    useDirectFtp(peer);
    auto form = startClient(false);
    addOldList(*form);

    // The price numbers pick the files as follows: 0 PriceOb.abf, 1 PriceMax.abf, 2 PriceMin.abf,
    // 3 Price2.abf, 4 Price3.abf, and 5 a file never written.
    const struct {
        const char* priceNumber;
        const char* what;
        bool errorBox; // else the transfer's "Ошибка " message
    } cases[] = {
        {"0", "stream cut short", true},
        {"1", "transfer broken off", false},
        {"2", "size differs", true},
        {"3", "a line of 19 fields", true},
        {"4", "not a zlib stream", true},
        {"5", "file not on the server", true},
        {"-1", "no file for the number", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The config on the server is rewritten before each press, so the press reads the new
        // price number.
        peer.write("12345.ini", configLine(c.priceNumber));
        errors.clear();
        messages.clear();
        control<QPushButton>(*form, "PriceUpdateButton")->click();
        if (c.errorBox) {
            ASSERT_EQ(errors.size(), 1) << messages.join('\n').toStdString();
            EXPECT_TRUE(errors[0].startsWith("Прайс-лист не обновлен, прежний прайс-лист сохранен.\n"));
            // The error must be longer than its fixed opening, so that it also gives a reason.
            EXPECT_GT(errors[0].size(), 60) << "says why: " << errors[0].toStdString();
            EXPECT_EQ(form->statusText(), "Ваш прайс не обновлялся!!!!");
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("Ошибка ")) << messages[0].toStdString();
        }
        EXPECT_FALSE(succeeded());
        EXPECT_EQ(count(*form, "price"), 1);
        EXPECT_EQ(scalar(*form, "SELECT code FROM price").toString(), "OLD");
        // The ini stamp stays empty because no update succeeds anywhere in this test.
        EXPECT_EQ(lastUpdate(), "");
        EXPECT_FALSE(peer.exists("ClientUpdates/12345"));
        EXPECT_FALSE(localLog().contains(ansi("Обновлено успешно")));
        EXPECT_FALSE(QFile::exists(dir.file("work/Price.abs")));
        EXPECT_FALSE(QFile::exists(dir.file("work/Price.txt")));
        EXPECT_TRUE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
    }
}

TEST_F(PriceUpdateTest, VersionMarkerAsksAndYesHandsOverToTheUpdater)
{
    FtpPeer peer;
    layOutServer(peer);
    peer.write("PriceOb.abf", zlibStream(::priceText(kLines)));
    peer.setModified("PriceOb.abf", QDateTime::currentDateTime());
    peer.write("update", "");
    useDirectFtp(peer);
    auto form = startClient(false);
    const QString question =
        "Вам необходимо обновить программу для продолжения работы, это может занять несколько минут";
    bool enabledWhileAsked = true;
    // The sink records each question and the button's state at that moment, and it answers No when
    // no answers are queued.
    questions::setQuestionSink([&](const QString& text) {
        asked << text;
        enabledWhileAsked = control<QPushButton>(*form, "PriceUpdateButton")->isEnabled();
        return answers.isEmpty() ? false : answers.takeFirst();
    });

    // Which versions ask and which do not: PriceUpdateSequence. Here the window's side of it.
    peer.write("version", "1.9.81\r\n");
    control<QCheckBox>(*form, "UpdateCheck")->setChecked(true);
    answers = {false};
    control<QPushButton>(*form, "PriceUpdateButton")->click();
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_FALSE(enabledWhileAsked) << "the button is disabled while its handler runs";
    EXPECT_TRUE(succeeded()) << "No goes on with the price update";
    EXPECT_FALSE(QFile::exists(dir.file("work/version")));

    // Yes: the updater is started from the installation directory and the client ends; no price is fetched.
    dir.write("exe/Update.exe", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$(pwd)\" > ran.part && mv ran.part ran\n");
    QFile::setPermissions(dir.file("exe/Update.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    peer.write("version", "1.9.81\r\n");
    control<QCheckBox>(*form, "UpdateCheck")->setChecked(true);
    const int priceReads = countOf(peer.commands(), "RETR PriceOb.abf");
    answers = {true};
    messages.clear();
    control<QPushButton>(*form, "PriceUpdateButton")->click();
    ASSERT_TRUE(waitForFile(dir.file("exe/ran"))) << messages.join('\n').toStdString();
    EXPECT_TRUE(form->exchange().updaterStarted);
    // Yes hands over before the price is fetched, so the number of RETR commands for it is
    // unchanged.
    EXPECT_EQ(countOf(peer.commands(), "RETR PriceOb.abf"), priceReads);
    // The two written lines show that the updater ran by its absolute path with exe as its working
    // directory.
    EXPECT_EQ(QString::fromUtf8(dir.read("exe/ran")), QFileInfo(dir.file("exe/Update.exe")).absoluteFilePath() + "\n" +
                                                          QFileInfo(dir.file("exe")).absoluteFilePath() + "\n");
    EXPECT_TRUE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
}

TEST_F(PriceUpdateTest, SftpTestsTheFileTimeAndSendsNoStamp)
{
    SshPeer peer;
    // A discount of 0 keeps 100,00 and a margin of -1 leaves price_in_pharmacy null, as the checks
    // below show.
    layOutServer(peer, configLine("0", "0", "-1"));
    peer.write("PriceOb.abf", zlibStream(::priceText(kLines)));
    // Over SFTP the file time is read from disk, so the peer's file itself is touched.
    const auto touch = [&](const QDateTime& when) {
        QFile file(peer.path("PriceOb.abf"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    touch(QDateTime::currentDateTime().addDays(-2));
    useDirectSftp(peer);
    auto form = startClient(true, peer.port());
    addOldList(*form);

    control<QPushButton>(*form, "PriceUpdateButton")->click();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Прайс-лист на сервере не актуален, обновитесь позднее"));
    EXPECT_EQ(form->statusText(), "Ваш прайс не обновлялся!!!!");
    EXPECT_EQ(count(*form, "price"), 1);

    touch(QDateTime::currentDateTime());
    messages.clear();
    control<QPushButton>(*form, "PriceUpdateButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Обмен с сервером завершен!"});
    EXPECT_EQ(count(*form, "price"), 3);
    EXPECT_EQ(priceText(*form, "price", "000101"), "100,00/text");
    EXPECT_EQ(priceText(*form, "price_in_pharmacy", "000101"), "/null");
    EXPECT_FALSE(lastUpdate().isEmpty());
    // Over SFTP no stamp file is written on the server or locally, yet the ini stamp and the
    // server's log line still are.
    EXPECT_FALSE(peer.exists("ClientUpdates/12345")) << "the stamp is sent over FTP only";
    EXPECT_FALSE(QFile::exists(dir.file("work/12345")));
    EXPECT_TRUE(peer.read("log/12345").contains(ansi(";Обновление Прайс-листа;Обновлено успешно;")));
    EXPECT_FALSE(form->exchange().SFTPClient->isOpen());
}

} // namespace
