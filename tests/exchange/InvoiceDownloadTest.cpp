/*
 * Drives the invoice download through the main form's GetBillButton against local FTP or SFTP
 * peers. Each test puts invoice files on the peers, clicks the button and then checks several
 * results: the database rows per document, which server files were removed or kept, the questions
 * asked, the messages, errors and log lines. SetUp sends every question to `asked` and answers it
 * with `answer`; TearDown removes that sink. Per-file results are checked: a file that fails its
 * size check or does not load stays on the server, and the other files are still loaded.
 */
#include "ConnectionTestFixture.h"
#include "SequenceFixture.h"
#include "support/Controls.h"

#include "app/exchange/Connection.h"
#include "app/exchange/Questions.h"
#include "app/exchange/WindowExchange.h"
#include "platform/core/CodePage.h"

#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace
{

// One invoice line with 31 fields by default; passing 12 or 30 makes a short line, which makes its
// whole file fail to load.
QString line(const QString& doc, const QString& code, int fields = 31)
{
    return invoiceLine(doc, code, fields);
}

// Lines joined by CRLF, with a CRLF after the last one, in CP1251.
QByteArray invoice(const QStringList& lines)
{
    return codepage::toCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

class InvoiceDownloadTest : public ExchangeFixture
{
  protected:
    // Every question is recorded and answered with `answer`, which is Yes unless a test changes
    // it.
    void SetUp() override
    {
        questions::setQuestionSink([this](const QString& text) {
            asked << text;
            return answer;
        });
    }
    // Clears the sink so no later question reaches this fixture after it is destroyed.
    void TearDown() override { questions::setQuestionSink({}); }

    // Counts the rows of `table` for one document; the table name is pasted into the SQL, so only
    // literal names are passed.
    int rows(TMainForm& form, const char* table, const QString& doc)
    {
        SQLite::Statement q(*form.DataBase, std::string("SELECT count(*) FROM ") + table + " WHERE doc = :doc");
        db::bind(q, ":doc", doc);
        q.executeStep();
        return q.getColumn(0).getInt();
    }
    // Downloaded copies left in the work directory for client 123; an empty list means no local
    // copy was left behind.
    QStringList workFiles() const { return QDir(paths.workDir).entryList({"*.123*"}, QDir::Files); }

    QStringList asked;
    bool answer = true;
};

TEST_F(InvoiceDownloadTest, EmptyMainServerThenTheReserveOneFilesThatFailStayThere)
{
    FtpPeer::Options options;
    // The peer reports B.123's size one byte off, so its size check fails whatever its content.
    options.sizeOffset.insert("B.123", 1);
    FtpPeer hosting, direct(options);
    // The hosting server has nothing for client 123, only another code's file, so it counts as
    // empty.
    hosting.write("Contractors.abf", "");
    hosting.write("X.999", invoice({line("X-1", "1")}));
    direct.write("A.123", invoice({line("A-1", "10"), line("A-1", "11")}));
    direct.write("B.123", invoice({line("B-1", "20")}));
    // The third line has 12 fields, so C.123 fails as a whole: its first two lines are not kept
    // either.
    direct.write("C.123", invoice({line("C-1", "30"), line("C-1", "31"), line("C-1", "32", 12)}));
    // A branch invoice of this client: loaded by the main client, but deleted only when
    // BillDeleteCheckBox is ticked.
    direct.write("D.123_2", invoice({line("D-1", "40")}));
    // Matches the mask "*.123*" but carries another client's code, so it is not taken.
    direct.write("E.1234", invoice({line("E-1", "50")}));
    useHostingFtp(hosting);
    useDirectFtp(direct);
    auto form = startOn(false, false); // the main server is the hosting one, the reserve the direct one
    setClientCodes(*form, "123", QVariant());

    control<QPushButton>(*form, "GetBillButton")->click();

    // Exactly one question is asked, the offer to try the reserve server, and the Yes answer leads
    // to the direct peer.
    EXPECT_EQ(asked, QStringList({"На сервере нет готовых накладных, проверить на запасном?"}));
    EXPECT_EQ(rows(*form, "BillList", "A-1"), 1);
    EXPECT_EQ(rows(*form, "Bills", "A-1"), 2);
    // One margin row per invoice line: 2 for A-1.
    EXPECT_EQ(rows(*form, "margin", "A-1"), 2);
    EXPECT_EQ(rows(*form, "Bills", "D-1"), 1);
    for (const char* doc : {"B-1", "C-1", "E-1", "X-1"})
        EXPECT_EQ(rows(*form, "Bills", doc), 0) << doc;
    EXPECT_EQ(rows(*form, "BillList", "C-1"), 0);

    EXPECT_FALSE(direct.exists("A.123"));
    EXPECT_TRUE(direct.exists("B.123")) << "the size did not match";
    EXPECT_TRUE(direct.exists("C.123")) << "it did not load";
    EXPECT_TRUE(direct.exists("D.123_2")) << "a branch's invoice stays unless the box is ticked";
    EXPECT_TRUE(direct.exists("E.1234"));
    EXPECT_TRUE(hosting.exists("X.999"));
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();

    EXPECT_TRUE(messages.contains("Неверный контроль размера накладной")) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.last(), "Обмен завершен");
    // Only C.123 produces an error, prefixed by its file name; B.123's size mismatch goes to the
    // messages instead.
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("C.123: ")) << errors[0].toStdString();
    const QString log = codepage::fromCp1251(dir.read("work/Log.txt"));
    // Log records are matched as ";type;message;" so the leading time fields do not matter.
    EXPECT_TRUE(log.contains(";Получение накладных;На сервере нет готовых накладных, смотрим на домашнем;"));
    EXPECT_TRUE(log.contains(";Получение накладных;Неверный контроль размера накладной;"));
    EXPECT_TRUE(log.contains(";Загрузка в базу документа накладной;Успешно;"));
    // After the exchange the button is enabled again, the status text is cleared and the progress
    // bar is back at 0.
    EXPECT_TRUE(control<QPushButton>(*form, "GetBillButton")->isEnabled());
    EXPECT_EQ(form->statusText(), "");
    EXPECT_EQ(control<QProgressBar>(*form, "OperationProgress")->value(), 0);

    // The branch's invoice is fetched again, and replaces itself; ticked, the box lets it go.
    asked.clear();
    control<QCheckBox>(*form, "BillDeleteCheckBox")->setChecked(true);
    // The size offset is tied to the name, so the new B.123 is still one byte short and stays on
    // the server.
    direct.write("B.123", invoice({line("B-1", "20"), line("B-1", "21")})); // still one byte short
    control<QPushButton>(*form, "GetBillButton")->click();
    // D-1 is loaded a second time and replaces its earlier rows instead of adding to them: still
    // one line and one header.
    EXPECT_EQ(rows(*form, "Bills", "D-1"), 1);
    EXPECT_EQ(rows(*form, "BillList", "D-1"), 1);
    EXPECT_FALSE(direct.exists("D.123_2"));
    EXPECT_TRUE(direct.exists("B.123"));
    // The main client keeps its session after an empty listing; it ends here, before the window goes.
    form->exchange().FtpClientWWW->quit();
}

