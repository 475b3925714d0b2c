/*
 * Drives the rejections button of the main window against a local FTP or SFTP peer and checks what
 * it loads, reports and leaves on the server. Each test lays out the client's configuration line
 * and rejection files on the peer, then starts the form and clicks GetRejectionButton. It then
 * inspects the collected errors and messages, the Rejection table, the last log line and which
 * peer files remain. expectCompleted holds the checks shared by every finished run. Files are
 * built in code page 1251 through ansi, so Cyrillic text reaches the client as bytes in that
 * encoding.
 */
#include "ConnectionTestFixture.h"
#include "support/Controls.h"

#include "app/exchange/Connection.h"
#include "app/exchange/WindowExchange.h"
#include "platform/core/CodePage.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>

namespace
{

QByteArray ansi(const QString& text)
{
    return codepage::toCp1251(text);
}

// A configuration line of client 12345 with the branch code `branch` ("" for none).
QByteArray configLine(const QString& branch)
{
    // The branch code is the eighth semicolon-separated field; an empty argument leaves that field
    // empty.
    return ansi(
        QStringLiteral("12345;3;Север;25;20;15;Аптека №1;%1;Филиал;2,5;ООО Аптека;;;;;;12,5;7\r\n").arg(branch));
}

// A rejection file of `lines` lines for document `doc`.
QByteArray rejectionFile(const QString& doc, int lines)
{
    // Each line has nine tab-separated fields: document, a number counting up from 100, date,
    // name, producer, series, 10.5, 2 and 3. The first test expects a one-line file to give summ
    // 31.5 and summ_reject 21, which are 10.5 × 3 and 10.5 × 2.
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1\t%2\t12.09.2022\tАспирин\tБайер\tS1\t10.5\t2\t3\r\n").arg(doc).arg(100 + i);
    return ansi(text);
}

// Reads column 0 of the first row the query steps to; callers pass count(*) queries, which return
// one row.
int rows(TMainForm& form, const char* sql)
{
    SQLite::Statement query(*form.DataBase, sql);
    query.executeStep();
    return query.getColumn(0).getInt();
}

QString lastLogLine(const TempDir& dir)
{
    // Empty pieces are skipped so the trailing CRLF does not make an empty last line.
    const QStringList lines = codepage::fromCp1251(dir.read("work/Log.txt")).split("\r\n", Qt::SkipEmptyParts);
    // An empty log gives an empty string rather than failing on last().
    return lines.isEmpty() ? QString() : lines.last();
}

QStringList rejectionFilesIn(const QString& dir)
{
    // Matches names starting with the Latin letters OT; used to prove no fetched rejection file is
    // left in a directory.
    return QDir(dir).entryList({"OT*"}, QDir::Files);
}

class RejectionsButtonTest : public ExchangeFixture
{
  protected:
    // An empty branch writes no branch key at all, leaving the client without a branch.
    void installClient(const QString& branch) const
    {
        install(installini::kRegistrationCode, "12345");
        if (!branch.isEmpty())
            install(installini::kCodFilial, branch);
    }

