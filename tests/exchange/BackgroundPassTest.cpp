/*
 * Checks the background exchange pass. A tick of Timer2Timer starts one pass on a worker thread
 * from copies of the form's settings. The pass connects by SFTP or FTP, marks sent orders accepted
 * when the server holds their .otk receipt, compares the server's version and downloads this
 * client's rejection files into a bgpass-* work directory. Showing the version, showing the
 * rejection notice and loading files run on the main thread through MainThreadTargets; they are
 * put off while a window exchange holds the form. Started and finished pass counters, deferred
 * calls and stop() let the tests wait for a pass and check that nothing is left behind.
 */
#include "ConnectionTestFixture.h"
#include "support/Controls.h"

#include "app/exchange/BackgroundPass.h"
#include "app/exchange/WindowExchange.h"
#include "platform/core/CodePage.h"
#include "support/ClosedPort.h"
#include "support/Rows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

const QString kGuid1 = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
const QString kGuid2 = QStringLiteral("{0A1B2C3D-0000-1111-2222-333344445555}");
const QString kGuid3 = QStringLiteral("{FFFFFFFF-0000-1111-2222-333344445555}");
const QString kNotice = QStringLiteral("У Вас есть отказы по заказам!");
// Milliseconds allowed for each wait on a pass.
constexpr int kPassTimeout = 30000;

// Builds one line per index: the doc, the index, a fixed date, a product, a manufacturer with an
// apostrophe, a serial, 7.25, 1 and 4, tab-separated. The SFTP test expects summ 29 = 7.25 × 4 and
// summ_reject 7.25 = 7.25 × 1 for such a line.
QByteArray rejectionFile(const QString& doc, int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1\t%2\t12.09.2022\tАнальгин\tФарм'станд\tS\t7.25\t1\t4\r\n").arg(doc).arg(i);
    return codepage::toCp1251(text);
}

// A port where no server answers, kept by this process so that no other program takes it meanwhile.
int closedPort()
{
    // Static, so every reserved port stays held until the process ends, across all tests.
    static std::vector<std::unique_ptr<ClosedPort>> held;
    held.push_back(std::make_unique<ClosedPort>());
    return held.back()->port();
}

// Returns the first column of the first row as an int; meant for count queries.
int rows(SQLite::Database& database, const char* sql)
{
    SQLite::Statement query(database, sql);
    query.executeStep();
    return query.getColumn(0).getInt();
}

class BackgroundPassTest : public ExchangeFixture
{
  protected:
    // One pass, started as the timer starts it, and its end.
    static bool runPass(TMainForm& form)
    {
        const int before = form.backgroundPass->finishedPasses();
        form.Timer2Timer();
        return form.backgroundPass->startedPasses() > before &&
               QTest::qWaitFor([&] { return form.backgroundPass->finishedPasses() > before; }, kPassTimeout);
    }

    // Every order shares date, time, quantity and sum; only id, status and guid differ.
    static void addOrder(TMainForm& form, int id, const QString& status, const QString& guid)
    {
        insertRow(*form.DataBase, "orderlist",
                  {{"id", id},
                   {"OrderDate", "2022-09-12"},
                   {"OrderTime", "10:15:30"},
                   {"quantity", 1},
                   {"summ", 5},
                   {"status", status},
                   {"guid", guid}});
    }

    // Returns an empty string when no order has that guid.
    static QString statusOf(TMainForm& form, const QString& guid)
    {
        SQLite::Statement query(*form.DataBase, "SELECT status FROM orderlist WHERE guid = :guid");
        db::bind(query, ":guid", guid);
        return query.executeStep() ? db::text(query, 0) : QString();
    }

    // The Rejection table appears only once something is loaded, so a missing table counts as 0
    // rows.
    static int rejectionRows(TMainForm& form)
    {
        return db::hasTable(*form.DataBase, "Rejection") ? rows(*form.DataBase, "SELECT count(*) FROM Rejection") : 0;
    }

    // Also requires that no bgpass-* work directory remains after a pass.
    void expectSilence()
    {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(QDir(paths.workDir).entryList({"bgpass-*"}, QDir::AllEntries).isEmpty());
    }

