#include "SequenceFixture.h"

#include "app/exchange/ProgramUpdate.h"
#include "platform/core/Ini.h"

#include <QFile>

namespace
{

class ProgramUpdateSequence : public SequenceFixture
{
};

// The client hands over always over FTP; the sequence itself knows no transport.
TEST_P(ProgramUpdateSequence, DatabaseFlagsAndAnUpdaterThatIsTakenOnlyWhole)
{
    FtpPeer::Options ftp;
    ftp.sizeOffset.insert("Update.exe", 3);
    TestServer server(GetParam(), ftp);
    server.write("DbModify.abf", "ModifyPrice\r\nModifyAnnouncement\r\n");
    server.write("updateU", "");
    server.write("Update.exe", "new updater");
    dir.write("Update.exe", "installed");
    IniFile config(dir.file("Config.ini"));

    // No: the flags are taken, the updater stays, the road stays open.
    answers = {false};
    programupdate::HandOver(server.connect(), config, workDir, dir.path(), callbacks);
    EXPECT_EQ(config.readInteger("DataBase", "ModifyPrice", 0), 1);
    EXPECT_EQ(config.readInteger("DataBase", "ModifyAnnouncement", 0), 1);
    EXPECT_EQ(asked, QStringList{"Требуется обновление Модуля обновлений. Обновить?"});
    EXPECT_EQ(dir.read("Update.exe"), "installed");
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_TRUE(server.connected());
    EXPECT_FALSE(QFile::exists(localFile("DbModify.abf")));

    // Yes: taken when its size is the server's (over FTP the server here reports three bytes more).
    answers = {true};
    programupdate::HandOver(server.road(), config, workDir, dir.path(), callbacks);
    EXPECT_EQ(dir.read("Update.exe"), server.isSftp() ? "new updater" : "installed");
    EXPECT_EQ(messages.size(), server.isSftp() ? 0 : 1);
    if (!server.isSftp()) {
        EXPECT_TRUE(messages.value(0).startsWith("Ошибка модуль обновлений получен не полностью"))
            << messages.value(0).toStdString();
    }
    EXPECT_EQ(logged, QStringList{"Обновление;Запущен модуль обновления"});
    EXPECT_FALSE(server.connected());
    EXPECT_FALSE(QFile::exists(dir.file("Update.exe.download")));
}

ON_BOTH_TRANSPORTS(ProgramUpdateSequence);

} // namespace
