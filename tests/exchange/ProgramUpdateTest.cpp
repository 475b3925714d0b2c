/*
 * Drives the client window's program-update button against an FtpPeer and checks what ran, what
 * was asked, what was written and what was logged. installUpdater puts a shell script under exe/
 * that writes its tag, its start path and its working directory to exe/ran, and ran() reads that
 * back. The cases cover taking the DbModify.abf flags into the config, the updateU offer answered
 * No and Yes, downloads that arrive short or with a different size, and a missing updater, an
 * updater that cannot run, and a lost connection.
 */
#include "RoadTestFixture.h"
#include "support/Controls.h"

#include "app/exchange/Connection.h"
#include "app/exchange/WindowExchange.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// A stand-in for the updater: records which copy ran, by which path and in which directory.
QByteArray standIn(const QByteArray& tag)
{
    // The record goes to ran.part first and is then renamed to ran, so ran() never reads a
    // half-written record. printf writes three lines: the tag, $0 (the path the script was started
    // by) and the working directory.
    return "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' " + tag + " \"$0\" \"$(pwd)\" > ran.part && mv ran.part ran\n";
}

class ProgramUpdateTest : public RoadFixture
{
  protected:
    void installUpdater(const QString& name, const QByteArray& tag) const
    {
        dir.write("exe/" + name, standIn(tag));
        // The file gets owner read, write and execute so the client can run it as a program
        // through its shebang line.
        QFile::setPermissions(dir.file("exe/" + name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What the started updater recorded: its tag, its path and its working directory.
    QStringList ran() const
    {
        // If the file never appears, the result is an empty list, so expectations on the tag fail
        // instead of comparing stale text.
        if (!waitForFile(dir.file("exe/ran")))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline, so
        // "installed\n<path>\n<dir>\n" becomes exactly three items.
        return QString::fromUtf8(dir.read("exe/ran")).split('\n', Qt::SkipEmptyParts);
    }
    // Both helpers give absolute paths because the script records $0 and pwd as the client started
    // it.
    QString exePath(const QString& name) const { return QFileInfo(dir.file("exe/" + name)).absoluteFilePath(); }
    QString exeDir() const { return QFileInfo(dir.file("exe")).absoluteFilePath(); }
    bool loggedLaunch() const
    {
        // The log is compared as bytes, so the expected line, with its semicolons and CRLF ending,
        // goes through ansi() first.
        return dir.read("work/Log.txt").contains(ansi(";Обновление;Запущен модуль обновления;\r\n"));
    }
    static const QString kQuestion;
};

const QString ProgramUpdateTest::kQuestion = "Требуется обновление Модуля обновлений. Обновить?";

TEST_F(ProgramUpdateTest, DatabaseFlagsAreTakenAndTheInstalledUpdaterStartsInItsDirectory)
{
    FtpPeer peer;
    layOutServer(peer);
    // The list mixes case and surrounding spaces ("  modifyannouncement "), and it also holds a
    // name and a section header that no known flag matches.
    const QByteArray flags = "ModifyPrice\r\n  modifyannouncement \r\nDropEverything\r\n[Connection]\r\n";
    peer.write("DbModify.abf", flags);
    useDirectFtp(peer);
    installUpdater("Update.exe", "installed");
    auto form = startClient(true); // the updater launch always goes over FTP
    IniFile config(configPath());
    // Both flags start at 0, so reading 1 afterwards shows the sequence wrote them.
    config.writeInteger("DataBase", "ModifyPrice", 0);
    config.writeInteger("DataBase", "ModifyAnnouncement", 0);

    const int savedWidth = config.readInteger("Form info", "Width", -1);
    form->resize(savedWidth + 40, form->height());

    control<QPushButton>(*form, "ProgrammUpdateButton")->click();
    EXPECT_EQ(ran(), (QStringList{"installed", exePath("Update.exe"), exeDir()}));
    EXPECT_TRUE(form->exchange().updaterStarted);
    EXPECT_TRUE(asked.isEmpty()) << "no updateU, no question";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(config.readInteger("DataBase", "ModifyPrice", -1), 1);
    EXPECT_EQ(config.readInteger("DataBase", "ModifyAnnouncement", -1), 1);
    EXPECT_FALSE(configBytes().contains("DropEverything")) << "no server text becomes a key";
    EXPECT_FALSE(QFile::exists(dir.file("work/DbModify.abf")));
    EXPECT_EQ(peer.read("DbModify.abf"), flags) << "the list stays on the server";
    // A launch line is expected only after a fetched updater (see the Yes case below); starting
    // the installed copy here writes none.
    EXPECT_FALSE(loggedLaunch());
    EXPECT_TRUE(control<QPushButton>(*form, "ProgrammUpdateButton")->isEnabled());
    // The client ends as by "Выход": its window's state is not saved.
    form->close();
    EXPECT_EQ(config.readInteger("Form info", "Width", -1), savedWidth);
}

TEST_F(ProgramUpdateTest, OfferedUpdaterIsTakenOnYesAndLeftOnNo)
{
    FtpPeer peer;
    layOutServer(peer);
    peer.write("updateU", "");
    peer.write("Update.exe", standIn("fetched"));
    useDirectFtp(peer);
    // Installed under another case: the new copy takes its place rather than standing beside it.
    installUpdater("update.exe", "installed");
    auto form = startClient(false);

    // On No, the installed copy still runs, and no RETR for Update.exe reaches the server.
    answers = {false};
    control<QPushButton>(*form, "ProgrammUpdateButton")->click();
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_EQ(ran().value(0), "installed");
    EXPECT_EQ(countOf(peer.commands(), "RETR Update.exe"), 0);
    EXPECT_FALSE(loggedLaunch());

    // The marker and the recorded questions are cleared so that the second click's results stand
    // on their own.
    QFile::remove(dir.file("exe/ran"));
    asked.clear();
    answers = {true};
    control<QPushButton>(*form, "ProgrammUpdateButton")->click();
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The fetched copy runs from the lower-case name that was already installed.
    EXPECT_EQ(ran(), (QStringList{"fetched", exePath("update.exe"), exeDir()}));
    // Exactly one matching file remains: there is no Update.exe beside it and no leftover
    // download.
    EXPECT_EQ(QDir(exeDir()).entryList({"*pdate*"}, QDir::Files), QStringList{"update.exe"});
    EXPECT_EQ(dir.read("exe/update.exe"), standIn("fetched"));
    EXPECT_TRUE(loggedLaunch());
    // The launch line also reaches the server's log/12345 file.
    EXPECT_TRUE(peer.read("log/12345").contains(ansi(";Обновление;Запущен модуль обновления;")));
}

TEST_F(ProgramUpdateTest, AnUpdaterThatArrivesShortLeavesTheInstalledOne)
{
    const struct {
        const char* what;
        bool broken; // the transfer breaks off, else the server reports another size
    } cases[] = {{"transfer broken off", true}, {"size differs", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpPeer::Options options;
        if (c.broken)
            options.shortRetr.insert("Update.exe", 10);
        else
            options.sizeOffset.insert("Update.exe", 3);
        FtpPeer peer(options);
        layOutServer(peer);
        peer.write("updateU", "");
        peer.write("Update.exe", standIn("fetched"));
        useDirectFtp(peer);
        // Each case reinstalls the updater and clears ran and messages, because dir and the
        // message list are shared by the loop iterations.
        installUpdater("Update.exe", "installed");
        QFile::remove(dir.file("exe/ran"));
        messages.clear();
        auto form = startClient(false);

        answers = {true};
        control<QPushButton>(*form, "ProgrammUpdateButton")->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Ошибка ")) << messages[0].toStdString();
        EXPECT_EQ(dir.read("exe/Update.exe"), standIn("installed"));
        // Hidden is included so that a dot-named partial file would also be counted; filter
        // matches "Update" case-sensitively.
        EXPECT_EQ(QDir(exeDir()).entryList(QDir::Files | QDir::Hidden).filter("Update"), QStringList{"Update.exe"})
            << "no partial copy is left";
        EXPECT_EQ(ran().value(0), "installed");
        // After a failed download the installed updater is still started.
        EXPECT_TRUE(form->exchange().updaterStarted);
    }
}

TEST_F(ProgramUpdateTest, WithoutAnUpdaterOrAConnectionTheClientStays)
{
    FtpPeer peer;
    layOutServer(peer);
    useDirectFtp(peer);
    auto form = startClient(false);

    // No exe/Update.exe exists yet, so the click reports that the updater was not found, and the
    // button is enabled again afterwards.
    control<QPushButton>(*form, "ProgrammUpdateButton")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Модуль обновления не найден")) << messages[0].toStdString();
    EXPECT_FALSE(form->exchange().updaterStarted);
    EXPECT_TRUE(control<QPushButton>(*form, "ProgrammUpdateButton")->isEnabled());

    // An updater that cannot run is reported, and the client goes on.
    dir.write("exe/Update.exe", "not a program");
    messages.clear();
    control<QPushButton>(*form, "ProgrammUpdateButton")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Модуль обновления не запущен.")) << messages[0].toStdString();
    EXPECT_FALSE(form->exchange().updaterStarted);

    // No connection: nothing is started.
    installUpdater("Update.exe", "installed");
    // The peer is stopped and the client's own FtpClientWWW is quit, so the existing session is
    // gone too, not only the listener.
    peer.stop();
    form->exchange().FtpClientWWW->quit();
    messages.clear();
    control<QPushButton>(*form, "ProgrammUpdateButton")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Нет интернет подключения или ошибка связи: ")) << messages[0].toStdString();
    EXPECT_FALSE(form->exchange().updaterStarted);
    // The absent marker confirms that the installed updater was not started.
    EXPECT_FALSE(QFile::exists(dir.file("exe/ran")));
}

} // namespace