    // The port is typed into SFtpPortEdit after start; the "22a" case shows that a tick reads the
    // port from this edit.
    std::unique_ptr<TMainForm> startOnSftp(const SshPeer& peer, bool direct = true)
    {
        useDirectSftp(peer);
        auto form = startOn(true, direct);
        control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(peer.port()));
        return form;
    }
};

// Worked example: guid1 "Отправлено!" with a receipt becomes "Принят!" and its receipt is deleted.
// guid2's "Повтор!" status is left alone, and guid3, already accepted, keeps its receipt. Only
// "От_<n>.12345" with an optional "_suffix" is taken for code 12345: D1 with 2 lines plus D2 with
// 1 line gives 3 rows. ".123456" and the Latin "OT_" stay on the server.
TEST_F(BackgroundPassTest, SftpPassMarksOrdersShowsTheVersionOnceAndLoadsTheClientsRejections)
{
    install(installini::kRegistrationCode, "12345");
    SshPeer peer;
    // The SFTP road always takes the direct server.
    auto form = startOnSftp(peer, false);
    addOrder(*form, 1, "Отправлено!", kGuid1);
    addOrder(*form, 2, "Повтор!2022.09.12.10.15.30", kGuid2);
    addOrder(*form, 3, "Принят!", kGuid3);
    peer.write(kGuid1 + ".otk", "");
    peer.write(kGuid3 + ".otk", "");
    // The first line, 1.9.83, is the version compared; it is newer, so the caption gets the
    // notice.
    peer.write("version", "1.9.83\r\n1.0\r\n");
    peer.write("rejections/От_1.12345", rejectionFile("D1", 2));
    peer.write("rejections/От_2.12345_2", rejectionFile("D2", 1));
    peer.write("rejections/От_1.123456", rejectionFile("D3", 1));
    peer.write("rejections/OT_1.12345", rejectionFile("D4", 1));
    const QString caption = form->windowTitle();
    const QString withNotice = caption + " возможно обновление до 1.9.83";

    ASSERT_TRUE(runPass(*form));
    expectSilence();
    EXPECT_EQ(statusOf(*form, kGuid1), "Принят!");
    EXPECT_FALSE(peer.exists(kGuid1 + ".otk"));
    EXPECT_EQ(statusOf(*form, kGuid2), "Повтор!2022.09.12.10.15.30");
    EXPECT_TRUE(peer.exists(kGuid3 + ".otk")) << "an accepted order is not looked for";
    EXPECT_EQ(form->windowTitle(), withNotice);
    EXPECT_EQ(form->ver_new, "1.9.83");
    EXPECT_EQ(control<QLabel>(*form, "Label12")->text(), kNotice);
    EXPECT_EQ(rejectionRows(*form), 3);
    EXPECT_EQ(rows(*form->DataBase, "SELECT count(*) FROM Rejection WHERE doc = 'D2' AND manufacturer = 'Фармстанд' "
                                    "AND summ = 29 AND summ_reject = 7.25"),
              1);
    EXPECT_FALSE(peer.exists("rejections/От_1.12345"));
    EXPECT_FALSE(peer.exists("rejections/От_2.12345_2"));
    EXPECT_TRUE(peer.exists("rejections/От_1.123456")) << "another client's";
    EXPECT_TRUE(peer.exists("rejections/OT_1.12345")) << "the pass lists with the Cyrillic letters";

    // Nothing new: the notice is not repeated, no rejection of this client is announced.
    control<QLabel>(*form, "Label12")->clear();
    // The caption already ends with the notice and adds nothing; the label stays empty since no
    // new rejection was loaded.
    ASSERT_TRUE(runPass(*form));
    expectSilence();
    EXPECT_EQ(form->windowTitle(), withNotice);
    EXPECT_TRUE(control<QLabel>(*form, "Label12")->text().isEmpty());
    EXPECT_EQ(rejectionRows(*form), 3);
    EXPECT_TRUE(peer.exists(kGuid3 + ".otk"));

    // A caption built again gets the notice again.
    form->setWindowTitle(caption);
    ASSERT_TRUE(runPass(*form));
    EXPECT_EQ(form->windowTitle(), withNotice);
}

