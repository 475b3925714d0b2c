/*
 * Tests the one-time conversion of an earlier generation's database file into this client's SQLite
 * tables, both on a bare database and through the whole start-up. writeOldDatabase builds an
 * old-format file from oldTables, migration::convertOldDatabase copies it into tables made by
 * schema::createStartupTables, and rowsOf reads the result back so typed values can be compared.
 * MigrationTest works on a fresh database in a TempDir, while MigrationStartupTest uses
 * ClientFixture's start and run with the old file at work/b.vt. The failure cases check that
 * nothing is half-copied and that the old file is kept, or set aside unchanged, rather than lost.
 */
#include "ClientFixture.h"

#include "app/shell/DbMaintenance.h"
#include "app/shell/Migration.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"

#include <QDir>
#include <QFile>
#include <map>
#include <vector>

namespace
{

using Row = std::vector<QVariant>;

// One table of the old file. Row values line up with columns by position, since writeOldDatabase
// binds them by index.
struct OldTable {
    const char* name;
    QStringList columns;
    std::vector<Row> rows;
};

// An installation of the earlier generation: every table it kept, one or more rows each, with values stored
// as that client stored them (numbers and texts mixed, dates in the short date form).
std::vector<OldTable> oldTables()
{
    // The 25 columns shared by prsklad and nakls; in the first test both feed the same checks on
    // storage and Bills.
    const QStringList invoiceLine = {"postav",   "doc",   "data",   "code", "name",   "vendor",   "price",
                                     "kol",      "summ",  "srokg",  "ean",  "serial", "sert",     "gosprice",
                                     "jnvl",     "proiz", "proizn", "post", "nds",    "sumnds10", "sum10",
                                     "sumnds20", "sum20", "summ0",  "gtd"};
    // Builds one 25-value invoice row matching invoiceLine, with only doc and quantity varying.
    // quantity is a QVariant so a caller can pass a number or a text such as "4"; it sits at index
    // 7, the kol column.
    const auto line = [](const char* doc, QVariant quantity) {
        return Row{"Поставщик", doc,    "14.12.2026", "C1",  "Аспирин", "Байер", "95,5", quantity, "191",
                   "01.2028",   "4600", "S-1",        "R-2", 100.25,    "True",  "80",   "88",     "90,1",
                   10,          "1,5",  "16,5",       "0",   "0",       "0",     "GTD-1"};
    };
    // The order is relied on: tables[0] is baza with OrderDate at column 1, index 4 is kontr, and
    // back() is nakls. Config has three rows, of which only the first is expected to migrate.
    return {
        {"baza",
         {"id", "OrderDate", "OrderTime", "quantity", "summ", "status", "message", "guid"},
         {{7, "01.12.2026", "10:15:00", 3, "150,75", "Отправлен", "срочно", "{G-1}"}}},
        {"bazas",
         {"id", "Code", "Name", "Producer", "ExpirationDate", "Price", "quantity", "summ", "pack", "balance",
          "prepacking", "prn", "jv", "lim", "gr"},
         {{7, "C1", "Аспирин", "Байер", "01.2028", "50,25", 3, "150,75", "1", "10", "", "", "Да", "5", "1"}}},
        {"Config",
         {"regc",      "pr",     "region", "m50",    "o50d500",   "o500",    "name",    "filial",
          "kodfilial", "skidka", "datzak", "timzak", "ver",       "okr",     "rceni",   "prc",
          "autojv",    "format", "jvtype", "pname",  "autoprice", "autoimp", "autoput", "autoexp"},
         {{"K42", "3",          "Север",     30,      25,          "15", "Аптека", "Филиал 2", 2,
           "1,5", "14.12.2026", "9:05:00",   "1.8.1", 1,           2,    25,       "False",    1,
           0,     "ООО Аптека", "C:\\Old\\", "False", "C:\\Put\\", 0},
          {"SECOND", "1", "", 1, 1, 1, "", "", 0, "0", "", "", "", 0, 0, 0, 1, 0, 0, "", "", 0, "", 0},
          {"THIRD", "1", "", 1, 1, 1, "", "", 0, "0", "", "", "", 0, 0, 0, 1, 0, 0, "", "", 0, "", 0}}},
        {"prsklad", invoiceLine, {line("D-1", 2)}},
        {"kontr",
         {"id", "sname", "pname", "adr", "rs", "bk", "ks", "bik", "dir", "bux", "skl", "edit", "tip", "filial"},
         {{5, "Оптовик", "ООО Оптовик", "ул. Мира 1", "407", "Банк", "301", "044", "Иванов", "Петрова", "Сидоров",
           "True", "Поставщики", "Центр"}}},
        {"nacenka",
         {"doc", "code", "nacenka", "procent", "cena", "pribl", "prihod"},
         {{"D-1", "C1", "19,1", "20", "114,6", "19,1", 229.2}}},
        {"nakl",
         {"postav", "doc", "data", "kol", "summ", "dog", "ddog", "otg", "opl", "filial"},
         {{"Поставщик", "D-1", "14.12.2026", 2, "191", "Д-5", "01.01.2026", "14.12.2026", "30", "Центр"}}},
        {"nakls", invoiceLine, {line("D-1", 2), line("D-2", "4")}},
    };
}

// The columns are created without declared types, so SQLite stores each value with the storage
// class it was bound with, numbers and texts mixed as the old client had them. Creating a table
// that already exists fails, so tests remove the file before writing to the same path again.
void writeOldDatabase(const QString& path, const std::vector<OldTable>& tables)
{
    SQLite::Database old(path.toUtf8().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const OldTable& table : tables) {
        QStringList params;
        for (int i = 0; i < table.columns.size(); ++i)
            params << QStringLiteral(":p%1").arg(i);
        // The column list is joined bare, with no types, which gives each column no affinity and
        // keeps the bound type as written.
        old.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, table.columns.join(", ")).toStdString());
        SQLite::Statement insert(
            old, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table.name, params.join(", ")).toStdString());
        for (const Row& row : table.rows) {
            // Reset lets the one prepared insert run again for the next row. Every row has as many
            // values as there are columns, so each parameter is bound afresh.
            insert.reset();
            for (std::size_t i = 0; i < row.size(); ++i)
                db::bind(insert, params[int(i)].toUtf8().constData(), row[i]);
            insert.exec();
        }
    }
}

