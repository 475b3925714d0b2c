/*
 * Runs invoice downloads against a test server on each transport that ON_BOTH_TRANSPORTS sets up,
 * and checks what reaches the database and what stays on the server. The fixture supplies the
 * database, the work directory, the lists that collect messages, errors and transfer failures, and
 * `workFiles()`. Small helpers build Windows-1251 or UTF-8 invoice files from the fixture's
 * `invoiceLine`. One test makes the server refuse a name between two good files. The table-driven
 * test sends files through `GetBill` one call at a time and compares the `BillList`, `Bills` and
 * `margin` rows, the names left on the server and the error boxes.
 */
#include "SequenceFixture.h"

#include "app/exchange/InvoiceDownload.h"
#include "app/exchange/InvoiceLoader.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Defaults to 31 fields, the count the loader asks for, as the "полей 12 вместо 31" message below
// shows.
QString line(const QString& doc, const QString& code, int fields = 31)
{
    return invoiceLine(doc, code, fields);
}

// A one-line file whose single line has code "10", ended by CRLF and encoded as Windows-1251.
QByteArray invoice(const QString& doc)
{
    return codepage::toCp1251(line(doc, "10") + QStringLiteral("\r\n"));
}

class InvoiceSequence : public SequenceFixture
{
  protected:
    // Counts the `Bills` rows of one document. Each invoice built by `invoice` has one line, so 1
    // means it arrived once and 0 means it never arrived.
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
    // 200 letters plus ".123" matches both refuse masks. Over FTP the refusal comes back as the
    // "550 File name too long" reply checked below.
    const QString longName = QString(200, QLatin1Char('B')) + ".123";
    FtpPeer::Options ftp;
    ftp.refuseName = "BBB*.123";
    SshPeer::Options ssh;
    ssh.refuseNameMask = "BBB*.123";
    // The transport comes from the test parameter, and each peer's options apply only to its own
    // transport.
    TestServer server(GetParam(), ftp, ssh);
    server.write("A.123", invoice("A-1"));
    server.write(longName, invoice("B-1"));
    server.write("C.123", invoice("C-1"));
    if (server.isSftp()) {
        // Latin-1 bytes, not UTF-8: listed by the server, but not under a name the client could send back.
        const QByteArray raw = QFile::encodeName(server.path(QString())) + "/D\xe9.123";
        // Uses raw `open` so the name's bytes reach the file system exactly as written, with no
        // conversion through Qt's file-name encoding.
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray content = invoice("D-1");
        // A short write would leave a truncated invoice, so the byte count must match the
        // content's size.
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    const servernames::ClientCodes client{"123", ""};
    Road& road = server.connect();
    const QStringList names = road.list(QString(), invoices::invoiceMask(client));
    // Three names: A, the long one and C. Over SFTP the Latin-1 name is left out of the listing
    // rather than offered under another spelling.
    EXPECT_EQ(names.size(), 3) << names.join(' ').toStdString();

    invoicedownload::Window window;
    // The callbacks append to the fixture's lists, so the checks below can count every report.
    window.message = [this](const QString& text) { messages << text; };
    window.error = [this](const QString& text) { errors << text; };
    window.transferFailed = [this] { ++transferFailures; };
    const invoicedownload::Outcome outcome =
        invoicedownload::GetBill(*database, names, client, true, workDir, road, window);

    EXPECT_EQ(bills("A-1"), 1);
    EXPECT_EQ(bills("C-1"), 1) << "the name after the refused one follows";
    EXPECT_EQ(bills("B-1"), 0);
    // `loaded` keeps the order the names were taken in. `kept` holds only the refused name, and
    // `failed` counts it once.
    EXPECT_EQ(outcome.loaded, (QStringList{"A.123", "C.123"}));
    EXPECT_EQ(outcome.kept, QStringList{longName});
    EXPECT_EQ(outcome.failed, 1);
    // Exactly one message: the refused name is reported once, and nothing else produces a message.
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Ошибка полчучения файла Накладных " + longName + ": "))
        << messages[0].toStdString();
    // Only the FTP reply carries server text. Over SFTP only the prefix of the message is checked.
    if (!server.isSftp()) {
        EXPECT_TRUE(messages[0].contains("550 File name too long")) << messages[0].toStdString();
    }
    EXPECT_EQ(transferFailures, 1);
    // A loaded file is removed from the server, while the refused one stays there for a later
    // attempt.
    EXPECT_FALSE(server.exists("A.123"));
    EXPECT_FALSE(server.exists("C.123"));
    EXPECT_TRUE(server.exists(longName));
    // Nothing is left in the work directory, even after the failed transfer.
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

// ---------------------------------------------------------------- what the files hold

const QString kFarmopt = QStringLiteral("ООО Фармопт");
// The two suppliers let the cases give one document number to two different documents.
const QString kProtek = QStringLiteral("АО Протек");

// The fixture's line of `doc` and `code` from `supplier`, with some fields (numbered from 0) set.
QString lineFrom(const QString& doc, const QString& code, const QString& supplier,
                 std::initializer_list<std::pair<int, QString>> fields = {})
{
    // Field 28 holds the supplier. Fields count from 0, so the date is index 2, which the error
    // messages call "поле 3".
    QStringList f = invoiceLine(doc, code).split(u'\t');
    f[28] = supplier;
    // The overrides are applied after the supplier, so an override of index 28 would win.
    for (const auto& [i, value] : fields)
        f[i] = value;
    return f.join(u'\t');
}

// Every line, the last one included, ends with CRLF. `utf8File` builds the same text as UTF-8,
// which lets a case check that the loader reads each encoding as what it is.
QByteArray ansiFile(const QStringList& lines)
{
    return codepage::toCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QByteArray utf8File(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

struct ServerFile {
    QString name;
    QByteArray content;
};

// Files downloaded one after the other, and what the database and the server hold afterwards. The rows are
// read back as the invoice tab and the documents find them: headers "doc|producer|data|quantity", lines
// "doc|producer|code|name|cennik_counts", pricing rows "doc|code|percent" ("-" for none).
struct ArrivalCase {
    // The case's name, shown through SCOPED_TRACE when a check fails.
    const char* what;
    // Uploaded and downloaded in this order, one `GetBill` call each.
    std::vector<ServerFile> files;
    bool pricedBetween; // after the first file every line is priced at 30 % with 4 tags
    // The expected rows in rowid order, in the forms the struct comment describes.
    QStringList headers, lines, pricing;
    QStringList kept;  // the names left on the server
    QStringList shown; // the error boxes
};

TEST_P(InvoiceSequence, EveryInvoiceArrivesOnceWholeAndVisible)
{
    // A short alias that keeps the case table narrow.
    const auto L = lineFrom;
    const QString bad = QStringLiteral("Неверная строка %1 в файле накладной %2: %3");
    const ArrivalCase cases[] = {
        {"the same number from another supplier stays beside the first",
         {{"A.123", ansiFile({L("Д-7", "1", kFarmopt, {}), L("Д-7", "2", kFarmopt, {})})},
          {"B.123", ansiFile({L("Д-7", "3", kProtek, {})})}},
         false,
         {"Д-7|ООО Фармопт|2024-03-05|2", "Д-7|АО Протек|2024-03-05|1"},
         {"Д-7|ООО Фармопт|1|Товар 1|1", "Д-7|ООО Фармопт|2|Товар 2|1", "Д-7|АО Протек|3|Товар 3|1"},
         {"Д-7|1|-", "Д-7|2|-", "Д-7|3|-"},
         {},
         {}},
        {"the same number from the same supplier replaces the earlier copy",
         {{"A.123", ansiFile({L("Д-7", "1", kFarmopt, {}), L("Д-7", "2", kFarmopt, {})})},
          {"B.123", ansiFile({L("Д-7", "3", kFarmopt, {})})}},
         false,
         {"Д-7|ООО Фармопт|2024-03-05|1"},
         {"Д-7|ООО Фармопт|3|Товар 3|1"},
         {"Д-7|3|-"},
         {},
         {}},
        {"an invoice without a date is refused and stays",
         {{"A.123", ansiFile({L("Д-8", "1", kFarmopt, {{2, ""}})})}},
         false,
         {},
         {},
         {},
         {"A.123"},
         {"A.123: " + bad.arg(1).arg("A.123", "поле 3: нет даты накладной")}},
        {"a date that is no date is refused, its line and field named",
         {{"A.123", ansiFile({L("Д-8", "1", kFarmopt, {}), L("Д-8", "2", kFarmopt, {{2, "31.02.2024"}})})}},
         false,
         {},
         {},
         {},
         {"A.123"},
         {"A.123: " + bad.arg(2).arg("A.123", "поле 3: '31.02.2024' is not a valid date")}},
        {"blank lines are skipped, the last one included",
         {{"A.123", ansiFile({L("Д-9", "1", kFarmopt, {}), "", "   ", L("Д-9", "2", kFarmopt, {}), ""})}},
         false,
         {"Д-9|ООО Фармопт|2024-03-05|2"},
         {"Д-9|ООО Фармопт|1|Товар 1|1", "Д-9|ООО Фармопт|2|Товар 2|1"},
         {"Д-9|1|-", "Д-9|2|-"},
         {},
         {}},
        {"a message counts the blank lines",
         {{"A.123", ansiFile({L("Д-9", "1", kFarmopt, {}), " ", invoiceLine("Д-9", "2", 12)})}},
         false,
         {},
         {},
         {},
         {"A.123"},
         {"A.123: " + bad.arg(3).arg("A.123", "полей 12 вместо 31")}},
        {"two documents in one file are refused",
         {{"C.123", ansiFile({L("Б-1", "1", kFarmopt, {}), L("Б-2", "2", kFarmopt, {})})}},
         false,
         {},
         {},
         {},
         {"C.123"},
         {"C.123: В файле накладной C.123 несколько накладных: Б-1, Б-2."}},
        {"one number from two suppliers in one file is two documents",
         {{"C.123", ansiFile({L("Б-1", "1", kFarmopt, {}), L("Б-1", "2", kProtek, {})})}},
         false,
         {},
         {},
         {},
         {"C.123"},
         {"C.123: В файле накладной C.123 несколько накладных: Б-1 (ООО Фармопт), Б-1 (АО Протек)."}},
        {"a UTF-8 file is read as UTF-8",
         {{"A.123", utf8File({L("А-1", "1", kFarmopt, {{3, "Аспирин"}, {4, "Завод 'Юг'"}})})}},
         false,
         {"А-1|ООО Фармопт|2024-03-05|1"},
         {"А-1|ООО Фармопт|1|Аспирин|1"},
         {"А-1|1|-"},
         {},
         {}},
        {"an unchanged line keeps its pricing and its tags",
         {{"A.123", ansiFile({L("Д-9", "1", kFarmopt, {}), L("Д-9", "2", kFarmopt, {})})},
          {"B.123", ansiFile({L("Д-9", "1", kFarmopt, {}), L("Д-9", "2", kFarmopt, {{3, "новое имя"}})})}},
         true,
         {"Д-9|ООО Фармопт|2024-03-05|2"},
         {"Д-9|ООО Фармопт|1|Товар 1|4", "Д-9|ООО Фармопт|2|новое имя|4"},
         {"Д-9|1|30", "Д-9|2|30"},
         {},
         {}},
        {"a line now vital, or of another quantity, code or price loses both",
         {{"A.123", ansiFile({L("Д-9", "1", kFarmopt, {}), L("Д-9", "2", kFarmopt, {}), L("Д-9", "3", kFarmopt, {}),
                              L("Д-9", "4", kFarmopt, {}), L("Д-9", "5", kFarmopt, {})})},
          {"B.123", ansiFile({L("Д-9", "1", kFarmopt, {{13, "1"}}), L("Д-9", "2", kFarmopt, {{6, "3"}}),
                              L("Д-9", "3", kFarmopt, {}), L("Д-9", "6", kFarmopt, {}),
                              L("Д-9", "5", kFarmopt, {{5, "12.6"}})})}},
         true,
         {"Д-9|ООО Фармопт|2024-03-05|5"},
         {"Д-9|ООО Фармопт|1|Товар 1|1", "Д-9|ООО Фармопт|2|Товар 2|1", "Д-9|ООО Фармопт|3|Товар 3|4",
          "Д-9|ООО Фармопт|6|Товар 6|1", "Д-9|ООО Фармопт|5|Товар 5|1"},
         {"Д-9|1|-", "Д-9|2|-", "Д-9|3|30", "Д-9|6|-", "Д-9|5|-"},
         {},
         {}},
    };

    // A single server, connection and window serve every case. Each case resets the database
    // tables and removes from the server whatever stayed.
    TestServer server(GetParam());
    Road& road = server.connect();
    const servernames::ClientCodes client{"123", ""};
    invoicedownload::Window window;
    window.error = [this](const QString& text) { errors << text; };
    window.message = [this](const QString& text) { messages << text; };
    for (const ArrivalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the three tables makes each case compare only its own rows. `messages` is never
        // cleared, so a message in one case also fails every later case.
        for (const char* table : {"BillList", "Bills", "margin"})
            db::exec(*database, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        errors.clear();
        QStringList kept;
        for (size_t i = 0; i < c.files.size(); ++i) {
            const ServerFile& file = c.files[i];
            server.write(file.name, file.content);
            invoicedownload::GetBill(*database, {file.name}, client, true, workDir, road, window);
            if (i == 0 && c.pricedBetween)
                db::exec(*database, QStringLiteral("UPDATE margin SET percent = 30, margin = 3, price = 13, "
                                                   "profit = 3, income = 26; UPDATE Bills SET cennik_counts = 4"));
            // A file still on the server after `GetBill` was refused. It is recorded and then
            // removed, so the next file or case starts from an empty server.
            if (server.exists(file.name)) {
                kept << file.name;
                road.remove(file.name);
            }
        }
        // Ordered by rowid, so the insertion order is part of what is expected.
        EXPECT_EQ(queryRows(*database, "SELECT doc, producer, data, quantity FROM BillList ORDER BY rowid"), c.headers);
        EXPECT_EQ(queryRows(*database, "SELECT doc, producer, code, name, cennik_counts FROM Bills ORDER BY rowid"),
                  c.lines);
        // A NULL percent prints as "-", and `%g` prints 30.0 as "30".
        EXPECT_EQ(queryRows(*database, "SELECT doc, code, iif(percent IS NULL, '-', printf('%g', percent)) FROM "
                                       "margin ORDER BY rowid"),
                  c.pricing);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(errors, c.shown);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    }
}

ON_BOTH_TRANSPORTS(InvoiceSequence);

} // namespace