    // `loaded`: the files whose rows are in; one that failed is not counted.
    void expectCompleted(TMainForm& form, int loaded)
    {
        // A finished run shows exactly one message; errors about single files are checked by the
        // callers.
        EXPECT_EQ(messages, QStringList{"Обмен завершен"});
        // The logged count covers only loaded files, so a file that failed lowers it.
        EXPECT_TRUE(
            lastLogLine(dir).endsWith(QStringLiteral(";Получение отказов;Получено успешно %1 отказов;").arg(loaded)))
            << lastLogLine(dir).toStdString();
        EXPECT_TRUE(control<QPushButton>(form, "GetRejectionButton")->isEnabled());
        EXPECT_TRUE(form.statusText().isEmpty());
        EXPECT_EQ(control<QProgressBar>(form, "OperationProgress")->value(), 0);
        // Every fetched OT file is gone from the work directory, whether it loaded or not.
        EXPECT_TRUE(rejectionFilesIn(paths.workDir).isEmpty());
    }
};

// Of five peer files, only the three named for client 12345 or one of its branches are fetched.
// OT_0 fails on its two-field line, OT_1 loads two rows and OT_2 one, giving 3 rows and a loaded
// count of 2.
TEST_F(RejectionsButtonTest, FtpLoadsTheClientsAndItsBranchesFilesThenRemovesThem)
{
    installClient({});
    FtpPeer peer;
    useDirectFtp(peer);
    peer.write("Contractors.abf", "");
    peer.write("12345.ini", configLine({}));
    peer.write("rejections/OT_0.12345", ansi("short\tline\r\n"));
    peer.write("rejections/OT_1.12345", rejectionFile("D1", 2));
    peer.write("rejections/OT_2.12345_2", rejectionFile("D2", 1));
    peer.write("rejections/OT_1.123456", rejectionFile("D3", 1));
    // The name starts with Cyrillic letters that look like OT, so it must not be fetched.
    peer.write("rejections/От_1.12345", rejectionFile("D4", 1));
    auto form = startOn(false);

    control<QPushButton>(*form, "GetRejectionButton")->click();
    ASSERT_EQ(errors.size(), 1) << "the file that does not load is reported";
    EXPECT_TRUE(errors[0].contains("OT_0.12345")) << errors[0].toStdString();
    expectCompleted(*form, 2);
    EXPECT_EQ(rows(*form, "SELECT count(*) FROM Rejection"), 3);
    EXPECT_EQ(rows(*form, "SELECT count(*) FROM Rejection WHERE doc = 'D2' AND summ = 31.5 AND summ_reject = 21"), 1);
    // Only files that loaded are deleted from the peer.
    EXPECT_TRUE(peer.exists("rejections/OT_0.12345")) << "kept for another attempt";
    EXPECT_FALSE(peer.exists("rejections/OT_1.12345"));
    EXPECT_FALSE(peer.exists("rejections/OT_2.12345_2"));
    EXPECT_TRUE(peer.exists("rejections/OT_1.123456")) << "another client's";
    EXPECT_TRUE(peer.exists("rejections/От_1.12345")) << "the button lists with the Latin letters";
    EXPECT_FALSE(form->exchange().FtpClientWWW->isConnected());

    // A file whose removal did not happen is taken off the server without adding its rows twice.
    errors.clear();
    messages.clear();
    // The first run's OT_1 content comes back; it must be counted and removed without pushing the
    // table past 3 rows, while OT_0 fails again, hence one error.
    peer.write("rejections/OT_1.12345", rejectionFile("D1", 2));
    control<QPushButton>(*form, "GetRejectionButton")->click();
    EXPECT_EQ(errors.size(), 1);
    expectCompleted(*form, 1);
    EXPECT_EQ(rows(*form, "SELECT count(*) FROM Rejection"), 3);
    EXPECT_FALSE(peer.exists("rejections/OT_1.12345"));
}

// A branch neither takes the head client's file nor that of a longer branch code starting with its
// own, so only OT_1.12345_2 is fetched.
TEST_F(RejectionsButtonTest, SftpBranchTakesOnlyItsOwnFileUnderTheBaseDirectory)
{
    installClient("2");
    SshPeer peer;
    useDirectSftp(peer);
    peer.write("Contractors.abf", "");
    peer.write("12345_2.ini", configLine("2"));
    peer.write("rejections/OT_1.12345_2", rejectionFile("D1", 2));
    peer.write("rejections/OT_1.12345", rejectionFile("D2", 1));
    peer.write("rejections/OT_1.12345_21", rejectionFile("D3", 1));
    auto form = startOn(true);
    // The port is read from this edit field, so it has to name the peer's port before the click.
    control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(peer.port()));

    control<QPushButton>(*form, "GetRejectionButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    expectCompleted(*form, 1);
    EXPECT_EQ(rows(*form, "SELECT count(*) FROM Rejection WHERE doc = 'D1' AND producer = 'ООО Зельвано'"), 2);
    EXPECT_EQ(rows(*form, "SELECT count(*) FROM Rejection"), 2);
    EXPECT_FALSE(peer.exists("rejections/OT_1.12345_2"));
    EXPECT_TRUE(peer.exists("rejections/OT_1.12345"));
    EXPECT_TRUE(peer.exists("rejections/OT_1.12345_21"));
    EXPECT_FALSE(form->exchange().SFTPClient->isOpen());
}

// Without a client code no login happens; with one, a failed download ends the run without
// touching the server or the log.
TEST_F(RejectionsButtonTest, NoClientCodeOrAFailedFetchEndTheProcessing)
{
    FtpPeer::Options options;
    // Makes the fetch of OT_1.12345 fail, as the second half of the test expects.
    options.shortRetr.insert("OT_1.12345", 5);
    FtpPeer peer(options);
    useDirectFtp(peer);
    peer.write("Contractors.abf", "");
    peer.write("12345.ini", configLine({}));
    peer.write("rejections/OT_1.12345", rejectionFile("D1", 2));
    auto form = startOn(false);

    control<QPushButton>(*form, "GetRejectionButton")->click();
    EXPECT_EQ(messages, QStringList{"Нет кода клиента"});
    // No USER command reached the peer, so the missing code is caught before any login.
    EXPECT_EQ(countOf(peer.commands(), "USER"), 0);

    messages.clear();
    setClientCodes(*form, "12345", QVariant());
    // Disabling first lets the later check prove that the failed run turns the buttons back on.
    disableExchangeButtons(*form);
    control<QPushButton>(*form, "GetRejectionButton")->click();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Ошибка полчучения файла отказов ")) << messages[0].toStdString();
    // The fixed prefix is followed by the failure's detail, hence the length check.
    EXPECT_GT(messages[0].size(), QString("Ошибка полчучения файла отказов ").size());
    EXPECT_TRUE(exchangeButtonsEnabled(*form));
    EXPECT_TRUE(control<QPushButton>(*form, "GetRejectionButton")->isEnabled());
    // A failed fetch deletes nothing remotely, writes no log line for the operation and leaves no
    // partial file locally.
    EXPECT_TRUE(peer.exists("rejections/OT_1.12345"));
    EXPECT_FALSE(lastLogLine(dir).contains("Получение отказов"));
    EXPECT_TRUE(rejectionFilesIn(paths.workDir).isEmpty());
}

} // namespace