// The rows of a new table, each column by name; values as SQLite holds them.
std::vector<std::map<QString, QVariant>> rowsOf(SQLite::Database& database, const QString& table)
{
    std::vector<std::map<QString, QVariant>> rows;
    // ORDER BY rowid returns rows in insertion order, so index 0 is the first copied row and
    // bills[1] is the D-2 line.
    SQLite::Statement query(database, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table).toStdString());
    while (query.executeStep()) {
        std::map<QString, QVariant> row;
        for (int i = 0; i < query.getColumnCount(); ++i)
            row[QString::fromUtf8(query.getColumnName(i)).toLower()] = db::value(query, i);
        rows.push_back(row);
    }
    return rows;
}

// The eight target tables, one for each old table, checked to be empty after a failed or empty
// conversion.
const QStringList kNewTables = {"orderlist",   "orders", "config",   "storage",
                                "contractors", "margin", "BillList", "Bills"};

class MigrationTest : public ::testing::Test
{
  protected:
    // dir is declared before database, so it is built first and its path is ready for db::open.
    // The startup tables give the conversion its target tables.
    MigrationTest() : database(db::open(dir.file("base.abs"))) { schema::createStartupTables(*database); }
    QString oldPath() const { return dir.file("b.vt"); }
    int rowCount(const QString& table)
    {
        return database->execAndGet(QStringLiteral("SELECT count(*) FROM %1").arg(table).toStdString()).getInt();
    }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

// Each old table is converted once, and the checks show texts with comma decimals, short dates and
// True/False turned into typed values.
TEST_F(MigrationTest, EveryOldTableReachesItsNewTableWithTypedValues)
{
    writeOldDatabase(oldPath(), oldTables());
    migration::convertOldDatabase(*database, oldPath());
    // After success neither the old file nor a renamed ".converted" copy is left.
    EXPECT_FALSE(QFile::exists(oldPath()));
    EXPECT_FALSE(QFile::exists(oldPath() + ".converted"));

    const auto orderList = rowsOf(*database, "orderlist");
    ASSERT_EQ(orderList.size(), 1u);
    EXPECT_EQ(orderList[0].at("id"), QVariant(qlonglong(7)));
    // The short date 01.12.2026 is stored as 2026-12-01.
    EXPECT_EQ(orderList[0].at("orderdate"), QVariant("2026-12-01"));
    EXPECT_EQ(orderList[0].at("ordertime"), QVariant("10:15:00"));
    // The text "150,75", with a comma decimal, becomes the real 150.75.
    EXPECT_EQ(orderList[0].at("summ"), QVariant(150.75));
    EXPECT_EQ(orderList[0].at("guid"), QVariant("{G-1}"));

    const auto orders = rowsOf(*database, "orders");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].at("price"), QVariant("50,25")); // a text column keeps the text
    EXPECT_EQ(orders[0].at("jv"), QVariant("Да"));
    EXPECT_EQ(orders[0].at("lim"), QVariant("5"));

    // Only the first settings row; columns no old one fills stay Null.
    const auto config = rowsOf(*database, "config");
    ASSERT_EQ(config.size(), 1u);
    // Traced from the first Config row: "9:05:00" becomes "09:05:00", "1,5" becomes 1.5, the text
    // "15" becomes the integer 15, and "False" becomes 0. maneger and dbversion have no old column
    // and stay Null.
    const std::map<QString, QVariant> expectedConfig = {
        {"registrationcode", "K42"}, {"pricenumber", "3"},          {"region", "Север"},
        {"m50", qlonglong(30)},      {"o500", qlonglong(15)},       {"codfilial", qlonglong(2)},
        {"discount", 1.5},           {"dateoforder", "2026-12-14"}, {"timeoforder", "09:05:00"},
        {"version", "1.8.1"},        {"rounding", qlonglong(1)},    {"rprice", qlonglong(2)},
        {"percent", qlonglong(25)},  {"autojv", qlonglong(0)},      {"format", qlonglong(1)},
        {"jvtype", qlonglong(0)},    {"pname", "ООО Аптека"},       {"autoprice", "C:\\Old\\"},
        {"autoimp", qlonglong(0)},   {"autoput", "C:\\Put\\"},      {"autoexp", qlonglong(0)},
        {"maneger", QVariant()},     {"dbversion", QVariant()},
    };
    for (const auto& [column, value] : expectedConfig)
        EXPECT_EQ(config[0].at(column), value) << column.toStdString();

    // Both tables receive rows built by line, so their first rows must match: "95,5" becomes 95.5,
    // "True" becomes 1, the text "88" becomes 88.0, and the month form 01.2028 stays text.
    for (const char* table : {"storage", "Bills"}) {
        const auto lines = rowsOf(*database, table);
        ASSERT_FALSE(lines.empty()) << table;
        EXPECT_EQ(lines[0].at("producer"), QVariant("Поставщик")) << table;
        EXPECT_EQ(lines[0].at("data"), QVariant("2026-12-14")) << table;
        EXPECT_EQ(lines[0].at("manufacturer"), QVariant("Байер")) << table;
        EXPECT_EQ(lines[0].at("price"), QVariant(95.5)) << table;
        EXPECT_EQ(lines[0].at("quantity"), QVariant(qlonglong(2))) << table;
        EXPECT_EQ(lines[0].at("expirationdate"), QVariant("01.2028")) << table;
        EXPECT_EQ(lines[0].at("certificate"), QVariant("R-2")) << table;
        EXPECT_EQ(lines[0].at("jnvl"), QVariant(qlonglong(1))) << table;
        EXPECT_EQ(lines[0].at("pricemanufacturernds"), QVariant(88.0)) << table;
        EXPECT_EQ(lines[0].at("priceproducer"), QVariant(90.1)) << table;
        EXPECT_EQ(lines[0].at("nds10"), QVariant(1.5)) << table;
        EXPECT_EQ(lines[0].at("sumwithnds10"), QVariant(16.5)) << table;
        EXPECT_EQ(lines[0].at("gtd"), QVariant("GTD-1")) << table;
    }
    // The second nakls row carries the text "4", stored as the integer 4. cennik_counts and
    // country have no source and stay Null.
    const auto bills = rowsOf(*database, "Bills");
    ASSERT_EQ(bills.size(), 2u);
    EXPECT_EQ(bills[1].at("quantity"), QVariant(qlonglong(4)));
    EXPECT_EQ(bills[1].at("cennik_counts"), QVariant());
    EXPECT_EQ(bills[1].at("country"), QVariant());

    const auto contractors = rowsOf(*database, "contractors");
    ASSERT_EQ(contractors.size(), 1u);
    EXPECT_EQ(contractors[0].at("address"), QVariant("ул. Мира 1"));
    EXPECT_EQ(contractors[0].at("bookkeeper"), QVariant("Петрова"));
    // The old edit value "True" becomes 1.
    EXPECT_EQ(contractors[0].at("edit"), QVariant(qlonglong(1)));
    EXPECT_EQ(contractors[0].at("type"), QVariant("Поставщики"));

    const auto margin = rowsOf(*database, "margin");
    ASSERT_EQ(margin.size(), 1u);
    // "19,1" becomes 19.1, and income keeps the real 229.2 it was written with.
    EXPECT_EQ(margin[0].at("margin"), QVariant(19.1));
    EXPECT_EQ(margin[0].at("income"), QVariant(229.2));

    const auto billList = rowsOf(*database, "BillList");
    ASSERT_EQ(billList.size(), 1u);
    EXPECT_EQ(billList[0].at("contract"), QVariant("Д-5"));
    EXPECT_EQ(billList[0].at("paytime"), QVariant("30"));
    EXPECT_EQ(billList[0].at("filial"), QVariant("Центр"));
}

