/*
 * Checks which server file names count as a client's rejection files, and how LoadRejection turns
 * a tab-separated cp1251 file into Rejection rows. The fixture opens a fresh database in its own
 * temporary directory and creates the startup tables. load() writes the given lines as a CRLF
 * cp1251 file and loads it. The tests cover parsed columns and derived sums, how a file is
 * recognised in LoadedFile by its name, size and SHA-256, and how a bad line fails the whole file
 * with nothing kept.
 */
#include "app/exchange/RejectionLoader.h"

#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTime>
#include <gtest/gtest.h>

namespace
{

using servernames::ClientCodes;

TEST(RejectionNames, MasksAndTheSuffixRule)
{
    // The main client has an empty branch code. Its masks end in "*" so its branches' files are
    // listed too; a branch's masks name only its own "_2" suffix. The background masks use the
    // Cyrillic prefix.
    const ClientCodes main{QStringLiteral("12345"), QString()};
    const ClientCodes branch{QStringLiteral("12345"), QStringLiteral("2")};
    EXPECT_EQ(rejections::rejectionMask(main), QStringLiteral("OT*.12345*"));
    EXPECT_EQ(rejections::rejectionMask(branch), QStringLiteral("OT*.12345_2"));
    EXPECT_EQ(rejections::backgroundRejectionMask(main), QStringLiteral("От*.12345*"));
    EXPECT_EQ(rejections::backgroundRejectionMask(branch), QStringLiteral("От*.12345_2"));

    struct Case {
        ClientCodes client;
        QString name;
        bool takes;
    };
    // The main client takes its own files and any digit branch under either prefix, but not a
    // longer code, a non-digit suffix or a name with a directory part. A branch takes only its
    // exact suffix, so "_21" is refused.
    const Case cases[] = {
        {main, QStringLiteral("От_1.12345"), true},     {main, QStringLiteral("От_1.12345_2"), true},
        {main, QStringLiteral("OT_1.12345_2"), true},   {main, QStringLiteral("От_1.123456"), false},
        {main, QStringLiteral("От_1.12345_x"), false},  {main, QStringLiteral("../От_1.12345"), false},
        {branch, QStringLiteral("От_1.12345_2"), true}, {branch, QStringLiteral("От_1.12345"), false},
        {branch, QStringLiteral("От_1.123456"), false}, {branch, QStringLiteral("От_1.12345_21"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(rejections::takesRejection(c.name, c.client), c.takes);
    }
}

class LoadRejectionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        database = db::open(dir.file(QStringLiteral("base.abs")));
        schema::createStartupTables(*database);
    }

    rejections::RejectionLoad load(const QStringList& lines, const QString& name = QStringLiteral("OT_1.123"))
    {
        QByteArray content;
        for (const QString& l : lines)
            content += codepage::toCp1251(l) + "\r\n";
        dir.write(name, content);
        return rejections::LoadRejection(*database, dir.file(name));
    }

    int count(const char* table)
    {
        // The table name is concatenated into the SQL text, so it is called only with fixed names.
        SQLite::Statement q(*database, std::string("SELECT count(*) FROM ") + table);
        q.executeStep();
        return q.getColumn(0).getInt();
    }
    int rows() { return count("Rejection"); }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

// Nine tab-separated fields: document, code, date in dd.MM.yyyy, name, manufacturer, serial,
// price, rejected quantity, quantity. The name and the manufacturer both carry apostrophes.
const QString kFirst = QStringLiteral("З-15\t1001\t05.03.2024\tД'Артаньян капли\tО'Нил 'Фарм'\tS-1\t10.5\t2\t3");
// The date, manufacturer and serial are empty, and the price is 0.1, which has no exact binary
// form.
const QString kSecond = QStringLiteral("З-15\t1002\t\tВата\t\t\t0.1\t3\t4");

TEST_F(LoadRejectionTest, AppendsRowsWithTheirSumsAndCreatesTheTable)
{
    // The table does not exist before the first load, so the load itself creates it.
    ASSERT_FALSE(db::hasTable(*database, QStringLiteral("Rejection")));
    const rejections::RejectionLoad result = load({kFirst, kSecond});
    EXPECT_EQ(result.status, rejections::RejectionStatus::Loaded);
    EXPECT_EQ(result.rows, 2);

    SQLite::Statement q(*database, "SELECT doc, code, data, name, manufacturer, serial, price, quantity_reject, "
                                   "quantity, producer, summ_reject, summ, typeof(price), typeof(quantity) "
                                   "FROM Rejection ORDER BY rowid");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(db::text(q, 0), QStringLiteral("З-15"));
    EXPECT_EQ(db::text(q, 1), QStringLiteral("1001"));
    // The date 05.03.2024 is stored as ISO 2024-03-05.
    EXPECT_EQ(db::text(q, 2), QStringLiteral("2024-03-05"));
    EXPECT_EQ(db::text(q, 3), QStringLiteral("Д'Артаньян капли"));
    // Apostrophes stay in the name but are removed from the manufacturer: "О'Нил 'Фарм'" becomes
    // "ОНил Фарм".
    EXPECT_EQ(db::text(q, 4), QStringLiteral("ОНил Фарм"));
    EXPECT_EQ(db::text(q, 5), QStringLiteral("S-1"));
    EXPECT_EQ(q.getColumn(6).getDouble(), 10.5);
    EXPECT_EQ(q.getColumn(7).getInt(), 2);
    EXPECT_EQ(q.getColumn(8).getInt(), 3);
    // The producer column is filled with a value that the line does not carry.
    EXPECT_EQ(db::text(q, 9), QStringLiteral("ООО Зельвано"));
    // summ_reject is price × rejected quantity (10.5 × 2 = 21), and summ is price × quantity (10.5
    // × 3 = 31.5).
    EXPECT_EQ(q.getColumn(10).getDouble(), 21);
    EXPECT_EQ(q.getColumn(11).getDouble(), 31.5);
    // typeof shows that price and quantity are stored as numbers, not text.
    EXPECT_EQ(db::text(q, 12), QStringLiteral("real"));
    EXPECT_EQ(db::text(q, 13), QStringLiteral("integer"));
    ASSERT_TRUE(q.executeStep());
    // An empty date field is stored as NULL.
    EXPECT_TRUE(db::isNull(q, 2));
    // 0.1 × 3 is 0.30000000000000004 in binary; the column holds the product's general text form.
    EXPECT_EQ(q.getColumn(10).getDouble(), 0.3);
    EXPECT_EQ(q.getColumn(11).getDouble(), 0.4);
    EXPECT_FALSE(q.executeStep());
}

TEST_F(LoadRejectionTest, AFileIsKnownByItsNameAndItsBytesNotByItsLines)
{
    load({kFirst, kSecond});
    ASSERT_EQ(count("LoadedFile"), 1);
    {
        SQLite::Statement q(*database, "SELECT name, sha256, size, LoadDate, LoadTime FROM LoadedFile");
        ASSERT_TRUE(q.executeStep());
        const QString path = dir.file(QStringLiteral("OT_1.123"));
        // The recorded name is the file name under a "rejections/" prefix, not the local path.
        EXPECT_EQ(db::text(q, 0), QStringLiteral("rejections/OT_1.123"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The hash is SHA-256 over the file's bytes as lowercase hex.
        EXPECT_EQ(db::text(q, 1),
                  QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(q.getColumn(2).getInt64(), QFileInfo(path).size());
        EXPECT_TRUE(QDate::fromString(db::text(q, 3), Qt::ISODate).isValid());
        EXPECT_TRUE(QTime::fromString(db::text(q, 4), QStringLiteral("HH:mm:ss")).isValid());
    }

    // The same file again (its removal on the server failed, or the other road fetched it too).
    const rejections::RejectionLoad again = load({kFirst, kSecond});
    // The same name and bytes give AlreadyLoaded, add no rows and add no second LoadedFile row.
    EXPECT_EQ(again.status, rejections::RejectionStatus::AlreadyLoaded);
    EXPECT_EQ(again.rows, 0);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(count("LoadedFile"), 1);

    // Another file that carries the same lines, and the same name with other bytes (of the same size or not),
    // are other files.
    struct Case {
        const char* what;
        QStringList lines;
        QString name;
        rejections::RejectionStatus status;
        int rowsAfter;
    };
    // changed makes the file one byte longer ("4" becomes "45"); sameSize keeps the length and
    // changes one digit.
    const QString changed = QString(kSecond).replace(QStringLiteral("\t3\t4"), QStringLiteral("\t3\t45"));
    const QString sameSize = QString(kSecond).replace(QStringLiteral("\t3\t4"), QStringLiteral("\t3\t5"));
    using S = rejections::RejectionStatus;
    // Rows trace: 2, then the swapped file +2 = 4, the same-size file +2 = 6, OT_2 +2 = 8, OT_3 +1
    // = 9, the longer file +2 = 11, the three repeats +0, a duplicated line +2 = 13 (both copies
    // are kept), and the empty file +0.
    const Case cases[] = {
        {"same name, same size, lines swapped", {kSecond, kFirst}, QStringLiteral("OT_1.123"), S::Loaded, 4},
        {"same name, same size, one digit other", {kFirst, sameSize}, QStringLiteral("OT_1.123"), S::Loaded, 6},
        {"other name, same lines", {kFirst, kSecond}, QStringLiteral("OT_2.123"), S::Loaded, 8},
        {"other name, one shared line", {kFirst}, QStringLiteral("OT_3.123"), S::Loaded, 9},
        {"same name, another size", {kFirst, changed}, QStringLiteral("OT_1.123"), S::Loaded, 11},
        {"that one again", {kFirst, changed}, QStringLiteral("OT_1.123"), S::AlreadyLoaded, 11},
        {"the first again", {kFirst, kSecond}, QStringLiteral("OT_1.123"), S::AlreadyLoaded, 11},
        {"the swapped one again", {kSecond, kFirst}, QStringLiteral("OT_1.123"), S::AlreadyLoaded, 11},
        {"a repeated line", {kFirst, kFirst}, QStringLiteral("OT_4.123"), S::Loaded, 13},
        {"an empty file", {}, QStringLiteral("OT_5.123"), S::Loaded, 13},
        {"an empty file again", {}, QStringLiteral("OT_5.123"), S::AlreadyLoaded, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const rejections::RejectionLoad result = load(c.lines, c.name);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.rows, c.status == S::Loaded ? int(c.lines.size()) : 0);
        EXPECT_EQ(rows(), c.rowsAfter);
    }
    // Eight LoadedFile rows: the first load plus the seven Loaded cases. The empty file counts as
    // loaded, which is why its repeat is AlreadyLoaded.
    EXPECT_EQ(count("LoadedFile"), 8);
}

TEST_F(LoadRejectionTest, AFileThatFailsIsNotRecordedAsLoaded)
{
    // The two-field second line throws FileError, and no LoadedFile row is written, so the same
    // name can be loaded later.
    EXPECT_THROW(load({kFirst, QStringLiteral("З-16\t1003")}), servernames::FileError);
    EXPECT_EQ(count("LoadedFile"), 0);
    // Mended on the server under the same name, it loads.
    EXPECT_EQ(load({kFirst, kSecond}).status, rejections::RejectionStatus::Loaded);
    // Only the mended file's two rows exist, so the failed attempt left none.
    EXPECT_EQ(rows(), 2);
}

TEST_F(LoadRejectionTest, ABadLineFailsTheWholeFile)
{
    // One row is present first; every failing case must leave exactly that one, so the good lines
    // before the bad one are not kept.
    load({kFirst});
    struct Case {
        const char* what;
        QString third;
        bool conversion;
    };
    // Short and empty lines throw FileError. A price or quantity that is not a number, and a date
    // not in dd.MM.yyyy form (here ISO), throw num::ConversionError.
    const Case cases[] = {
        {"short line", QStringLiteral("З-16\t1003\t05.03.2024\tИмя\tПр\tS\t1.5\t1"), false},
        {"empty line", QString(), false},
        {"price not a number", QStringLiteral("З-16\t1003\t\tИмя\tПр\tS\tдесять\t1\t1"), true},
        {"quantity not a number", QStringLiteral("З-16\t1003\t\tИмя\tПр\tS\t1.5\tx\t1"), true},
        {"date not a date", QStringLiteral("З-16\t1003\t2024-03-05\tИмя\tПр\tS\t1.5\t1\t1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines{QStringLiteral("З-16\t1\t\tА\t\t\t1\t1\t1"),
                                QStringLiteral("З-16\t2\t\tБ\t\t\t1\t1\t1"), c.third};
        if (c.conversion)
            EXPECT_THROW(load(lines), num::ConversionError);
        else
            EXPECT_THROW(load(lines), servernames::FileError);
        EXPECT_EQ(rows(), 1);
    }
}

} // namespace
