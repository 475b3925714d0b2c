/*
 * Tests what the main form does at start and close through ClientFixture, which builds forms in a
 * temporary directory with an exe folder for the program and its settings file and a work folder
 * for the database. Each test starts forms with start, or with run where only the files left
 * behind are checked, then looks at controls, at the Config.ini bytes and at base.abs. Errors and
 * messages the form would show are collected in lists for checking. Cases cover the defaults of a
 * first start, reading settings with their ranges and encodings, unreadable settings, one-time
 * migrations, removal of leftovers, foreign, old and damaged databases, and a second instance of
 * the built program.
 */
#include "ClientFixture.h"
#include "app/exchange/WindowExchange.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/DbService.h"
#include "platform/core/CodePage.h"
#include "support/Controls.h"
#include "support/ModalDialogs.h"

#include "platform/core/Database.h"
#include "support/Rows.h"
#include "support/Utf16.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <functional>

namespace
{

using StartupTest = ClientFixture;

// Opens its own connection and reads the column from the first config row; an empty table gives an
// invalid QVariant. The column name is pasted into the SQL text, so it must be a plain column
// name.
QVariant configValue(const QString& databasePath, const char* column)
{
    auto database = db::open(databasePath);
    SQLite::Statement query(*database, std::string("SELECT ") + column + " FROM config ORDER BY rowid LIMIT 1");
    return query.executeStep() ? db::value(query, 0) : QVariant();
}

TEST_F(StartupTest, FirstStartInAnEmptyDirectory)
{
    auto form = start();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(form->startupCompleted());

    // The settings file beside the program, with the defaults.
    IniFile config = ini();
    ASSERT_TRUE(config.exists());
    // Nothing existed before, so every value read here is a default that the first start wrote.
    EXPECT_EQ(config.readInteger("Font", "FontSize", -1), 8);
    EXPECT_EQ(config.readString("Calculate", "f10000", "?"), "20");
    EXPECT_TRUE(config.hasKey("Calculate", "max_b50"));
    EXPECT_EQ(config.readInteger("Calculate", "jv_auto", -1), 1);
    EXPECT_EQ(config.readInteger("DataBase", "ModifyPrice", -1), 0);
    EXPECT_EQ(config.readInteger("DataBase", "ModifyAnnouncement", -1), 0); // acted upon once
    EXPECT_EQ(config.readInteger("Connection", "SFTP", -1), 1);
    EXPECT_EQ(config.readInteger("Version", "ConfigVesion", -1), 1);
    EXPECT_EQ(config.readInteger("Form info", "Width", -1), form->width());
    // The settings file sits beside the program in exe, not in the working directory.
    EXPECT_FALSE(QFile::exists(dir.file("work/Config.ini")));

    // The database in the working directory, with the config row.
    const QString base = dir.file("work/base.abs");
    ASSERT_TRUE(QFile::exists(base));
    EXPECT_TRUE(db::hasTable(*form->DataBase, "announcement"));
    EXPECT_TRUE(db::hasTable(*form->DataBase, "Bills"));
    EXPECT_EQ(configValue(base, "jvtype").toInt(), 3);
    // The automatic folder defaults to the program directory with a trailing slash.
    EXPECT_EQ(configValue(base, "autoput").toString(), dir.file("exe") + "/");

    EXPECT_EQ(form->windowTitle(), "MainForm");
    EXPECT_EQ(form->MainCaption, "MainForm");
    // Before any price load there is no load date, so the status bar shows this warning instead.
    EXPECT_EQ(form->statusText(), "Ваш прайс не обновлялся!!!!");
    EXPECT_FALSE(form->StartingUp);
    EXPECT_EQ(control<QComboBox>(*form, "PriceTypeForJV")->currentIndex(), 3);
    EXPECT_EQ(control<QComboBox>(*form, "RoundTypeCombo")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(*form, "PriceTypeCombo")->currentIndex(), 3);
    EXPECT_EQ(control<QSpinBox>(*form, "MarginPercentSpin")->value(), 20);
    EXPECT_EQ(control<QComboBox>(*form, "KindOfPrice")->currentIndex(), 3);
    EXPECT_TRUE(control<QCheckBox>(*form, "JVControl")->isChecked());
    // The JV margin edits are disabled while JVControl is checked (jv_auto=1); the "typed caps"
    // case below enables them with jv_auto=0.
    EXPECT_FALSE(control<QLineEdit>(*form, "MarginJVBefore50Edit")->isEnabled());
}

// What start-up shows for a given settings file (which exists, so no defaults are written).
TEST_F(StartupTest, SettingsAreReadWithTheirDefaults)
{
    // Each case writes its own settings file; since the file exists, keys absent from it are read
    // with defaults but not written.
    const struct {
        const char* name;
        QByteArray ini;
        std::function<void(TMainForm&)> check;
    } cases[] = {
        {"proxy kind in lower case", "[proxy]\r\ntype=4\r\n",
         [](TMainForm& f) { EXPECT_EQ(control<QComboBox>(f, "ProxyType")->currentText(), "Socks5"); }},
        {"empty file", "",
         [](TMainForm& f) {
             EXPECT_EQ(control<QSlider>(f, "FontSize")->value(), 8);
             // The label pads a one-digit size with a space ("- 8"), while a two-digit one is
             // joined directly ("-18").
             EXPECT_EQ(control<QLabel>(f, "Label3")->text(), "- 8");
             EXPECT_EQ(control<QComboBox>(f, "KindOfPrice")->currentIndex(), 3);
             EXPECT_EQ(control<QLineEdit>(f, "MarginBefore50Edit")->text(), "20");
             EXPECT_FALSE(control<QCheckBox>(f, "MarginControl")->isChecked());
             EXPECT_TRUE(control<QCheckBox>(f, "JVControl")->isChecked());
             EXPECT_TRUE(control<QCheckBox>(f, "CheckBox1")->isChecked());
             EXPECT_FALSE(control<QCheckBox>(f, "CheckBox2")->isChecked());
             EXPECT_FALSE(control<QCheckBox>(f, "CheckBox3")->isChecked());
             EXPECT_TRUE(control<QCheckBox>(f, "SFTPCheckBox")->isChecked());
             EXPECT_FALSE(control<QCheckBox>(f, "BillDeleteCheckBox")->isChecked());
             EXPECT_EQ(control<QComboBox>(f, "ProxyType")->currentIndex(), 0);
             EXPECT_EQ(control<QComboBox>(f, "ProxyAuthType")->currentIndex(), 1);
         }},
        {"font size above the range", "[Font]\r\nFontSize=30\r\n",
         [](TMainForm& f) {
             // The font size is clamped to 4..18, so 30 shows as 18 and 2 as 4, while text that is
             // not a number falls back to 8.
             EXPECT_EQ(control<QSlider>(f, "FontSize")->value(), 18);
             EXPECT_EQ(control<QLabel>(f, "Label3")->text(), "-18");
         }},
        {"font size below the range", "[Font]\r\nFontSize=2\r\n",
         [](TMainForm& f) { EXPECT_EQ(control<QSlider>(f, "FontSize")->value(), 4); }},
        {"font size not a number", "[Font]\r\nFontSize=abc\r\n",
         [](TMainForm& f) { EXPECT_EQ(control<QSlider>(f, "FontSize")->value(), 8); }},
        {"typed caps", "[Calculate]\r\njv_auto=0\r\nmax_b50=35\r\nmax_f500=12\r\n",
         [](TMainForm& f) {
             EXPECT_FALSE(control<QCheckBox>(f, "JVControl")->isChecked());
             EXPECT_EQ(control<QLineEdit>(f, "MarginJVBefore50Edit")->text(), "35");
             // An absent JV cap leaves its edit empty, unlike the ordinary bands, where an absent
             // band shows the default 20.
             EXPECT_EQ(control<QLineEdit>(f, "MarginJVOver50Before500Edit")->text(), "");
             EXPECT_EQ(control<QLineEdit>(f, "MarginJVOver500Edit")->text(), "12");
             EXPECT_TRUE(control<QLineEdit>(f, "MarginJVBefore50Edit")->isEnabled());
             EXPECT_TRUE(control<QComboBox>(f, "PriceTypeForJV")->isEnabled());
         }},
        {"bands switched on", "[Calculate]\r\nrascen=1\r\nKindOfPrice=1\r\nb50=7\r\n",
         [](TMainForm& f) {
             EXPECT_TRUE(control<QCheckBox>(f, "MarginControl")->isChecked());
             EXPECT_EQ(control<QLineEdit>(f, "MarginBefore50Edit")->text(), "7");
             // MarginOver10000Edit is absent from this file and shows 20, the same value the first
             // start writes for f10000.
             EXPECT_EQ(control<QLineEdit>(f, "MarginOver10000Edit")->text(), "20");
             EXPECT_EQ(control<QComboBox>(f, "KindOfPrice")->currentIndex(), 1);
         }},
        {"last price load", "[Price]\r\nPriceLastUpdate=01.02.2024 10:00:00\r\n",
         [](TMainForm& f) { EXPECT_EQ(f.statusText(), "Дата Вашего прайса 01.02.2024 10:00:00"); }},
        {"connection switches", "[Connection]\r\nTestConnection=1\r\nFTPActive=1\r\nBillDelete=1\r\n",
         [](TMainForm& f) {
             // In this file TestConnection drives CheckBox2, FTPActive drives CheckBox3 and
             // BillDelete drives BillDeleteCheckBox.
             EXPECT_TRUE(control<QCheckBox>(f, "CheckBox2")->isChecked());
             EXPECT_TRUE(control<QCheckBox>(f, "CheckBox3")->isChecked());
             EXPECT_TRUE(control<QCheckBox>(f, "BillDeleteCheckBox")->isChecked());
         }},
        {"proxy fields", "[Proxy]\r\nserver=10.0.0.1\r\nport=3128\r\nlogin=ivan\r\nauth=2\r\n",
         [](TMainForm& f) {
             EXPECT_EQ(control<QLineEdit>(f, "ProxyServerEdit")->text(), "10.0.0.1");
             EXPECT_EQ(control<QLineEdit>(f, "ProxyPortEdit")->text(), "3128");
             EXPECT_EQ(control<QLineEdit>(f, "ProxyLoginEdit")->text(), "ivan");
             EXPECT_EQ(control<QComboBox>(f, "ProxyAuthType")->currentIndex(), 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the settings file of the previous one before a fresh form starts.
        writeConfig(c.ini);
        auto form = start();
        c.check(*form);
        EXPECT_TRUE(errors.isEmpty());
    }
}

TEST_F(StartupTest, ProxyPasswordIsKeptProtected)
{
    {
        auto form = start();
        control<QLineEdit>(*form, "ProxyPasswordEdit")->setText("тайный пароль");
        form->close();
    }
    // The password does not appear as readable UTF-8 in the saved file.
    EXPECT_FALSE(QString::fromUtf8(configBytes()).contains("тайный"));
    auto form = start();
    // The next start reads the password back in full and keeps it hidden in the edit.
    EXPECT_EQ(control<QLineEdit>(*form, "ProxyPasswordEdit")->text(), "тайный пароль");
    EXPECT_EQ(control<QLineEdit>(*form, "ProxyPasswordEdit")->echoMode(), QLineEdit::Password);
}

TEST_F(StartupTest, BandsSurviveShowAndClose)
{
    writeConfig("[Calculate]\r\nf3000to7000=15\r\nf1000to3000=10\r\n");
    {
        auto form = start();
        EXPECT_EQ(control<QLineEdit>(*form, "MarginOver3000Before7000Edit")->text(), "15");
        EXPECT_EQ(control<QLineEdit>(*form, "MarginOver1000Before3000Edit")->text(), "10");
        form->close();
    }
    auto form = start();
    EXPECT_EQ(control<QLineEdit>(*form, "MarginOver3000Before7000Edit")->text(), "15");
    EXPECT_EQ(control<QLineEdit>(*form, "MarginOver1000Before3000Edit")->text(), "10");
    // Closing writes the band back under its own key with its value unchanged.
    EXPECT_EQ(ini().readString("Calculate", "f3000to7000", ""), "15");
}

TEST_F(StartupTest, StartAndCloseChangeNoStoredValue)
{
    // The first run creates the settings file and the database that the keys below are added to.
    run();
    {
        // Settings an operator may have: a proxy with a password, typed caps, bands.
        IniFile config = ini();
        config.writeString("Proxy", "server", "proxy.local");
        config.writeSecret("Proxy", "password", "секрет");
        config.writeInteger("Proxy", "auth", 3);
        config.writeBool("Calculate", "jv_auto", false);
        config.writeString("Calculate", "max_f50to500", "28");
        config.writeBool("Calculate", "rascen", true);
        config.writeString("Calculate", "b50", "33");
    }
    run(); // settles the spelling of keys written for the first time
    const QByteArray before = configBytes();
    run();
    // A third start and close leaves the file byte for byte as the second one did.
    EXPECT_EQ(configBytes(), before);
    // The values written by hand outside the form's defaults survive the runs.
    EXPECT_EQ(ini().readInteger("Proxy", "auth", -1), 3);
    EXPECT_EQ(ini().readString("Calculate", "max_f50to500", ""), "28");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(StartupTest, AnOldWindows1251SettingsFileIsReadAndLeftAsItWas)
{
    run();
    run(); // the file as start and close leave it
    QString text = QString::fromUtf8(configBytes());
    // The defaults leave login and server empty, so putting Cyrillic text in them gives a file
    // that only reads correctly as Windows-1251.
    ASSERT_TRUE(text.contains(QStringLiteral("\r\nlogin=\r\n")));
    text.replace(QStringLiteral("\r\nlogin=\r\n"), QStringLiteral("\r\nlogin=Аптекарь\r\n"));
    text.replace(QStringLiteral("\r\nserver=\r\n"), QStringLiteral("\r\nserver=прокси.аптека\r\n"));
    const QByteArray old = codepage::toCp1251(text);
    writeConfig(old);
    {
        auto form = start();
        EXPECT_EQ(control<QLineEdit>(*form, "ProxyLoginEdit")->text(), QStringLiteral("Аптекарь"));
        EXPECT_EQ(control<QLineEdit>(*form, "ProxyServerEdit")->text(), QStringLiteral("прокси.аптека"));
        form->close();
    }
    // The form reads the old encoding and does not rewrite the file in another one.
    EXPECT_EQ(configBytes(), old);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

qint64 priceRows(const QString& base)
{
    auto database = db::open(base);
    SQLite::Statement count(*database, "SELECT count(*) FROM price");
    count.executeStep();
    return count.getColumn(0).getInt64();
}

TEST_F(StartupTest, AUnicodeSettingsFileIsReadAndStaysUnicode)
{
    run();
    run(); // the file as start and close leave it
    {
        auto database = db::open(dir.file("work/base.abs"));
        // A price row shows later that reading a UTF-16 file does not empty the price list.
        insertRow(*database, "price", {{"code", "1"}, {"name", "Аспирин"}});
    }
    QString text = QString::fromUtf8(configBytes());
    for (const auto& [from, to] : {std::pair{"\r\nFontSize=8\r\n", "\r\nFontSize=11\r\n"},
                                   {"\r\nf500to1000=20\r\n", "\r\nf500to1000=17\r\n"},
                                   {"\r\nserver=\r\n", "\r\nserver = прокси.аптека.рф\r\n"}}) {
        ASSERT_TRUE(text.contains(QString::fromUtf8(from))) << from;
        text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    }
    // Both UTF-16 byte orders are written with their byte-order mark.
    for (const bool bigEndian : {false, true}) {
        const QByteArray saved = utf16WithBom(text, bigEndian);
        writeConfig(saved);
        {
            auto form = start();
            EXPECT_TRUE(form->startupCompleted());
            EXPECT_EQ(control<QSlider>(*form, "FontSize")->value(), 11);
            EXPECT_EQ(control<QLineEdit>(*form, "MarginOver500Before1000Edit")->text(), "17");
            EXPECT_EQ(control<QLineEdit>(*form, "ProxyServerEdit")->text(), QStringLiteral("прокси.аптека.рф"));
            form->close();
        }
        EXPECT_EQ(priceRows(dir.file("work/base.abs")), 1) << "big endian " << bigEndian;
        // The file keeps its UTF-16 bytes after close instead of being converted.
        EXPECT_EQ(configBytes(), saved) << "big endian " << bigEndian;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(StartupTest, ASettingsFileThatCannotBeReadStopsTheStartAndStaysAsItWas)
{
    run();
    {
        auto database = db::open(dir.file("work/base.abs"));
        insertRow(*database, "price", {{"code", "1"}, {"name", "Аспирин"}});
    }
    // A little-endian UTF-16 copy of the settings that the two cases below damage.
    const QByteArray unicode = utf16WithBom(QString::fromUtf8(configBytes()), false);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"UTF-16 cut in a character", unicode.left(unicode.size() - 1), "нечётное число байтов в тексте UTF-16"},
        {"UTF-16 without its byte-order mark", unicode.mid(2),
         "нулевой символ в строке 1: текст в неизвестной кодировке"},
    };
    for (const auto& c : cases) {
        errors.clear();
        writeConfig(c.bytes);
        // The database bytes are saved before the start to prove the failed start leaves them
        // unchanged.
        const QByteArray base = dir.read("work/base.abs");
        {
            auto form = start();
            EXPECT_TRUE(form->settingsUnreadable()) << c.what;
            EXPECT_FALSE(form->startupCompleted()) << c.what;
            // Neither the settings file nor the database is opened after the reading fails.
            EXPECT_EQ(form->ConfigFile, nullptr) << c.what;
            EXPECT_EQ(form->DataBase, nullptr) << c.what;
            form->close();
        }
        // Exactly one error is shown, carrying the reason for the failure in the middle of a fixed
        // text.
        EXPECT_EQ(errors, QStringList{QStringLiteral("Файл настроек Config.ini не удаётся прочитать: %1. Программа "
                                                     "закрывается, файл не изменён.")
                                          .arg(QString::fromUtf8(c.reason))})
            << c.what;
        EXPECT_EQ(configBytes(), c.bytes) << c.what;
        EXPECT_EQ(dir.read("work/base.abs"), base) << c.what;
    }
    // The price row inserted before the cases is still present afterwards.
    EXPECT_EQ(priceRows(dir.file("work/base.abs")), 1);
}

TEST_F(StartupTest, SettingsMigrationRunsOnce)
{
    // Without a ConfigVesion key the migration turns SFTP and DirectConnection on whatever the
    // file says, then records version 1.
    writeConfig("[Connection]\r\nSFTP=0\r\nDirectConnection=0\r\n");
    {
        auto form = start();
        EXPECT_TRUE(control<QCheckBox>(*form, "SFTPCheckBox")->isChecked());
        EXPECT_TRUE(control<QCheckBox>(*form, "CheckBox1")->isChecked());
    }
    EXPECT_EQ(ini().readInteger("Version", "ConfigVesion", -1), 1);
    EXPECT_EQ(ini().readInteger("Connection", "SFTP", -1), 1);
    EXPECT_EQ(ini().readInteger("Connection", "DirectConnection", -1), 1);

    // Once version 1 is recorded, the migration no longer runs, so SFTP switched off stays off.
    ini().writeBool("Connection", "SFTP", false);
    auto form = start();
    EXPECT_FALSE(control<QCheckBox>(*form, "SFTPCheckBox")->isChecked());
    EXPECT_EQ(ini().readInteger("Connection", "SFTP", -1), 0);
}

TEST_F(StartupTest, MissingFlagEmptiesThePriceListOnce)
{
    run();
    {
        auto database = db::open(dir.file("work/base.abs"));
        insertRow(*database, "price", {{"code", "1"}, {"name", "Аспирин"}});
    }
    // The settings file lost its [DataBase] section: it exists, so no defaults are written.
    writeConfig("[Font]\r\nFontSize=8\r\n");
    run();
    auto database = db::open(dir.file("work/base.abs"));
    SQLite::Statement count(*database, "SELECT count(*) FROM price");
    count.executeStep();
    // The absent flag empties the price list, and the flag is then written as 0 so the next start
    // keeps the prices.
    EXPECT_EQ(count.getColumn(0).getInt64(), 0);
    EXPECT_EQ(ini().readInteger("DataBase", "ModifyPrice", -1), 0);
}

TEST_F(StartupTest, LeftoversOfAKilledOperationGoAtTheStart)
{
    run();
    {
        auto database = db::open(dir.file("work/base.abs"));
        // Some leftover names carry the registration code as their extension, so it is set before
        // the files are made.
        db::exec(*database, "UPDATE config SET RegistrationCode = '12345'");
    }
    for (const char* name :
         {"work/Price.abs", "work/Price.txt", "work/OT_1.12345", "work/Н_1.12345", "work/announcement",
          "work/12345_05.03.2024.zak", "work/bgpass-AbC123/От_1.12345", "work/заметки.txt"})
        dir.write(name, "x");
    auto form = start();
    EXPECT_TRUE(form->startupCompleted());
    // Only the database and an unrelated file stay; the listing includes folders, so the bgpass
    // folder was removed as well.
    EXPECT_EQ(QDir(dir.file("work")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"base.abs", "заметки.txt"}));
}

TEST_F(StartupTest, ForeignDatabaseFileIsLeftAloneAndStopsTheStart)
{
    // The length is given because the literal holds a zero byte, which would otherwise end it.
    const QByteArray foreign("ABS database file of another engine\0\1\2", 38);
    dir.write("work/base.abs", foreign);
    writeConfig("[Calculate]\r\nf500to1000=17\r\n");
    {
        auto form = start();
        EXPECT_FALSE(form->startupCompleted());
        ASSERT_EQ(errors.size(), 1);
        // One error names the database file, and no database connection is opened.
        EXPECT_TRUE(errors[0].contains("base.abs"));
        EXPECT_EQ(form->DataBase, nullptr);
        form->close();
    }
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(dir.read("work/base.abs"), foreign);
    // The settings file is neither reset nor overwritten with defaults.
    EXPECT_EQ(ini().readString("Calculate", "f500to1000", ""), "17");
}

// A start that left no database (here a foreign file) still shows the window; its exchange buttons then have
// nothing to read or load into and do nothing, they neither crash nor reach the server.
TEST_F(StartupTest, ExchangeButtonsDoNothingWithoutADatabase)
{
    dir.write("work/base.abs", QByteArray("ABS database file of another engine\0\1\2", 38));
    auto form = start();
    ASSERT_EQ(form->DataBase, nullptr);
    // The start error about the foreign file is cleared so that only button errors are counted.
    errors.clear();
    for (const char* name : {"PriceUpdateButton", "GetBillButton", "GetRejectionButton", "SendOrderButton"}) {
        SCOPED_TRACE(name);
        QPushButton* button = control<QPushButton>(*form, name);
        button->click();
        // Each button stays usable after a click and shows no error or message.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
    // No exchange was started by any of the clicks.
    EXPECT_FALSE(form->exchange().exchangeRunning());
    form->close();
}

TEST_F(StartupTest, OldDatabaseIsUpgradedByTheStart)
{
    {
        auto database = db::open(dir.file("work/base.abs"));
        // The settings row of a client from before the schema versions were recorded.
        db::exec(*database, "CREATE TABLE config (RegistrationCode TEXT, PriceNumber TEXT, Region TEXT, m50 "
                            "INTEGER, o50d500 INTEGER, o500 INTEGER, name TEXT, filial TEXT, CodFilial INTEGER, "
                            "Discount REAL, DateOfOrder TEXT, TimeOfOrder TEXT, version TEXT, rounding INTEGER, "
                            "rprice INTEGER, percent INTEGER, autojv INTEGER, format INTEGER, jvtype INTEGER, "
                            "pname TEXT, autoprice TEXT, autoimp INTEGER, autoput TEXT, autoexp INTEGER)");
        // The old row holds percent 25 and m50 30, which the form shows as the margin and as the
        // first JV cap.
        db::exec(*database, "INSERT INTO config (RegistrationCode, version, name, Region, CodFilial, percent, m50) "
                            "VALUES ('A1', '1.9.3', 'Аптека', 'Север', 0, 25, 30)");
        // Invoice lines without the price-tag count and the country, a price list without promotion and deficit.
        db::exec(*database, "CREATE TABLE bills (producer TEXT, doc TEXT, data TEXT, code TEXT, name TEXT, "
                            "manufacturer TEXT, price REAL, quantity INTEGER, summ REAL, ExpirationDate TEXT, ean "
                            "TEXT, serial TEXT, certificate TEXT, gosprice REAL, jnvl INTEGER, PriceManufacturer "
                            "REAL, PriceManufacturerNDS REAL, PriceProducer REAL, nds INTEGER, nds10 REAL, "
                            "SumWithNDS10 REAL, nds18 REAL, SumWithNDS18 REAL, summ0 REAL, gtd TEXT)");
        // A bill row makes the upgrade add columns to a table that already holds data.
        insertRow(*database, "bills", {{"doc", "D"}, {"code", "C"}});
        db::exec(*database, "CREATE TABLE price (code TEXT, name TEXT, producer TEXT, price TEXT, ExpirationDate "
                            "TEXT, pack TEXT, balance TEXT, prepacking TEXT, prn TEXT, jv INTEGER, \"limit\" "
                            "INTEGER, gr TEXT, pricebs REAL, price_in_pharmacy TEXT, dag TEXT, dopinfo TEXT, EAN "
                            "TEXT, Cold TEXT, mnn TEXT, mark INTEGER)");
    }
    writeConfig("[DataBase]\r\nModifyPrice=0\r\nModifyAnnouncement=0\r\n");
    auto form = start();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The upgrade records its schema version in the new dbversion column.
    EXPECT_EQ(configValue(dir.file("work/base.abs"), "dbversion").toString(), "1.9.78");
    EXPECT_TRUE(db::hasColumn(*form->DataBase, "bills", "cennik_counts"));
    EXPECT_TRUE(db::hasColumn(*form->DataBase, "price", "deficit"));
    EXPECT_EQ(control<QSpinBox>(*form, "MarginPercentSpin")->value(), 25);
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVBefore50Edit")->text(), "30");
    EXPECT_EQ(control<QLabel>(*form, "Region")->text(), "Регион: Север");
    // The title joins the program version with the client name and region from the config row, and
    // MainCaption keeps the same text.
    EXPECT_EQ(form->windowTitle(), "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека Регион: Север");
    EXPECT_EQ(form->MainCaption, form->windowTitle());
}

// The program itself: a second start while one runs ends at once, silently, and leaves the first running.
TEST_F(StartupTest, SecondInstanceEndsSilently)
{
    const QString built = QStringLiteral(ZELVANO_BINARY_DIR) + "/app/Зельвано.exe";
    // Without the built program, the test is skipped rather than failed.
    if (!QFile::exists(built))
        GTEST_SKIP() << "the client program is not built";
    // The copy sits in exe, so its settings file lands where configPath points.
    const QString program = dir.file("exe/Зельвано.exe");
    ASSERT_TRUE(QFile::copy(built, program));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display; the runtime and config folders stay inside the test
    // directory, and leak reports are off.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", dir.file("work"));
    env.insert("XDG_CONFIG_HOME", dir.file("work"));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    const auto launch = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.file("work"));
        p.setProgram(program);
        p.start();
    };

    QProcess first;
    launch(first);
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first instance holds the lock once it has written its settings file.
    for (int i = 0; i < 200 && !QFile::exists(configPath()); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(configPath()));

    QProcess second;
    launch(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second instance ends normally, with code 0 and nothing printed, while the first one
    // keeps running.
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first instance is killed, because only a normal close would end it.
    first.kill();
    first.waitForFinished(10000);
}

} // namespace
TEST_F(StartupTest, ADamagedDatabaseIsExplainedOnceAndLeftAsItIs)
{
    run();
    const QString backup = dir.file("work/base_copy");
    ASSERT_TRUE(QFile::copy(dir.file("work/base.abs"), backup));
    QByteArray bytes = dir.read("work/base.abs");
    // Keeps the first two 4096-byte blocks and overwrites everything after them with a byte
    // pattern, so the file must be longer than three blocks.
    ASSERT_GT(bytes.size(), 3 * 4096);
    for (qsizetype i = 2 * 4096; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    dir.write("work/base.abs", bytes);
    {
        auto form = start();
        EXPECT_FALSE(form->startupCompleted());
        EXPECT_EQ(form->DataBase, nullptr);
        form->close();
    }
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(dir.file("work/base.abs"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("«Восстановление из копии»"))) << errors[0].toStdString();
    // The single error names the file and the restore command instead of passing on the raw text
    // from the database engine.
    EXPECT_FALSE(errors[0].contains(QStringLiteral("malformed"))) << errors[0].toStdString();
    // The damaged file is left exactly as it was written.
    EXPECT_EQ(dir.read("work/base.abs"), bytes);

    // The database service's restore still works without the damaged connection; the next start is whole.
    errors.clear();
    {
        auto form = start();
        // The dialogs are created first so that the button below can open the database service
        // window.
        form->createDialogs();
        // Handles the modal service window: it makes the file chooser return the backup, clicks
        // restore and closes the window.
        ModalDialogs dialogs{[&](QWidget* w) {
            auto* service = qobject_cast<TDbServiceForm*>(w);
            ASSERT_NE(service, nullptr);
            service->chooseRestoreFile = [&] { return backup; };
            service->Button3->click();
            service->reject();
        }};
        control<QPushButton>(*form, "BitBtn3")->click();
        // value on index −1 gives an empty string if no message came, so the comparison fails
        // instead of crashing.
        EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("Восстановлена копиия из ") + backup)
            << errors.join(u'\n').toStdString();
    }
    errors.clear();
    auto form = start();
    // After the restore the next start completes with no errors.
    EXPECT_TRUE(form->startupCompleted());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