// A value that the new column does not take (here in the last table) stops the migration: nothing of any
// table is kept and the old file stays, so that the next start, once the value is mended, copies once.
TEST_F(MigrationTest, AFailureKeepsNothingAndTheOldFileSoTheRetryCopiesOnce)
{
    auto tables = oldTables();
    // Index 7 of the last nakls row is its quantity, here given a word that no number parses from.
    // The bad value is in the last table, so every earlier table has been copied before it fails,
    // and the counts of zero show those copies were undone too.
    tables.back().rows.back()[7] = "четыре";
    writeOldDatabase(oldPath(), tables);
    EXPECT_THROW(migration::convertOldDatabase(*database, oldPath()), std::exception);
    EXPECT_TRUE(QFile::exists(oldPath()));
    for (const QString& table : kNewTables)
        EXPECT_EQ(rowCount(table), 0) << table.toStdString();

    // The retry uses good data. The exact counts 1, 1 and 2 show that nothing from the failed run
    // was doubled.
    QFile::remove(oldPath());
    writeOldDatabase(oldPath(), oldTables());
    migration::convertOldDatabase(*database, oldPath());
    EXPECT_EQ(rowCount("orderlist"), 1);
    EXPECT_EQ(rowCount("config"), 1);
    EXPECT_EQ(rowCount("Bills"), 2);
}

