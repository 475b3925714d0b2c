/*
 * Tests the configuration refresh that follows a connection. It loads the suppliers' file into
 * contractors, a per-client configuration line into config, and an announcement file into
 * announcement, over FTP and SFTP through the main window's PrepareConnection and
 * PrepareSFTPConnection. The client's registration code and branch name the per-client files, and
 * are taken from the installation settings on the first start. Work copies are removed after
 * loading; the announcement file is deleted on the server once stored, while the suppliers' file
 * stays. Failures reach the operator through messages, which ExchangeFixture collects.
 */
#include "ConnectionTestFixture.h"
#include "support/Controls.h"

#include "app/exchange/ConfigDownload.h"
#include "app/exchange/Connection.h"
#include "app/exchange/WindowExchange.h"
#include "platform/core/CodePage.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace
{

// The server files in these tests hold Windows-1251 bytes, so all fixture texts are encoded this
// way before they are written.
QByteArray ansi(const QString& text)
{
    return codepage::toCp1251(text);
}

// Two suppliers, one of them twice with other details.
const QString kSuppliers =
    QStringLiteral("ФармОпт\tООО ФармОпт\tМосква\t407\tБанк\t301\t044\tИванов\tПетрова\tСидоров\r\n"
                   "МедСнаб\tАО МедСнаб\tТула\t408\tБанк 2\t302\t045\tА\tБ\tВ\r\n"
                   "ФармОпт\tдругое\tдругой\t1\t2\t3\t4\t5\t6\t7\r\n");
// A semicolon-separated line; its seventh field is the name that expectRefreshed reads back from
// config.
const QString kConfigLine = QStringLiteral("123;3;Север;25;20;15;Аптека №1;7;Филиал 2;2,5;ООО Аптека;;;;;;12,5;7\r\n");
// An unread message of two lines and a read one.
const QString kAnnouncements = QStringLiteral("Первая строка\r\n"
                                              "Вторая строка;12.09.2022;10:15:30;Поставка;Иван О'Нил;1\r\n"
                                              "Прочитано;13.09.2022;11:00:00;Тема;Мария;5\r\n");

// Reads one column of the first config row by rowid. Returns a null QVariant when the table has no
// row, which lets a test tell a missing row apart from an empty value.
QVariant configValue(TMainForm& form, const char* column)
{
    SQLite::Statement query(*form.DataBase, std::string("SELECT ") + column + " FROM config ORDER BY rowid LIMIT 1");
    return query.executeStep() ? db::value(query, 0) : QVariant();
}

// Returns the first column of the first row as an int; meant for count queries, which always yield
// a row.
int rows(TMainForm& form, const char* sql)
{
    SQLite::Statement query(*form.DataBase, sql);
    query.executeStep();
    return query.getColumn(0).getInt();
}

class ConfigDownloadTest : public ExchangeFixture
{
  protected:
    // The client's codes come from the installation settings at the first start.
    void installClient() const
    {
        // Code 123 and branch 7 are what name the files 123_7.ini and announcement/123_7 on the
        // server.
        install(installini::kRegistrationCode, "123");
        install(installini::kCodFilial, "7");
    }

    // What a connection to the main server must have done with the files above.
    void expectRefreshed(TMainForm& form)
    {
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        // Three supplier lines give two rows, because the repeated short name is stored once with
        // the details of its first line.
        EXPECT_EQ(rows(form, "SELECT count(*) FROM contractors WHERE Type = 'Поставщики'"), 2);
        EXPECT_EQ(rows(form, "SELECT count(*) FROM contractors WHERE sname = 'ФармОпт' AND pname = 'ООО ФармОпт'"), 1);
        EXPECT_FALSE(QFile::exists(dir.file("work/Contractors.abf")));

        EXPECT_EQ(configValue(form, "name").toString(), "Аптека №1");
        EXPECT_FALSE(QFile::exists(dir.file("work/config.inf")));

        // The first record spans two file lines and is stored as one message, each line ended by
        // CRLF. Its last field of 1 gives Status 4, and the apostrophe is dropped from the
        // manager's name.
        EXPECT_EQ(rows(form, "SELECT count(*) FROM announcement"), 2);
        EXPECT_EQ(rows(form, "SELECT count(*) FROM announcement WHERE Status = 4 AND Manager = 'Иван ОНил' AND "
                             "Message = 'Первая строка' || char(13, 10) || 'Вторая строка' || char(13, 10)"),
                  1);
        EXPECT_FALSE(form.MainCaption.isEmpty());
        // The caption carries the unread count, here 1, appended to MainCaption.
        EXPECT_EQ(form.windowTitle(), form.MainCaption + " У Вас не прочитано 1 сообщений");
        EXPECT_EQ(control<QLabel>(form, "Label7")->text(), "У Вас есть новое сообщение");
        EXPECT_FALSE(QFile::exists(dir.file("work/announcement")));
        EXPECT_EQ(form.statusText().isEmpty(), false);
    }
};

TEST_F(ConfigDownloadTest, FtpRefreshesSuppliersConfigurationAndAnnouncements)
{
    installClient();
    FtpPeer peer;
    useDirectFtp(peer);
    peer.write("Contractors.abf", ansi(kSuppliers));
    peer.write("123_7.ini", ansi(kConfigLine));
    peer.write("announcement/123_7", ansi(kAnnouncements));
    auto form = startOn(false);
    // Starting the form is enough to copy the installed codes into the config row.
    EXPECT_EQ(configValue(*form, "RegistrationCode").toString(), "123");
    EXPECT_EQ(configValue(*form, "CodFilial").toInt(), 7);

    ASSERT_TRUE(form->exchange().PrepareConnection());
    expectRefreshed(*form);
    // The announcement file goes once stored, while the suppliers' file is left in place for the
    // next connection.
    EXPECT_FALSE(peer.exists("announcement/123_7")) << "deleted once its messages are stored";
    EXPECT_TRUE(peer.exists("Contractors.abf"));
    // After visiting the announcement directory the client is back at the root, so later transfers
    // use paths from the base.
    EXPECT_EQ(form->exchange().FtpClientWWW->currentDir(), "/");
    EXPECT_EQ(control<QProgressBar>(*form, "OperationProgress")->value(), 0);

    // Next connection: no new messages, the caption is rebuilt with the count the table holds.
    form->setWindowTitle("changed");
    ASSERT_TRUE(form->exchange().PrepareConnection());
    // The window title was overwritten just before, so an equal caption proves it was rebuilt from
    // the table's count.
    EXPECT_EQ(form->windowTitle(), form->MainCaption + " У Вас не прочитано 1 сообщений");
    // The suppliers' file is loaded again on the second connection, and the count stays at 2, so
    // the rows are replaced rather than appended.
    EXPECT_EQ(rows(*form, "SELECT count(*) FROM contractors"), 2);
}

TEST_F(ConfigDownloadTest, SftpRefreshesSuppliersConfigurationAndAnnouncements)
{
    installClient();
    SshPeer peer;
    useDirectSftp(peer);
    peer.write("Contractors.abf", ansi(kSuppliers));
    peer.write("123_7.ini", ansi(kConfigLine));
    peer.write("announcement/123_7", ansi(kAnnouncements));
    auto form = startOn(true);
    // The SFTP port is read from the edit on the panel, so it is typed after the form starts.
    control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(peer.port()));

    ASSERT_TRUE(form->exchange().PrepareSFTPConnection());
    expectRefreshed(*form);
    EXPECT_FALSE(peer.exists("announcement/123_7"));
}

