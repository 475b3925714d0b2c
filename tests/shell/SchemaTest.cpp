#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{

QStringList columnsOf(SQLite::Database& database, const char* table)
{
    QStringList names;
    SQLite::Statement query(database, std::string("PRAGMA table_info(") + table + ")");
    while (query.executeStep())
        names << QString::fromStdString(query.getColumn(1).getString());
    return names;
}

// Reads the config row with the lowest rowid; an empty config gives a null QVariant, which tests
// tell apart from a stored value.
QVariant firstConfigValue(SQLite::Database& database, const char* column)
{
    SQLite::Statement query(database, std::string("SELECT ") + column + " FROM config ORDER BY rowid LIMIT 1");
    if (!query.executeStep())
        return {};
    return db::value(query, 0);
}

// count(*) always returns exactly one row, so the step result is not checked.
qlonglong countRows(SQLite::Database& database, const char* table)
{
    SQLite::Statement query(database, std::string("SELECT count(*) FROM ") + table);
    query.executeStep();
    return query.getColumn(0).getInt64();
}

class SchemaTest : public ::testing::Test
{
  protected:
    TempDir dir;
    // Every test gets its own base.abs in a new temp directory, so no rows or schema carry over
    // between tests.
    std::unique_ptr<SQLite::Database> database = db::open(dir.file("base.abs"));
};

