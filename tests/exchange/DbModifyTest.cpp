/*
 * Tests dbmodify::applyDbModify, which reads DbModify.abf and sets to 1 in the [DataBase] section
 * each line it recognises. Lines are trimmed and matched without regard to case, and the canonical
 * key name is written. Unknown words, section headers and key=value lines are ignored, and the
 * file is removed afterwards. A missing or empty file writes nothing.
 */
#include "app/exchange/DbModify.h"

#include "platform/core/Ini.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

TEST(DbModify, OnlyTheKnownKeysReachTheSettings)
{
    TempDir dir;
    IniFile config(dir.file("Config.ini"));
    config.writeInteger("DataBase", "ModifyPrice", 0);
    dir.write("DbModify.abf", "modifyannouncement\r\n  ModifyPrice \r\nEvil\r\n[Connection]\r\nSFTP=1\r\n"
                              "ModifyPrice\r\nModifyPriceX\r\n");
    const QStringList written = dbmodify::applyDbModify(config, dir.file("DbModify.abf"));
    // ModifyPrice appears twice, once padded with spaces, yet it is returned only once.
    EXPECT_EQ(written, (QStringList{"ModifyAnnouncement", "ModifyPrice"}));
    EXPECT_EQ(config.readInteger("DataBase", "ModifyPrice", 0), 1);
    EXPECT_EQ(config.readInteger("DataBase", "ModifyAnnouncement", 0), 1);
    EXPECT_FALSE(config.hasKey("DataBase", "Evil"));
    EXPECT_FALSE(config.hasKey("DataBase", "ModifyPriceX"));
    EXPECT_FALSE(config.hasKey("Connection", "SFTP"));
    EXPECT_FALSE(config.hasKey("DataBase", "SFTP=1"));
    EXPECT_FALSE(QFile::exists(dir.file("DbModify.abf")));
}

TEST(DbModify, MissingOrEmptyFileWritesNothing)
{
    TempDir dir;
    IniFile config(dir.file("Config.ini"));
    EXPECT_TRUE(dbmodify::applyDbModify(config, dir.file("DbModify.abf")).isEmpty());
    dir.write("DbModify.abf", "");
    EXPECT_TRUE(dbmodify::applyDbModify(config, dir.file("DbModify.abf")).isEmpty());
    EXPECT_FALSE(config.hasKey("DataBase", "ModifyPrice"));
}

} // namespace
