/*
 * Tests IniFile, which reads and writes a settings file: lookups that ignore case and fall back to
 * defaults, writes that reach the file at once and leave other lines alone, protected secrets, a
 * parse cache that notices every kind of outside change, keeping each file's encoding and line
 * ends, and refusal of files that cannot be decoded. Each test first writes its file into a
 * TempDir, then works on it through one or more IniFile objects. Reads and writes on an
 * undecodable file throw ReadError instead of treating it as empty.
 */
#include "platform/core/Ini.h"
#include "platform/core/CodePage.h"
#include "platform/core/Secrets.h"
#include "support/TempDir.h"
#include "support/Utf16.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

TEST(IniFile, ReadsWithDefaultsAndIgnoresCase)
{
    TempDir dir;
    // CR LF line ends, a section name with a space, and a port that is no number.
    dir.write("Config.ini", "[Proxy]\r\ntype=4\r\nport=abc\r\n\r\n[Form info]\r\nLeft=-12\r\n");
    IniFile ini(dir.file("Config.ini"));
    EXPECT_EQ(ini.readInteger("PROXY", "Type", 0), 4);
    EXPECT_EQ(ini.readInteger("Proxy", "port", 7), 7); // not a whole number: the default
    EXPECT_EQ(ini.readInteger("Form info", "left", 0), -12);
    EXPECT_EQ(ini.readString("Proxy", "server", "none"), "none");
    // "type=4" reads as true; a missing key gives the default.
    EXPECT_TRUE(ini.readBool("Proxy", "type", false));
    EXPECT_TRUE(ini.readBool("Proxy", "missing", true));
}

TEST(IniFile, WritesGoToTheFileAtOnceAndKeepOtherLines)
{
    TempDir dir;
    IniFile a(dir.file("Config.ini"));
    // The file does not exist yet; the first write creates it.
    EXPECT_FALSE(a.exists());
    a.writeInteger("Font", "FontSize", 8);
    a.writeString("Calculate", "b50", "20");
    a.writeBool("Calculate", "rascen", true);
    IniFile b(dir.file("Config.ini"));
    // A second object, with the section and key in other case, replaces the value written through
    // a, and a sees the change on its next read.
    b.writeString("calculate", "B50", "15");
    EXPECT_EQ(a.readString("Calculate", "b50", ""), "15");
    EXPECT_TRUE(a.readBool("Calculate", "rascen", false));
    // One line per key, a blank line between sections, CR LF ends, true stored as 1, and b50
    // replaced in place rather than added twice.
    EXPECT_EQ(dir.read("Config.ini"), QByteArray("[Font]\r\nFontSize=8\r\n\r\n[Calculate]\r\nb50=15\r\nrascen=1\r\n"));
    a.writeString("Price", "PriceLastUpdate", "one\r\ntwo");
    // Each CR and each LF becomes a space, so a value can never start a new line: "one\r\ntwo"
    // becomes "one  two", with two spaces.
    EXPECT_EQ(a.readString("Price", "PriceLastUpdate", ""), "one  two");
}

