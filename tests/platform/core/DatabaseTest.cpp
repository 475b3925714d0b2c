/*
 * Tests db::open and the db helpers on a database file in a temporary directory: Cyrillic case
 * folding in LIKE, upper and lower, the RU collation, rejection of double-quoted strings, typed
 * binding and reading, case-insensitive schema lookups, and refusal to open a file that is not
 * SQLite.
 */
#include "platform/core/Database.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(Database, CyrillicCaseInsensitiveSearchAndCollation)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    db::exec(*database, "CREATE TABLE t (name TEXT)");
    for (const char* n : {"АСПИРИН", "анальгин", "Ёлка", "ежевика", "Бинт", "50%-раствор"}) {
        SQLite::Statement ins(*database, "INSERT INTO t VALUES (:n)");
        db::bind(ins, ":n", QString::fromUtf8(n));
        ins.exec();
    }
    SQLite::Statement like(*database, "SELECT count(*) FROM t WHERE name LIKE :p");
    db::bind(like, ":p", QString::fromUtf8("%аспирин%"));
    like.executeStep();
    // Only "АСПИРИН" matches the lowercase pattern, so LIKE folds Cyrillic case.
    EXPECT_EQ(like.getColumn(0).getInt(), 1);

    SQLite::Statement esc(*database, "SELECT count(*) FROM t WHERE name LIKE :p ESCAPE '\\'");
    // The escaped "\\%" matches a literal percent sign and the trailing "%" stays a wildcard, so
    // only "50%-раствор" matches.
    db::bind(esc, ":p", QString::fromUtf8("50\\%%"));
    esc.executeStep();
    EXPECT_EQ(esc.getColumn(0).getInt(), 1);

    SQLite::Statement up(*database, "SELECT upper('ёлка'), lower('АБВ')");
    up.executeStep();
    EXPECT_EQ(db::text(up, 0), QString::fromUtf8("ЁЛКА"));
    EXPECT_EQ(db::text(up, 1), QString::fromUtf8("абв"));

    SQLite::Statement order(*database, "SELECT name FROM t ORDER BY name COLLATE RU");
    QStringList names;
    while (order.executeStep())
        names << db::text(order, 0);
    // The digit-led name comes first and case is ignored: lowercase "анальгин" sorts before
    // uppercase "АСПИРИН".
    EXPECT_EQ(names.join(","), QString::fromUtf8("50%-раствор,анальгин,АСПИРИН,Бинт,ежевика,Ёлка"));
}

TEST(Database, DoubleQuotedStringsAreErrorsAndValuesKeepTheirTypes)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    db::exec(*database, "CREATE TABLE t (a TEXT, b REAL, c INTEGER, d TEXT)");
    // "x" in double quotes is not accepted as a string literal; the statement fails.
    EXPECT_THROW(db::exec(*database, "INSERT INTO t (a) VALUES (\"x\")"), SQLite::Exception);
    SQLite::Statement ins(*database, "INSERT INTO t VALUES (:a, :b, :c, :d)");
    // The leading zeros survive the round trip, so bound text stays text.
    db::bind(ins, ":a", QString("00123"));
    db::bind(ins, ":b", 12.5);
    db::bind(ins, ":c", true);
    db::bind(ins, ":d", QVariant());
    ins.exec();
    SQLite::Statement q(*database, "SELECT a, b, c, d, typeof(a) FROM t");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(db::value(q, 0), QVariant(QString("00123")));
    EXPECT_EQ(db::value(q, 1).toDouble(), 12.5);
    EXPECT_EQ(db::value(q, 2).toLongLong(), 1);
    EXPECT_TRUE(db::isNull(q, 3));
    EXPECT_EQ(db::text(q, 4), "text");
    // Table and column names are matched ignoring case.
    EXPECT_TRUE(db::hasColumn(*database, "T", "B"));
    EXPECT_FALSE(db::hasColumn(*database, "t", "e"));
    EXPECT_TRUE(db::hasTable(*database, "T"));
}

TEST(Database, AFileOfAnotherEngineIsNeverOverwritten)
{
    TempDir dir;
    dir.write("base.abs", "ABS Database file\x01\x02");
    EXPECT_THROW(db::open(dir.file("base.abs")), db::NotSqliteError);
    // The failed open leaves the file's bytes as they were.
    EXPECT_EQ(dir.read("base.abs"), QByteArray("ABS Database file\x01\x02"));
}
