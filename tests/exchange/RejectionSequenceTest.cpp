#include "SequenceFixture.h"

#include "app/exchange/BackgroundPass.h"
#include "app/exchange/RejectionDownload.h"
#include "app/exchange/RejectionLoader.h"
#include "platform/core/Secrets.h"
#include "support/Rows.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <sched.h>
#include <sys/mount.h>

namespace
{

const QString kGuid1 = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
const QString kGuid2 = QStringLiteral("{0A1B2C3D-0000-1111-2222-333344445555}");

QByteArray rejectionFile(const QString& doc, int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1\t%2\t12.09.2022\tАнальгин\tФарм'станд\tS\t7.25\t1\t4\r\n").arg(doc).arg(i);
    return codepage::toCp1251(text);
}

class RejectionSequence : public SequenceFixture
{
  protected:
    int rejectionRows() const { return db::hasTable(*database, "Rejection") ? count("Rejection") : 0; }
    // One background pass over the server, as the timer starts it, and its end.
    bool runPass(TestServer& server, const background::MainThreadTargets& targets)
    {
        background::BackgroundPass pass(targets);
        background::PassCopies copies;
        copies.version = "1.9.82";
        copies.client.registrationCode = "12345";
        copies.sftp = server.isSftp();
        if (server.isSftp()) {
            copies.sftpAddress = server.sshPeer()->host();
            copies.sftpPort = server.sshPeer()->port();
            copies.servers.directUser = server.sshPeer()->user();
            copies.servers.directPassword = server.sshPeer()->password();
        } else {
            copies.servers.directFtpHost = QStringLiteral("127.0.0.1:%1").arg(server.ftpPeer()->port());
            copies.servers.directUser = server.ftpPeer()->user();
            copies.servers.directPassword = server.ftpPeer()->password();
        }
        copies.hostKeyFile = dir.file("hosts");
        copies.databaseFile = dir.file("base.abs");
        copies.workDir = workDir;
        return pass.start(copies) && QTest::qWaitFor([&] { return !pass.running(); }, 30000);
    }
    bool load(const QString& local)
    {
        try {
            rejections::LoadRejection(*database, local);
            return true;
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
            return false;
        }
    }
};

// The button: the Latin mask below the road's base, the client's and its branches' files, a file that does
// not load stays and the next one follows, the summary line counts the files loaded.
TEST_P(RejectionSequence, TheButtonTakesTheClientsFilesAndKeepsOneThatDoesNotLoad)
{
    TestServer server(GetParam());
    server.write("rejections/OT_1.12345", rejectionFile("D1", 2));
    server.write("rejections/OT_2.12345_2", rejectionFile("D2", 1));
    server.write("rejections/OT_3.123456", rejectionFile("D3", 1));
    server.write("rejections/OT_4.12345", "short line\r\n");
    server.write("rejections/От_5.12345", rejectionFile("D5", 1));
    servernames::ClientCodes client{"12345", ""};

    rejectiondownload::GetRejections(server.connect(), client, workDir, callbacks,
                                     [this](const QString& local) { return load(local); });
    EXPECT_EQ(statuses, QStringList{"Загрузка отказов..."});
    EXPECT_EQ(errors.size(), 1) << "the file that does not load";
    EXPECT_EQ(rejectionRows(), 3);
    EXPECT_FALSE(server.exists("rejections/OT_1.12345"));
    EXPECT_FALSE(server.exists("rejections/OT_2.12345_2")) << "a branch's file goes to the main client";
    EXPECT_TRUE(server.exists("rejections/OT_3.123456")) << "another client's";
    EXPECT_TRUE(server.exists("rejections/OT_4.12345")) << "kept for the next attempt";
    EXPECT_TRUE(server.exists("rejections/От_5.12345")) << "the button lists with the Latin letters";
    EXPECT_EQ(logged, QStringList{"Получение отказов;Получено успешно 2 отказов"}) << "the loaded files only";
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();

    // A branch takes only its own file.
    server.write("rejections/OT_6.12345", rejectionFile("D6", 1));
    server.write("rejections/OT_7.12345_2", rejectionFile("D7", 1));
    messages.clear();
    rejectiondownload::GetRejections(server.connect(), servernames::ClientCodes{"12345", "2"}, workDir, callbacks,
                                     [this](const QString& local) { return load(local); });
    EXPECT_FALSE(server.exists("rejections/OT_7.12345_2"));
    EXPECT_TRUE(server.exists("rejections/OT_6.12345"));
    EXPECT_EQ(rejectionRows(), 4);
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});
}

