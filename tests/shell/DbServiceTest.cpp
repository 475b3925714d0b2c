/*
 * Tests the database service: dated backups, restore into the connection already open, repair,
 * compaction, refusal to copy or compact a damaged file, operator texts for engine errors, and the
 * service window whose buttons run these. The fixture creates the start-up tables with one config
 * row, K1, so a restore shows whether it brought that row back. After each refused operation the
 * failure tests check that the database file, the day's copy and the folder listing are exactly as
 * before.
 */
#include "ClientFixture.h"

#include "app/shell/DbService.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <sqlite3.h>

namespace
{

int count(SQLite::Database& database, const char* table)
{
    return database.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt();
}

// Inserts n order lines in one transaction; each code is its text repeated 20 times, 140
// characters or more, so a few thousand lines span many pages.
void addOrders(SQLite::Database& database, int n)
{
    SQLite::Transaction transaction(database);
    SQLite::Statement insert(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:c, 1, 2.5)");
    for (int i = 0; i < n; ++i) {
        // The statement is reset before each rebinding so it can run again.
        insert.reset();
        db::bind(insert, ":c", QStringLiteral("code-%1-").arg(i).repeated(20));
        insert.exec();
    }
    transaction.commit();
}

TEST(DbServiceNames, BackupNameAndCopyPercent)
{
    EXPECT_EQ(dbservice::backupName(QDate(2026, 12, 14)), "base_14.12.2026");
    EXPECT_EQ(dbservice::backupName(QDate(2027, 1, 5)), "base_05.01.2027");
    struct Case {
        qint64 total, copied;
        int percent;
    };
    // A zero total gives 0; 1 of 3 rounds down to 33, and 39,999,999,999 of 40,000,000,000 to 99,
    // so 100 means every byte copied; the last case needs 64-bit values.
    for (const Case& c : {Case{0, 0, 0}, Case{200, 100, 50}, Case{3, 1, 33}, Case{4096, 4096, 100},
                          Case{40'000'000'000LL, 39'999'999'999LL, 99}}) {
        EXPECT_EQ(dbservice::copyPercent(c.total, c.copied), c.percent) << c.total << " " << c.copied;
    }
}

class DbServiceTest : public ::testing::Test
{
  protected:
    // The database is built in the initialiser list after dir, which is declared first and so
    // already exists.
    DbServiceTest() : database(db::open(dir.file("base.abs")))
    {
        schema::createStartupTables(*database);
        database->exec("INSERT INTO config (RegistrationCode) VALUES ('K1')");
    }
    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

TEST_F(DbServiceTest, BackupReplacesTheDaysCopyAndRestoreBringsItBackIntoTheOpenConnection)
{
    addOrders(*database, 1);
    const QString copy = dir.file(dbservice::backupName(QDate::currentDate()));
    qint64 lastTotal = -1, lastCopied = -1;
    // The callback gets the total and the bytes copied so far; its last call reports all of them
    // copied.
    dbservice::backup(*database, copy, [&](qint64 total, qint64 copied) { lastTotal = total, lastCopied = copied; });
    EXPECT_GT(lastTotal, 0);
    EXPECT_EQ(lastCopied, lastTotal);

    // The second copy of the day replaces the first.
    addOrders(*database, 2);
    // An empty function stands for no progress report.
    dbservice::backup(*database, copy, {});
    // No .part file is left beside the copy, which holds 1 + 2 = 3 lines.
    EXPECT_FALSE(QFile::exists(copy + ".part"));
    EXPECT_EQ(count(*db::open(copy), "ordernow"), 3);

    addOrders(*database, 10);
    database->exec("DELETE FROM config");
    // Before the restore there are 13 lines and no config row; afterwards the copy's 3 lines and
    // K1 are back.
    dbservice::restore(*database, copy, {});
    EXPECT_EQ(count(*database, "ordernow"), 3);
    EXPECT_EQ(database->execAndGet("SELECT RegistrationCode FROM config").getString(), "K1");
    // The connection goes on working, and the file itself holds the copy.
    addOrders(*database, 1);
    // A fresh connection counts the 3 restored lines plus the 1 just added.
    EXPECT_EQ(count(*db::open(dir.file("base.abs")), "ordernow"), 4);
}

// A file that is not an intact database of the client is refused before anything changes.
TEST_F(DbServiceTest, RestoreRefusesWhatIsNotAnIntactCopy)
{
    addOrders(*database, 5);
    // Four candidates: plain text, a valid SQLite file without the client's tables, a backup with
    // its first table's root page overwritten, and a path that does not exist.
    dir.write("text.txt", "just some text, not a database");
    {
        SQLite::Database other(dir.file("other.db").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE t (x)");
    }
    dbservice::backup(*database, dir.file("damaged"), {});
    {
        QFile damaged(dir.file("damaged"));
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        damaged.seek(pageSize); // the first table's root page, past the schema
        damaged.write(QByteArray(100, '\xff'));
    }
    for (const char* name : {"text.txt", "other.db", "damaged", "missing"}) {
        // Each is refused with an exception and the 5 lines stay.
        EXPECT_THROW(dbservice::restore(*database, dir.file(name), {}), std::exception) << name;
        EXPECT_EQ(count(*database, "ordernow"), 5) << name;
    }
    // Restoring the open file from itself changes nothing.
    dbservice::restore(*database, dir.file("base.abs"), {});
    EXPECT_EQ(count(*database, "ordernow"), 5);
}

TEST_F(DbServiceTest, RepairRebuildsABrokenIndexAndCompactGivesBackFreePages)
{
    database->exec("CREATE TABLE t (x, y)");
    database->exec("CREATE INDEX t_x ON t (x)");
    // 200 rows with y = 200 − i, so an index rewritten to name column y no longer matches the
    // entries built on x.
    database->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                   "INSERT INTO t SELECT i, 200 - i FROM n");
    // The index now describes another column than the one it holds: the check reports missing rows.
    database->exec("PRAGMA writable_schema = ON");
    database->exec("UPDATE sqlite_schema SET sql = 'CREATE INDEX t_x ON t (y)' WHERE name = 't_x'");
    database->exec("PRAGMA writable_schema = OFF");
    // Reopening the file gives a connection that reads the rewritten schema.
    database.reset();
    database = db::open(dir.file("base.abs"));
    ASSERT_NE(database->execAndGet("PRAGMA integrity_check").getString(), "ok");

    int ticks = 0;
    dbservice::repair(*database, [&] { ++ticks; });
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(database->execAndGet("PRAGMA integrity_check").getString(), "ok");
    // Repair rebuilt the index on y: y = 150 is found once, for i = 50.
    EXPECT_EQ(database->execAndGet("SELECT count(*) FROM t WHERE y = 150").getInt(), 1);

    // 2000 long lines added and deleted leave free pages; compaction must shrink the file below a
    // quarter of its size.
    addOrders(*database, 2000);
    database->exec("DELETE FROM ordernow");
    const qint64 before = QFileInfo(dir.file("base.abs")).size();
    ticks = 0;
    dbservice::compact(*database, [&] { ++ticks; });
    EXPECT_GT(ticks, 0);
    EXPECT_LT(QFileInfo(dir.file("base.abs")).size(), before / 4);
}

// A price list of many pages, and a damaged one among them: start-up reads the schema and finds nothing.
void damageThePriceList(const QString& path)
{
    qint64 page = 0;
    {
        auto database = db::open(path);
        SQLite::Transaction transaction(*database);
        SQLite::Statement insert(*database, "INSERT INTO price (code, name) VALUES (:c, :n)");
        for (int i = 0; i < 2000; ++i) {
            insert.reset();
            db::bind(insert, ":c", QString::number(100000 + i));
            db::bind(insert, ":n", QStringLiteral("Товар %1").arg(i).repeated(4));
            insert.exec();
        }
        transaction.commit();
        // dbstat lists each table's b-tree pages; the sixth leaf page of price by page number is
        // the one damaged.
        page = database
                   ->execAndGet("SELECT pageno FROM dbstat WHERE name = 'price' AND pagetype = 'leaf' "
                                "ORDER BY pageno LIMIT 1 OFFSET 5")
                   .getInt64();
    }
    // The connection closed at the end of the block above, so nothing holds the file open while it
    // is written.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Page numbers start at 1, so page p begins at (p − 1) × 4096; 400 bytes are overwritten from
    // 8 bytes into it.
    file.seek((page - 1) * 4096 + 8);
    file.write(QByteArray(400, '\x5A'));
}

TEST_F(DbServiceTest, ADamagedDatabaseIsNeitherCopiedNorCompacted)
{
    // A good copy of the day is made first, so the refusals can be seen to leave it untouched.
    const QString copy = dir.file(dbservice::backupName(QDate::currentDate()));
    dbservice::backup(*database, copy, {});
    const QByteArray goodCopy = dir.read(dbservice::backupName(QDate::currentDate()));
    // The connection is released before the file is damaged and opened again afterwards.
    database.reset();
    damageThePriceList(dir.file("base.abs"));
    const QByteArray damaged = dir.read("base.abs");
    database = db::open(dir.file("base.abs"));
    for (const auto& [what, operation] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"backup", [&] { dbservice::backup(*database, copy, {}); }},
             {"compaction", [&] { dbservice::compact(*database, {}); }}}) {
        try {
            operation();
            ADD_FAILURE() << what << ": done";
        } catch (const dbservice::DamagedError& e) {
            // The error's text is the damage message naming the database file.
            EXPECT_EQ(QString::fromUtf8(e.what()), dbservice::damagedText(dir.file("base.abs"))) << what;
        }
        EXPECT_EQ(dir.read(dbservice::backupName(QDate::currentDate())), goodCopy) << what;
        EXPECT_EQ(dir.read("base.abs"), damaged) << what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                  (QStringList{"base.abs", dbservice::backupName(QDate::currentDate())}))
            << what;
    }
}