TEST_F(InvoiceDownloadTest, SftpBranchLoadsItsOwnAndKeepsAFileThatFails)
{
    // The client is branch 2 of code 123; D.123 belongs to the main client and must be left alone.
    SshPeer peer;
    peer.write("Contractors.abf", "");
    peer.write("123_2.ini", "");
    peer.write("A.123_2", invoice({line("A-1", "10")}));
    // B.123_2's third line has 30 fields, so that file fails while A and C load.
    peer.write("B.123_2", invoice({line("B-1", "20"), line("B-1", "21"), line("B-1", "22", 30)}));
    peer.write("C.123_2", invoice({line("C-1", "30")}));
    peer.write("D.123", invoice({line("D-1", "40")}));
    useDirectSftp(peer);
    auto form = startOn(true);
    // The SFTP port comes from the form's edit field, so it is set to the peer's port.
    control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(peer.port()));
    setClientCodes(*form, "123", 2);

    control<QPushButton>(*form, "GetBillButton")->click();

    EXPECT_EQ(rows(*form, "Bills", "A-1"), 1);
    EXPECT_EQ(rows(*form, "Bills", "C-1"), 1);
    EXPECT_EQ(rows(*form, "Bills", "B-1"), 0);
    EXPECT_EQ(rows(*form, "Bills", "D-1"), 0);
    EXPECT_FALSE(peer.exists("A.123_2"));
    EXPECT_FALSE(peer.exists("C.123_2"));
    EXPECT_TRUE(peer.exists("B.123_2"));
    EXPECT_TRUE(peer.exists("D.123"));
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("B.123_2: "));
    // Files were found, so no question was asked and the only message is the end of the exchange.
    EXPECT_EQ(messages, QStringList({"Обмен завершен"}));
    // The SFTP session is closed once the exchange ends.
    EXPECT_FALSE(form->exchange().SFTPClient->isOpen());
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(asked.isEmpty());

    // Nothing left of the branch's: the box of no use, then the end of the exchange.
    peer.write("B.123_2", "");
    QFile::remove(peer.path("B.123_2"));
    control<QPushButton>(*form, "GetBillButton")->click();
    // With nothing to fetch, one question is asked, and it has a different text from the FTP
    // case's reserve offer.
    EXPECT_EQ(asked, QStringList({"На сервере нет готовых накладных"}));
    EXPECT_EQ(messages.last(), "Обмен завершен");
}

