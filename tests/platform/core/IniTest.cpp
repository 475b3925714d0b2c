#include "platform/core/Ini.h"
#include "platform/core/Secrets.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(IniFile, ReadsWithDefaultsAndIgnoresCase)
{
    TempDir dir;
    dir.write("Config.ini", "[Proxy]\r\ntype=4\r\nport=abc\r\n\r\n[Form info]\r\nLeft=-12\r\n");
    IniFile ini(dir.file("Config.ini"));
    EXPECT_EQ(ini.readInteger("PROXY", "Type", 0), 4);
    EXPECT_EQ(ini.readInteger("Proxy", "port", 7), 7); // not a whole number: the default
    EXPECT_EQ(ini.readInteger("Form info", "left", 0), -12);
    EXPECT_EQ(ini.readString("Proxy", "server", "none"), "none");
    EXPECT_TRUE(ini.readBool("Proxy", "type", false));
    EXPECT_TRUE(ini.readBool("Proxy", "missing", true));
}

TEST(IniFile, WritesGoToTheFileAtOnceAndKeepOtherLines)
{
    TempDir dir;
    IniFile a(dir.file("Config.ini"));
    EXPECT_FALSE(a.exists());
    a.writeInteger("Font", "FontSize", 8);
    a.writeString("Calculate", "b50", "20");
    a.writeBool("Calculate", "rascen", true);
    IniFile b(dir.file("Config.ini"));
    b.writeString("calculate", "B50", "15");
    EXPECT_EQ(a.readString("Calculate", "b50", ""), "15");
    EXPECT_TRUE(a.readBool("Calculate", "rascen", false));
    EXPECT_EQ(dir.read("Config.ini"), QByteArray("[Font]\r\nFontSize=8\r\n\r\n[Calculate]\r\nb50=15\r\nrascen=1\r\n"));
    a.writeString("Price", "PriceLastUpdate", "one\r\ntwo");
    EXPECT_EQ(a.readString("Price", "PriceLastUpdate", ""), "one  two");
}

TEST(IniFile, SecretsAreNeverInClearAndSurviveARestart)
{
    TempDir dir;
    secrets::setKeyFile(dir.file("key/secret.key"));
    IniFile ini(dir.file("Config.ini"));
    ini.writeSecret("Proxy", "password", QString::fromUtf8("пароль"));
    EXPECT_FALSE(dir.read("Config.ini").contains(QString::fromUtf8("пароль").toUtf8()));
    EXPECT_EQ(IniFile(dir.file("Config.ini")).readSecret("Proxy", "password"), QString::fromUtf8("пароль"));
    ini.writeSecret("Proxy", "password", "");
    EXPECT_EQ(ini.readString("Proxy", "password", "x"), "");
    // Another user's key cannot open it: it reads as empty.
    ini.writeSecret("Proxy", "password", "secret");
    secrets::setKeyFile(dir.file("other/secret.key"));
    EXPECT_EQ(ini.readSecret("Proxy", "password"), "");
    EXPECT_FALSE(secrets::canUnprotect(ini.readString("Proxy", "password", "")));
    secrets::setKeyFile({});
}