TEST_F(DbServiceTest, AFullDiskIsSaidInRussianAndLeavesNoPartOrJournal)
{
    // A 4 MiB file system of the test's own, so the disk can really be filled.
    SmallDisk disk(4 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system of the test's own";
    database.reset();
    ASSERT_TRUE(QFile::copy(dir.file("base.abs"), disk.file("base.abs")));
    database = db::open(disk.file("base.abs"));
    addOrders(*database, 3000);
    // Deleting every third of 3000 lines leaves 2000 and free pages, so compaction has work to do.
    database->exec("DELETE FROM ordernow WHERE rowid % 3 = 0");
    const qint64 size = QFileInfo(disk.file("base.abs")).size();
    const QString copy = disk.file(dbservice::backupName(QDate::currentDate()));
    // The big copy lives outside the small disk and grows by 1500 lines beyond the space left
    // there.
    dbservice::backup(*database, dir.file("big"), {});
    addOrders(*db::open(dir.file("big")), 1500); // a copy larger than the free space
    // Room for a part of a copy, and none at all.
    for (const qint64 leave : {size / 3, qint64(0)}) {
        disk.fill(leave);
        for (const auto& [what, operation] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
                 {"backup", [&] { dbservice::backup(*database, copy, {}); }},
                 {"compaction", [&] { dbservice::compact(*database, {}); }},
                 {"restore", [&] { dbservice::restore(*database, dir.file("big"), {}); }}}) {
            try {
                operation();
                ADD_FAILURE() << what << ": done";
            } catch (const std::exception& e) {
                EXPECT_EQ(dbservice::operatorText(e, disk.file("base.abs")), "Недостаточно места на диске")
                    << what << " with " << leave << " bytes free: " << e.what();
            }
            // Only the database and the filler remain: no part copy and no journal.
            EXPECT_EQ(QDir(disk.file(".")).entryList(QDir::Files, QDir::Name), (QStringList{"base.abs", "filler"}))
                << what << " with " << leave << " bytes free";
            EXPECT_EQ(database->execAndGet("PRAGMA quick_check").getString(), "ok") << what;
            // The database is intact and still holds its 2000 lines.
            EXPECT_EQ(count(*database, "ordernow"), 2000) << what;
        }
    }
}