// Files are told apart by name and size, not by their lines: two files with the same line both load, and a
// file loaded before whose removal the server refused is not loaded again.
TEST_P(RejectionSequence, TwoFilesWithOneLineBothLoadAndARefusedRemovalLoadsNothingTwice)
{
    FtpPeer::Options ftp;
    ftp.refuseDele = QStringLiteral("OT_1.*");
    SshPeer::Options ssh;
    ssh.refuseRemoveMask = QStringLiteral("OT_1.*");
    TestServer server(GetParam(), ftp, ssh);
    server.write("rejections/OT_1.12345", rejectionFile("D1", 1));
    server.write("rejections/OT_2.12345", rejectionFile("D1", 1));
    const servernames::ClientCodes client{"12345", ""};
    const auto take = [&] {
        rejectiondownload::GetRejections(server.connect(), client, workDir, callbacks,
                                         [this](const QString& local) { return load(local); });
    };

    take();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(rejectionRows(), 2) << "the same line from two files";
    EXPECT_TRUE(server.exists("rejections/OT_1.12345")) << "its removal was refused";
    EXPECT_FALSE(server.exists("rejections/OT_2.12345"));

    take();
    EXPECT_EQ(rejectionRows(), 2) << "the file that came again was loaded before";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A server file is known by its name and bytes: a new file with the name and size of one loaded before is loaded,
// and one whose removal the server refused is named once in the final message and only removed again later.
TEST_P(RejectionSequence, AFileIsKnownByItsNameAndBytesAndARefusedRemovalIsNamed)
{
    const QString notice = " Файл OT_1.12345 не удалось удалить с сервера, он будет проверен при следующем обмене.";
    const servernames::ClientCodes client{"12345", ""};
    const QByteArray first = rejectionFile("D1", 2);
    QByteArray second = first;
    second.replace("D1\t1\t", "D2\t1\t"); // the same size, other bytes
    ASSERT_EQ(second.size(), first.size());
    FtpPeer::Options ftp;
    ftp.refuseDele = QStringLiteral("OT_1.*");
    SshPeer::Options ssh;
    ssh.refuseRemoveMask = QStringLiteral("OT_1.*");
    const struct {
        const char* what;
        bool refusing;
        QByteArray bytes;
        int rowsAfter;
        QString message;
        bool stays;
    } cases[] = {
        {"a new file, its removal refused", true, first, 2, "Обмен завершен" + notice, true},
        {"the same bytes again: only removed", false, first, 2, "Обмен завершен", false},
        {"the same name and size, other bytes: a new file", false, second, 4, "Обмен завершен", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        logged.clear();
        TestServer server(GetParam(), c.refusing ? ftp : FtpPeer::Options{}, c.refusing ? ssh : SshPeer::Options{});
        server.write("rejections/OT_1.12345", c.bytes);
        rejectiondownload::GetRejections(server.connect(), client, workDir, callbacks,
                                         [this](const QString& local) { return load(local); });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(rejectionRows(), c.rowsAfter);
        EXPECT_EQ(server.exists("rejections/OT_1.12345"), c.stays);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(logged, QStringList{"Получение отказов;Получено успешно 1 отказов"});
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM Rejection WHERE doc = 'D2'").toInt(), 1);
}

// A download into a disk that fills up is told in the operator's words after the operation's own text; the file stays
// on the server. The full disk is a small file system of this test's own, in a mount namespace of its own.
TEST_P(RejectionSequence, ADownloadIntoAFullDiskIsToldInTheOperatorsWords)
{
    TestServer server(GetParam());
    server.write("rejections/OT_1.12345", rejectionFile("D1", 2000));
    const QString full = dir.file("full");
    ASSERT_TRUE(QDir().mkpath(full));
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no mount namespace of our own here";
    rejectiondownload::GetRejections(server.connect(), servernames::ClientCodes{"12345", ""}, full, callbacks,
                                     [this](const QString& local) { return load(local); });
    EXPECT_EQ(messages, QStringList{"Ошибка полчучения файла отказов Недостаточно места на диске"});
    EXPECT_EQ(rejectionRows(), 0);
    EXPECT_EQ(server.read("rejections/OT_1.12345"), rejectionFile("D1", 2000));
    ::umount(QFile::encodeName(full).constData());
}

// A server that tells no size of a rejection file: the file is taken as it came, and the event log notes it.
TEST_P(RejectionSequence, AFileWhoseSizeTheServerDoesNotTellIsTakenAndNoted)
{
    if (GetParam() == Transport::Sftp)
        GTEST_SKIP() << "the SFTP server always tells the size";
    FtpPeer::Options ftp;
    ftp.refuseSize = QStringLiteral("OT_1.*");
    TestServer server(GetParam(), ftp);
    server.write("rejections/OT_1.12345", rejectionFile("D1", 2));
    rejectiondownload::GetRejections(server.connect(), servernames::ClientCodes{"12345", ""}, workDir, callbacks,
                                     [this](const QString& local) { return load(local); });
    EXPECT_EQ(rejectionRows(), 2);
    EXPECT_EQ(messages, QStringList{"Обмен завершен"});
    EXPECT_EQ(logged, (QStringList{"Получение отказов;Сервер не сообщил размер файла OT_1.12345; файл принят без "
                                   "проверки размера",
                                   "Получение отказов;Получено успешно 1 отказов"}));
}

// A receipt whose removal the server refused stays due: a later pass removes it, without marking its order
// again (here re-sent meanwhile).
TEST_P(RejectionSequence, AReceiptWhoseRemovalFailedIsRemovedAtALaterPass)
{
    secrets::setKeyFile(dir.file("key"));
    insertRows(*database, "orderlist", {"id", "status", "guid"},
               {{1, "Отправлено!", kGuid1}, {2, "Отправлено!", kGuid2}});
    {
        FtpPeer::Options ftp;
        ftp.refuseDele = "*.otk";
        SshPeer::Options ssh;
        ssh.refuseRemoveMask = "*.otk";
        TestServer refusing(GetParam(), ftp, ssh);
        refusing.write(kGuid1 + ".otk", "");
        ASSERT_TRUE(runPass(refusing, {}));
        EXPECT_TRUE(refusing.exists(kGuid1 + ".otk"));
        EXPECT_EQ(scalar("SELECT status FROM orderlist WHERE id = 1").toString(), "Принят!");
    }
    db::exec(*database, QStringLiteral("UPDATE orderlist SET status = 'Повтор!2026.03.02.10.15.30' WHERE id = 1"));
    TestServer server(GetParam());
    server.write(kGuid1 + ".otk", "");
    ASSERT_TRUE(runPass(server, {}));
    EXPECT_FALSE(server.exists(kGuid1 + ".otk")) << "removed at the later pass";
    EXPECT_EQ(scalar("SELECT status FROM orderlist WHERE id = 1").toString(), "Повтор!2026.03.02.10.15.30")
        << "not marked twice";
    EXPECT_EQ(scalar("SELECT status FROM orderlist WHERE id = 2").toString(), "Отправлено!");
    EXPECT_EQ(count("LeftReceipt"), 0);
    secrets::setKeyFile({});
}

// The background pass over its own road: receipts, the version and the rejections (Cyrillic mask) without a
// window; a file that does not load stays for the next pass or the button.
TEST_P(RejectionSequence, TheBackgroundPassMarksReceiptsShowsTheVersionAndLoadsRejections)
{
    secrets::setKeyFile(dir.file("key"));
    TestServer server(GetParam());
    insertRows(*database, "orderlist", {"id", "status", "guid"}, {{1, "Отправлено!", kGuid1}, {2, "Принят!", kGuid2}});
    server.write(kGuid1 + ".otk", "");
    server.write(kGuid2 + ".otk", "");
    server.write("version", "1.9.83\r\n");
    server.write("rejections/От_1.12345", rejectionFile("D1", 2));
    server.write("rejections/От_2.12345", "short line\r\n");
    server.write("rejections/OT_3.12345", rejectionFile("D3", 1));

    QStringList calls;
    background::MainThreadTargets targets;
    targets.showNewVersion = [&](const QString& newest) { calls << "version " + newest; };
    targets.showRejectionNotice = [&] { calls << "notice"; };
    targets.loadRejection = [&](const QString& file) {
        calls << "load " + QFileInfo(file).fileName();
        rejections::LoadRejection(*database, file);
    };
    ASSERT_TRUE(runPass(server, targets));

    ASSERT_EQ(calls.size(), 4);
    std::sort(calls.begin() + 2, calls.end()); // in listing order, which the server chooses
    EXPECT_EQ(calls, (QStringList{"version 1.9.83", "notice", "load От_1.12345", "load От_2.12345"}));
    EXPECT_EQ(scalar("SELECT status FROM orderlist WHERE id = 1").toString(), "Принят!");
    EXPECT_FALSE(server.exists(kGuid1 + ".otk"));
    EXPECT_TRUE(server.exists(kGuid2 + ".otk")) << "an accepted order is not looked for";
    EXPECT_EQ(count("Rejection"), 2);
    EXPECT_FALSE(server.exists("rejections/От_1.12345"));
    EXPECT_TRUE(server.exists("rejections/От_2.12345")) << "not loaded, so kept";
    EXPECT_TRUE(server.exists("rejections/OT_3.12345"));
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    secrets::setKeyFile({});
}

// A receipt whose order cannot be marked stays on the server for the next pass.
TEST_P(RejectionSequence, AReceiptStaysWhenItsOrderCannotBeMarked)
{
    secrets::setKeyFile(dir.file("key"));
    TestServer server(GetParam());
    insertRow(*database, "orderlist", {{"id", 1}, {"status", "Отправлено!"}, {"guid", kGuid1}});
    db::exec(*database,
             QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON orderlist BEGIN SELECT RAISE(ABORT, 'no'); END"));
    server.write(kGuid1 + ".otk", "");
    ASSERT_TRUE(runPass(server, {}));
    EXPECT_TRUE(server.exists(kGuid1 + ".otk"));
    EXPECT_EQ(scalar("SELECT status FROM orderlist").toString(), "Отправлено!");
    secrets::setKeyFile({});
}

ON_BOTH_TRANSPORTS(RejectionSequence);

} // namespace