// The date 31.02 cannot be parsed, so the whole file is refused. It must stay on the server byte
// for byte, store nothing, and be reported only in the first of two rounds.
TEST_F(ConfigDownloadTest, AnnouncementThatCannotBeLoadedStaysAndIsReportedOnce)
{
    installClient();
    FtpPeer peer;
    useDirectFtp(peer);
    peer.write("Contractors.abf", "");
    peer.write("123_7.ini", ansi(kConfigLine));
    const QByteArray broken = ansi("Текст;31.02.2022;10:00:00;Тема;Мария;1\r\n");
    peer.write("announcement/123_7", broken);
    auto form = startOn(false);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Each round starts with the configuration line present on the server.
        peer.write("123_7.ini", ansi(kConfigLine));
        EXPECT_TRUE(form->exchange().PrepareConnection());
        EXPECT_EQ(peer.read("announcement/123_7"), broken);
        EXPECT_EQ(rows(*form, "SELECT count(*) FROM announcement"), 0);
        EXPECT_EQ(form->exchange().FtpClientWWW->currentDir(), "/");
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Ошибка загрузки объявлений: ")) << messages[0].toStdString();
}

// The exchange buttons are disabled beforehand and must still be disabled afterwards, because
// re-enabling them is left to the button's handler.
TEST_F(ConfigDownloadTest, MissingFilesShowTheirTextsAndLeaveTheButtonsToTheHandler)
{
    installClient();
    FtpPeer ftpPeer;
    useDirectFtp(ftpPeer);
    auto form = startOn(false);
    disableExchangeButtons(*form);

    // FTP: the connection stands although the configuration line is missing.
    EXPECT_TRUE(form->exchange().PrepareConnection());
    // FTP keeps the connection with one message per missing file. Each message must carry more
    // than the bare prefix.
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Ошибка ")) << messages[0].toStdString();
    EXPECT_GT(messages[0].size(), 7);
    EXPECT_TRUE(messages[1].startsWith("Ошибка "));
    EXPECT_FALSE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
    // Without the configuration line no announcements are read, so the caption gets no count.
    EXPECT_EQ(form->windowTitle(), form->MainCaption) << "no announcements without the line";

    // SFTP: the missing line fails the set-up.
    messages.clear();
    SshPeer sshPeer;
    useDirectSftp(sshPeer);
    control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(sshPeer.port()));
    // Over SFTP the same missing files make the set-up return false, with the transport's own
    // texts.
    EXPECT_FALSE(form->exchange().PrepareSFTPConnection());
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Ошибка полчучения файла Contractor.abf ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith("Ошибка полчучения файла настроек ")) << messages[1].toStdString();
    EXPECT_FALSE(control<QPushButton>(*form, "PriceUpdateButton")->isEnabled());
}