TEST(IniFile, SecretsAreNeverInClearAndSurviveARestart)
{
    TempDir dir;
    // The key file lives in the test directory and is cleared again at the end of the test.
    secrets::setKeyFile(dir.file("key/secret.key"));
    IniFile ini(dir.file("Config.ini"));
    ini.writeSecret("Proxy", "password", QString::fromUtf8("пароль"));
    // The plain password's UTF-8 bytes appear nowhere in the file.
    EXPECT_FALSE(dir.read("Config.ini").contains(QString::fromUtf8("пароль").toUtf8()));
    // A fresh object reads it back, so the protected form on disk is decoded and not a value held
    // in memory.
    EXPECT_EQ(IniFile(dir.file("Config.ini")).readSecret("Proxy", "password"), QString::fromUtf8("пароль"));
    ini.writeSecret("Proxy", "password", "");
    // An empty secret is stored as an empty value, readable as a plain string.
    EXPECT_EQ(ini.readString("Proxy", "password", "x"), "");
    // Another user's key cannot open it: it reads as empty.
    ini.writeSecret("Proxy", "password", "secret");
    secrets::setKeyFile(dir.file("other/secret.key"));
    EXPECT_EQ(ini.readSecret("Proxy", "password"), "");
    // canUnprotect reports false, telling a value stored under another key apart from an empty
    // one.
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
    // Fifty reads cost one parse; parses() counts how often the file was parsed.
    EXPECT_EQ(ini.parses(), 1);

    // Our own write is known without parsing the file again; a write of the value it holds changes nothing.
    ini.writeInteger("Font", "FontSize", 9);
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 9);
    const QByteArray written = dir.read("Config.ini");
    ini.writeInteger("Font", "FontSize", 9);
    EXPECT_EQ(dir.read("Config.ini"), written);
    // Neither write caused a parse: IniFile updates its own copy when it writes.
    EXPECT_EQ(ini.parses(), 1);

    // Another program changes the file in place within the same second, to the same size, and puts its
    // modification time back: the change is still seen.
    const QDateTime modified = QFileInfo(dir.file("Config.ini")).lastModified();
    {
        QFile file(dir.file("Config.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray same = written;
        same.replace("FontSize=9", "FontSize=7");
        // The same length, so the size matches what was last seen.
        ASSERT_EQ(same.size(), written.size());
        file.write(same);
        // The modification time is put back before the file closes, so a check of size and time
        // alone would miss the change.
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 7);
    // Another object's write, and the file's removal.
    IniFile(dir.file("Config.ini")).writeString("Font", "FontSize", "12");
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 12);
    QFile::remove(dir.file("Config.ini"));
    // With the file gone, a read gives the default.
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 0);
    ini.writeInteger("Font", "FontSize", 5);
    // A write after the removal creates a new file with only that key.
    EXPECT_EQ(dir.read("Config.ini"), QByteArray("[Font]\r\nFontSize=5\r\n"));
}

