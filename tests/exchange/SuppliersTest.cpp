/*
 * Checks suppliers::Contractors, which loads a CP1251 file of TAB-separated contractor lines into
 * the contractors table and deletes the file afterwards. A name already in the table keeps its row
 * unchanged, whatever its Type. A new name gets a Поставщики row with an integer Edit of 0 and the
 * next id after the highest one in the table. A repeated name in the same file counts as known,
 * and empty or short lines count as malformed. SuppliersDb gives each test a fresh database of
 * start-up tables, and addRow fills in rows to compare against.
 */
#include "app/exchange/Suppliers.h"

#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "support/TempDir.h"

#include <QFile>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace
{

QByteArray supplierLine(const QString& sname, const QString& bank)
{
    // Ten fields, in order: short name, full name, address, current account, bank, correspondent
    // account, BIK, director, bookkeeper and storage manager, matching the columns read back at id
    // 5.
    const QStringList f = {sname,
                           QStringLiteral("ООО «") + sname + QStringLiteral("»"),
                           QStringLiteral("г. Город, ул. Длинная, 1"),
                           QStringLiteral("40702810000000000001"),
                           bank,
                           QStringLiteral("30101810000000000002"),
                           QStringLiteral("044525000"),
                           QStringLiteral("Иванов И.И."),
                           QStringLiteral("Петрова П.П."),
                           QStringLiteral("Сидоров С.С.")};
    // Each line is encoded in CP1251 and ends in CRLF, as the loader expects.
    return codepage::toCp1251(f.join(u'\t')) + "\r\n";
}

struct SuppliersDb {
    TempDir dir;
    std::unique_ptr<SQLite::Database> database;

    SuppliersDb()
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
    }

    void addRow(int id, const QString& sname, const QString& type)
    {
        // Every seeded row has the bank 'старый банк', so a load that overwrote a known row would
        // show a different bank.
        SQLite::Statement insert(*database, "INSERT INTO contractors (id, sname, bank, Type) VALUES (:id, :s, "
                                            "'старый банк', :t)");
        db::bind(insert, ":id", id);
        db::bind(insert, ":s", sname);
        db::bind(insert, ":t", type);
        insert.exec();
    }
};

TEST(Suppliers, NewNamesAddedOnceKnownNamesKeepTheirDetails)
{
    SuppliersDb db;
    db.addRow(1, QStringLiteral("Своя аптека"), QStringLiteral("Покупатели"));
    db.addRow(3, QStringLiteral("Фарма"), QStringLiteral("Поставщики"));
    db.addRow(4, QStringLiteral("Покупатель"), QStringLiteral("Покупатели"));
    // Seven lines: Фарма and Покупатель are known, Альфа is new and then repeats, then an empty
    // line, a two-field line and Бета. The expected counts follow: added 2 (Альфа, Бета), known 3
    // (Фарма, Покупатель, the second Альфа), malformed 2 (the empty and the short line).
    db.dir.write("Contractors.abf", supplierLine("Фарма", "новый банк") + supplierLine("Покупатель", "б") +
                                        supplierLine("Альфа", "первый") + supplierLine("Альфа", "второй") + "\r\n" +
                                        codepage::toCp1251(QStringLiteral("Короткая\tстрока\r\n")) +
                                        supplierLine("Бета", "банк Б"));

    const auto result = suppliers::Contractors(*db.database, db.dir.file("Contractors.abf"));
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.known, 3);
    EXPECT_EQ(result.malformed, 2);
    // The file is removed once loaded.
    EXPECT_FALSE(QFile::exists(db.dir.file("Contractors.abf")));

    SQLite::Statement q(*db.database, "SELECT id, sname, bank, Type, Edit, pname, StorageManager, typeof(Edit) "
                                      "FROM contractors ORDER BY id");
    QStringList rows;
    while (q.executeStep())
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(db::text(q, 0), db::text(q, 1), db::text(q, 2), db::text(q, 3), db::text(q, 4));
    // New rows take ids 5 and 6 after the highest existing id, 4. The second Альфа line's bank
    // "второй" did not replace "первый", and known rows show an empty Edit.
    EXPECT_EQ(rows, (QStringList{"1|Своя аптека|старый банк|Покупатели|", "3|Фарма|старый банк|Поставщики|",
                                 "4|Покупатель|старый банк|Покупатели|", "5|Альфа|первый|Поставщики|0",
                                 "6|Бета|банк Б|Поставщики|0"}));
    SQLite::Statement full(*db.database, "SELECT pname, address, CurrentAccount, CorrespondentAccounts, BIK, "
                                         "Director, BookKeeper, StorageManager, typeof(Edit) FROM contractors "
                                         "WHERE id = 5");
    ASSERT_TRUE(full.executeStep());
    EXPECT_EQ(db::text(full, 0), QStringLiteral("ООО «Альфа»"));
    EXPECT_EQ(db::text(full, 1), QStringLiteral("г. Город, ул. Длинная, 1"));
    EXPECT_EQ(db::text(full, 2), QStringLiteral("40702810000000000001"));
    EXPECT_EQ(db::text(full, 3), QStringLiteral("30101810000000000002"));
    EXPECT_EQ(db::text(full, 4), QStringLiteral("044525000"));
    EXPECT_EQ(db::text(full, 5), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(db::text(full, 6), QStringLiteral("Петрова П.П."));
    EXPECT_EQ(db::text(full, 7), QStringLiteral("Сидоров С.С."));
    // Edit is stored as an integer, not as the text "0".
    EXPECT_EQ(db::text(full, 8), QStringLiteral("integer"));
}

TEST(Suppliers, IdsStayUniqueAfterDeletionsAndAcrossDownloads)
{
    SuppliersDb db;
    for (int id = 1; id <= 4; ++id)
        db.addRow(id, QStringLiteral("Фирма %1").arg(id),
                  id % 2 ? QStringLiteral("Поставщики") : QStringLiteral("Покупатели"));
    // Deleting id 2 leaves a gap that later rows do not fill; Новая gets 5, one above the highest
    // id left.
    db::exec(*db.database, "DELETE FROM contractors WHERE id = 2");
    db.dir.write("Contractors.abf", supplierLine("Новая", "б"));
    suppliers::Contractors(*db.database, db.dir.file("Contractors.abf"));
    db.dir.write("Contractors.abf", supplierLine("Новая", "другой") + supplierLine("Ещё", "б"));
    // Новая is already stored from the first file, so only Ещё is added, with id 6.
    const auto second = suppliers::Contractors(*db.database, db.dir.file("Contractors.abf"));
    EXPECT_EQ(second.added, 1);
    EXPECT_EQ(db.database
                  ->execAndGet("SELECT group_concat(id || sname, ',') FROM (SELECT id, sname FROM "
                               "contractors WHERE id > 4 ORDER BY id)")
                  .getString(),
              "5Новая,6Ещё");
    // A missing file throws servernames::FileError.
    EXPECT_THROW(suppliers::Contractors(*db.database, db.dir.file("missing.abf")), servernames::FileError);
}

} // namespace
