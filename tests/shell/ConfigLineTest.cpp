/*
 * Tests StringBreakOnPart and applyWaitingLine, which reads config.inf, validates its ;-separated
 * fields, writes them to the config row and removes the file. The fixture writes the line in code
 * page 1251 with CR LF and reads single columns back from the database. Each test checks the
 * outcome (Applied, Refused, Empty, NoFile or an exception), whether the file remains, and the
 * resulting row, caption and file id.
 */
#include "app/shell/ConfigLine.h"
#include "OrderingFixture.h"
#include "app/exchange/ServerNames.h"
#include "platform/core/CodePage.h"

#include <QFile>

using configline::LineOutcome;

TEST(StringBreakOnPart, EmptyPartsCountAndTheDelimiterMatchesExactly)
{
    const struct {
        const char* text;
        const char* delimiter;
        QStringList parts;
    } cases[] = {
        {"a;;b", ";", {"a", "", "b"}}, {"a;b;", ";", {"a", "b", ""}}, {"", ";", {""}},
        {";", ";", {"", ""}},          {"abc", ";", {"abc"}},         {"a<>b<><>c", "<>", {"a", "b", "", "c"}},
        {"aXbxc", "x", {"aXb", "c"}},
    };
    for (const auto& c : cases) {
        // The list starts non-empty to prove the function replaces its contents. Empty pieces are
        // kept, and the delimiter matches case-sensitively, so "X" does not split on "x".
        QStringList parts{"stale"};
        configline::StringBreakOnPart(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter), parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

namespace
{

// Fields 0 to 17 of a line; `fields` of them are written.
QString line(const QString& code, const QString& branch, int fields = 18, const QString& m50 = "25",
             const QString& priceNumber = "3")
{
    // As the checks below read them: field 0 is the code, 1 the price number, 2 the region, 3 m50,
    // 6 the client name, 7 the branch, 8 the branch name, 9 the discount with a decimal comma, and
    // 10 pname. Fewer fields cut the list from the end.
    QStringList f = {code,  priceNumber,  "Север", m50, "20", "15", "Аптека №1", branch, "Филиал 2",
                     "2,5", "ООО Аптека", "",      "",  "",   "",   "",          "12,5", "7"};
    return f.mid(0, fields).join(';');
}

} // namespace

class ConfigurationTest : public OrderingFixture
{
  protected:
    QString inf() const { return dir.file("config.inf"); }
    // Each call replaces config.inf with a single line in code page 1251 ending in CR LF.
    void writeLine(const QString& text) { dir.write("config.inf", codepage::toCp1251(text) + "\r\n"); }
    void setAutojv(bool on) { db::exec(*database, QStringLiteral("UPDATE config SET autojv = %1").arg(on ? 1 : 0)); }
    // Reads the named column or expression from the first config row as text.
    QString row(const char* column) { return db::text(*query(column), 0); }
    std::unique_ptr<SQLite::Statement> query(const char* column)
    {
        auto q = std::make_unique<SQLite::Statement>(*database, std::string("SELECT ") + column + " FROM config");
        q->executeStep();
        return q;
    }
};

TEST_F(ConfigurationTest, AppliesTheLineToTheRowAndBuildsTheCaption)
{
    // Branch "0" or empty leaves the branch out of the caption, and the file id is the code alone;
    // branch "7" adds it to both (ABC12_7). With 17 or 11 fields the margin becomes -1.0, although
    // 17 fields still include "12,5". In the last case, with autojv off, m50 keeps the 40 set
    // before each case.
    const struct {
        QString line;
        bool autojv;
        QString caption;
        QString fileId;
        QString margin;
        QString m50;
    } cases[] = {
        {line("ABC12", "0"), true,
         "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека №1 Регион: Север", "ABC12", "12.5", "25"},
        {line("ABC12", "7"), true,
         "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека №1 Филиал: Филиал 2 Регион: Север",
         "ABC12_7", "12.5", "25"},
        {line("ABC12", ""), true, "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека №1 Регион: Север",
         "ABC12", "12.5", "25"},
        {line("a_b-9", "0", 17), true,
         "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека №1 Регион: Север", "a_b-9", "-1.0", "25"},
        {line("ABC12", "0", 11), false,
         "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека №1 Регион: Север", "ABC12", "-1.0", "40"},
    };
    for (const auto& c : cases) {
        // The caps are reset before each case so a value left by the previous case cannot hide
        // whether m50 came from the line.
        db::exec(*database, "UPDATE config SET m50 = 40, o50d500 = 30, o500 = 20");
        setAutojv(c.autojv);
        writeLine(c.line);
        const auto result = configline::applyWaitingLine(*database, inf());
        EXPECT_EQ(result.outcome, LineOutcome::Applied) << c.line.toStdString();
        EXPECT_FALSE(QFile::exists(inf()));
        EXPECT_EQ(configline::captionFromRow(*database).value_or("none"), c.caption);
        EXPECT_EQ(servernames::readClientCodes(*database).fileId(), c.fileId);
        EXPECT_EQ(row("Pharmacy_margin"), c.margin) << c.line.toStdString();
        EXPECT_EQ(row("m50"), c.m50) << c.line.toStdString();
        EXPECT_EQ(row("version"), configline::ProgramVersion);
        EXPECT_EQ(row("PriceNumber"), "3");
        EXPECT_EQ(row("Discount"), "2.5");
        EXPECT_EQ(row("pname"), "ООО Аптека");
        // A count of 1 shows that the line updates the existing row instead of adding another.
        EXPECT_EQ(row("count(*)"), "1");
    }
}

TEST_F(ConfigurationTest, RefusesCodesUnfitForFileNamesOnceAndKeepsTheRow)
{
    writeLine(line("GOOD", "4"));
    configline::applyWaitingLine(*database, inf());
    // Refused codes: a path, empty, 11 characters, non-Latin letters, and a space. Refused
    // branches: negative, fractional and with trailing letters. Refused price numbers: empty,
    // negative and "1/2". A refusal still deletes the file and leaves the file id at GOOD_4.
    const QStringList refused = {line("../x", "0"),
                                 line("", "0"),
                                 line("ABCDEFGHIJK", "0"),
                                 line("Аптека", "0"),
                                 line("A B", "0"),
                                 line("ABC", "-1"),
                                 line("ABC", "1,5"),
                                 line("ABC", "0x"),
                                 line("ABC", "0", 18, "25", ""),
                                 line("ABC", "0", 18, "25", "-3"),
                                 line("ABC", "0", 18, "25", "1/2")};
    for (const QString& bad : refused) {
        writeLine(bad);
        const auto result = configline::applyWaitingLine(*database, inf());
        EXPECT_EQ(result.outcome, LineOutcome::Refused) << bad.toStdString();
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_FALSE(QFile::exists(inf())) << bad.toStdString();
        EXPECT_EQ(servernames::readClientCodes(*database).fileId(), "GOOD_4") << bad.toStdString();
    }
}

TEST_F(ConfigurationTest, ShortLinesAndBadValuesFailBeforeTheRowChangesAndTheFileStays)
{
    writeLine(line("GOOD", "4"));
    configline::applyWaitingLine(*database, inf());
    // Ten fields, a non-numeric m50, a single field and a discount written with a dot all throw.
    // Unlike a refusal, the file stays and RegistrationCode keeps GOOD.
    for (const QString& bad : {line("NEW", "0", 10), line("NEW", "0", 18, "x"), line("NEW", "0", 1),
                               line("NEW", "0", 18).replace(";2,5;", ";2.5;")}) {
        writeLine(bad);
        EXPECT_ANY_THROW(configline::applyWaitingLine(*database, inf())) << bad.toStdString();
        EXPECT_TRUE(QFile::exists(inf()));
        EXPECT_EQ(row("RegistrationCode"), "GOOD");
    }
    // An empty file is reported as Empty and left in place; only a missing file gives NoFile.
    dir.write("config.inf", "");
    EXPECT_EQ(configline::applyWaitingLine(*database, inf()).outcome, LineOutcome::Empty);
    EXPECT_TRUE(QFile::exists(inf()));
    QFile::remove(inf());
    EXPECT_EQ(configline::applyWaitingLine(*database, inf()).outcome, LineOutcome::NoFile);
}

TEST_F(ConfigurationTest, FirstInsertTakesZeroCapsAndMarginFromField17)
{
    // With no row there is no caption. The first line then inserts a row with the three caps at 0
    // and a margin of 7.0, not the 12.5 that an update with the same fields takes.
    db::exec(*database, "DELETE FROM config");
    EXPECT_FALSE(configline::captionFromRow(*database).has_value());
    writeLine(line("NEW", "0"));
    ASSERT_EQ(configline::applyWaitingLine(*database, inf()).outcome, LineOutcome::Applied);
    EXPECT_EQ(row("m50") + row("o50d500") + row("o500"), "000");
    EXPECT_EQ(row("Pharmacy_margin"), "7.0");
    EXPECT_EQ(row("RegistrationCode"), "NEW");
}

TEST_F(ConfigurationTest, ReadsCp1251AndFilesWithAByteOrderMarkAndAddsAMissingMarginColumn)
{
    // The margin column is dropped, so applying must add it back. The UTF-8 file starts with a
    // byte order mark and has a second line; the row shows the first line's values.
    db::exec(*database, "ALTER TABLE config DROP COLUMN Pharmacy_margin");
    dir.write("config.inf", "\xEF\xBB\xBF" + line("U8", "0").toUtf8() + "\nsecond line");
    ASSERT_EQ(configline::applyWaitingLine(*database, inf()).outcome, LineOutcome::Applied);
    EXPECT_EQ(row("name"), "Аптека №1");
    EXPECT_EQ(row("Pharmacy_margin"), "12.5");

    // Without a byte order mark and with no line end, the bytes are read as code page 1251, as the
    // round trip of "Ёлочка" shows.
    dir.write("config.inf", codepage::toCp1251(line("CP", "0").replace("Аптека №1", "Ёлочка")));
    ASSERT_EQ(configline::applyWaitingLine(*database, inf()).outcome, LineOutcome::Applied);
    EXPECT_EQ(row("name"), "Ёлочка");
    EXPECT_EQ(row("RegistrationCode"), "CP");
}