// On a file system that keeps times in whole two seconds, a rewrite to the same size right after a read leaves
// the file's identity, size and times as they were: only its bytes tell, and they are read again.
TEST(IniFile, ARewriteOfTheSameSizeWithinTheTimesResolutionIsReadAnew)
{
    TempDir dir;
    // Makes IniFile treat file times as having a two-second resolution; the scope guard switches
    // this back even if an assertion ends the test early.
    IniFile::setTwoSecondTimesForTests(true);
    const auto reset = qScopeGuard([] { IniFile::setTwoSecondTimesForTests(false); });
    dir.write("Config.ini", "[Font]\r\nFontSize=8\r\n");
    IniFile ini(dir.file("Config.ini"));
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 8);
    for (const char* size : {"7", "6", "5"}) {
        QFile file(dir.file("Config.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Every rewrite has the same length and comes within the same two seconds, so only the
        // bytes differ.
        file.write(QByteArray("[Font]\r\nFontSize=") + size + "\r\n");
        file.close();
        EXPECT_EQ(ini.readString("Font", "FontSize", ""), QString::fromLatin1(size));
    }
    // The bytes as they were: nothing to parse again.
    const int parses = ini.parses();
    EXPECT_EQ(ini.readInteger("Font", "FontSize", 0), 5);
    // The bytes were compared and found unchanged, so that read did not parse the file again.
    EXPECT_EQ(ini.parses(), parses);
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
    // Writing the value already stored leaves the file byte for byte as it was.
    EXPECT_EQ(dir.read("Config.ini"), old);
    ini.writeString("Price", "PriceLastUpdate", QStringLiteral("15.12.2026 Вторник"));
    EXPECT_EQ(dir.read("Config.ini"),
              codepage::toCp1251(
                  u"[Proxy]\nlogin=Аптекарь\nserver=прокси.local\n\n[Price]\nPriceLastUpdate=15.12.2026 Вторник\n"));
    EXPECT_EQ(IniFile(dir.file("Config.ini")).readString("Proxy", "server", ""), QStringLiteral("прокси.local"));

    // A UTF-8 file stays UTF-8.
    dir.write("utf8.ini", QStringLiteral("[Proxy]\r\nlogin=Аптекарь\r\n").toUtf8());
    IniFile utf8(dir.file("utf8.ini"));
    // The new line takes the file's CR LF ends and its text is stored as UTF-8.
    utf8.writeString("Proxy", "server", QStringLiteral("х"));
    EXPECT_EQ(dir.read("utf8.ini"), QStringLiteral("[Proxy]\r\nlogin=Аптекарь\r\nserver=х\r\n").toUtf8());
}

// Most Cyrillic letters of Windows-1251 are bytes that open a UTF-8 sequence: a file that ends in one without a
// line break, all the rest ASCII, is still no UTF-8: its last letter is read and written back as it was.
TEST(IniFile, AWindows1251FileEndingInTheLeadOfAUtf8SequenceKeepsItsLastLetter)
{
    // Each value makes the Windows-1251 file end in a byte that would open a UTF-8 sequence left
    // unfinished at the end of the file.
    for (const QString last : {"Я", "Ю", "N ж", "сЂ", "Аптека"}) {
        SCOPED_TRACE(last.toStdString());
        TempDir dir;
        const QByteArray old = codepage::toCp1251(QStringLiteral("[Proxy]\r\nlogin=") + last);
        dir.write("Config.ini", old);
        IniFile ini(dir.file("Config.ini"));
        EXPECT_EQ(ini.readString("Proxy", "login", ""), last);
        ini.writeString("Proxy", "server", QStringLiteral("прокси"));
        // The new key follows with CR LF, and the whole file stays Windows-1251.
        EXPECT_EQ(dir.read("Config.ini"), codepage::toCp1251(QStringLiteral("[Proxy]\r\nlogin=") + last +
                                                             QStringLiteral("\r\nserver=прокси\r\n")));
    }
}

TEST(IniFile, AUnicodeFileIsReadAndWrittenBackInItsOwnEncoding)
{
    // Each case gives a file and the bytes expected after a login with a character outside the
    // BMP, which takes a surrogate pair, and a new [Font] section are written.
    const struct {
        const char* what;
        bool bigEndian;
        const char16_t* before;
        const char16_t* after; // once [Proxy] login and [Font] FontSize were written
    } cases[] = {
        {"UTF-16 LE, CR LF (Notepad's Unicode)", false,
         u"[DataBase]\r\nModifyPrice=0\r\n[Proxy]\r\nserver=прокси.аптека.рф\r\nlogin=Аптекарь\r\n",
         u"[DataBase]\r\nModifyPrice=0\r\n[Proxy]\r\nserver=прокси.аптека.рф\r\nlogin=Провизор 𝄞\r\n\r\n"
         u"[Font]\r\nFontSize=9\r\n"},
        {"UTF-16 BE, LF", true, u"[DataBase]\nModifyPrice=0\n[Proxy]\nserver=прокси.аптека.рф\nlogin=Аптекарь\n",
         u"[DataBase]\nModifyPrice=0\n[Proxy]\nserver=прокси.аптека.рф\nlogin=Провизор 𝄞\n\n[Font]\nFontSize=9\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // utf16WithBom encodes the text with a byte-order mark in the given byte order.
        dir.write("Config.ini", utf16WithBom(QString::fromUtf16(c.before), c.bigEndian));
        IniFile ini(dir.file("Config.ini"));
        EXPECT_EQ(ini.readInteger("DataBase", "ModifyPrice", 1), 0) << c.what;
        EXPECT_EQ(ini.readString("proxy", "SERVER", ""), QStringLiteral("прокси.аптека.рф")) << c.what;
        ini.writeString("Proxy", "login", QStringLiteral("Провизор 𝄞"));
        ini.writeInteger("Font", "FontSize", 9);
        // The login is replaced in place, the new section comes after a blank line with the file's
        // own line ends, and the mark and byte order stay.
        EXPECT_EQ(dir.read("Config.ini"), utf16WithBom(QString::fromUtf16(c.after), c.bigEndian)) << c.what;
        EXPECT_EQ(IniFile(dir.file("Config.ini")).readString("Proxy", "login", ""), QStringLiteral("Провизор 𝄞"))
            << c.what;
    }
}

TEST(IniFile, AFileThatCannotBeDecodedIsNeverTakenAsEmpty)
{
    // A valid UTF-16 LE file; each case below breaks it in one way.
    const QByteArray good = utf16WithBom(QStringLiteral("[DataBase]\r\nModifyPrice=0\r\n"), false);
    // The expected reason is a fragment of the message's Russian text; the zero-byte case gives
    // its length, 24, so that the literal keeps its inner zero byte.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"UTF-16 cut in a character", good.left(good.size() - 1), "нечётное число байтов"},
        {"UTF-16 with a lone surrogate", good + QByteArray("\x00\xD8\x41\x00", 4), "непарный суррогат"},
        {"UTF-16 without its byte-order mark", good.mid(2), "нулевой символ в строке 1"},
        {"a zero byte in a Windows-1251 file", QByteArray("[Font]\r\nFontSize=8\r\nx\0y\r\n", 24),
         "нулевой символ в строке 3"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("Config.ini", c.bytes);
        IniFile ini(dir.file("Config.ini"));
        try {
            ini.readInteger("DataBase", "ModifyPrice", 1);
            // Reached only when the read threw nothing.
            ADD_FAILURE() << c.what << ": read";
        } catch (const IniFile::ReadError& e) {
            EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.reason))) << c.what << ": " << e.what();
            // The message names the file before its reason.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Файл настроек Config.ini не удаётся прочитать: "))
                << e.what();
        }
        // A write and a key check refuse as well, so the file is never rewritten from an empty
        // state and its bytes stay as they were.
        EXPECT_THROW(ini.writeInteger("DataBase", "ModifyPrice", 0), IniFile::ReadError) << c.what;
        EXPECT_THROW(ini.hasKey("DataBase", "ModifyPrice"), IniFile::ReadError) << c.what;
        EXPECT_EQ(dir.read("Config.ini"), c.bytes) << c.what;
        // Once the file is mended, the same object reads it.
        dir.write("Config.ini", good);
        // The same object reads the mended file: a failure is not remembered.
        EXPECT_EQ(ini.readInteger("DataBase", "ModifyPrice", 1), 0) << c.what;
    }

    // A settings file that exists but cannot be opened.
    TempDir dir;
    // A directory named Config.ini exists at the path but cannot be read as a file.
    QDir(dir.path()).mkdir("Config.ini");
    EXPECT_THROW(IniFile(dir.file("Config.ini")).readString("Proxy", "server", ""), IniFile::ReadError);
}

