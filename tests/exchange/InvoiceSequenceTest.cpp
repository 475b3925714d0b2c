#include "SequenceFixture.h"

#include "app/exchange/InvoiceDownload.h"
#include "app/exchange/InvoiceLoader.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace
{

QString line(const QString& doc, const QString& code, int fields = 31)
{
    return invoiceLine(doc, code, fields);
}

QByteArray invoice(const QString& doc)
{
    return codepage::toCp1251(line(doc, "10") + QStringLiteral("\r\n"));
}

class InvoiceSequence : public SequenceFixture
{
  protected:
    int bills(const QString& doc) const
    {
        SQLite::Statement q(*database, "SELECT count(*) FROM Bills WHERE doc = :doc");
        db::bind(q, ":doc", doc);
        q.executeStep();
        return q.getColumn(0).getInt();
    }
};

// A name the server refuses to serve fails alone and is reported once; the names after it follow. Over SFTP a
// name that is no exact UTF-8 is never asked for under another spelling.
TEST_P(InvoiceSequence, ANameTheServerRefusesFailsAloneBetweenTwoGoodOnes)
{
    const QString longName = QString(200, QLatin1Char('B')) + ".123";
    FtpPeer::Options ftp;
    ftp.refuseName = "BBB*.123";
    SshPeer::Options ssh;
    ssh.refuseNameMask = "BBB*.123";
    TestServer server(GetParam(), ftp, ssh);
    server.write("A.123", invoice("A-1"));
    server.write(longName, invoice("B-1"));
    server.write("C.123", invoice("C-1"));
    if (server.isSftp()) {
        // Latin-1 bytes, not UTF-8: listed by the server, but not under a name the client could send back.
        const QByteArray raw = QFile::encodeName(server.path(QString())) + "/D\xe9.123";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray content = invoice("D-1");
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    const servernames::ClientCodes client{"123", ""};
    Road& road = server.connect();
    const QStringList names = road.list(QString(), invoices::invoiceMask(client));
    EXPECT_EQ(names.size(), 3) << names.join(' ').toStdString();

    invoicedownload::Window window;
    window.message = [this](const QString& text) { messages << text; };
    window.error = [this](const QString& text) { errors << text; };
    window.downloadFailed = [this] { ++transferFailures; };
    const invoicedownload::Outcome outcome =
        invoicedownload::GetBill(*database, names, client, true, workDir, road, window);

    EXPECT_EQ(bills("A-1"), 1);
    EXPECT_EQ(bills("C-1"), 1) << "the name after the refused one follows";
    EXPECT_EQ(bills("B-1"), 0);
    EXPECT_EQ(outcome.loaded, (QStringList{"A.123", "C.123"}));
    EXPECT_EQ(outcome.kept, QStringList{longName});
    EXPECT_EQ(outcome.failed, 1);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Ошибка полчучения файла Накладных " + longName + ": "))
        << messages[0].toStdString();
    if (!server.isSftp())
        EXPECT_TRUE(messages[0].contains("550 File name too long")) << messages[0].toStdString();
    EXPECT_EQ(transferFailures, 1);
    EXPECT_FALSE(server.exists("A.123"));
    EXPECT_FALSE(server.exists("C.123"));
    EXPECT_TRUE(server.exists(longName));
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

ON_BOTH_TRANSPORTS(InvoiceSequence);

} // namespace
