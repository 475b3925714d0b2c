// Every download of the daily exchange is measured against the server's size of the file: a file that arrives
// short (ending at a line boundary, so that it would load) or long is an error of that file. Nothing of it is
// loaded, it stays on the server, and the operator is told which way it went.
#include "SequenceFixture.h"

#include "app/exchange/ConfigDownload.h"
#include "app/exchange/InvoiceDownload.h"
#include "app/exchange/PriceUpdate.h"
#include "app/exchange/ProgramUpdate.h"
#include "app/exchange/RejectionDownload.h"
#include "app/exchange/RejectionLoader.h"
#include "platform/core/Ini.h"

#include <QFile>
#include <functional>

namespace
{

// Short makes the transfer stop at cutAt bytes. Long makes the server report a size kExtra below
// the bytes it actually sends.
enum class Fault { Short, Long };

// The file as the server keeps it, and where a short transfer ends.
struct ServedFile {
    QString path; // relative to the road's base
    QByteArray bytes;
    qint64 cutAt = 0; // the bytes a short transfer brings: a line boundary where the file has lines
};

constexpr qint64 kExtra = 9; // bytes a long transfer brings beyond the server's size

// "…получен не полностью: R байт из E" when fewer bytes came, otherwise "Размер … не совпадает …".
QString sizeText(Fault fault, const ServedFile& file, const QString& what, const QString& whatOf)
{
    // For example, take a 40-byte file. Short with cutAt 20 gives "… 20 байт из 40". Long gives 40
    // against a server size of 31, because the server reported 40 − 9.
    const qint64 whole = file.bytes.size();
    if (fault == Fault::Short)
        return QStringLiteral("%1 получен не полностью: %2 байт из %3").arg(what).arg(file.cutAt).arg(whole);
    return QStringLiteral("Размер %1 (%2 байт) не совпадает с размером на сервере (%3 байт)")
        .arg(whatOf)
        .arg(whole)
        .arg(whole - kExtra);
}

QString fileText(Fault fault, const ServedFile& file)
{
    // Messages name only the last path segment, so "rejections/OT_1.12345" appears as
    // "OT_1.12345".
    const QString name = file.path.section('/', -1);
    return sizeText(fault, file, "Файл " + name, "файла " + name);
}

QByteArray lines(const QStringList& texts)
{
    // Every line, including the last, ends in CRLF, and the text is encoded in code page 1251.
    return codepage::toCp1251(texts.join("\r\n") + "\r\n");
}

ServedFile linesFile(const QString& path, const QStringList& texts)
{
    // cutAt is the byte length of the first line with its CRLF. A short transfer therefore ends
    // exactly on a line boundary and leaves one complete, loadable line.
    return {path, lines(texts), lines(texts.mid(0, 1)).size()};
}

class DownloadSizeSequence : public SequenceFixture
{
  protected:
    // A server that serves `file` short or long, with `others` beside it.
    std::unique_ptr<TestServer> serve(Fault fault, const ServedFile& file, const QList<ServedFile>& others = {})
    {
        // The peers' fault options are keyed by bare file name, not by the path under the base.
        const QString name = file.path.section('/', -1);
        FtpPeer::Options ftp;
        SshPeer::Options ssh;
        // A short fault cuts the FTP RETR and the SFTP reads at cutAt. A long fault lowers the
        // size both servers report by kExtra, so the full body arrives longer than announced.
        if (fault == Fault::Short) {
            ftp.cutRetr.insert(name, file.cutAt);
            ssh.cutRead.insert(name, file.cutAt);
        } else {
            ftp.sizeOffset.insert(name, -kExtra);
            ssh.sizeOffset.insert(name, -kExtra);
        }
        // GetParam picks the transport, and the server is given both option sets.
        auto server = std::make_unique<TestServer>(GetParam(), ftp, ssh);
        // The other files are written first and the faulted file last, each at its path relative
        // to the base.
        for (const ServedFile& f : others + QList<ServedFile>{file})
            server->write(f.path, f.bytes);
        return server;
    }

    // The checks every case makes: the file stays on the server as it was, and no copy of it is left here.
    void expectKept(TestServer& server, const ServedFile& file)
    {
        EXPECT_EQ(server.read(file.path), file.bytes) << "it stays on the server";
        // No file of that name may remain among the work files. On failure, the message lists the
        // work files that are present.
        EXPECT_FALSE(workFiles().contains(file.path.section('/', -1))) << workFiles().join(' ').toStdString();
    }

    int rowsOf(const char* table) const
    {
        // A table that does not exist yet counts as zero rows instead of making count fail.
        return db::hasTable(*database, QString::fromLatin1(table)) ? count(table) : 0;
    }