// CompareVersion gives 0 for equal, 1 or -1 by numeric parts (1.9.10 > 1.9.9, 1.10.0 > 1.9.99, 04
// equals 4) and -2 when the part counts differ ("1.9" vs "1.9.4", "" vs "1.9.36"). A non-numeric
// part equals 0, outer blanks are ignored, and a trailing dot counts as an empty third part equal
// to 0.
TEST(CompareVersionTest, Table)
{
    const struct {
        const char* s1;
        const char* s2;
        int expected;
    } cases[] = {
        {"1.9.82", "1.9.82", 0}, {"1.9.10", "1.9.9", 1}, {"1.9", "1.9.4", -2},    {"", "1.9.36", -2},
        {"1.10.0", "1.9.99", 1}, {"1.9.x", "1.9.0", 0},  {"1.9.5", "1.9.23", -1}, {"1.9.04", "1.9.4", 0},
        {" 1.9.4 ", "1.9.4", 0}, {"1.9.", "1.9.0", 0},   {"1.9.", "1.9", -2},     {"", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(schema::CompareVersion(QString::fromUtf8(c.s1), QString::fromUtf8(c.s2)), c.expected)
            << c.s1 << " vs " << c.s2;
}

TEST_F(SchemaTest, FreshDatabaseGetsEveryTableAndNoUpgrade)
{
    // A fresh database gets all 16 listed tables, but not Rejection, which is made only on demand.
    schema::createStartupTables(*database);
    for (const char* table :
         {"LoadOrder", "LoadOrderFromFile", "LoadOrderFromFileReject", "config", "Price_export", "price", "ordernow",
          "orderlist", "orders", "BillList", "Bills", "margin", "contractors", "storage", "export", "announcement"})
        EXPECT_TRUE(db::hasTable(*database, QString::fromLatin1(table))) << table;
    EXPECT_FALSE(db::hasTable(*database, QStringLiteral("Rejection")));

    const QStringList price = columnsOf(*database, "price");
    // price has 22 columns in the same order as Price_export, and storage matches Bills without
    // its last two columns.
    EXPECT_EQ(price.size(), 22);
    EXPECT_EQ(price, columnsOf(*database, "Price_export"));
    EXPECT_TRUE(price.contains(QStringLiteral("limit")));
    QStringList bills = columnsOf(*database, "Bills");
    EXPECT_EQ(bills.size(), 27);
    bills.removeLast();
    bills.removeLast();
    EXPECT_EQ(bills, columnsOf(*database, "storage"));
    EXPECT_EQ(columnsOf(*database, "config").size(), 27);
    EXPECT_EQ(columnsOf(*database, "export").size(), 25);

    // A barcode with leading zeros stays text.
    insertRow(*database, "price", {{"code", "007"}, {"EAN", "0460000000017"}, {"\"limit\"", 2}});
    SQLite::Statement barcode(*database, "SELECT EAN, code FROM price");
    ASSERT_TRUE(barcode.executeStep());
    EXPECT_EQ(db::text(barcode, 0), QStringLiteral("0460000000017"));
    EXPECT_EQ(db::text(barcode, 1), QStringLiteral("007"));
    // The reset finishes the read so the statement no longer holds the table open while the schema
    // code below runs.
    barcode.reset();

    const QStringList configBefore = columnsOf(*database, "config");
    // On a fresh database the upgrades add no config column and leave dbversion NULL, even when
    // run before and after the defaults are filled.
    schema::applyUpgrades(*database);
    schema::fillConfigDefaults(*database, QStringLiteral("/opt/zelvano/"));
    schema::applyUpgrades(*database);
    EXPECT_EQ(columnsOf(*database, "config"), configBefore);
    EXPECT_TRUE(firstConfigValue(*database, "dbversion").isNull());

    // A second start touches nothing.
    schema::createStartupTables(*database);
    EXPECT_EQ(countRows(*database, "price"), 1);
}

TEST_F(SchemaTest, EmptyConfigGetsItsDefaultRow)
{
    schema::createStartupTables(*database);
    // The second call with another path neither adds a row nor replaces the first call's values.
    schema::fillConfigDefaults(*database, QStringLiteral("/opt/zelvano/"));
    schema::fillConfigDefaults(*database, QStringLiteral("/elsewhere/"));
    EXPECT_EQ(countRows(*database, "config"), 1);
    // The defaults are autojv 1, autoimp 0, autoexp 0, jvtype 3, and both paths set to the
    // directory passed in.
    EXPECT_EQ(firstConfigValue(*database, "autojv").toLongLong(), 1);
    EXPECT_EQ(firstConfigValue(*database, "autoimp").toLongLong(), 0);
    EXPECT_EQ(firstConfigValue(*database, "autoexp").toLongLong(), 0);
    EXPECT_EQ(firstConfigValue(*database, "autoput").toString(), QStringLiteral("/opt/zelvano/"));
    EXPECT_EQ(firstConfigValue(*database, "autoprice").toString(), QStringLiteral("/opt/zelvano/"));
    EXPECT_EQ(firstConfigValue(*database, "jvtype").toLongLong(), 3);
}

TEST_F(SchemaTest, ExistingRowKeepsItsValuesAndGetsOnlyMissingOnes)
{
    schema::createStartupTables(*database);
    // A row inserted with some values keeps them; the defaults fill autoimp and autoput but leave
    // autoprice NULL.
    db::exec(*database, QStringLiteral("INSERT INTO config (autojv, autoexp, jvtype, RegistrationCode) "
                                       "VALUES (0, 1, 1, 'A1')"));
    schema::fillConfigDefaults(*database, QStringLiteral("/p/"));
    EXPECT_EQ(firstConfigValue(*database, "autojv").toLongLong(), 0);
    EXPECT_EQ(firstConfigValue(*database, "autoimp").toLongLong(), 0);
    EXPECT_EQ(firstConfigValue(*database, "autoput").toString(), QStringLiteral("/p/"));
    EXPECT_EQ(firstConfigValue(*database, "autoexp").toLongLong(), 1);
    EXPECT_TRUE(firstConfigValue(*database, "autoprice").isNull());
    EXPECT_EQ(firstConfigValue(*database, "jvtype").toLongLong(), 1);
    EXPECT_EQ(firstConfigValue(*database, "RegistrationCode").toString(), QStringLiteral("A1"));
}

// The tables of a client from before the schema versions were recorded.
void createOldSchema(SQLite::Database& database, const char* version, bool withDbVersion)
{
    // dbversion is optional so that both pre-version and versioned old clients can be built; the
    // program version goes into config.version, and the lower-case bills table gets two rows of
    // one invoice.
    db::exec(database, QStringLiteral("CREATE TABLE config (RegistrationCode TEXT, version TEXT, autojv INTEGER, "
                                      "autoimp INTEGER, autoput TEXT, autoexp INTEGER, autoprice TEXT, "
                                      "jvtype INTEGER%1)")
                           .arg(withDbVersion ? QStringLiteral(", dbversion TEXT") : QString()));
    SQLite::Statement insert(database, "INSERT INTO config (RegistrationCode, version) VALUES ('A1', :v)");
    db::bind(insert, ":v", QString::fromLatin1(version));
    insert.exec();
    db::exec(database, QStringLiteral("CREATE TABLE price (code TEXT, name TEXT, \"limit\" INTEGER)"));
    db::exec(database, QStringLiteral("CREATE TABLE bills (doc TEXT, code TEXT, quantity INTEGER)"));
    insertRows(database, "bills", {"doc", "code", "quantity"}, {{"D1", "C1", 2}, {"D1", "C2", 5}});
}

TEST_F(SchemaTest, OldDatabaseEndsWithEveryColumn)
{
    // An old database at 1.9.3 with no dbversion column gets the missing columns on config, price
    // and bills, but not Pharmacy_margin, and is stamped 1.9.78.
    createOldSchema(*database, "1.9.3", false);
    schema::createStartupTables(*database);
    schema::applyUpgrades(*database);

    for (const char* column : {"Maneger", "dbversion"})
        EXPECT_TRUE(db::hasColumn(*database, QStringLiteral("config"), QLatin1String(column))) << column;
    EXPECT_FALSE(db::hasColumn(*database, QStringLiteral("config"), QStringLiteral("Pharmacy_margin")));
    for (const char* column : {"stock", "deficit"})
        EXPECT_TRUE(db::hasColumn(*database, QStringLiteral("price"), QLatin1String(column))) << column;
    for (const char* column : {"cennik_counts", "country"})
        EXPECT_TRUE(db::hasColumn(*database, QStringLiteral("bills"), QLatin1String(column))) << column;
    EXPECT_EQ(firstConfigValue(*database, "dbversion").toString(), QStringLiteral("1.9.78"));

    // The upgrade sets cennik_counts to 1 on both existing bill rows.
    SQLite::Statement counts(*database, "SELECT count(*) FROM bills WHERE cennik_counts = 1");
    counts.executeStep();
    EXPECT_EQ(counts.getColumn(0).getInt64(), 2);
    // The count is reset so the read is closed before the upgrades run again.
    counts.reset();

    // Every step is guarded: a second start changes nothing and raises nothing.
    schema::applyUpgrades(*database);
    EXPECT_EQ(firstConfigValue(*database, "dbversion").toString(), QStringLiteral("1.9.78"));
}

// The pricing rows of an earlier version knew their invoice by number alone; the upgrade gives each its invoice's
// supplier, so that every invoice still opens with its pricing.
TEST_F(SchemaTest, PricingRowsOfAnEarlierVersionGetTheirInvoicesSupplier)
{
    // margin is created first, in its old form without producer; the startup tables leave it as it
    // is, and the upgrade adds the column.
    db::exec(*database, QStringLiteral("CREATE TABLE margin (doc TEXT, code TEXT, margin REAL, percent REAL, "
                                       "price REAL, profit REAL, income REAL)"));
    schema::createStartupTables(*database);
    insertRows(*database, "BillList", {"doc", "producer"}, {{"Д-1", "ООО Фармопт"}, {"Д-2", QVariant()}});
    insertRows(*database, "Bills", {"doc", "producer", "code"},
               {{"Д-1", "ООО Фармопт", "1"},
                {"Д-1", "ООО Фармопт", "2"},
                {"Д-2", QVariant(), "1"},
                {"Д-3", "АО Протек", "1"}});
    insertRows(*database, "margin", {"doc", "code", "percent"},
               {{"Д-1", "1", 20}, {"Д-1", "2", 25}, {"Д-2", "1", 30}, {"Д-3", "1", 35}, {"Д-9", "1", 40}});
    const auto pricing = [&] {
        QStringList out;
        SQLite::Statement query(*database, "SELECT doc, code, ifnull(producer, '-') FROM margin ORDER BY rowid");
        while (query.executeStep())
            out << db::text(query, 0) + u'|' + db::text(query, 1) + u'|' + db::text(query, 2);
        return out;
    };

    schema::applyUpgrades(*database);
    const QStringList upgraded = {"Д-1|1|ООО Фармопт", "Д-1|2|ООО Фармопт", "Д-2|1|", "Д-3|1|АО Протек", "Д-9|1|-"};
    EXPECT_EQ(pricing(), upgraded);
    // A row moved over without its supplier later gets it at the next start; the others stay as they are.
    insertRow(*database, "margin", {{"doc", "Д-3"}, {"code", "2"}});
    db::exec(*database, QStringLiteral("UPDATE Bills SET producer = 'другой' WHERE doc = 'Д-1'"));
    schema::applyUpgrades(*database);
    QStringList again = upgraded;
    again << "Д-3|2|АО Протек";
    EXPECT_EQ(pricing(), again);
    // Repeated runs add the producer column once.
    EXPECT_EQ(columnsOf(*database, "margin").count("producer"), 1);
}

TEST_F(SchemaTest, RecordedVersionIsNeverLowered)
{
    // A newer program's database that lacks columns only a later step adds (the versions said nothing).
    createOldSchema(*database, "1.9.40", true);
    // The recorded 1.9.78 is above the version the columns suggest; the upgrade still adds country
    // and Maneger, so the steps check for the columns and do not rely on the recorded version.
    db::exec(*database, QStringLiteral("UPDATE config SET dbversion = '1.9.78'"));
    schema::createStartupTables(*database);
    schema::applyUpgrades(*database);
    EXPECT_TRUE(db::hasColumn(*database, QStringLiteral("bills"), QStringLiteral("country")));
    EXPECT_TRUE(db::hasColumn(*database, QStringLiteral("config"), QStringLiteral("Maneger")));
    EXPECT_EQ(firstConfigValue(*database, "dbversion").toString(), QStringLiteral("1.9.78"));
}

TEST_F(SchemaTest, OneShotFlags)
{
    schema::createStartupTables(*database);
    // The ini file has no DataBase section; running the flags empties price, keeps the
    // announcement row, and writes both flags back as 0.
    insertRows(*database, "price", {"code", "name"}, {{"1", "А"}, {"2", "Б"}});
    db::exec(*database, QStringLiteral("INSERT INTO announcement (id, Status) VALUES (1, 4)"));

    IniFile config(dir.file("Config.ini"));
    config.writeString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("y"));
    schema::applyOneShotFlags(*database, config);

    EXPECT_EQ(countRows(*database, "price"), 0);
    // The emptied price table is made anew with all 22 columns.
    EXPECT_EQ(columnsOf(*database, "price").size(), 22);
    EXPECT_EQ(countRows(*database, "announcement"), 1);
    EXPECT_EQ(config.readInteger(QStringLiteral("DataBase"), QStringLiteral("ModifyPrice"), -1), 0);
    EXPECT_EQ(config.readInteger(QStringLiteral("DataBase"), QStringLiteral("ModifyAnnouncement"), -1), 0);

    // Flags at 0 leave the price list alone.
    insertRow(*database, "price", {{"code", "3"}});
    schema::applyOneShotFlags(*database, config);
    EXPECT_EQ(countRows(*database, "price"), 1);

    // Section and key written in lower case still trigger the flag, so the ini lookup ignores
    // case.
    config.writeInteger(QStringLiteral("database"), QStringLiteral("modifyprice"), 1);
    schema::applyOneShotFlags(*database, config);
    EXPECT_EQ(countRows(*database, "price"), 0);
}

QStringList indexesOf(SQLite::Database& database, const char* table)
{
    QStringList names;
    SQLite::Statement query(database, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = :t "
                                      "ORDER BY name");
    db::bind(query, ":t", QString::fromLatin1(table));
    while (query.executeStep())
        names << db::text(query, 0);
    return names;
}

// How SQLite runs the current order's join: no temporary index built over the price list per query.
QString joinPlan(SQLite::Database& database)
{
    // Column 3 of EXPLAIN QUERY PLAN is the step's detail text; "AUTOMATIC" appears there when
    // SQLite builds a temporary index for the join.
    SQLite::Statement query(database, "EXPLAIN QUERY PLAN SELECT z.code, p.name FROM ordernow z "
                                      "INNER JOIN price p ON z.code = p.code ORDER BY p.name, z.code");
    QStringList steps;
    while (query.executeStep())
        steps << db::text(query, 3);
    return steps.join(u'|');
}

TEST_F(SchemaTest, CodeIndexesReachNewAndExistingDatabasesAndSurviveTheEmptiedPriceList)
{
    // A database of an earlier version: the tables without their indexes, a price list in it.
    db::exec(*database, QStringLiteral("CREATE TABLE price (code TEXT, name TEXT, price TEXT)"));
    db::exec(*database, QStringLiteral("CREATE TABLE ordernow (code TEXT, quantity INTEGER, summ REAL)"));
    insertRows(*database, "price", {"code", "name"}, {{"1", "А"}, {"2", "Б"}});
    // With no index on price.code yet, the planner builds an automatic index for the join.
    EXPECT_TRUE(joinPlan(*database).contains(u"AUTOMATIC")) << joinPlan(*database).toStdString();

    schema::createStartupTables(*database);
    // Startup adds price_code and ordernow_code to the existing tables, keeps their rows, and
    // makes the join use them.
    EXPECT_EQ(indexesOf(*database, "price"), QStringList{"price_code"});
    EXPECT_EQ(indexesOf(*database, "ordernow"), QStringList{"ordernow_code"});
    EXPECT_FALSE(joinPlan(*database).contains(u"AUTOMATIC")) << joinPlan(*database).toStdString();
    EXPECT_EQ(countRows(*database, "price"), 2);
    schema::createStartupTables(*database); // every start runs it again

    IniFile config(dir.file("Config.ini"));
    schema::applyOneShotFlags(*database, config); // ModifyPrice missing counts as 1: the list is emptied
    EXPECT_EQ(countRows(*database, "price"), 0);
    // The list made anew has every column, so also the index by dag.
    EXPECT_EQ(indexesOf(*database, "price"), (QStringList{"price_code", "price_dag"}));
}

QStringList indexColumns(SQLite::Database& database, const char* index)
{
    SQLite::Statement query(database, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
    query.bind(1, index);
    QStringList columns;
    while (query.executeStep())
        columns << db::text(query, 0);
    return columns;
}

TEST_F(SchemaTest, TheCodeIndexHoldsThePriceAndOneByCodeAloneIsMadeAnew)
{
    // The order import learns a code's price from the index alone.
    schema::createPriceTable(*database);
    insertRows(*database, "price", {"code", "price"}, {{"1", "12,50"}, {"2", "3"}});
    // The old index has the same name but only the code column; after startup the test expects the
    // name to cover code and price.
    db::exec(*database, QStringLiteral("CREATE INDEX price_code ON price(code)")); // an earlier version's
    schema::createStartupTables(*database);
    EXPECT_EQ(indexColumns(*database, "price_code"), QStringList({"code", "price"}));
    // Because price is in the index, a lookup by code reads only the index and does not touch the
    // table.
    SQLite::Statement plan(*database, "EXPLAIN QUERY PLAN SELECT rowid, price FROM price WHERE code = '1'");
    ASSERT_TRUE(plan.executeStep());
    EXPECT_TRUE(db::text(plan, 3).contains(u"COVERING INDEX price_code")) << db::text(plan, 3).toStdString();
    EXPECT_EQ(countRows(*database, "price"), 2);
    EXPECT_EQ(database->execAndGet("PRAGMA integrity_check").getString(), "ok");
}

qlonglong cacheSize(SQLite::Database& database)
{
    return database.execAndGet("PRAGMA cache_size").getInt64();
}

TEST_F(SchemaTest, ThePriceIndexSortsWithinAMebibyteAndLeavesTheCacheAsItWas)
{
    // Enough codes that sorting them takes several mebibytes, in an order that is not theirs.
    schema::createPriceTable(*database);
    // Code i is (i*7919) % 200003 padded to ten digits, so i=1 gives 0000007919 and i=2 gives
    // 0000015838, far apart, out of insertion order.
    db::exec(*database, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < 200000) INSERT INTO price (code, name) "
                                       "SELECT printf('%010d', (i * 7919) % 200003), 'x' FROM n"));
    ASSERT_EQ(cacheSize(*database), -2000); // SQLite's default: 2000 KiB
    // The high-water mark is reset, so the measured growth is the peak reached during the index
    // build alone.
    const sqlite3_int64 before = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    schema::createPriceIndex(*database);
    const sqlite3_int64 growth = sqlite3_memory_highwater(0) - before;
    EXPECT_LT(growth, 1024 * 1024) << growth;
    EXPECT_EQ(indexesOf(*database, "price"), QStringList{"price_code"});
    EXPECT_EQ(database->execAndGet("PRAGMA integrity_check").getString(), "ok");

    // Whatever the cache size was, in KiB or in pages, above or below the bound, and when the build fails.
    for (const int size : {-2000, -512, 4000, 100}) {
        db::exec(*database, QStringLiteral("DROP INDEX price_code"));
        db::exec(*database, QStringLiteral("PRAGMA cache_size = %1").arg(size));
        schema::createPriceIndex(*database);
        EXPECT_EQ(cacheSize(*database), size);
    }
    db::exec(*database, QStringLiteral("DROP TABLE price"));
    // A build on a missing table throws, yet the cache size is still put back to the last value
    // set, 100.
    EXPECT_THROW(schema::createPriceIndex(*database), std::exception);
    EXPECT_EQ(cacheSize(*database), 100);
}