TEST_F(MigrationTest, OldFilesThatCannotBeCopied)
{
    // A missing old table.
    auto tables = oldTables();
    // Removes kontr, the source of contractors.
    tables.erase(tables.begin() + 4);
    writeOldDatabase(oldPath(), tables);
    EXPECT_THROW(migration::convertOldDatabase(*database, oldPath()), std::exception);
    EXPECT_TRUE(QFile::exists(oldPath()));
    EXPECT_EQ(rowCount("orderlist"), 0);

    // A file of another engine is left as it is.
    QFile::remove(oldPath());
    // A 24-byte file that is not an SQLite database. At this level the conversion throws and must
    // leave every byte as it was.
    dir.write("b.vt", QByteArray("ABS database\0\0\0\0garbage", 24));
    EXPECT_THROW(migration::convertOldDatabase(*database, oldPath()), std::exception);
    EXPECT_EQ(dir.read("b.vt"), QByteArray("ABS database\0\0\0\0garbage", 24));
}

TEST_F(MigrationTest, EmptyOldTablesCopyNothingAndTheFileGoes)
{
    // The tables still exist but hold no rows, so the conversion succeeds, copies nothing and
    // deletes the file.
    auto tables = oldTables();
    for (OldTable& table : tables)
        table.rows.clear();
    writeOldDatabase(oldPath(), tables);
    migration::convertOldDatabase(*database, oldPath());
    EXPECT_FALSE(QFile::exists(oldPath()));
    for (const QString& table : kNewTables)
        EXPECT_EQ(rowCount(table), 0) << table.toStdString();
}