TEST_F(DbServiceTest, TheEnginesErrorsAreToldInRussian)
{
    // Errors the engine really gives: a database that may grow no further, one another connection holds.
    database->exec("CREATE TABLE t (x)");
    const auto errorOf = [](const std::function<void()>& work) -> std::string {
        try {
            work();
        } catch (const std::exception& e) {
            return dbservice::operatorText(e, "base.abs").toStdString();
        }
        return "no error";
    };
    EXPECT_EQ(errorOf([&] {
                  // Capping max_page_count at the current page count makes the 100000-byte insert
                  // fail as a full disk would.
                  database->exec("PRAGMA max_page_count = " +
                                 std::to_string(database->execAndGet("PRAGMA page_count").getInt()));
                  database->exec("INSERT INTO t SELECT zeroblob(100000)");
              }),
              "Недостаточно места на диске");
    // The cap is lifted again for the rest of the test.
    database->exec("PRAGMA max_page_count = 1073741823");
    auto other = db::open(dir.file("base.abs"));
    // With no busy timeout the second connection fails at once while the first holds the write
    // lock of BEGIN IMMEDIATE.
    other->exec("PRAGMA busy_timeout = 0");
    database->exec("BEGIN IMMEDIATE");
    EXPECT_EQ(errorOf([&] { other->exec("INSERT INTO t VALUES (1)"); }),
              "База данных занята другой программой; повторите позже.");
    database->exec("ROLLBACK");
    // An error that is not the engine's keeps its own text.
    EXPECT_EQ(errorOf([] { throw std::runtime_error("Своё сообщение"); }), "Своё сообщение");
}