TEST(IniFile, ValuesAreReadWithoutTheBlanksAroundTheirSign)
{
    TempDir dir;
    // Spaces and tabs around keys, around the equals sign and after values, and one empty value.
    dir.write("Config.ini", QStringLiteral("[Proxy]\r\nserver = прокси.аптека.рф\r\n port\t=  3128 \r\nlogin =\r\n"
                                           "[Calculate]\r\nrascen = 1\r\n")
                                .toUtf8());
    IniFile ini(dir.file("Config.ini"));
    EXPECT_EQ(ini.readString("Proxy", "server", "?"), QStringLiteral("прокси.аптека.рф"));
    EXPECT_EQ(ini.readString("Proxy", "port", "?"), "3128");
    EXPECT_EQ(ini.readInteger("Proxy", "port", 0), 3128);
    EXPECT_EQ(ini.readString("Proxy", "login", "?"), "");
    EXPECT_TRUE(ini.readBool("Calculate", "rascen", false));
    // Writing back the value a read gives leaves the line as the operator typed it.
    const QByteArray before = dir.read("Config.ini");
    ini.writeString("Proxy", "server", QStringLiteral("прокси.аптека.рф"));
    EXPECT_EQ(dir.read("Config.ini"), before);
    ini.writeString("Proxy", "port", "8080");
    // A different value replaces the line and reads back as written.
    EXPECT_EQ(ini.readString("Proxy", "port", "?"), "8080");
}