TEST_F(ConfigDownloadTest, WithoutAClientCodeOnlyTheSuppliersAreFetched)
{
    FtpPeer peer;
    useDirectFtp(peer);
    peer.write("Contractors.abf", ansi(kSuppliers));
    auto form = startOn(false);
    EXPECT_TRUE(configValue(*form, "RegistrationCode").isNull());

    EXPECT_TRUE(form->exchange().PrepareConnection());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(rows(*form, "SELECT count(*) FROM contractors"), 2);
    // Without a registration code only the suppliers' file is retrieved, so exactly one RETR is
    // sent.
    EXPECT_EQ(countOf(peer.commands(), "RETR"), 1);
}

// Adopts the installed codes only into a config row that has no registration code yet, and only
// when both values are acceptable.
TEST(InstalledClientCodes, AreTakenOnlyIntoARowWithoutACodeAndOnlyWhenFit)
{
    TempDir dir;
    // The secrets key file is pointed into the temporary directory for this test and reset at its
    // end.
    secrets::setKeyFile(dir.file("key"));
    auto database = db::open(dir.file("base.abs"));
    db::exec(*database, "CREATE TABLE config (RegistrationCode TEXT, CodFilial INTEGER)");
    db::exec(*database, "INSERT INTO config (RegistrationCode) VALUES (NULL)");
    InstallSettings install(dir.path());
    const auto code = [&] {
        SQLite::Statement q(*database, "SELECT RegistrationCode, CodFilial FROM config");
        q.executeStep();
        return db::text(q, 0) + "/" + db::text(q, 1);
    };

    install.setValue(installini::kRegistrationCode, "../x");
    // A code that looks like a path is refused, and nothing is written.
    EXPECT_FALSE(configdownload::adoptInstalledClientCodes(*database, install));
    install.setValue(installini::kRegistrationCode, "A12");
    install.setValue(installini::kCodFilial, "x");
    // A non-numeric branch refuses the pair as a whole, so the row stays empty on both columns.
    EXPECT_FALSE(configdownload::adoptInstalledClientCodes(*database, install));
    EXPECT_EQ(code(), "/");
    install.setValue(installini::kCodFilial, "");
    // An empty branch is accepted and leaves CodFilial null, giving "A12/".
    EXPECT_TRUE(configdownload::adoptInstalledClientCodes(*database, install));
    EXPECT_EQ(code(), "A12/");
    install.setValue(installini::kRegistrationCode, "B34");
    // Once the row holds a code, a different installed code never overwrites it.
    EXPECT_FALSE(configdownload::adoptInstalledClientCodes(*database, install)) << "the row has its code";
    EXPECT_EQ(code(), "A12/");
    secrets::setKeyFile({});
}

} // namespace