// The direct FTP host is a closed port, so the orders and rows that arrive show the pass used the
// hosting peer. "short line" fails to load, yet the pass goes on to the next file and keeps the
// failed one on the server.
TEST_F(BackgroundPassTest, FtpPassByTheTimerFollowsTheServerChoiceAndGoesOnPastAFileThatDoesNotLoad)
{
    install(installini::kRegistrationCode, "12345");
    FtpPeer peer;
    useHostingFtp(peer);
    install(installini::kDirectFtpHost, hostPort(closedPort()));
    auto form = startOn(false, false);
    addOrder(*form, 1, "Отправлено!", kGuid1);
    peer.write(kGuid1 + ".otk", "");
    peer.write("version", "1.9.82\r\n");
    peer.write("rejections/От_0.12345", "short line\r\n");
    peer.write("rejections/От_1.12345_3", rejectionFile("D1", 2));
    const QString caption = form->windowTitle();

    // A real 20 ms tick starts the pass. The timer is stopped, then the test waits until no pass
    // runs, so none is left mid-flight when it checks.
    control<QTimer>(*form, "Timer2")->setInterval(20);
    control<QTimer>(*form, "Timer2")->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->backgroundPass->finishedPasses() >= 1; }, kPassTimeout));
    control<QTimer>(*form, "Timer2")->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->backgroundPass->running(); }, kPassTimeout));

    expectSilence();
    EXPECT_EQ(statusOf(*form, kGuid1), "Принят!");
    EXPECT_FALSE(peer.exists(kGuid1 + ".otk"));
    EXPECT_EQ(form->windowTitle(), caption) << "the server's version is this one";
    EXPECT_TRUE(form->ver_new.isEmpty());
    EXPECT_EQ(control<QLabel>(*form, "Label12")->text(), kNotice);
    EXPECT_EQ(rejectionRows(*form), 2);
    EXPECT_TRUE(peer.exists("rejections/От_0.12345")) << "kept for the button or the next pass";
    EXPECT_FALSE(peer.exists("rejections/От_1.12345_3"));
}

// With closed ports over SFTP and then FTP, each pass still finishes, and nothing changes.
TEST_F(BackgroundPassTest, ServersThatAreDownAPortThatIsNoneAndAFailedUpdateLeaveEverythingAsItWas)
{
    install(installini::kRegistrationCode, "12345");
    const int port = closedPort();
    install(installini::kDirectSftpAddress, "127.0.0.1");
    install(installini::kDirectFtpHost, hostPort(port));
    install(installini::kDirectServerUser, "u");
    install(installini::kDirectServerPassword, "p");
    auto form = startOn(true);
    addOrder(*form, 1, "Отправлено!", kGuid1);
    const QString caption = form->windowTitle();
    for (const bool sftp : {true, false}) {
        SCOPED_TRACE(sftp);
        control<QCheckBox>(*form, "SFTPCheckBox")->setChecked(sftp);
        control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(port));
        ASSERT_TRUE(runPass(*form));
    }
    control<QCheckBox>(*form, "SFTPCheckBox")->setChecked(true);
    control<QLineEdit>(*form, "SFtpPortEdit")->setText("22a");
    form->Timer2Timer();
    // Two passes from the loop, none from "22a".
    EXPECT_EQ(form->backgroundPass->startedPasses(), 2) << "a typed text that is no port starts no pass";
    EXPECT_FALSE(form->backgroundPass->running());

    // The server holds a receipt, but the status cannot be stored: the receipt stays.
    SshPeer peer;
    peer.write(kGuid1 + ".otk", "");
    control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(peer.port()));
    install(installini::kDirectServerUser, peer.user());
    install(installini::kDirectServerPassword, peer.password());
    // The trigger aborts any update of orderlist. The status cannot be stored, and the receipt
    // must then stay on the server.
    db::exec(*form->DataBase, "CREATE TRIGGER refuse BEFORE UPDATE ON orderlist BEGIN SELECT RAISE(ABORT, 'no'); END");
    ASSERT_TRUE(runPass(*form));
    EXPECT_TRUE(peer.exists(kGuid1 + ".otk"));

    expectSilence();
    EXPECT_EQ(statusOf(*form, kGuid1), "Отправлено!");
    EXPECT_EQ(form->windowTitle(), caption);
    EXPECT_TRUE(control<QLabel>(*form, "Label12")->text().isEmpty());
}