TEST_F(SchemaTest, RejectionTableOnDemand)
{
    schema::createRejectionTable(*database);
    // A second call is harmless, and the table keeps its 12 columns.
    schema::createRejectionTable(*database);
    EXPECT_EQ(columnsOf(*database, "Rejection").size(), 12);
}

// A database of an earlier version: the current order without line ids and an outbox record naming lines by
// rowid, and the rejection files known by name and size.
TEST_F(SchemaTest, TheUpgradeGivesOrderLinesIdsNeverHandedOutAgainAndKeepsLoadedFilesByContent)
{
    db::exec(*database, QStringLiteral("CREATE TABLE ordernow (code TEXT, quantity INTEGER, summ REAL)"));
    db::exec(*database, QStringLiteral("CREATE TABLE RejectionFile (name TEXT, size INTEGER, LoadDate TEXT, "
                                       "LoadTime TEXT)"));
    // Deleting 103 leaves rowids 1 and 2, and the upgrade turns those into the line ids.
    insertRows(*database, "ordernow", {"code", "quantity"}, {{"101", 3}, {"102", 2}, {"103", 1}});
    db::exec(*database, QStringLiteral("DELETE FROM ordernow WHERE code = '103'"));
    insertRow(*database, "RejectionFile",
              {{"name", "OT_1.12345"}, {"size", 120}, {"LoadDate", "2024-03-05"}, {"LoadTime", "10:00:00"}});
    schema::createStartupTables(*database);
    // The unsettled outbox record names a line with rowId 7, so new ids must start after it.
    insertRow(*database, "outbox",
              {{"transport", "ftp"}, {"lines", R"({"total":1,"lines":[{"rowId":7,"code":"104","quantity":1}]})"}});

    schema::applyUpgrades(*database);
    schema::applyUpgrades(*database); // every start runs it again
    EXPECT_EQ(queryRows(*database, "SELECT id, code, quantity FROM ordernow ORDER BY id"),
              (QStringList{"1|101|3", "2|102|2"}));
    // The next line comes after every id an unsettled sending names; emptied and refilled, none comes again.
    insertRow(*database, "ordernow", {{"code", "105"}, {"quantity", 1}});
    db::exec(*database, QStringLiteral("DELETE FROM ordernow"));
    insertRow(*database, "ordernow", {{"code", "106"}, {"quantity", 1}});
    EXPECT_EQ(queryRows(*database, "SELECT id, code FROM ordernow"), QStringList{"9|106"});
    EXPECT_EQ(indexesOf(*database, "ordernow"), QStringList{"ordernow_code"});

    // RejectionFile is replaced by LoadedFile: the name gets the "rejections/" prefix, sha256
    // stays empty because the old table held no content hash, and size and date are kept.
    EXPECT_FALSE(db::hasTable(*database, QStringLiteral("RejectionFile")));
    EXPECT_EQ(queryRows(*database, "SELECT name, sha256, size, LoadDate FROM LoadedFile"),
              QStringList{"rejections/OT_1.12345||120|2024-03-05"});

    // A fresh database has the ids from the start.
    TempDir other;
    const auto fresh = db::open(other.file("base.abs"));
    schema::createStartupTables(*fresh);
    schema::applyUpgrades(*fresh);
    // On a fresh database id is the first column of ordernow.
    EXPECT_EQ(columnsOf(*fresh, "ordernow"), (QStringList{"id", "code", "quantity", "summ"}));
}

} // namespace