// Two suppliers' invoices of one number arrive by "Получить накладные" and stay two invoices: the list shows both,
// each opens with its own lines, and deleting one leaves the other whole.
TEST_F(InvoiceDownloadTest, OneNumberFromTwoSuppliersArrivesAsTwoInvoices)
{
    // Builds a line for `doc` with field 28, the supplier, replaced.
    const auto from = [](const QString& doc, const QString& code, const QString& supplier) {
        QStringList f = line(doc, code).split(u'\t');
        f[28] = supplier;
        return f.join(u'\t');
    };
    FtpPeer direct;
    direct.write("Contractors.abf", "");
    direct.write("123.ini", "");
    direct.write("A.123", invoice({from("Д-7", "10", "ООО Фармопт"), from("Д-7", "11", "ООО Фармопт")}));
    direct.write("B.123", invoice({from("Д-7", "20", "АО Протек")}));
    useDirectFtp(direct);
    auto form = startOn(false);
    setClientCodes(*form, "123", QVariant());

    control<QPushButton>(*form, "GetBillButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList({"Обмен завершен"}));
    EXPECT_FALSE(direct.exists("A.123"));
    EXPECT_FALSE(direct.exists("B.123"));

    DataGrid* grid = control<DataGrid>(*form, "NakladnyeTableEh");
    const auto column = [grid](const QString& name) {
        QStringList values;
        for (int row = 0; row < grid->rowCount(); ++row)
            values << grid->model()->text(row, name);
        return values;
    };
    // The date filter has to cover the invoices' date for them to appear in the list.
    control<QDateEdit>(*form, "BillDateTimeStart")->setDate(QDate(2024, 3, 1));
    control<QDateEdit>(*form, "BillDateTimeEnd")->setDate(QDate(2024, 3, 31));
    form->setActiveTab(2);
    EXPECT_EQ(column("Документ"), QStringList({"Д-7", "Д-7"}));
    EXPECT_EQ(column("Поставщик"), QStringList({"ООО Фармопт", "АО Протек"}));
    // The count column gives the number of lines per invoice: 2 for the first supplier and 1 for
    // the second.
    EXPECT_EQ(column("Колво"), QStringList({"2", "1"}));

    const QStringList codes[] = {{"10", "11"}, {"20"}};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        // Return on the focused grid opens the current invoice, and the same grid then lists its
        // line codes; Escape goes back to the list.
        grid->setCurrentRow(row);
        grid->view()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(form->BillOpened);
        EXPECT_EQ(column("Код"), codes[row]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_FALSE(form->BillOpened);
    }

    grid->setCurrentRow(0);
    control<QPushButton>(*form, "BitBtn2")->click(); // the question is answered Yes
    EXPECT_EQ(asked, QStringList({"Текущая накладная будет безвозвратно удалена! Продолжить?"}));
    EXPECT_EQ(column("Поставщик"), QStringList({"АО Протек"}));
    grid->setCurrentRow(0);
    form->invoicesTab().NakladnyeTableEhDblClick();
    EXPECT_EQ(column("Код"), QStringList({"20"}));
}

TEST_F(InvoiceDownloadTest, NoClientCodeNoExchange)
{
    // With no client code the exchange stops at once with a single message, and the button stays
    // enabled.
    auto form = startOn(false);
    setClientCodes(*form, "", QVariant());
    control<QPushButton>(*form, "GetBillButton")->click();
    EXPECT_EQ(messages, QStringList({"Нет кода клиента"}));
    EXPECT_TRUE(control<QPushButton>(*form, "GetBillButton")->isEnabled());
}

} // namespace