using MigrationStartupTest = ClientFixture;

TEST_F(MigrationStartupTest, StartUpMigratesOnceAndFillsTheDefaultsAfterwards)
{
    // work/b.vt is where the start-up looks for an old file.
    writeOldDatabase(dir.file("work/b.vt"), oldTables());
    {
        auto form = start();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(form->startupCompleted());
        // Exactly one notice that the database will be converted, and no other message.
        EXPECT_EQ(messages, QStringList{"База данных будет сконвертированна"});
        SQLite::Statement row(*form->DataBase, "SELECT RegistrationCode, autojv, autoimp, autoprice, jvtype, "
                                               "(SELECT count(*) FROM config) FROM config ORDER BY rowid LIMIT 1");
        ASSERT_TRUE(row.executeStep());
        EXPECT_EQ(db::text(row, 0), "K42");
        EXPECT_EQ(row.getColumn(1).getInt(), 0);  // the old choice, not the default
        EXPECT_EQ(db::text(row, 3), "C:\\Old\\"); // likewise
        EXPECT_EQ(row.getColumn(4).getInt(), 0);  // the old choice too
        // Still one config row, so filling defaults after the conversion did not add another.
        EXPECT_EQ(row.getColumn(5).getInt(), 1);
        form->close();
    }
    EXPECT_FALSE(QFile::exists(dir.file("work/b.vt")));
    messages.clear();
    // The second start finds no old file and shows nothing.
    run();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MigrationStartupTest, AFailingMigrationEndsTheStartUpWithItsError)
{
    auto tables = oldTables();
    // tables[0] is baza and column 1 is OrderDate; month 13 makes the date invalid. The error must
    // quote the value, the start-up must stop, the file must stay, and orderlist must stay empty.
    tables[0].rows[0][1] = "32.13.2026";
    writeOldDatabase(dir.file("work/b.vt"), tables);
    auto form = start();
    EXPECT_FALSE(form->startupCompleted());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("32.13.2026")) << errors[0].toStdString();
    EXPECT_TRUE(QFile::exists(dir.file("work/b.vt")));
    EXPECT_EQ(form->DataBase->execAndGet("SELECT count(*) FROM orderlist").getInt(), 0);
}

} // namespace

