// The RU collation orders exactly as db::compareRu, for texts of every kind its quick road does and does not take.

#include "platform/core/Database.h"
#include "support/TempDir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace
{

TEST(CollationRu, OrdersAsCompareRuForEveryKindOfText)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    const QStringList texts = {
        "",        "а",       "А",    "аб", "Аспирин",     "аспирин",   "АСПИРИН 500", "Ёлка",     "елка",
        "ёлка 2",  "Ежевика", "Юкка", "я",  "Я",           "Z",         "a",           "Zebra",    "zebra",
        "10 таб.", "9 таб.",  "№20",  "Ѐ",  "ѐ",           "Є",         "є",           "Ї",        "ї",
        "Ѣ",       "Ѳ",       "é",    "É",  "İstanbul",    "istanbul",  "ß",           "Straße",   "😀",
        "а😀",      "а\u0301", "Ω",    "ω",  "Аспирин «А»", "Аспирин-С", "аспирин+",    "Аспирин ", "Аспирин\t",
        "Σίσυφος", "ǅ",       "ǆ",    "Ǆ",
    };
    // The two bound texts are compared under COLLATE RU and the result is folded to -1, 0 or 1;
    // each of ?1 and ?2 is bound once and used in both WHEN branches.
    SQLite::Statement q(*database, "SELECT CASE WHEN ?1 < ?2 COLLATE RU THEN -1 WHEN ?1 = ?2 COLLATE RU THEN 0 "
                                   "ELSE 1 END");
    // Every ordered pair, including each text against itself and both orders of each pair, so
    // equality and symmetry are checked as well as order.
    for (const QString& a : texts)
        for (const QString& b : texts) {
            // reset returns the statement to its start so that it can run again with the new
            // bindings.
            q.reset();
            q.bind(1, a.toUtf8().toStdString());
            q.bind(2, b.toUtf8().toStdString());
            ASSERT_TRUE(q.executeStep());
            // compareRu may return any negative or positive number, so only its sign is compared.
            const int expected = db::compareRu(a, b);
            EXPECT_EQ(q.getColumn(0).getInt(), expected < 0   ? -1
                                               : expected > 0 ? 1
                                                              : 0)
                << a.toStdString() << " / " << b.toStdString();
        }
}

} // namespace
