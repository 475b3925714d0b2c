#include "platform/core/Ini.h"
#include "platform/core/CodePage.h"
#include "platform/core/Secrets.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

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

TEST(IniFile, ParsedOnceAndAgainOnlyWhenTheFileChanged)
{
    TempDir dir;
    dir.write("Config.ini", "[Font]\r\nFontSize=8\r\n");
    IniFile ini(dir.file("Config.ini"));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 8);
    EXPECT_EQ(ini.parses(), 1);

    // Our own write is known without parsing the file again; a write of the value it holds changes nothing.
    ini.writeInteger("Font", "FontSize", 9);
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 9);
    const QByteArray written = dir.read("Config.ini");
    ini.writeInteger("Font", "FontSize", 9);
    EXPECT_EQ(dir.read("Config.ini"), written);
    EXPECT_EQ(ini.parses(), 1);

    // Another program changes the file in place within the same second, to the same size, and puts its
    // modification time back: the change is still seen.
    const QDateTime modified = QFileInfo(dir.file("Config.ini")).lastModified();
    {
        QFile file(dir.file("Config.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray same = written;
        same.replace("FontSize=9", "FontSize=7");
        ASSERT_EQ(same.size(), written.size());
        file.write(same);
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 7);
    // Another object's write, and the file's removal.
    IniFile(dir.file("Config.ini")).writeString("Font", "FontSize", "12");
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 12);
    QFile::remove(dir.file("Config.ini"));
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 0);
    ini.writeInteger("Font", "FontSize", 5);
    EXPECT_EQ(dir.read("Config.ini"), QByteArray("[Font]\r\nFontSize=5\r\n"));
}

TEST(IniFile, AnOldWindows1251FileIsReadAndWrittenAsItWas)
{
    TempDir dir;
    const QByteArray old =
        codepage::toCp1251(u"[Proxy]\nlogin=Аптекарь\nserver=прокси.local\n\n[Price]\nPriceLastUpdate=1\n");
    dir.write("Config.ini", old);
    IniFile ini(dir.file("Config.ini"));
    EXPECT_EQ(ini.readString("Proxy", "login", ""), QStringLiteral("Аптекарь"));
    ini.writeString("Proxy", "login", QStringLiteral("Аптекарь"));
    EXPECT_EQ(dir.read("Config.ini"), old);
    ini.writeString("Price", "PriceLastUpdate", QStringLiteral("15.12.2026 Вторник"));
    EXPECT_EQ(dir.read("Config.ini"),
              codepage::toCp1251(
                  u"[Proxy]\nlogin=Аптекарь\nserver=прокси.local\n\n[Price]\nPriceLastUpdate=15.12.2026 Вторник\n"));
    EXPECT_EQ(IniFile(dir.file("Config.ini")).readString("Proxy", "server", ""), QStringLiteral("прокси.local"));

    // A UTF-8 file stays UTF-8.
    dir.write("utf8.ini", QStringLiteral("[Proxy]\r\nlogin=Аптекарь\r\n").toUtf8());
    IniFile utf8(dir.file("utf8.ini"));
    utf8.writeString("Proxy", "server", QStringLiteral("х"));
    EXPECT_EQ(dir.read("utf8.ini"), QStringLiteral("[Proxy]\r\nlogin=Аптекарь\r\nserver=х\r\n").toUtf8());
}
