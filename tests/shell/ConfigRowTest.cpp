/*
 * Checks configrow::read, which takes the config row of lowest rowid and fills one named field per
 * known column. Each field tells whether a value was read for it and holds SQLite's typed value
 * with its text, integer and real readings. Each test gets a fresh database file in a temporary
 * folder of its own.
 */
#include "app/shell/ConfigRow.h"
#include "platform/core/Database.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

class ConfigRowTest : public ::testing::Test
{
  protected:
    TempDir dir;
    // Members are built in declaration order, so the folder exists before the database file is
    // opened in it.
    std::unique_ptr<SQLite::Database> database = db::open(dir.file("base.abs"));
};

// The fields carry the first row's values as SQLite gives them: typed, as text and as numbers.
TEST_F(ConfigRowTest, ReadsTheFirstRowIntoNamedFields)
{
    db::exec(*database, QStringLiteral("CREATE TABLE config (registrationcode TEXT, CodFilial INTEGER, Discount REAL, "
                                       "PHARMACY_MARGIN REAL, autojv INTEGER, pname TEXT, Region TEXT)"));
    // With an empty table there is no row: exists is false, and even a column the table has is
    // neither present nor non-null.
    EXPECT_FALSE(configrow::read(*database).exists);
    EXPECT_TRUE(configrow::read(*database).RegistrationCode.isNull());
    EXPECT_FALSE(configrow::read(*database).RegistrationCode.present) << "no row: nothing is there";

    // Rowid 5 goes in before rowid 2, so the row read is chosen by lowest rowid, not by insertion
    // order.
    db::exec(*database, QStringLiteral("INSERT INTO config (rowid, registrationcode) VALUES (5, 'C3')"));
    db::exec(*database, QStringLiteral("INSERT INTO config (rowid, registrationcode) VALUES (2, 'B2')"));
    const configrow::ConfigRow row = configrow::read(*database);
    ASSERT_TRUE(row.exists);
    EXPECT_EQ(row.rowid, 2) << "the row of the lowest rowid";
    EXPECT_EQ(row.RegistrationCode.text, "B2") << "names match without regard to case";
    // A column that exists but holds NULL is present and null, with empty text.
    EXPECT_TRUE(row.CodFilial.isNull());
    EXPECT_TRUE(row.CodFilial.present);
    EXPECT_TRUE(row.CodFilial.text.isEmpty());
    EXPECT_TRUE(row.Pharmacy_margin.present);
    EXPECT_FALSE(row.Maneger.present) << "a column the table lacks";
    EXPECT_TRUE(row.Maneger.isNull());

    db::exec(*database,
             QStringLiteral("INSERT INTO config (rowid, registrationcode, CodFilial, Discount, "
                            "PHARMACY_MARGIN, autojv, pname) VALUES (1, 'A1', 5, 5.0, -1, '2abc', 'Аптека')"));
    const configrow::ConfigRow first = configrow::read(*database);
    EXPECT_EQ(first.rowid, 1);
    EXPECT_EQ(first.CodFilial.value, QVariant(qlonglong(5)));
    EXPECT_EQ(first.CodFilial.text, "5");
    EXPECT_EQ(first.Discount.value, QVariant(5.0));
    EXPECT_EQ(first.Discount.text, "5.0") << "SQLite's text of a real";
    EXPECT_EQ(first.Pharmacy_margin.real, -1.0);
    EXPECT_EQ(first.autojv.value, QVariant(QStringLiteral("2abc")));
    // Under INTEGER affinity '2abc' stays text, and its integer reading takes the leading digits,
    // 2.
    EXPECT_EQ(first.autojv.integer, 2) << "SQLite's number of a text";
    EXPECT_EQ(first.pname.text, "Аптека");
    EXPECT_TRUE(first.Region.isNull());
}

// Every read sees the writes made before it.
TEST_F(ConfigRowTest, EachReadSeesTheLatestWrite)
{
    db::exec(*database, QStringLiteral("CREATE TABLE config (RegistrationCode TEXT, dbversion TEXT)"));
    insertRow(*database, "config", {{"RegistrationCode", QStringLiteral("A1")}});
    EXPECT_TRUE(configrow::read(*database).dbversion.isNull());
    db::exec(*database, QStringLiteral("UPDATE config SET dbversion = '1.9.36'"));
    EXPECT_EQ(configrow::read(*database).dbversion.text, "1.9.36");
}

TEST_F(ConfigRowTest, AMissingTableRaises)
{
    // Without a config table the failing query's exception reaches the caller.
    EXPECT_THROW(configrow::read(*database), SQLite::Exception);
}

} // namespace