using DbServiceWindowTest = ClientFixture;

TEST_F(DbServiceWindowTest, TheFourButtons)
{
    auto form = start();
    ASSERT_TRUE(form->startupCompleted());
    form->createDialogs();
    ASSERT_NE(form->dialogs.DbServiceForm, nullptr);
    TDbServiceForm& service = *form->dialogs.DbServiceForm;
    EXPECT_EQ(service.windowTitle(), "Обслуживание Базы Данных");
    addOrders(*form->DataBase, 2);

    // Backup.
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    // Button1 makes the backup; the message carries today's date as dd.MM.yyyy and the bar ends
    // full.
    service.Button1->click();
    EXPECT_EQ(messages, QStringList{"Создана копиия от " + today});
    EXPECT_TRUE(QFile::exists(dir.file("work/base_" + today)));
    EXPECT_EQ(service.ProgressBar1->value(), 100);

    // A cancelled restore changes nothing and says nothing.
    addOrders(*form->DataBase, 3);
    messages.clear();
    // chooseRestoreFile supplies the chosen path; an empty one is treated as a cancel.
    service.chooseRestoreFile = [] { return QString(); };
    service.Button3->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(count(*form->DataBase, "ordernow"), 5);

    // Restore of the day's copy: the message names the chosen file in full.
    const QString chosen = dir.file("work/base_" + today);
    service.chooseRestoreFile = [&] { return chosen; };
    service.Button3->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Восстановлена копиия из " + QFileInfo(chosen).absoluteFilePath()});
    // Back to the 2 lines of the copy, made before the 3 more were added.
    EXPECT_EQ(count(*form->DataBase, "ordernow"), 2);

    // Repair and compaction: the bar moves and ends at 0, nothing is said.
    for (QPushButton* button : {service.Button2, service.Button4}) {
        messages.clear();
        int highest = 0;
        // The highest value seen is kept, since the bar is back at 0 once the click returns.
        const auto watch = QObject::connect(service.ProgressBar1, &QProgressBar::valueChanged,
                                            [&](int value) { highest = std::max(highest, value); });
        service.ProgressBar1->setValue(0);
        button->click();
        QObject::disconnect(watch);
        EXPECT_GT(highest, 0) << button->text().toStdString();
        EXPECT_EQ(service.ProgressBar1->value(), 0);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    form->close();
}

TEST_F(DbServiceWindowTest, ADamagedDatabaseKeepsTheDaysGoodCopyAndPointsToIt)
{
    const QString copy = dir.file("work/" + dbservice::backupName(QDate::currentDate()));
    {
        auto form = start();
        form->createDialogs();
        // A first session makes the day's good copy before the file is damaged.
        form->dialogs.DbServiceForm->Button1->click();
        form->close();
    }
    const QByteArray goodCopy = dir.read("work/" + dbservice::backupName(QDate::currentDate()));
    damageThePriceList(dir.file("work/base.abs"));
    const QByteArray damaged = dir.read("work/base.abs");
    messages.clear();

    auto form = start();
    ASSERT_TRUE(form->startupCompleted()); // the damage lies in pages the start does not read
    form->createDialogs();
    TDbServiceForm& service = *form->dialogs.DbServiceForm;
    messages.clear(); // the start's own
    // Backup and compaction each refuse the damaged file with the damage message and leave copy,
    // file and bar untouched.
    for (QPushButton* button : {service.Button1, service.Button4}) {
        errors.clear();
        button->click();
        EXPECT_EQ(errors, QStringList{dbservice::damagedText(dir.file("work/base.abs"))})
            << button->text().toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(dir.read("work/" + dbservice::backupName(QDate::currentDate())), goodCopy);
        EXPECT_EQ(dir.read("work/base.abs"), damaged);
        EXPECT_EQ(service.ProgressBar1->value(), 0);
    }

    // The way the message points to.
    errors.clear();
    service.chooseRestoreFile = [&] { return copy; };
    // Restoring that copy brings back a database that passes quick_check.
    service.Button3->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList{"Восстановлена копиия из " + copy});
    EXPECT_EQ(form->DataBase->execAndGet("PRAGMA quick_check").getString(), "ok");
    form->close();
}

} // namespace