    void clear()
    {
        // All state collected by the callbacks is reset, because every operation and fault runs on
        // this one fixture instance.
        messages.clear();
        errors.clear();
        logged.clear();
        asked.clear();
        transferFailures = 0;
    }
};

struct Operation {
    const char* what;
    ServedFile file;
    QList<ServedFile> others;
    // Runs the operation over the road and checks what the operator saw and that nothing of the file was taken.
    std::function<void(Road&, Fault, const ServedFile&)> run;
};

TEST_P(DownloadSizeSequence, AFileThatArrivesShortOrLongIsAnErrorOfThatFile)
{
    // The announcement and configuration operations report the error differently on each
    // transport, so the lambdas capture this flag.
    const bool sftp = GetParam() == Transport::Sftp;
    const QString invoiceText = invoiceLine("D-1", "10");
    const QStringList rejection{QStringLiteral("З-1\t1001\t05.03.2024\tАспирин\tФарм\tS\t10.5\t2\t3"),
                                QStringLiteral("З-1\t1002\t05.03.2024\tВата\tФарм\tS\t1.5\t1\t1")};
    const QStringList announcement{QStringLiteral("Первая;12.09.2022;10:15:30;Поставка;Иван;1"),
                                   QStringLiteral("Вторая;12.09.2022;10:16:30;Поставка;Иван;1")};
    // qCompress puts four bytes of uncompressed length before the zlib stream, and mid(4) drops
    // them. The stream has no lines, so the case below cuts it at half its size.
    const QByteArray stream = qCompress(lines({"ТОВАР;000101;10"}), 9).mid(4);
    const Operation operations[] = {
        {"rejections",
         linesFile("rejections/OT_1.12345", rejection),
         {},
         [this](Road& road, Fault fault, const ServedFile& file) {
             // The loader callback writes into the database. Zero Rejection rows afterwards show
             // that nothing of the faulted file was loaded.
             rejectiondownload::GetRejections(road, servernames::ClientCodes{"12345", ""}, workDir, callbacks,
                                              [&](const QString& local) {
                                                  rejections::LoadRejection(*database, local);
                                                  return true;
                                              });
             EXPECT_EQ(messages, QStringList{"Ошибка полчучения файла отказов " + fileText(fault, file)});
             // The fault is counted exactly once as a transfer failure.
             EXPECT_EQ(transferFailures, 1);
             EXPECT_EQ(rowsOf("Rejection"), 0);
         }},
        {"announcements",
         linesFile("announcement/12345", announcement),
         {},
         [this, sftp](Road& road, Fault fault, const ServedFile& file) {
             bool reported = false;
             configdownload::Window window;
             window.message = [&](const QString& text) { messages << text; };
             configdownload::ConfigDownload download(*database, workDir, window, reported);
             if (sftp) {
                 // Over SFTP the download's error reaches the operation that made the connection.
                 try {
                     // The thrown text is the bare file message. Over FTP the same text instead
                     // reaches window.message with the "Ошибка " prefix.
                     download.GetAnnouncement(&road);
                     ADD_FAILURE() << "no error raised";
                 } catch (const RoadError& e) {
                     EXPECT_EQ(e.text(), fileText(fault, file));
                 }
             } else {
                 download.GetAnnouncement(&road);
                 EXPECT_EQ(messages, QStringList{"Ошибка " + fileText(fault, file)});
             }
             EXPECT_EQ(rowsOf("announcement"), 0);
         }},
        {"configuration line",
         linesFile("12345.ini", {"12345;0;Север", "второе"}),
         {{"Contractors.abf", "", 0}},
         [this, sftp](Road& road, Fault fault, const ServedFile& file) {
             bool reported = false, configured = false;
             configdownload::Window window;
             window.message = [&](const QString& text) { messages << text; };
             window.configuration = [&] { configured = true; };
             configdownload::ConfigDownload download(*database, workDir, window, reported);
             // GetConfiguration returns false, and the configuration callback is never called.
             EXPECT_FALSE(download.GetConfiguration(road));
             EXPECT_FALSE(configured);
             EXPECT_EQ(messages,
                       QStringList{(sftp ? "Ошибка полчучения файла настроек " : "Ошибка ") + fileText(fault, file)});
             // No local config.inf may be written from the faulted file.
             EXPECT_FALSE(QFile::exists(localFile("config.inf")));
         }},
        {"suppliers",
         linesFile("Contractors.abf", {"ФармОпт\tООО ФармОпт\tМосква\t407\tБанк\t301\t044\tИ\tП\tС",
                                       "Другой\tООО Другой\tМосква\t407\tБанк\t301\t044\tИ\tП\tС"}),
         {},
         [this, sftp](Road& road, Fault fault, const ServedFile& file) {
             bool reported = false;
             configdownload::Window window;
             window.message = [&](const QString& text) { messages << text; };
             configdownload::ConfigDownload download(*database, workDir, window, reported);
             download.GetConfiguration(road);
             // Only the first message is compared here, and the configuration result is not
             // checked.
             EXPECT_EQ(messages.value(0),
                       (sftp ? "Ошибка полчучения файла Contractor.abf " : "Ошибка ") + fileText(fault, file));
             EXPECT_EQ(rowsOf("contractors"), 0);
         }},
        {"invoices",
         linesFile("A.12345", {invoiceText, invoiceLine("D-1", "11")}),
         {},
         [this](Road& road, Fault, const ServedFile& file) {
             invoicedownload::Window window;
             window.message = [&](const QString& text) { messages << text; };
             invoicedownload::GetBill(*database, {file.path}, servernames::ClientCodes{"12345", ""}, true, workDir,
                                      road, window);
             // Invoices report the fixed kSizeMismatch text whichever fault occurred, so this
             // lambda ignores the fault.
             EXPECT_EQ(messages, QStringList{invoicedownload::kSizeMismatch});
             EXPECT_EQ(rowsOf("Bills"), 0);
         }},
        {"price list",
         {"PriceMax.abf", stream, stream.size() / 2},
         {},
         [this](Road& road, Fault fault, const ServedFile& file) {
             db::exec(*database, QStringLiteral("UPDATE config SET PriceNumber = '1'"));
             priceupdate::Settings settings;
             settings.client.registrationCode = "12345";
             settings.workDir = workDir;
             // The update is refused, and the error is the fixed "previous list kept" text
             // followed by sizeText naming the price list.
             EXPECT_EQ(priceupdate::PriceUpdate(road, *database, settings, callbacks), priceupdate::Result::Refused);
             EXPECT_EQ(errors, QStringList{"Прайс-лист не обновлен, прежний прайс-лист сохранен.\n" +
                                           sizeText(fault, file, "Файл прайс-листа", "файла прайс-листа")});
             EXPECT_EQ(rowsOf("price"), 0);
         }},
        {"database changes",
         linesFile("DbModify.abf", {"ModifyPrice", "ModifyAnnouncement"}),
         {},
         [this](Road& road, Fault, const ServedFile&) {
             IniFile config(dir.file("Config.ini"));
             programupdate::HandOver(road, config, workDir, dir.path(), callbacks);
             EXPECT_EQ(config.readInteger("DataBase", "ModifyPrice", 0), 0);
             EXPECT_EQ(config.readInteger("DataBase", "ModifyAnnouncement", 0), 0);
             EXPECT_TRUE(messages.isEmpty());
         }},
        {"new updater",
         {"Update.exe", "#!/bin/sh\n# the new updater, cut or not\n", 10},
         {{"updateU", "", 0}},
         [this](Road& road, Fault fault, const ServedFile& file) {
             // An installed Update.exe already exists and must keep its content. The single answer
             // true is handed to the question that the callbacks ask.
             dir.write("Update.exe", "installed");
             IniFile config(dir.file("Config.ini"));
             answers = {true};
             programupdate::HandOver(road, config, workDir, dir.path(), callbacks);
             EXPECT_EQ(messages,
                       QStringList{"Ошибка " + sizeText(fault, file, "модуль обновлений", "модуля обновлений")});
             // The local updater is still the installed one, so the faulted download did not
             // replace it.
             EXPECT_EQ(dir.read("Update.exe"), "installed");
         }},
    };
    // The server sets the price list's date; a list of today is fresh.
    for (const Operation& operation : operations) {
        // Each operation runs twice, once per fault, against a new server. SCOPED_TRACE names the
        // operation and fault in any failure.
        for (const Fault fault : {Fault::Short, Fault::Long}) {
            SCOPED_TRACE(std::string(operation.what) + (fault == Fault::Short ? ", short" : ", long"));
            clear();
            auto server = serve(fault, operation.file, operation.others);
            // The Road returned by connect is handed to the operation. The shared checks in
            // expectKept run after it.
            operation.run(server->connect(), fault, operation.file);
            expectKept(*server, operation.file);
        }
    }
}

// The suite is instantiated per transport, so GetParam yields Transport::Sftp in one run and
// another transport in the other.
ON_BOTH_TRANSPORTS(DownloadSizeSequence);

} // namespace
