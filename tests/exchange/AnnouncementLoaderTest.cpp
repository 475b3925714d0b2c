/*
 * Checks the announcement loader. It reads a CP1251 file of semicolon-separated records, stores
 * each record as a row of the announcement table with ids continuing after the existing rows,
 * deletes the local file and returns how many rows it stored. The fixture gives each test a fresh
 * database with the startup tables, writes text under the loader's fixed local name and reads the
 * rows back by id. The tests cover: how records are parsed, a failed conversion that keeps the
 * file and stores nothing, a file loaded again being ignored, files identified by server name and
 * bytes, and the caption suffix for unread messages.
 */
#include "app/exchange/AnnouncementLoader.h"

#include "app/shell/ConfigLine.h"
#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "support/TempDir.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace
{

class LoadAnnouncementTest : public ::testing::Test
{
  protected:
    // Each test gets its own database in its own TempDir, so the announcement table starts empty
    // and ids start at 0.
    void SetUp() override
    {
        database = db::open(dir.file(QStringLiteral("base.abs")));
        schema::createStartupTables(*database);
    }

    QString path() const { return dir.file(QString::fromUtf16(announcements::kLocalFile)); }

    // Encodes the text to CP1251 as the server file would be, then returns the loader's stored
    // count. Exceptions from the loader reach the test.
    int load(const QString& text)
    {
        dir.write(QString::fromUtf16(announcements::kLocalFile), codepage::toCp1251(text));
        return announcements::LoadAnnouncement(*database, path());
    }

    // One announcement row. Status is a QVariant so that a NULL status can be told apart from a
    // number.
    struct Row {
        qlonglong id;
        QString message, data, times, topic, manager;
        QVariant status;
    };

    std::vector<Row> rows()
    {
        SQLite::Statement q(*database,
                            "SELECT id, Message, Data, Times, Topic, Manager, Status FROM announcement ORDER BY id");
        std::vector<Row> out;
        while (q.executeStep())
            out.push_back({q.getColumn(0).getInt64(), db::text(q, 1), db::text(q, 2), db::text(q, 3), db::text(q, 4),
                           db::text(q, 5), db::value(q, 6)});
        return out;
    }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

// Worked example: a line with all six fields closes a record. Lines before it without those fields
// add to its text, and of such a line only the text before the first ';' is kept. Fields after the
// sixth are dropped. Dates go from dd.MM.yyyy to ISO and quotes are removed from the manager.
// Status 1 becomes 4, while 5 and 4 stay as they are.
TEST_F(LoadAnnouncementTest, RecordsBecomeRowsWithIdsAfterTheTablesRows)
{
    const QString file = QStringLiteral("Поступил новый товар;01.03.2024;10:15:00;Новинки;Ив'анова 'А';1\r\n"
                                        "Часть первая\r\n"
                                        "Часть вторая;лишнее\r\n"
                                        "Конец;02.03.2024;11:00:00;Акция;Петров;5;лишнее поле\r\n"
                                        "Третье;03.03.2024;12:00:00;Тема;Сидоров;4\r\n");
    EXPECT_EQ(load(file), 3);
    EXPECT_FALSE(QFile::exists(path()));

    std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].id, 0);
    EXPECT_EQ(r[0].message, QStringLiteral("Поступил новый товар\r\n"));
    EXPECT_EQ(r[0].data, QStringLiteral("2024-03-01"));
    EXPECT_EQ(r[0].times, QStringLiteral("10:15:00"));
    EXPECT_EQ(r[0].topic, QStringLiteral("Новинки"));
    // "Ив'анова 'А'" is stored as "Иванова А".
    EXPECT_EQ(r[0].manager, QStringLiteral("Иванова А"));
    EXPECT_EQ(r[0].status, QVariant(qlonglong(4)));
    EXPECT_EQ(r[1].id, 1);
    EXPECT_EQ(r[1].message, QStringLiteral("Часть первая\r\nЧасть вторая\r\nКонец\r\n"));
    EXPECT_EQ(r[1].topic, QStringLiteral("Акция"));
    EXPECT_EQ(r[1].status, QVariant(qlonglong(5)));
    EXPECT_EQ(r[2].id, 2);
    EXPECT_EQ(r[2].status, QVariant(qlonglong(4)));
    // Two unread: the rows with status 4, not the one with 5.
    EXPECT_EQ(announcements::unreadCount(*database), 2);

    // A second file continues the ids; a last record without its closing line keeps its text.
    EXPECT_EQ(load(QStringLiteral("Одно;04.03.2024;09:00:00;Т;М;1\r\nОборвано\r\nна полуслове")), 2);
    r = rows();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[3].id, 3);
    EXPECT_EQ(r[4].id, 4);
    EXPECT_EQ(r[4].message, QStringLiteral("Оборвано\r\nна полуслове\r\n"));
    EXPECT_EQ(r[4].data, QString());
    EXPECT_EQ(r[4].topic, QString());
    EXPECT_EQ(r[4].manager, QString());
    EXPECT_TRUE(r[4].status.isNull());
    // Goes from 2 to 3: "Одно" adds one unread row, while the record with a NULL status is not
    // counted.
    EXPECT_EQ(announcements::unreadCount(*database), 3);

    // An empty file stores nothing and returns 0.
    EXPECT_EQ(load(QString()), 0);
    EXPECT_EQ(rows().size(), 5u);
}