namespace
{

TEST_F(MigrationStartupTest, AForeignOldFileIsSetAsideOnceAndTheStartGoesOn)
{
    // A 25-byte file whose header is not SQLite's.
    const QByteArray foreign("ABS database\0\0\0\0old data", 25);
    dir.write("work/b.vt", foreign);
    const QString aside = dir.file("work/b.vt.unconverted");
    {
        auto form = start();
        EXPECT_TRUE(form->startupCompleted());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_EQ(messages.size(), 1);
        // The message names both the new place and the old one.
        EXPECT_TRUE(messages[0].contains(aside)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(dir.file("work/b.vt")));
        form->close();
    }
    EXPECT_FALSE(QFile::exists(dir.file("work/b.vt")));
    EXPECT_EQ(dir.read("work/b.vt.unconverted"), foreign);

    // The next start says nothing and leaves the file where it lies.
    messages.clear();
    run();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(dir.read("work/b.vt.unconverted"), foreign);

    // Another such file does not replace the first one.
    dir.write("work/b.vt", "another");
    run();
    EXPECT_EQ(dir.read("work/b.vt.unconverted"), foreign);
    // The second foreign file gets a ".2" suffix so the first set-aside file keeps its bytes.
    EXPECT_EQ(dir.read("work/b.vt.unconverted.2"), QByteArray("another"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace

namespace
{

// An old file that cannot be read is set aside as a foreign one is, with its message, and the start goes on.
TEST_F(MigrationStartupTest, ADamagedOldFileIsSetAsideAndTheStartGoesOn)
{
    // A real old file, written outside the work directory, is used as the source of the damaged
    // copies.
    writeOldDatabase(dir.file("whole.vt"), oldTables());
    const QByteArray whole = dir.read("whole.vt");
    // More than three 4096-byte pages, so cutting the last 4096 bytes still leaves a partial file.
    ASSERT_GT(whole.size(), 3 * 4096);
    QByteArray scrambled = whole;
    // Every byte from offset 4096 on is overwritten with i*13 cut to a char. The first 4096 bytes
    // are kept, so the file still starts as the real one but the rest cannot be read.
    for (qsizetype i = 4096; i < scrambled.size(); ++i)
        scrambled[i] = char(i * 13);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short", whole.left(whole.size() - 4096)},
        {"cut inside its first page", whole.left(60)},
        {"damaged pages", scrambled},
    };
    // Each case runs in its own installation, with paths redirected and messages and errors
    // cleared, so one case's set-aside file cannot affect the next.
    for (const auto& c : cases) {
        TempDir install;
        QDir().mkpath(install.file("exe"));
        QDir().mkpath(install.file("work"));
        paths.exeDir = install.file("exe");
        paths.workDir = install.file("work");
        messages.clear();
        errors.clear();
        install.write("work/b.vt", c.bytes);
        {
            auto form = start();
            EXPECT_TRUE(form->startupCompleted()) << c.what;
            EXPECT_TRUE(errors.isEmpty()) << c.what << ": " << errors.join('\n').toStdString();
            // Exactly one message, giving both the old path and the set-aside path.
            EXPECT_EQ(messages,
                      QStringList{QStringLiteral("Файл %1 не является базой данных программы; данные из него не "
                                                 "перенесены. Файл перемещён без изменений в %2.")
                                      .arg(install.file("work/b.vt"), install.file("work/b.vt.unconverted"))})
                << c.what;
            // One config row shows the start-up went on and filled its defaults.
            EXPECT_EQ(form->DataBase->execAndGet("SELECT count(*) FROM config").getInt(), 1) << c.what;
            form->close();
        }
        EXPECT_FALSE(QFile::exists(install.file("work/b.vt"))) << c.what;
        // The file is moved with its bytes unchanged, even the empty one.
        EXPECT_EQ(install.read("work/b.vt.unconverted"), c.bytes) << c.what;
    }
}

// The restore takes a copy of this client's database only: an old installation's file has its `Config`,
// which the engine's names match, but not the columns of `config`.
TEST_F(MigrationTest, AnOldFileIsNoCopyToRestore)
{
    writeOldDatabase(dir.file("b.vt"), oldTables());
    // A marker row; if it survives, the failed restore left the database unchanged.
    database->exec("INSERT INTO ordernow (code, quantity, summ) VALUES ('C', 1, 2.5)");
    try {
        // Restoring from the old file must throw; reaching the next line fails the test.
        dbservice::restore(*database, dir.file("b.vt"), {});
        ADD_FAILURE() << "restored";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Копия %1 повреждена (в таблице config нет столбца RegistrationCode); база данных "
                                 "не изменена.")
                      .arg(dir.file("b.vt")));
    }
    EXPECT_EQ(rowCount("ordernow"), 1);
    EXPECT_TRUE(db::hasColumn(*database, "config", "RegistrationCode"));

    // A copy of this client from before the upgrades that added columns to `config` is restored.
    {
        // Scoped so the older database is closed before restore reads it.
        auto older = db::open(dir.file("older.abs"));
        schema::createStartupTables(*older);
        // Drops the three columns that later upgrades added to config.
        older->exec("ALTER TABLE config DROP COLUMN Maneger");
        older->exec("ALTER TABLE config DROP COLUMN dbversion");
        older->exec("ALTER TABLE config DROP COLUMN Pharmacy_margin");
        older->exec("INSERT INTO config (RegistrationCode) VALUES ('K7')");
    }
    dbservice::restore(*database, dir.file("older.abs"), {});
    // The restore replaced the contents: the copy's registration code is present and the marker
    // row is gone.
    EXPECT_EQ(database->execAndGet("SELECT RegistrationCode FROM config").getString(), "K7");
    EXPECT_EQ(rowCount("ordernow"), 0);
}

} // namespace
