/*
 * Tests three things: the About box, the parsing of support contacts, and the choice of which
 * remote-help program to start, first as plain functions and then through the main window.
 * parseContacts and planHelp are called directly with strings and a temporary folder tree. The
 * TInformationForm tests read its labels after show. The RemoteHelpWindowTest cases start the main
 * form from ClientFixture, place small shell scripts at the help programs' paths and read back the
 * arguments those scripts write. URL opening is routed to a recording object instead of the
 * desktop.
 */
#include "ClientFixture.h"
#include "support/Controls.h"

#include "app/shell/About.h"
#include "app/shell/ConfigLine.h"
#include "platform/core/Database.h"
#include "platform/core/InstallSettings.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace
{

TEST(AboutContacts, ParsedFromTheInstallationSetting)
{
    struct Case {
        const char* text;
        const char* phone1;
        const char* phone2;
        const char* email;
    };
    // Contacts are split on ";", trimmed, and empty pieces are skipped. The piece with "@" becomes
    // the e-mail wherever it stands, and the first two other pieces become the phones, so a third
    // one such as "333" is dropped.
    for (const Case& c : {
             Case{"+7 111 11-11; +7 222 22-22; help@example.org", "+7 111 11-11", "+7 222 22-22", "help@example.org"},
             Case{"help@example.org;+7 111", "+7 111", "", "help@example.org"},
             Case{" 111 ;; 222 ; 333", "111", "222", ""},
             Case{"", "", "", ""},
         }) {
        const about::Contacts contacts = about::parseContacts(QString::fromUtf8(c.text));
        EXPECT_EQ(contacts.phone1, QString::fromUtf8(c.phone1)) << c.text;
        EXPECT_EQ(contacts.phone2, QString::fromUtf8(c.phone2)) << c.text;
        EXPECT_EQ(contacts.email, QString::fromUtf8(c.email)) << c.text;
    }
}

TEST(AboutBox, TextsFromTheVersionAndTheInstallation)
{
    TempDir dir;
    InstallSettings install(dir.path());
    // The developer name and contacts come from the installation settings in the folder passed to
    // the form. The labels show them after fixed prefixes, with a comma after the first phone.
    install.setValue(installini::kDeveloperName, "ООО «Разработчик»");
    install.setValue(installini::kSupportContacts, "+7 111; +7 222; help@example.org");
    TInformationForm box(nullptr, dir.path());
    box.show();
    EXPECT_EQ(box.windowTitle(), "О программе");
    EXPECT_EQ(box.Label1->text(), "Зельвано клиент");
    EXPECT_EQ(box.Label2->text(), "Версия " + configline::ProgramVersion);
    EXPECT_EQ(box.Label3->text(), "Разработчик ООО «Разработчик»");
    EXPECT_EQ(box.Label4->text(), "Техподдержка:");
    EXPECT_EQ(box.Label5->text(), "тел. +7 111,");
    EXPECT_EQ(box.Label6->text(), "+7 222");
    EXPECT_EQ(box.Label7->text(), "e-mail:help@example.org");
    // Clicking the first button hides the box.
    box.Button1->click();
    EXPECT_FALSE(box.isVisible());

    // Every show sets the version again.
    box.Label2->clear();
    box.show();
    EXPECT_EQ(box.Label2->text(), "Версия " + configline::ProgramVersion);
}

// The demonstration installation (scripts/demo) writes its settings with the installed settings tool; its About
// box names a developer and shows both telephones and the e-mail address.
TEST(AboutBox, TheDemoInstallationFillsEveryLine)
{
    TempDir dir;
    QProcess settings;
    settings.start(
        QStringLiteral(ZELVANO_PEERS_DIR "/../../scripts/demo-data/install-settings"),
        {QStringLiteral(ZELVANO_BINARY_DIR "/tools/zelvano-settings"), dir.path(), "127.0.0.1:2121", "demo"});
    ASSERT_TRUE(settings.waitForStarted());
    settings.write("secret\n");
    settings.closeWriteChannel();
    ASSERT_TRUE(settings.waitForFinished(60000));
    ASSERT_EQ(settings.exitCode(), 0) << settings.readAllStandardError().toStdString();
    EXPECT_EQ(InstallSettings(dir.path()).value(installini::kDirectServerPassword), "secret");
    EXPECT_EQ(InstallSettings(dir.path()).value(installini::kDirectFtpHost), "127.0.0.1:2121");

    TInformationForm box(nullptr, dir.path());
    box.show();
    // The labels are compared with their bare prefixes instead of exact text, so the test holds
    // whatever names the demo writes.
    EXPECT_GT(box.Label3->text().size(), QStringLiteral("Разработчик ").size()) << box.Label3->text().toStdString();
    EXPECT_GT(box.Label5->text().size(), QStringLiteral("тел. ,").size()) << box.Label5->text().toStdString();
    EXPECT_FALSE(box.Label6->text().isEmpty());
    EXPECT_TRUE(box.Label7->text().startsWith("e-mail:") && box.Label7->text().contains('@'))
        << box.Label7->text().toStdString();
}

// What "Помощь" starts, decided from the check box, the files present and the installation's repeater.
TEST(RemoteHelp, WhatIsStarted)
{
    // One row per situation. The inputs are the check box state, the files placed in the install
    // and work folders, the client code and the repeater host. The expected results are the
    // program path relative to the temporary folder, the arguments, the message, and whether an
    // error is set.
    struct Case {
        const char* what;
        bool alternative;
        QStringList installFiles, workFiles;
        const char* code;
        const char* host;
        QString program; // "install/..." or "work/..." or ""
        QStringList arguments;
        const char* message;
        bool error;
    };
    // Arguments for the alternative program: the client code follows "-id:" and the repeater host
    // gets port 5500.
    const QStringList vncArgs = {"-sc_prompt", "-sc_exit", "-id:K42", "-connect", "help.example.org:5500", "-run"};
    // Unchecked, the installer in the work folder is started with no arguments and is found by
    // name in any letter case; if it is absent, nothing starts and no error is set. Checked, the
    // program must lie in the install folder, since a copy only in the work folder is an error. A
    // host with surrounding spaces is trimmed, while a missing host, one starting with "-" or one
    // carrying its own port is refused.
    const Case cases[] = {
        {"installer",
         false,
         {"winvnc.exe"},
         {"TeamViewer_Setup_ru.exe"},
         "K42",
         "help.example.org",
         "work/TeamViewer_Setup_ru.exe",
         {},
         "",
         false},
        {"installer missing: nothing, silently", false, {}, {}, "K42", "help.example.org", "", {}, "", false},
        {"installer by another case",
         false,
         {},
         {"teamviewer_setup_RU.EXE"},
         "K42",
         "",
         "work/teamviewer_setup_RU.EXE",
         {},
         "",
         false},
        {"alternative",
         true,
         {"winvnc.exe", "ultravnc.ini"},
         {},
         "K42",
         "help.example.org",
         "install/winvnc.exe",
         vncArgs,
         "Сообщите оператору код сеанса: id:K42",
         false},
        {"alternative by another case",
         true,
         {"WinVNC.EXE"},
         {},
         "K42",
         " help.example.org ",
         "install/WinVNC.EXE",
         vncArgs,
         "Сообщите оператору код сеанса: id:K42",
         false},
        {"empty client code",
         true,
         {"winvnc.exe"},
         {},
         "",
         "10.0.0.5",
         "install/winvnc.exe",
         {"-sc_prompt", "-sc_exit", "-id:", "-connect", "10.0.0.5:5500", "-run"},
         "Сообщите оператору код сеанса: id:",
         false},
        {"only a downloaded copy in the working directory",
         true,
         {},
         {"winvnc.exe", "ultravnc.ini"},
         "K42",
         "help.example.org",
         "",
         {},
         "",
         true},
        {"no repeater installed", true, {"winvnc.exe"}, {}, "K42", "", "", {}, "", true},
        {"repeater that reads as an option", true, {"winvnc.exe"}, {}, "K42", "-autoreconnect", "", {}, "", true},
        {"repeater with a port of its own", true, {"winvnc.exe"}, {}, "K42", "help.example.org:80", "", {}, "", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // These placeholder files create both folders even when a case puts nothing in them.
        dir.write("install/.keep", {});
        dir.write("work/.keep", {});
        for (const QString& f : c.installFiles)
            dir.write("install/" + f, "x");
        for (const QString& f : c.workFiles)
            dir.write("work/" + f, "x");
        const about::HelpLaunch launch = about::planHelp(c.alternative, dir.file("install"), dir.file("work"),
                                                         QString::fromUtf8(c.code), QString::fromUtf8(c.host));
        // An empty expected program means nothing is started, so the launch's program must be an
        // empty string and not a folder path.
        EXPECT_EQ(launch.program, c.program.isEmpty() ? QString() : dir.file(c.program)) << c.what;
        EXPECT_EQ(launch.arguments, c.arguments) << c.what;
        EXPECT_EQ(launch.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(!launch.error.isEmpty(), c.error) << c.what << " " << launch.error.toStdString();
        // The working folder is checked only for programs from the install folder, which must
        // start in that folder.
        if (c.program.startsWith("install/")) {
            EXPECT_EQ(launch.workDir, dir.file("install")) << c.what;
        }
    }
}

class RemoteHelpWindowTest : public ClientFixture
{
  protected:
    // A stand-in for a support program: writes its arguments, one a line, to `output`.
    void standIn(const QString& path, const QString& output)
    {
        // The script writes to a .tmp name and then renames it, so waitFor never reads a
        // half-written file.
        dir.write(path, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + output + ".tmp'\nmv '" + output + ".tmp' '" + output +
                         "'\n")
                            .toUtf8());
        // The owner's execute bit is needed for the script to be started as a program.
        QFile::setPermissions(dir.file(path), QFile::permissions(dir.file(path)) | QFile::ExeOwner);
    }
    QByteArray waitFor(const QString& path)
    {
        // Polls every 20 ms for up to 10 s, then returns the file's bytes, or an empty array if
        // the file never appeared.
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(RemoteHelpWindowTest, HelpButtonStartsTheInstalledProgramWithTheClientCode)
{
    // The repeater host goes into the program folder's settings. The scripts sit where the form
    // looks for the alternative program (exe) and the installer (work).
    InstallSettings(paths.exeDir).setValue(installini::kSupportRepeaterHost, "help.example.org");
    standIn("exe/winvnc.exe", dir.file("vnc-args"));
    standIn("work/TeamViewer_Setup_ru.exe", dir.file("installer-args"));
    auto form = start();
    form->createDialogs();
    // The code is set after start-up and still appears in the arguments, so it is read from
    // RegistrationCode after this point.
    form->DataBase->exec("UPDATE config SET RegistrationCode = 'A123'");

    control<QCheckBox>(*form, "HelpCheck")->setChecked(true);
    control<QPushButton>(*form, "HelpButton")->click();
    EXPECT_EQ(waitFor(dir.file("vnc-args")), "-sc_prompt\n-sc_exit\n-id:A123\n-connect\nhelp.example.org:5500\n-run\n");
    EXPECT_EQ(messages, QStringList{"Сообщите оператору код сеанса: id:A123"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    messages.clear();
    control<QCheckBox>(*form, "HelpCheck")->setChecked(false);
    control<QPushButton>(*form, "HelpButton")->click();
    // printf with no arguments still prints one newline, so a lone "\n" means the installer got no
    // arguments.
    EXPECT_EQ(waitFor(dir.file("installer-args")), "\n"); // started with no arguments
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    form->close();
}

// Records what the desktop would open instead of opening it.
class OpenedUrls : public QObject
{
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public Q_SLOTS:
    // The slot is named by string in setUrlHandler, so it must stay a slot. Each call records the
    // URL instead of opening it.
    void open(const QUrl& url) { urls << url; }
};

TEST_F(RemoteHelpWindowTest, ManualAndWebSite)
{
    OpenedUrls opened;
    // Both schemes the form opens are redirected to the recorder, and both are unset at the end
    // because the recorder lives only in this test.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    QDesktopServices::setUrlHandler("https", &opened, "open");
    InstallSettings(paths.exeDir).setValue(installini::kWebSiteAddress, "https://www.example.org/");
    auto form = start();
    form->createDialogs();

    EXPECT_EQ(control<QLabel>(*form, "Label2")->text(), "https://www.example.org/");
    EXPECT_EQ(control<QLabel>(*form, "Label2")->toolTip(), "https://www.example.org/");
    QTest::mouseClick(control<QLabel>(*form, "Label2"), Qt::LeftButton);
    // Calling the click handler with a button as sender opens nothing.
    form->priceTab().Label2Click(control<QPushButton>(*form, "HelpButton")); // not a label: nothing
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl("https://www.example.org/"));

    opened.urls.clear();
    // The manual is looked up as instruction.doc in the working folder at each click, so writing
    // it afterwards makes the next click open it as a file URL.
    control<QPushButton>(*form, "InstructionButton")->click(); // no manual in the working directory: nothing
    EXPECT_TRUE(opened.urls.isEmpty());
    dir.write("work/instruction.doc", "manual");
    control<QPushButton>(*form, "InstructionButton")->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(dir.file("work/instruction.doc")));

    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    form->close();
}

} // namespace

#include "AboutTest.moc"