// A bad date ("2024-03-01") or a non-numeric status ("новое") throws ConversionError. The good
// record before it is not stored either, and the file stays for a later try. A missing file throws
// FileError instead.
TEST_F(LoadAnnouncementTest, AFileThatCannotBeLoadedStaysAndAddsNothing)
{
    load(QStringLiteral("Первое;01.03.2024;10:15:00;Т;М;1\r\n"));
    for (const QString& bad : {QStringLiteral("Хорошее;01.03.2024;10:15:00;Т;М;1\r\nПлохое;2024-03-01;;;;1\r\n"),
                               QStringLiteral("Хорошее;01.03.2024;10:15:00;Т;М;1\r\nПлохое;01.03.2024;;;;новое\r\n")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(load(bad), num::ConversionError);
        EXPECT_TRUE(QFile::exists(path()));
        EXPECT_EQ(rows().size(), 1u);
    }
    EXPECT_THROW(announcements::LoadAnnouncement(*database, dir.file(QStringLiteral("missing"))),
                 servernames::FileError);
}

// Worked example: "Скидки" closes the first record; "Часть" and "Новинки" form the second;
// "Оборвано" becomes a third with a NULL status. That gives three rows, two of them unread.
TEST_F(LoadAnnouncementTest, AFileFetchedAgainIsNotStoredTwice)
{
    // The removal on the server failed after the first load: the same file comes with the next connection.
    const QString file = QStringLiteral("Скидки;01.03.2024;10:15:00;Акция;Петров;1\r\n"
                                        "Часть\r\nНовинки;01.03.2024;10:16:00;Товар;Петров;1\r\n"
                                        "Оборвано");
    EXPECT_EQ(load(file), 3);
    EXPECT_EQ(announcements::unreadCount(*database), 2);
    // The same file again stores 0 but is still deleted locally, and the unread count is
    // unchanged.
    EXPECT_EQ(load(file), 0);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(announcements::unreadCount(*database), 2);

    // A message read meanwhile stays read. Another file is new, every record of it stored, also one equal to a
    // record stored before and two equal to each other: the guard against doubling is the file, not the record.
    db::exec(*database, QStringLiteral("UPDATE announcement SET Status = 5 WHERE id = 0"));
    const QString next = QStringLiteral("Скидки;01.03.2024;10:15:00;Акция;Петров;1\r\n"
                                        "Скидки;01.03.2024;10:15:01;Акция;Петров;1\r\n"
                                        "Скидки;02.03.2024;10:15:00;Акция;Петров;1\r\n"
                                        "Скидки!;01.03.2024;10:15:00;Акция;Петров;1\r\n"
                                        "Скидки!;01.03.2024;10:15:00;Акция;Петров;1\r\n");
    // All five records are stored, even the exact duplicate "Скидки!" pair and the one equal to a
    // stored record.
    EXPECT_EQ(load(next), 5);
    const std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].status, QVariant(qlonglong(5)));
    EXPECT_EQ(r[3].id, 3);
    EXPECT_EQ(r[3].message, QStringLiteral("Скидки\r\n"));
    EXPECT_EQ(r[7].id, 7);
    EXPECT_EQ(r[6].message, QStringLiteral("Скидки!\r\n"));
    EXPECT_EQ(r[7].message, QStringLiteral("Скидки!\r\n"));
    // Worked example: 2 unread, minus id 0 now read, plus 5 new gives 6.
    EXPECT_EQ(announcements::unreadCount(*database), 6);
    EXPECT_EQ(load(next), 0) << "that file again";
}

