#include "ClientFixture.h"

#include "app/shell/DbService.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

namespace
{

int count(SQLite::Database& database, const char* table)
{
    return database.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt();
}

void addOrders(SQLite::Database& database, int n)
{
    SQLite::Transaction transaction(database);
    SQLite::Statement insert(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:c, 1, 2.5)");
    for (int i = 0; i < n; ++i) {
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
    for (const Case& c : {Case{0, 0, 0}, Case{200, 100, 50}, Case{3, 1, 33}, Case{4096, 4096, 100},
                          Case{40'000'000'000LL, 39'999'999'999LL, 99}}) {
        EXPECT_EQ(dbservice::copyPercent(c.total, c.copied), c.percent) << c.total << " " << c.copied;
    }
}

class DbServiceTest : public ::testing::Test
{
  protected:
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
    dbservice::backup(*database, copy, [&](qint64 total, qint64 copied) { lastTotal = total, lastCopied = copied; });
    EXPECT_GT(lastTotal, 0);
    EXPECT_EQ(lastCopied, lastTotal);

    // The second copy of the day replaces the first.
    addOrders(*database, 2);
    dbservice::backup(*database, copy, {});
    EXPECT_FALSE(QFile::exists(copy + ".part"));
    EXPECT_EQ(count(*db::open(copy), "ordernow"), 3);

    addOrders(*database, 10);
    database->exec("DELETE FROM config");
    dbservice::restore(*database, copy, {});
    EXPECT_EQ(count(*database, "ordernow"), 3);
    EXPECT_EQ(database->execAndGet("SELECT RegistrationCode FROM config").getString(), "K1");
    // The connection goes on working, and the file itself holds the copy.
    addOrders(*database, 1);
    EXPECT_EQ(count(*db::open(dir.file("base.abs")), "ordernow"), 4);
}

// A file that is not an intact database of the client is refused before anything changes.
TEST_F(DbServiceTest, RestoreRefusesWhatIsNotAnIntactCopy)
{
    addOrders(*database, 5);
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
    database->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                   "INSERT INTO t SELECT i, 200 - i FROM n");
    // The index now describes another column than the one it holds: the check reports missing rows.
    database->exec("PRAGMA writable_schema = ON");
    database->exec("UPDATE sqlite_schema SET sql = 'CREATE INDEX t_x ON t (y)' WHERE name = 't_x'");
    database->exec("PRAGMA writable_schema = OFF");
    database.reset();
    database = db::open(dir.file("base.abs"));
    ASSERT_NE(database->execAndGet("PRAGMA integrity_check").getString(), "ok");

    int ticks = 0;
    dbservice::repair(*database, [&] { ++ticks; });
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(database->execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(database->execAndGet("SELECT count(*) FROM t WHERE y = 150").getInt(), 1);

    addOrders(*database, 2000);
    database->exec("DELETE FROM ordernow");
    const qint64 before = QFileInfo(dir.file("base.abs")).size();
    ticks = 0;
    dbservice::compact(*database, [&] { ++ticks; });
    EXPECT_GT(ticks, 0);
    EXPECT_LT(QFileInfo(dir.file("base.abs")).size(), before / 4);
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
    service.Button1->click();
    EXPECT_EQ(messages, QStringList{"Создана копиия от " + today});
    EXPECT_TRUE(QFile::exists(dir.file("work/base_" + today)));
    EXPECT_EQ(service.ProgressBar1->value(), 100);

    // A cancelled restore changes nothing and says nothing.
    addOrders(*form->DataBase, 3);
    messages.clear();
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
    EXPECT_EQ(count(*form->DataBase, "ordernow"), 2);

    // Repair and compaction: the bar moves and ends at 0, nothing is said.
    for (QPushButton* button : {service.Button2, service.Button4}) {
        messages.clear();
        int highest = 0;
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

} // namespace