// While an ExchangeGuard holds the window exchange, calls onto the main thread are put off and
// counted by deferredCalls. The receipt and label stay untouched until the guard is released; then
// the pass finishes with the notice and one rejection row.
TEST_F(BackgroundPassTest, CallsWaitForARunningExchangeAndAStopDoesNotWaitForThem)
{
    install(installini::kRegistrationCode, "12345");
    SshPeer peer;
    auto form = startOnSftp(peer);
    addOrder(*form, 1, "Отправлено!", kGuid1);
    addOrder(*form, 2, "Отправлено!", kGuid2);
    peer.write(kGuid1 + ".otk", "");
    peer.write("rejections/От_1.12345", rejectionFile("D1", 1));

    {
        WindowExchange::ExchangeGuard guard(form->exchange(), control<QPushButton>(*form, "GetBillButton"));
        ASSERT_TRUE(guard);
        form->Timer2Timer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->backgroundPass->deferredCalls() >= 2; }, kPassTimeout))
            << "the notice's call is tried and put off while the exchange runs";
        EXPECT_FALSE(peer.exists(kGuid1 + ".otk"));
        EXPECT_TRUE(control<QLabel>(*form, "Label12")->text().isEmpty())
            << "nothing runs inside the handler's exchange";
        EXPECT_TRUE(form->backgroundPass->running());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->backgroundPass->running(); }, kPassTimeout));
    EXPECT_EQ(control<QLabel>(*form, "Label12")->text(), kNotice);
    EXPECT_EQ(rejectionRows(*form), 1);

    // A pass blocked in a call onto the main thread ends at once when stopped; the call never runs.
    control<QLabel>(*form, "Label12")->clear();
    peer.write(kGuid2 + ".otk", "");
    peer.write("rejections/От_2.12345", rejectionFile("D2", 1));
    {
        WindowExchange::ExchangeGuard guard(form->exchange(), control<QPushButton>(*form, "GetBillButton"));
        form->Timer2Timer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->backgroundPass->deferredCalls() >= 1; }, kPassTimeout));
        // A worker still waiting for its call would keep the stop waiting until its bound and be left behind.
        EXPECT_TRUE(form->backgroundPass->stop()) << "the worker ended without its call";
        EXPECT_FALSE(form->backgroundPass->running());
    }
    // After the stop, pending calls drain without running: no notice, no new row, and the
    // rejection file stays on the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->backgroundPass->callsPending(); }, kPassTimeout));
    EXPECT_TRUE(control<QLabel>(*form, "Label12")->text().isEmpty());
    EXPECT_EQ(rejectionRows(*form), 1);
    EXPECT_TRUE(peer.exists("rejections/От_2.12345"));
    expectSilence();
}