// Records of one new file that share their text, date and time but not their subject or manager are each a
// message; the same name with other bytes of the same size is a new file, the same bytes the file loaded before.
TEST_F(LoadAnnouncementTest, AServerFileIsKnownByItsNameAndBytes)
{
    const QString name = QStringLiteral("announcement/12345");
    // Passes an empty third argument and the server name, so a file's identity here is that name
    // together with its bytes.
    const auto loadAs = [&](const QString& text, const QString& serverName) {
        dir.write(QString::fromUtf16(announcements::kLocalFile), codepage::toCp1251(text));
        return announcements::LoadAnnouncement(*database, path(), {}, serverName);
    };
    const QString twins = QStringLiteral("Скидки;01.03.2024;10:15:00;Акция;Петров;1\r\n"
                                         "Скидки;01.03.2024;10:15:00;Новинки;Петров;1\r\n"
                                         "Скидки;01.03.2024;10:15:00;Акция;Иванов;1\r\n");
    // Swapping one Cyrillic letter keeps the CP1251 size, which is one byte per letter, while
    // changing the bytes.
    const QString sameSize = QString(twins).replace(QStringLiteral("Иванов"), QStringLiteral("Ивагов"));
    const struct {
        const char* what;
        QString text;
        QString serverName;
        int stored;
    } cases[] = {
        {"three records equal in text, date and time", twins, name, 3},
        {"the same bytes again", twins, name, 0},
        {"other bytes of the same size", sameSize, name, 3},
        {"those again", sameSize, name, 0},
        {"the first bytes under another name", twins, QStringLiteral("announcement/12345_2"), 3},
    };
    // Running count of stored rows, checked after each case against the table.
    int total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadAs(c.text, c.serverName), c.stored);
        total += c.stored;
        EXPECT_EQ(rows().size(), size_t(total));
        EXPECT_FALSE(QFile::exists(path()));
    }
    const std::vector<Row> r = rows();
    // The three records sharing text, date and time stay distinct by topic or manager. r[5] is the
    // third record of the "Ивагов" file.
    EXPECT_EQ(r[1].topic, QStringLiteral("Новинки"));
    EXPECT_EQ(r[2].manager, QStringLiteral("Иванов"));
    EXPECT_EQ(r[5].manager, QStringLiteral("Ивагов"));
}

// Any positive count adds the same suffix, with no separate wording for 1, and 0 leaves the
// caption unchanged. A database without the startup tables reports 0 unread.
TEST(AnnouncementCaption, UnreadSuffix)
{
    const QString base = "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека Регион: Юг";
    EXPECT_EQ(announcements::unreadCaption(base, 3), base + QStringLiteral(" У Вас не прочитано 3 сообщений"));
    EXPECT_EQ(announcements::unreadCaption(base, 1), base + QStringLiteral(" У Вас не прочитано 1 сообщений"));
    EXPECT_EQ(announcements::unreadCaption(base, 0), base);

    TempDir dir;
    const auto database = db::open(dir.file(QStringLiteral("base.abs")));
    EXPECT_EQ(announcements::unreadCount(*database), 0);
}

} // namespace