// Both peers stall the download of the rejection file. The notice appears first, a second tick
// starts no pass, and stop() must end the stalled transfer before the form is destroyed, for SFTP
// and FTP alike.
TEST_F(BackgroundPassTest, ClosingDuringAStalledTransferEndsQuickly)
{
    install(installini::kRegistrationCode, "12345");
    for (const bool sftp : {true, false}) {
        SCOPED_TRACE(sftp);
        SshPeer::Options sshOptions;
        sshOptions.stallMask = "От_*";
        FtpPeer::Options ftpOptions;
        ftpOptions.stallRetr = QStringList{"От_1.12345"};
        SshPeer ssh(sshOptions);
        FtpPeer ftp(ftpOptions);
        // Both peers get a rejections directory, whichever protocol the round uses.
        for (const QString& root : {ssh.root(), ftp.root()})
            QDir().mkpath(root + "/rejections");
        ssh.write("rejections/От_1.12345", rejectionFile("D1", 1));
        ftp.write("rejections/От_1.12345", rejectionFile("D1", 1));
        useDirectFtp(ftp);
        useDirectSftp(ssh);
        auto form = startOn(sftp);
        control<QLineEdit>(*form, "SFtpPortEdit")->setText(QString::number(ssh.port()));

        form->Timer2Timer();
        // The notice comes just before the download that never gets an answer.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !control<QLabel>(*form, "Label12")->text().isEmpty(); }, kPassTimeout));
        ASSERT_TRUE(form->backgroundPass->running());
        form->Timer2Timer();
        EXPECT_EQ(form->backgroundPass->startedPasses(), 1) << "a tick while a pass runs starts none";

        // What closing the window does: a transfer that ignored the stop would leave its worker behind.
        EXPECT_TRUE(form->backgroundPass->stop()) << "the stalled transfer ended at the stop";
        form.reset();
    }
}

// Runs BackgroundPass without a form: the targets record each call and check it runs on the main
// thread. loadRejection throws for От_1, so that file stays on the server while От_2 is removed.
// Version 2.0.0 against 1.9.82 gives one showNewVersion call followed by one notice.
TEST(BackgroundPassCalls, RunOnTheMainThreadAndAFailureThereIsHandedBack)
{
    TempDir dir;
    // Set for this test and reset to empty at its end.
    secrets::setKeyFile(dir.file("key"));
    {
        // The scope ends this connection before the pass opens the file again through
        // databaseFile.
        auto database = db::open(dir.file("base.abs"));
        db::exec(*database, "CREATE TABLE orderlist (id INTEGER, status TEXT, guid TEXT)");
    }
    SshPeer peer;
    peer.write("version", "2.0.0\r\n");
    peer.write("rejections/От_1.12345", "first");
    peer.write("rejections/От_2.12345", "second");

    const QThread* mainThread = QCoreApplication::instance()->thread();
    bool onMainThread = true;
    QStringList calls;
    QStringList loaded;
    background::MainThreadTargets targets;
    targets.showNewVersion = [&](const QString& newest) {
        onMainThread = onMainThread && QThread::currentThread() == mainThread;
        calls << "version " + newest;
    };
    targets.showRejectionNotice = [&] {
        onMainThread = onMainThread && QThread::currentThread() == mainThread;
        calls << "notice";
    };
    targets.loadRejection = [&](const QString& file) {
        onMainThread = onMainThread && QThread::currentThread() == mainThread;
        // Downloaded files lie in a bgpass- directory under the work directory.
        EXPECT_TRUE(QFileInfo(file).absolutePath().startsWith(dir.file("bgpass-"))) << file.toStdString();
        loaded << QFileInfo(file).fileName();
        if (QFileInfo(file).fileName() == "От_1.12345")
            throw std::runtime_error("refused");
    };
    background::BackgroundPass pass(targets);

    background::PassCopies copies;
    copies.version = "1.9.82";
    copies.client.registrationCode = "12345";
    copies.sftp = true;
    copies.sftpAddress = peer.host();
    copies.sftpPort = peer.port();
    copies.servers.directUser = peer.user();
    copies.servers.directPassword = peer.password();
    copies.hostKeyFile = dir.file("hosts");
    copies.databaseFile = dir.file("base.abs");
    copies.workDir = dir.path();
    ASSERT_TRUE(pass.start(copies));
    // A second start while the first pass runs is refused.
    EXPECT_FALSE(pass.start(copies));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pass.running(); }, kPassTimeout));

    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(calls, QStringList({"version 2.0.0", "notice"}));
    // Sorted, since the test does not fix the order of loading.
    loaded.sort();
    EXPECT_EQ(loaded, QStringList({"От_1.12345", "От_2.12345"}));
    EXPECT_TRUE(peer.exists("rejections/От_1.12345")) << "not loaded, so kept";
    EXPECT_FALSE(peer.exists("rejections/От_2.12345"));
    secrets::setKeyFile({});
}

} // namespace
