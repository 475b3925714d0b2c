/*
 * Checks GridModel as a Qt item model: loading rows from SQLite statements or from given values,
 * filters folded by case and ё, stable sorts by kind, quick search, footer sums and cell looks.
 * Many tests build a second result to compare against: a model given the same values, a fresh
 * model given the same filters, or an order and a filter computed directly with db::foldKey and
 * std::stable_sort. The helpers fill a model with names, fill a table of products, and register an
 * SQL function named probe. The query calls probe for each row as it steps, which records the
 * largest heapBytes() seen, so a test can bound what a reload holds at one time.
 */
#include "platform/gui/GridModel.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "support/HeapBytes.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <random>
#include <sqlite3.h>

namespace
{

using Rows = std::vector<std::vector<QVariant>>;

// Texts of column c in the order the rows are shown, so a filter or a sort is checked by what a
// user would see.
QStringList column(const GridModel& m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.text(r, c);
    return out;
}

// Row i gets id i. A null QString becomes an invalid QVariant rather than an empty text, so the
// filters see a true null.
void fillNames(GridModel& m, const QStringList& names)
{
    Rows rows;
    for (int i = 0; i < names.size(); ++i)
        rows.push_back({qlonglong(i), names[i].isNull() ? QVariant() : QVariant(names[i])});
    m.setRows({"id", "Наименование"}, std::move(rows));
}

// A table of `rows` products with names of some forty bytes, each distinct.
void fillProducts(SQLite::Database& database, int rows)
{
    db::exec(database, "CREATE TABLE t (n INTEGER, name TEXT, price TEXT)");
    // All inserts run in one transaction and are written by a single commit.
    SQLite::Transaction transaction(database);
    SQLite::Statement insert(database, "INSERT INTO t VALUES (?1, ?2, ?3)");
    // Names use i * 7919 % rows, so their numbers are not in insertion order. They stay distinct
    // for the 40000, 30000 and 2000 rows used here, none of which 7919 divides.
    for (int i = 0; i < rows; ++i) {
        insert.reset();
        insert.bind(1, i);
        insert.bind(2, QString("Товар %1 таб. 500мг №20 Завод").arg(i * 7919 % rows).toStdString());
        // Prices are texts with a comma before the decimals, from 0,50 up to 976,50. They sort as
        // numbers only under SortKind::Number.
        insert.bind(3, QString("%1,50").arg(i % 977).toStdString());
        insert.exec();
    }
    transaction.commit();
}

// probe(): the largest heapBytes() seen by any call, into the size_t its function was made with.
void registerHeapProbe(SQLite::Database& database, size_t* peak)
{
    // The function takes no arguments and gets the peak pointer as its user data, so that size_t
    // must outlive every statement that calls probe().
    sqlite3_create_function(
        database.getHandle(), "probe", 0, SQLITE_UTF8, peak,
        [](sqlite3_context* context, int, sqlite3_value**) {
            auto* seen = static_cast<size_t*>(sqlite3_user_data(context));
            *seen = std::max(*seen, heapBytes());
            // The result is always 1; the call is made only for its side effect on the peak.
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr);
}

} // namespace

TEST(GridModel, LoadsEveryRowOfAStatementUnderItsAliases)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    db::exec(*database, "CREATE TABLE price (code TEXT, name TEXT, price TEXT, balance INTEGER, summ REAL)");
    // Row 002 holds a single blank as its price, a null balance and 0.1 + 0.2. Row 003 holds a
    // null name and a null summ.
    insertRows(*database, "price", {"code", "name", "price", "balance", "summ"},
               {{"001", "АСПИРИН", "95,00", 10, 12.5}, {"002", "Бинт", " ", {}, 0.1 + 0.2}, {"003", {}, "5", 3, {}}});
    // The aliases become the column names, including a quoted one with a backslash inside.
    SQLite::Statement query(*database, "SELECT code as Код, name as Наименование, price as Цена, balance as Остаток, "
                                       "summ as \"Мин\\заказ\" FROM price ORDER BY code");
    GridModel m;
    m.load(query);

    EXPECT_EQ(m.columnNames(), QStringList({"Код", "Наименование", "Цена", "Остаток", "Мин\\заказ"}));
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.column("наименование"), 1) << "field names compare without regard to case";
    EXPECT_EQ(m.column("нет такого"), -1);
    EXPECT_EQ(m.value(0, "Код").toString(), "001");
    // An INTEGER column comes back as qlonglong, not as int or double.
    EXPECT_EQ(m.value(0, "Остаток").typeId(), QMetaType::LongLong);
    EXPECT_TRUE(m.value(1, "Остаток").isNull());
    // Reals show with a comma and without trailing zeros. 0.1 + 0.2 shows as 0,3, so the text does
    // not carry the binary error.
    EXPECT_EQ(m.text(0, "Мин\\заказ"), "12,5");
    EXPECT_EQ(m.text(1, "Мин\\заказ"), "0,3");
    EXPECT_EQ(m.text(2, "Наименование"), "");
    EXPECT_EQ(m.text(1, "Цена"), " ") << "a single blank is a value of its own";
    EXPECT_EQ(m.title(2), "Цена");
    // Alignment follows the values: the balance column, whose first value is the integer 10, is
    // right-aligned and the text name is left-aligned.
    EXPECT_EQ(m.alignment(3), Qt::AlignRight);
    EXPECT_EQ(m.alignment(1), Qt::AlignLeft);

    // A reload rebuilds the columns from the new statement.
    SQLite::Statement other(*database, "SELECT name FROM price WHERE code = '002'");
    // A title set by hand does not survive the reload, because the columns are rebuilt from the
    // new statement.
    m.setTitle(0, "changed");
    m.load(other);
    EXPECT_EQ(m.columnNames(), QStringList({"name"}));
    EXPECT_EQ(m.title(0), "name");
    EXPECT_EQ(m.rowCount(), 1);
}

TEST(GridModel, FilterComparesCyrillicWithoutCaseAndYoAsYe)
{
    GridModel m;
    // The null name among them matches no filter, not even an empty one.
    fillNames(m, {"АСПИРИН УПСА", "Аспирин-С", "Парацетамол", "Ёлка", "ЕЛКА тест", QString(), "аскорбинка"});
    const int name = m.column("Наименование");
    // Each case is one filter text and mode, with the names expected in row order.
    struct Case {
        QString text;
        FilterMode mode;
        QStringList expected;
    } cases[] = {
        {"аспирин", FilterMode::Contains, {"АСПИРИН УПСА", "Аспирин-С"}},
        {"ЁЛКА", FilterMode::Contains, {"Ёлка", "ЕЛКА тест"}},
        {"елка", FilterMode::Contains, {"Ёлка", "ЕЛКА тест"}},
        {"упса", FilterMode::Contains, {"АСПИРИН УПСА"}},
        {"упса", FilterMode::StartsWith, {}},
        {"ас", FilterMode::StartsWith, {"АСПИРИН УПСА", "Аспирин-С", "аскорбинка"}},
        // Texts that only the end of one name and the start of the next hold match neither.
        {"спар", FilterMode::Contains, {}},
        {"тестаск", FilterMode::Contains, {}},
        {"ка", FilterMode::Contains, {"Ёлка", "ЕЛКА тест", "аскорбинка"}},
        // LIKE '%%' lets through every row that has a name.
        {"", FilterMode::Contains, {"АСПИРИН УПСА", "Аспирин-С", "Парацетамол", "Ёлка", "ЕЛКА тест", "аскорбинка"}},
    };
    // Each setFilter replaces the previous text on the same column, so the cases do not build on
    // one another.
    for (const Case& c : cases) {
        m.setFilter("Наименование", c.text, c.mode);
        EXPECT_EQ(column(m, name), c.expected) << c.text.toStdString();
    }
    m.clearFilter("Наименование");
    // Clearing the filter shows all seven rows again, the null name included.
    EXPECT_EQ(m.rowCount(), 7);
}

TEST(GridModel, TypedFiltersAgreeWithAFreshFilterAtEveryKeystroke)
{
    // Narrowing reuses the rows shown; widening, deleting and other columns must not lose rows.
    const QStringList syllables = {"ас", "пи", "рин", "ма", "ол", "ЁЛ", "ка", "е"};
    // A fixed seed gives the same 400 names of four syllables on every run.
    std::mt19937 rng(7);
    Rows rows;
    for (int i = 0; i < 400; ++i) {
        QString name;
        for (int k = 0; k < 4; ++k)
            name += syllables[rng() % syllables.size()];
        rows.push_back({qlonglong(i), name, QString::number(i % 10)});
    }
    GridModel typed;
    typed.setRows({"id", "name", "grp"}, rows);
    // The keystrokes type, delete back, switch letters, empty the filter and type again. At ёлк a
    // second filter, on grp, joins and stays.
    const QStringList keystrokes = {"а", "ас", "асп", "аспи", "асп", "ас", "е", "ел", "ёлк", "ёлка", "", "к", "ка"};
    bool sorted = false;
    for (const QString& text : keystrokes) {
        typed.setFilter("name", text);
        if (text == "ёлк")
            typed.setFilter("grp", "1");
        // A fresh model given the same filters, and the same sort once the typed one is sorted,
        // sets the order the typed rows must be shown in.
        GridModel fresh;
        fresh.setRows({"id", "name", "grp"}, rows);
        fresh.setFilter("name", text);
        // The grp filter, once set on the typed model, is copied to each fresh model after it.
        if (typed.filterText("grp"))
            fresh.setFilter("grp", *typed.filterText("grp"));
        if (sorted)
            fresh.sort(1, Qt::DescendingOrder);
        EXPECT_EQ(column(typed, 0), column(fresh, 0)) << text.toStdString();
        // Ids whose folded name contains the folded text and whose grp contains the grp filter,
        // computed without any model. They are compared after sorting by id, because the typed
        // model may be sorted.
        QStringList expected;
        for (const auto& row : rows)
            if (db::foldKey(row[1].toString()).contains(db::foldKey(text)) &&
                (!typed.filterText("grp") || row[2].toString().contains(*typed.filterText("grp"))))
                expected << row[0].toString();
        QStringList got = column(typed, 0);
        std::sort(got.begin(), got.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        EXPECT_EQ(got, expected) << text.toStdString();
        // The sort happens once, after the third keystroke, so every later narrowing, widening and
        // deletion runs on rows shown out of their key order.
        if (text == "асп" && !sorted) {
            typed.sort(1, Qt::DescendingOrder); // the rows shown are then in another order than their keys
            sorted = true;
        }
    }
    // With grp cleared only the name filter ка remains, and the rows that grp had hidden must come
    // back in their descending place.
    typed.clearFilter("grp");
    GridModel fresh;
    fresh.setRows({"id", "name", "grp"}, rows);
    fresh.setFilter("name", keystrokes.back());
    fresh.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(column(typed, 0), column(fresh, 0)) << "a filter taken away brings its rows back";
}

TEST(GridModel, GivesBackEveryValueAsGivenWhateverElseItsColumnHolds)
{
    // Enough distinct texts for a column to stop sharing them, kinds that change late in a column, nulls
    // among them, and types the grids rarely see.
    constexpr int kRows = 6000;
    // Column names in the order of the values each given row holds.
    const QStringList names = {"unique", "repeated", "lateMix", "startsNull", "odd", "nullText"};
    Rows given;
    for (int i = 0; i < kRows; ++i) {
        // Null every 97th row, an empty text every 89th row otherwise, and a distinct text
        // elsewhere; row 0 is null because 0 % 97 == 0.
        QVariant unique = i % 97 == 0   ? QVariant()
                          : i % 89 == 0 ? QVariant(QString(""))
                                        : QVariant(QString("Ж%1").arg(i));
        // Five values, nulls among them, each held for three rows in turn.
        const QVariant repeatedValues[] = {QString(" "), QString("1"), QString(""), QString("Озон"), QVariant()};
        // Integers up to row 4999, one text at row 5000, then reals, so the column's kind changes
        // late.
        QVariant lateMix = i < 5000 ? QVariant(qlonglong(i)) : i == 5000 ? QVariant(QString("x")) : QVariant(i * 0.5);
        // Nulls for the first 3000 rows and reals after them, so no early value shows the column's
        // kind.
        QVariant startsNull = i < 3000 ? QVariant() : QVariant(i / 4.0);
        // Six kinds cycle by i % 6: int, bool, QDate, QByteArray, a null QString and an invalid
        // QVariant.
        const QVariant oddValues[] = {
            QVariant(int(i)),          QVariant(bool(i % 2)), QVariant(QDate(2024, 1, 1 + i % 28)),
            QVariant(QByteArray("b")), QVariant(QString()),   QVariant()};
        // Only row 4000 holds a null QString; every other row holds a single blank.
        QVariant nullText = i == 4000 ? QVariant(QString()) : QVariant(QString(" "));
        given.push_back({unique, repeatedValues[(i / 3) % 5], lateMix, startsNull, oddValues[i % 6], nullText});
    }
    GridModel m;
    m.setRows(names, given);
    ASSERT_EQ(m.rowCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < int(names.size()); ++c) {
            const QVariant& expected = given[size_t(r)][size_t(c)];
            const QVariant got = m.value(r, c);
            // Type, equality and nullness are checked one by one, so a value that comes back as
            // another type or loses its null state fails on its own line.
            ASSERT_EQ(got.typeId(), expected.typeId()) << names[c].toStdString() << " row " << r;
            ASSERT_EQ(got, expected) << names[c].toStdString() << " row " << r;
            ASSERT_EQ(got.isNull(), expected.isNull()) << names[c].toStdString() << " row " << r;
            // For strings the null and empty difference is also checked on the QString itself.
            if (expected.typeId() == QMetaType::QString) {
                ASSERT_EQ(got.toString().isNull(), expected.toString().isNull()) << names[c].toStdString() << r;
            }
            // The shown text of every cell must be num::valueText of the value given.
            ASSERT_EQ(m.text(r, c), num::valueText(expected)) << names[c].toStdString() << " row " << r;
        }
    }
    EXPECT_EQ(m.alignment(2), Qt::AlignRight);
    EXPECT_EQ(m.alignment(3), Qt::AlignRight) << "the first value that is not null decides";
    EXPECT_EQ(m.alignment(0), Qt::AlignLeft);

    // Filters and searches see the same values.
    for (const QString& text : {QString("ж12"), QString("")}) {
        // ж12 must match Ж12, Ж120 and so on by case fold. The empty text matches every value that
        // is not null, including the empty texts at rows divisible by 89.
        m.setFilter("unique", text);
        QStringList expected;
        for (const auto& row : given)
            if (!row[0].isNull() && db::foldKey(row[0].toString()).contains(db::foldKey(text)))
                expected << row[0].toString();
        EXPECT_EQ(column(m, 0), expected) << text.toStdString();
    }
    m.clearFilters();
    EXPECT_EQ(m.findText(0, ""), 0) << "a null shows as an empty text";
    EXPECT_EQ(m.findText(0, "Ж4500"), 4500);
    // Row 5000 is the one text in the column of integers and reals.
    EXPECT_EQ(m.findText(2, "x"), 5000);
    // Row 5001 holds 5001 * 0.5 = 2500.5, which is found by its text with a comma.
    EXPECT_EQ(m.findText(2, "2500,5"), 5001);
    // The repeated column first holds Озон at i = 9, where (9 / 3) % 5 == 3.
    EXPECT_EQ(m.findPrefix(1, "оз"), 9);
    m.setFooterSum(3);
    // The footer sum must equal the plain sum of column 3 in which every null adds 0, so the first
    // 3000 rows count nothing.
    EXPECT_EQ(m.footerText(3), num::general([&] {
                  double sum = 0;
                  for (const auto& row : given)
                      sum += row[3].toDouble();
                  return sum;
              }()));
}

// The load reads a statement's cells by their storage class and decodes texts into its own buffers; what it gives
// back must be what the statement's values are, whatever a column mixes and whatever bytes a text holds.
TEST(GridModel, LoadGivesBackTheStatementsValuesWhateverTheColumnsHold)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    db::exec(*database, "CREATE TABLE t (n INTEGER, distinct_text, repeated, mixed, bytes, late_null)");
    // Texts whose bytes are not plain UTF-8: a byte-order mark, a broken and a cut sequence, a surrogate, an
    // overlong form, a character beyond 16 bits, non-characters, a zero byte.
    const char* const odd[] = {"efbbbf41", "41ff42",     "d0",       "eda080", "c0af", "f09f9880", "efbfbe",
                               "efb790",   "e284962030", "d090d091", "00",     "",     "20"};
    // The bytes are bound as a blob and cast to TEXT, so the stored text keeps bytes that are not
    // valid UTF-8.
    SQLite::Statement insert(*database, "INSERT INTO t VALUES (:n, :d, :r, :m, CAST(:b AS TEXT), :l)");
    constexpr int kRows = 9000; // enough distinct texts for a column to stop sharing them
    SQLite::Transaction transaction(*database);
    for (int i = 0; i < kRows; ++i) {
        insert.reset();
        db::bind(insert, ":n", qlonglong(i));
        db::bind(insert, ":d", i % 101 == 0 ? QVariant() : QVariant(QString("Товар №%1 ё").arg(i)));
        const QVariant repeated[] = {QString(" "), QString("Озон"), QString(""), QVariant(), QString("KRKA")};
        db::bind(insert, ":r", repeated[(i / 3) % 5]);
        // Texts of digits before row 7000, one integer at row 7000 and reals after it, so the
        // storage class changes within the column.
        db::bind(insert, ":m",
                 i < 7000    ? QVariant(QString::number(i))
                 : i == 7000 ? QVariant(qlonglong(i))
                             : QVariant(i * 0.25));
        // The odd byte strings cycle by i % 13, so each of them appears some seven hundred times.
        const QByteArray bytes = QByteArray::fromHex(odd[i % std::size(odd)]);
        insert.bind(":b", bytes.constData(), int(bytes.size())); // a blob, made text by the cast
        db::bind(insert, ":l", i < 8000 ? QVariant(i * 1.5) : QVariant());
        insert.exec();
    }
    transaction.commit();
    // The query adds a blob column that mixes a two-byte blob, an empty blob and integers, texts
    // of one length, a column whose texts get longer late with one null among them, and a column
    // that turns null from row 6000.
    const std::string sql =
        "SELECT n, distinct_text, repeated, mixed, bytes, late_null, "
        "CASE WHEN n % 5 = 0 THEN x'00ff' WHEN n % 5 = 1 THEN x'' ELSE n END AS blobs, "
        // Texts of one length, in a column that keeps that up to its end and in ones that stop.
        "printf('%05d', n) AS same_length, "
        "CASE WHEN n < 8500 THEN printf('%04d', n) WHEN n = 8600 THEN NULL ELSE 'longer' END AS longer_late, "
        "CASE WHEN n < 6000 THEN 'ab' ELSE NULL END AS null_late FROM t ORDER BY n";
    // Through a statement, and through the database with the statement made by the model.
    SQLite::Statement query(*database, sql);
    GridModel viaStatement;
    viaStatement.load(query);
    GridModel viaDatabase;
    viaDatabase.load(*database, sql);
    // Both models are checked cell by cell against a third run of the same SQL, read through
    // db::value.
    for (const GridModel* m : {&viaStatement, &viaDatabase}) {
        ASSERT_EQ(m->rowCount(), kRows);
        ASSERT_EQ(m->columnNames(), viaStatement.columnNames());
        SQLite::Statement again(*database, sql);
        // The check reads the rows in the same ORDER BY n order, so row r of the statement is row
        // r of each model.
        for (int r = 0; again.executeStep(); ++r) {
            for (int c = 0; c < again.getColumnCount(); ++c) {
                const QVariant expected = db::value(again, c);
                const QVariant got = m->value(r, c);
                ASSERT_EQ(got.typeId(), expected.typeId()) << "row " << r << " column " << c;
                ASSERT_EQ(got, expected) << "row " << r << " column " << c;
                ASSERT_EQ(got.isNull(), expected.isNull()) << "row " << r << " column " << c;
                ASSERT_EQ(m->text(r, c), num::valueText(expected)) << "row " << r << " column " << c;
            }
        }
    }

    // A statement that fails leaves the rows loaded before.
    EXPECT_THROW(viaDatabase.load(*database, "SELECT no_such_column FROM t"), SQLite::Exception);
    db::exec(*database, "CREATE TABLE one (v INTEGER CHECK (v > 0))");
    // This statement fails on its first step, through the CHECK constraint on v, before any row
    // could replace the old ones.
    EXPECT_THROW(viaDatabase.load(*database, "INSERT INTO one VALUES (0) RETURNING v"), SQLite::Exception);
    EXPECT_EQ(viaDatabase.rowCount(), kRows);
    // Both failures keep all 9000 rows of the earlier load, down to the last one.
    EXPECT_EQ(viaDatabase.value(kRows - 1, 0), qlonglong(kRows - 1));
}

// Texts read from a statement are compared, sorted, searched and summed as the texts they decode to: a model
// loaded from the database does exactly what a model given the same values does.
TEST(GridModel, LoadedTextsBehaveAsTheValuesTheyDecodeTo)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    db::exec(*database, "CREATE TABLE t (n INTEGER, v)");
    // Bytes that decode to U+FFFD both from its own encoding and from broken sequences; texts that differ only
    // in case or in "ё", and Cyrillic letters beyond "а".."я"; numbers and dates written as texts; empty texts
    // and nulls.
    const char* const texts[] = {"efbfbd",
                                 "ff",
                                 "41ff",
                                 "d0",
                                 "",
                                 "20",
                                 "d081d0b6",
                                 "d0b5d0b6",
                                 "d095d096",
                                 "3132 2c35",
                                 "2d31",
                                 "30312e30322e32303234",
                                 "323032332d31322d3331",
                                 "332e312e32303234",
                                 "efbbbfd0b0",
                                 "d082",
                                 "d192",
                                 "d191",
                                 "d1a0d1a1",
                                 "5ad18f",
                                 "d091d0b8d0bdd182",
                                 "41",
                                 "61",
                                 "00"};
    SQLite::Statement insert(*database, "INSERT INTO t VALUES (:n, CAST(:b AS TEXT))");
    Rows given;
    for (int i = 0; i < 60; ++i) {
        insert.reset();
        db::bind(insert, ":n", qlonglong(i));
        QVariant expected;
        // Every seventh row from row 3 binds a null instead of bytes.
        if (i % 7 == 3) {
            insert.bind(":b");
        } else {
            // Spaces in a hex string are removed before it is decoded.
            const QByteArray bytes = QByteArray::fromHex(QByteArray(texts[i % std::size(texts)]).replace(' ', ""));
            insert.bind(":b", bytes.constData(), int(bytes.size()));
            // The expected value is what QString::fromUtf8 gives for the bytes, with an empty byte
            // string kept as an empty but not null text.
            expected = bytes.isEmpty() ? QString("") : QString::fromUtf8(bytes);
        }
        insert.exec();
        given.push_back({qlonglong(i), expected});
    }
    SQLite::Statement query(*database, "SELECT n, v FROM t ORDER BY n");
    GridModel loaded;
    loaded.load(query);
    GridModel byCode;
    // byCode gets the same values given directly and serves as the reference for every operation
    // below.
    byCode.setRows({"n", "v"}, given);
    ASSERT_EQ(loaded.rowCount(), byCode.rowCount());

    // Compares both columns of both models row by row, as shown after the latest operation.
    const auto same = [&](const char* what) {
        ASSERT_EQ(loaded.rowCount(), byCode.rowCount()) << what;
        for (int r = 0; r < loaded.rowCount(); ++r) {
            ASSERT_EQ(loaded.value(r, 0), byCode.value(r, 0)) << what << ", row " << r;
            ASSERT_EQ(loaded.value(r, 1), byCode.value(r, 1)) << what << ", row " << r;
        }
    };
    // Each sort kind is set on both models and sorted descending, so the loaded texts must sort
    // exactly as their decoded values.
    for (const SortKind kind : {SortKind::Text, SortKind::Number, SortKind::Date, SortKind::NumberOrDate}) {
        for (GridModel* m : {&loaded, &byCode}) {
            m->setSortKind("v", kind);
            m->sort(1, Qt::DescendingOrder);
        }
        same("sorted");
    }
    for (const QString& needle :
         {QString("ё"), QString("Ђ"), QString("ѡ"), QString("a"), QString(QChar(0xFFFD)), QString(" "), QString("")}) {
        for (GridModel* m : {&loaded, &byCode})
            m->setFilter("v", needle);
        // Both models must show the same rows and find the same first row that begins with each
        // needle.
        same("filtered");
        EXPECT_EQ(loaded.findPrefix(1, needle), byCode.findPrefix(1, needle));
    }
    for (GridModel* m : {&loaded, &byCode})
        m->clearFilters();
    // Each value's shown text must be found at the same row in both models, the nulls' empty text
    // included.
    for (const auto& row : given) {
        const QString text = num::valueText(row[1]);
        EXPECT_EQ(loaded.findText(1, text), byCode.findText(1, text)) << text.toStdString();
    }
    // Texts that no row is given as, including a lone surrogate and a byte-order mark before a
    // letter: both models must agree on them, whatever they return.
    for (const QString& text : {QString("Z"), QString(QChar(0xD800)), QString(QChar(0xFEFF)) + "а"})
        EXPECT_EQ(loaded.findText(1, text), byCode.findText(1, text)) << text.toStdString();
    // The sum of a text column must come out the same from the loaded and the given texts.
    for (GridModel* m : {&loaded, &byCode})
        m->setFooterSum(1);
    EXPECT_EQ(loaded.footerText(1), byCode.footerText(1));
}

// A reload never holds two lists: the rows, keys and orders of the last load go before the new rows are stored,
// so that the peak of a reload is about what the model held, not twice that.
TEST(GridModel, AReloadLetsTheOldRowsGoBeforeItStoresTheNewOnes)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    constexpr int kRows = 40000;
    fillProducts(*database, kRows);
    size_t peak = 0;
    registerHeapProbe(*database, &peak);
    // probe() runs once per row while the statement steps, so the peak is the largest heap size
    // seen while a load reads.
    const std::string sql = "SELECT n, name, price, probe() AS p FROM t";

    GridModel m;
    // Keys for name are made with each load, so they are part of what a load holds and of what a
    // reload must let go.
    m.setKeysAtLoad("name");
    const size_t empty = heapBytes();
    // Load, sort by price and filter by name, so that what the model holds includes the rows, the
    // keys, an order and the filtered rows.
    m.load(*database, sql);
    m.setSortKind("price", SortKind::Number);
    m.sort(2);
    m.setFilter("name", "таб");
    const size_t held = heapBytes();
    ASSERT_GT(held, empty);
    // list is all the model holds after the load, the sort and the filter.
    const size_t list = held - empty;

    for (int reload = 0; reload < 3; ++reload) {
        peak = 0;
        const size_t before = heapBytes();
        m.load(*database, sql);
        ASSERT_EQ(m.rowCount(), kRows);
        // While the rows are read, the heap may rise above its size before the reload by less than
        // a quarter of that list.
        EXPECT_LT(double(peak), double(before) + 0.25 * double(list))
            << "reload " << reload << ": the list held " << list << " bytes, the reload rose by "
            << (peak > before ? peak - before : 0);
        // After sorting again the heap must stay within a tenth of a list of what the first load
        // held, so the three reloads do not add up.
        m.sort(2);
        EXPECT_LT(double(heapBytes()), double(held) + 0.1 * double(list)) << "reload " << reload;
    }
    // Sorted ascending as numbers, the first row has a price of 0,50, held by the rows where i %
    // 977 == 0.
    EXPECT_EQ(m.text(0, 2), "0,50");
}

// A step that fails once rows were read leaves the model empty, its reset ended; one that fails at the first row
// leaves the rows loaded before (as the preceding test shows).
TEST(GridModel, AReadThatBreaksOffLeavesAnEmptyModel)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    fillProducts(*database, 2000);
    // fail_at(a, b) raises an SQL error on the row where a equals b and returns 0 on every other
    // row.
    sqlite3_create_function(
        database->getHandle(), "fail_at", 2, SQLITE_UTF8, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** argv) {
            if (sqlite3_value_int(argv[0]) == sqlite3_value_int(argv[1]))
                sqlite3_result_error(context, "broken off", -1);
            else
                sqlite3_result_int(context, 0);
        },
        nullptr, nullptr);
    GridModel m;
    m.load(*database, "SELECT n, name FROM t");
    // The spies start after the first load, so they count only the resets of the failing loads.
    QSignalSpy aboutToReset(&m, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    for (const bool byStatement : {false, true}) {
        // Read as the table is scanned (no ORDER BY, whose sort would meet the failure before the first row).
        const std::string sql = "SELECT n, name, fail_at(n, 1500) FROM t";
        // On the statement path the model is loaded just before, so there are rows the failure
        // could leave behind.
        if (byStatement) {
            m.load(*database, "SELECT n, name FROM t");
            SQLite::Statement query(*database, sql);
            EXPECT_THROW(m.load(query), SQLite::Exception);
        } else {
            EXPECT_THROW(m.load(*database, sql), SQLite::Exception);
        }
        // The failure comes at n = 1500, after rows 0 to 1499 were read, so the model ends empty
        // rather than holding old rows or part of the new ones.
        EXPECT_EQ(m.rowCount(), 0);
        EXPECT_EQ(m.columnCount(), 0);
        // text() on an empty model gives an empty text rather than failing.
        EXPECT_TRUE(m.text(0, 0).isEmpty());
        // Every reset begun was ended, even though the load threw.
        EXPECT_EQ(aboutToReset.count(), reset.count());
    }
    // The model loads normally after the failures.
    m.load(*database, "SELECT n, name FROM t WHERE n < 3 ORDER BY n");
    EXPECT_EQ(column(m, 0), QStringList({"0", "1", "2"}));
}

// A column whose keys come with the load: its first filter after a load makes no keys, and it filters the rows
// of that load, as one whose keys come with the first filter does.
TEST(GridModel, KeysMadeWithTheLoadSpareTheFirstFilter)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    constexpr int kRows = 30000;
    fillProducts(*database, kRows);
    GridModel atLoad;
    atLoad.setKeysAtLoad("name");
    GridModel atFilter;
    // Heap growth across the first setFilter after a load, taken as what that filter made.
    const auto firstFilterGrowth = [](GridModel& m, const QString& needle) {
        const size_t before = heapBytes();
        m.setFilter("name", needle);
        return double(heapBytes()) - double(before);
    };
    // Once over all rows and once over every other row, so the keys made must follow each load's
    // rows.
    for (const char* where : {"", " WHERE n % 2 = 0"}) {
        const std::string sql = std::string("SELECT n, name FROM t") + where;
        atLoad.load(*database, sql);
        // Filters stay across loads, so atFilter's filter is cleared first; its keys are then made
        // by the filter that is measured.
        atFilter.clearFilters();
        atFilter.load(*database, sql);
        const double made = firstFilterGrowth(atFilter, "товар 1");
        const double spared = firstFilterGrowth(atLoad, "товар 1");
        // Names run to some thirty characters, so keys for even half the rows make more than 30 *
        // kRows / 2 bytes.
        EXPECT_GT(made, 30.0 * kRows / 2) << "keys of some thirty characters a row";
        EXPECT_LT(spared, made / 4);
        EXPECT_EQ(atLoad.rowCount(), atFilter.rowCount());
        EXPECT_EQ(column(atLoad, 0), column(atFilter, 0));
        // Cleared, so the next load's first filter on atLoad is again a first filter.
        atLoad.clearFilters();
    }
}

TEST(GridModel, FiltersAndFormattersStayWithTheColumnNameAcrossLoads)
{
    GridModel m;
    fillNames(m, {"Аспирин", "Бинт"});
    m.setFilter("Наименование", "бин");
    m.setFormatter("id", [](const QVariant& v) { return "#" + v.toString(); });
    ASSERT_EQ(m.rowCount(), 1);

    // The new rows are filtered by the text on Наименование and formatted by the formatter on id,
    // both kept by column name.
    m.setRows({"id", "Наименование"}, {{1, "бинт"}, {2, "Вата"}, {3, "Бинты"}});
    EXPECT_EQ(column(m, 1), QStringList({"бинт", "Бинты"}));
    EXPECT_EQ(m.displayText(0, 0), "#1");
    // The filter is looked up by a column name that differs only in case.
    EXPECT_EQ(m.filterText("наименование"), QString("бин"));

    // isoDateFormat turns yyyy-mm-dd into dd.mm.yyyy and leaves a blank as it is.
    EXPECT_EQ(isoDateFormat()(QString("2024-03-09")), "09.03.2024");
    EXPECT_EQ(isoDateFormat()(QString(" ")), " ");
    // decimalsFormat(2) rounds 0.625 to 0,63, pads the text 95 to 95,00 and gives an empty text
    // for null.
    EXPECT_EQ(decimalsFormat(2)(0.625), "0,63");
    EXPECT_EQ(decimalsFormat(2)(QString("95")), "95,00");
    EXPECT_EQ(decimalsFormat(2)(QVariant()), "");
    // A column with no filter gives no filter text at all, which is not the same as an empty one.
    EXPECT_FALSE(m.filterText("id").has_value());
}

// A window's own filter on a column and the column's filter (the grid's filter row) are two conditions: each is
// set, replaced and cleared without touching the other, and a row must pass both.
TEST(GridModel, AnOwnFilterAndTheColumnFilterBothHold)
{
    GridModel m;
    fillNames(m, {"Аспирин", "Аскорбинка", "Бинт", "Аспирин Кардио"});
    // An own filter is held under an owner name, here box, together with the column.
    m.setOwnFilter("box", "Наименование", "асп");
    EXPECT_EQ(column(m, 1), QStringList({"Аспирин", "Аспирин Кардио"}));
    EXPECT_FALSE(m.filterText("Наименование").has_value()) << "the column's own filter is not the box's";
    EXPECT_EQ(m.ownFilterText("box", "наименование"), QString("асп"));

    const struct {
        const char* columnFilter; // nullptr: cleared
        QStringList shown;
    } steps[] = {
        {"кард", {"Аспирин Кардио"}},        // narrows within the box's filter
        {"бин", {}},                         // replaces the column filter, the box's still holds
        {"", {"Аспирин", "Аспирин Кардио"}}, // an empty column filter leaves out only names that are null
        {nullptr, {"Аспирин", "Аспирин Кардио"}},
        {"ин", {"Аспирин", "Аспирин Кардио"}},
    };
    // Each step sets or clears only the column filter and checks that the box's text is unchanged.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.columnFilter ? step.columnFilter : "(cleared)");
        if (step.columnFilter)
            m.setFilter("Наименование", QString::fromUtf8(step.columnFilter));
        else
            m.clearFilter("Наименование");
        EXPECT_EQ(column(m, 1), step.shown);
        EXPECT_EQ(m.ownFilterText("box", "Наименование"), QString("асп"));
    }

    // The box changes: the column filter stays; both are kept across a load.
    m.setOwnFilter("box", "Наименование", "а");
    EXPECT_EQ(column(m, 1), QStringList({"Аспирин", "Аскорбинка", "Аспирин Кардио"}));
    // Of the new rows only Ватин contains both the box's а and the column filter ин.
    m.setRows({"id", "Наименование"}, {{1, "Бинт"}, {2, "Ватин"}, {3, "Вата"}});
    EXPECT_EQ(column(m, 1), QStringList({"Ватин"}));
    m.clearOwnFilter("box", "Наименование");
    // With the box's filter gone, ин alone shows Бинт and Ватин.
    EXPECT_EQ(column(m, 1), QStringList({"Бинт", "Ватин"}));
    m.setOwnFilter("box", "Наименование", "т");
    // clearFilters removes own filters as well as column filters.
    m.clearFilters();
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_FALSE(m.ownFilterText("box", "Наименование").has_value());
}

TEST(GridModel, SortsEachKindByValueWithUnparsableTextsLast)
{
    // Each case gives its values in the order loaded and the texts expected ascending. Descending
    // must be the exact reverse, so nulls come first ascending and unparsable texts last.
    struct Case {
        const char* label;
        SortKind kind;
        std::vector<QVariant> values;
        QStringList ascending;
    } cases[] = {
        {"numbers written with a comma",
         SortKind::Number,
         {"95,00", "120,00", "5", "abc", QVariant(), "7,5", "-1"},
         {"", "-1", "5", "7,5", "95,00", "120,00", "abc"}},
        {"dates as shown and as stored",
         SortKind::Date,
         {"01.02.2024", "15.01.2024", "2023-12-31", "garbage", "3.1.2024", "31.02.2024"},
         {"2023-12-31", "3.1.2024", "15.01.2024", "01.02.2024", "31.02.2024", "garbage"}},
        {"numbers before dates",
         SortKind::NumberOrDate,
         {"10", "01.01.2020", "2", "xyz", "1,5"},
         {"1,5", "2", "10", "01.01.2020", "xyz"}},
        {"names by the Russian collation",
         SortKind::Text,
         {"яблоко", "Ёж", "ель", "Апельсин", "ежевика", "АСТРА"},
         {"Апельсин", "АСТРА", "Ёж", "ежевика", "ель", "яблоко"}},
        {"stored numbers", SortKind::Auto, {10.5, qlonglong(2), QVariant(), -1.0}, {"", "-1", "2", "10,5"}},
        {"mixed values fall back to text", SortKind::Auto, {qlonglong(10), "9", qlonglong(100)}, {"10", "100", "9"}},
    };
    for (const Case& c : cases) {
        Rows rows;
        for (const QVariant& v : c.values)
            rows.push_back({v});
        GridModel m;
        m.setRows({"v"}, rows);
        m.setSortKind("v", c.kind);
        m.sort(0, Qt::AscendingOrder);
        EXPECT_EQ(column(m, 0), c.ascending) << c.label;
        m.sort(0, Qt::DescendingOrder);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(column(m, 0), descending) << c.label;
        // clearSort brings back the order the rows were given in, so row 0 holds the first value.
        m.clearSort();
        EXPECT_EQ(m.value(0, 0), c.values.front()) << c.label;
    }
}

// Sorting many rows gives exactly what a stable sort of them by their keys gives, in both directions and after
// any number of clicks: texts that agree on long prefixes, differ in case, hold zero units or end early, with
// nulls among them; numbers with repeats, -0 and 0, nulls. Enough rows for every way the sort takes. The same
// with the orders made by the load (the sort kinds set before the rows come, or changed after the load), whose
// first sort then makes nothing of its own.
TEST(GridModel, ManyRowsSortAsAStableSortOfTheirKeys)
{
    // A fixed seed makes every run use the same rows.
    std::mt19937 random(20240521);
    // The prefixes share long starts, and one holds a zero unit, so comparisons must run past it.
    const QStringList prefixes = {"",
                                  "Ас",
                                  "аспирин",
                                  "АСПИРИН ",
                                  "Аспирин кардио таб.",
                                  "Аспирин кардио таб. п/о 100мг №",
                                  QString("абв") + QChar(0) + "где"};
    const QString alphabet = QString("аАбБёЁеЕzZ 1№") + QChar(0);
    const auto text = [&] {
        QString t = prefixes[int(random() % prefixes.size())];
        const int tail = int(random() % 12);
        for (int i = 0; i < tail; ++i)
            t += alphabet[int(random() % alphabet.size())];
        return t;
    };
    for (const int count : {40, 3000, 80000}) {
        Rows rows;
        for (int i = 0; i < count; ++i) {
            // n runs from -25 to 24 and is halved; half the zeros become -0.0, which must sort as
            // equal to 0.
            const int n = int(random() % 50) - 25;
            rows.push_back({random() % 17 == 0 ? QVariant() : QVariant(text()),
                            random() % 13 == 0 ? QVariant() : QVariant(n == 0 && random() % 2 ? -0.0 : n * 0.5)});
        }
        // AtFirstSort makes orders at the first sort, AtLoad sets kinds and orders before the rows
        // come, and AtLoadKindsAfter asks for orders at load but sets the kinds only afterwards.
        enum class Order { AtFirstSort, AtLoad, AtLoadKindsAfter };
        for (const Order made : {Order::AtFirstSort, Order::AtLoad, Order::AtLoadKindsAfter}) {
            GridModel m;
            if (made == Order::AtLoad) {
                m.setSortKind("t", SortKind::Text);
                m.setSortKind("n", SortKind::Number);
            }
            if (made != Order::AtFirstSort) {
                m.setOrderAtLoad("t");
                m.setOrderAtLoad("n");
            }
            m.setRows({"t", "n"}, rows);
            // The kinds are set again for every variant, so all sorts use Text and Number.
            m.setSortKind("t", SortKind::Text);
            m.setSortKind("n", SortKind::Number);
            const int label = int(made);
            // The keys: group (null first), then the folded text or the number.
            std::vector<QString> folded;
            for (const auto& row : rows)
                folded.push_back(db::foldKey(row[0].toString()));
            // Expected orders are computed once for each column and direction and then reused.
            std::map<std::pair<int, int>, std::vector<int>> wanted;
            const auto expected = [&](int c, Qt::SortOrder order) -> const std::vector<int>& {
                std::vector<int>& index = wanted[{c, int(order)}];
                if (!index.empty())
                    return index;
                index.resize(size_t(count));
                std::iota(index.begin(), index.end(), 0);
                // Nulls come first, then numbers by double value or texts by their db::foldKey key
                // compared code unit by code unit.
                const auto less = [&](int a, int b) {
                    const QVariant& x = rows[size_t(a)][size_t(c)];
                    const QVariant& y = rows[size_t(b)][size_t(c)];
                    if (x.isNull() || y.isNull())
                        return x.isNull() && !y.isNull();
                    if (c == 1)
                        return x.toDouble() < y.toDouble();
                    return folded[size_t(a)].compare(folded[size_t(b)]) < 0;
                };
                // Descending stable-sorts by the reversed comparison, so rows with equal keys keep
                // their load order both ways.
                if (order == Qt::AscendingOrder)
                    std::stable_sort(index.begin(), index.end(), less);
                else
                    std::stable_sort(index.begin(), index.end(), [&](int a, int b) { return less(b, a); });
                return index;
            };
            // The columns alternate and each takes both directions twice, covering repeated clicks
            // and returns to a column.
            for (const int c : {0, 1, 0, 1}) {
                for (const Qt::SortOrder order :
                     {Qt::AscendingOrder, Qt::DescendingOrder, Qt::DescendingOrder, Qt::AscendingOrder}) {
                    const size_t before = heapBytes();
                    m.sort(c, order);
                    const double made = double(heapBytes()) - double(before);
                    // With orders made at load and 80000 rows, a sort must allocate less than one
                    // byte per row.
                    if (label == int(Order::AtLoad) && count == 80000) {
                        EXPECT_LT(made, count) << "column " << c << ": its order came with the load";
                    }
                    const std::vector<int> want = expected(c, order);
                    std::vector<int> got;
                    for (int r = 0; r < m.rowCount(); ++r)
                        got.push_back(m.sourceRow(r));
                    ASSERT_EQ(got, want) << count << " rows, column " << c << (order ? ", descending" : ", ascending")
                                         << ", orders made " << label;
                }
            }
        }
    }
}

TEST(GridModel, TextSortAgreesWithTheDatabaseCollationAndIsStable)
{
    // Pairs and triples that differ only in case or ё, so db::compareRu counts some of them equal.
    const QStringList names = {"Ёж", "еж", "ЕЖ", "ёлка", "Елка", "абв", "АБВ", "ёё", "ее", "Я", "я", "z", "Z", "1"};
    Rows rows;
    for (int i = 0; i < names.size(); ++i)
        rows.push_back({names[i], qlonglong(i)});
    GridModel m;
    m.setRows({"name", "id"}, rows);
    m.sort(0, Qt::AscendingOrder);
    for (int r = 1; r < m.rowCount(); ++r) {
        // Neighbours must never be out of order by db::compareRu, and rows it counts equal must
        // have rising ids.
        const int cmp = db::compareRu(m.text(r - 1, 0), m.text(r, 0));
        EXPECT_LE(cmp, 0) << m.text(r - 1, 0).toStdString() << " / " << m.text(r, 0).toStdString();
        if (cmp == 0) {
            EXPECT_LT(m.value(r - 1, 1).toLongLong(), m.value(r, 1).toLongLong()) << "equal names keep load order";
        }
    }
    m.sort(0, Qt::DescendingOrder);
    for (int r = 1; r < m.rowCount(); ++r)
        if (db::compareRu(m.text(r - 1, 0), m.text(r, 0)) == 0) {
            EXPECT_LT(m.value(r - 1, 1).toLongLong(), m.value(r, 1).toLongLong()) << "also when descending";
        }
}

TEST(GridModel, SortAndFilterCombineInEitherOrder)
{
    GridModel m;
    fillNames(m, {"Бинт 2", "Аспирин", "Бинт 1", "Вата", "бинт 3"});
    // The sort comes before the filter, and the filtered rows keep the descending order.
    m.sort(1, Qt::DescendingOrder);
    m.setFilter("Наименование", "бинт");
    EXPECT_EQ(column(m, 1), QStringList({"бинт 3", "Бинт 2", "Бинт 1"}));
    m.clearFilters();
    // Clearing the filter brings all rows back within the descending sort.
    EXPECT_EQ(column(m, 1), QStringList({"Вата", "бинт 3", "Бинт 2", "Бинт 1", "Аспирин"}));
    // Вата, given as row 3, is shown first.
    EXPECT_EQ(m.sourceRow(0), 3);
    // Аспирин, given as row 1, is shown last, at row 4.
    EXPECT_EQ(m.rowOfSource(1), 4);
}

TEST(GridModel, QuickSearchFindsTheFirstRowShownThatBeginsWithTheText)
{
    GridModel m;
    fillNames(m, {"Парацетамол", "АСПИРИН", "аспаркам", "Ёршик", QString(), "Аспирин-С"});
    m.sort(1, Qt::AscendingOrder); // null, аспаркам, АСПИРИН, Аспирин-С, Ёршик, Парацетамол
    const int name = 1;
    // The prefix matches without regard to case.
    EXPECT_EQ(m.text(m.findPrefix(name, "асПИ"), name), "АСПИРИН");
    EXPECT_EQ(m.text(m.findPrefix(name, "ас"), name), "аспаркам");
    // ер finds Ёршик, so ё and е also count as one letter in a prefix.
    EXPECT_EQ(m.text(m.findPrefix(name, "ер"), name), "Ёршик");
    // Starting after the first match finds the next one.
    EXPECT_EQ(m.text(m.findPrefix(name, "аспи", m.findPrefix(name, "аспи") + 1), name), "Аспирин-С");
    EXPECT_EQ(m.findPrefix(name, "цет"), -1) << "a prefix, not a substring";
    // findText on the id 3, given with Ёршик, lands on the same shown row as the prefix ёр.
    EXPECT_EQ(m.findText(0, "3"), m.findPrefix(name, "ёр"));
    m.setFilter("Наименование", "с");
    EXPECT_EQ(m.findPrefix(name, "пара"), -1) << "rows filtered out are not found";
}

TEST(GridModel, FooterSumsTheRowsShown)
{
    GridModel m;
    m.setRows({"Наименование", "Колво", "Сумма", "Цена"}, {{"Аспирин", qlonglong(2), 10.5, "95,00"},
                                                           {"Бинт", qlonglong(3), QVariant(), "1,5"},
                                                           {"Вата", qlonglong(5), 0.25, "нет"},
                                                           {"Аскорбинка", QVariant(), "12,5", " "}});
    // A fixed text, which takes centred alignment.
    m.setFooterText(0, "Итого:");
    m.setFooterSum(1);
    // This sum is shown through a formatter, with a dot and two decimals.
    m.setFooterSum(2, [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); });
    m.setFooterSum(3);
    QSignalSpy changed(&m, &GridModel::footerChanged);

    EXPECT_EQ(m.footerText(0), "Итого:");
    EXPECT_EQ(m.footerAlignment(0), Qt::AlignHCenter);
    // 2 + 3 + 5 = 10; the null quantity adds nothing.
    EXPECT_EQ(m.footerText(1), "10");
    // 10.5 + 0.25 + 12.5 = 23.25, where 12,5 is a text and the null adds nothing.
    EXPECT_EQ(m.footerText(2), "23.25") << "texts with a comma count as numbers";
    // 95,00 + 1,5 = 96,5; the texts нет and a single blank add nothing.
    EXPECT_EQ(m.footerText(3), "96,5");
    EXPECT_EQ(m.footerAlignment(3), Qt::AlignRight);
    // A column past the last has an empty footer.
    EXPECT_EQ(m.footerText(3 + 1), "");

    // The filter ас keeps Аспирин and Аскорбинка, so the quantity sums 2 and a null, and Сумма
    // sums 10.5 and 12.5.
    m.setFilter("Наименование", "ас");
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m.footerText(1), "2");
    EXPECT_EQ(m.footerText(2), "23.00");
    m.setFilter("Наименование", "нет такого");
    // With no row shown the sum is 0, not an empty text.
    EXPECT_EQ(m.footerText(1), "0");
    EXPECT_TRUE(m.hasFooters());
    m.clearFooters();
    EXPECT_FALSE(m.hasFooters());
}

TEST(GridModel, LayoutFractionsRoundHalvesToEven)
{
    // Each case is a fraction, a width and the expected pixels. A half rounds to the even
    // neighbour: 0.5 x 101 = 50.5 gives 50, 0.5 x 103 = 51.5 gives 52, and 0.25 x 10 = 2.5 gives
    // 2.
    struct Case {
        double fraction;
        int width;
        int pixels;
    } cases[] = {{0.5, 101, 50},   {0.5, 103, 52},    {0.25, 10, 2},     {0.25, 14, 4},     {0.05, 1010, 50},
                 {0.05, 1030, 52}, {0.36, 1000, 360}, {0.035, 1010, 35}, {0.055, 1000, 55}, {0.0, 500, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(layoutPixels(c.fraction, c.width), c.pixels) << c.fraction << " x " << c.width;
}

TEST(GridModel, TitleMarkerAndLooksComeThroughTheRoles)
{
    GridModel m;
    fillNames(m, {"Аспирин", "Бинт"});
    // With both flags set the header shows the title followed by " V" and is bold; with the second
    // flag false the V goes and the bold stays.
    m.setTitleMarker(1, true, true);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Наименование V");
    EXPECT_TRUE(m.isTitleBold(1));
    m.setTitleMarker(1, true, false);
    EXPECT_EQ(m.shownTitle(1), "Наименование");
    EXPECT_TRUE(m.isTitleBold(1));

    // The row styler colours only the row whose name is Бинт.
    m.setRowStyler([&](int row, CellStyle& s) {
        if (m.text(row, "Наименование") == "Бинт")
            s.background = winColor(65535);
    });
    m.setCellStyler([](int, int column, CellStyle& s) { s.bold = column == 1; });
    EXPECT_EQ(m.data(m.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
    // A cell whose style is left at its defaults gives no role value, even where the cell styler
    // set bold to false.
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(m.data(m.index(0, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::FontRole).isValid());
    // As the asserted pairs show, winColor reads the low byte as red: 65535 gives (255, 255, 0)
    // and 16760576 gives (0, 191, 255).
    EXPECT_EQ(winColor(16760576), QColor(0, 191, 255));

    m.setRowNumbers(true);
    // Row numbers in the vertical header count from 1.
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), "2");

    m.setRows({"x"}, {{1}});
    EXPECT_FALSE(m.isTitleBold(0)) << "a reload gives plain titles";
}

// The keys of texts kept as UTF-8 are folded from their bytes where they can be: every text, however its bytes
// are formed, is filtered as db::foldKey folds the text it decodes to.
TEST(GridModel, KeysOfLoadedTextsAreTheDatabaseFold)
{
    TempDir dir;
    auto database = db::open(dir.file("base.abs"));
    db::exec(*database, "CREATE TABLE t (n INTEGER, v)");
    // Signs of two and three bytes ("№", "°", "µ", "±", "–"), letters that change in case (À, İ, Kelvin sign, Ω),
    // Cyrillic beyond а..я, an overlong form, an encoded surrogate, a character beyond 16 bits, non-characters,
    // byte-order marks at the start and inside, a cut sequence and a lone continuation byte.
    const char* const texts[] = {"d090d0a1d09f20e2849632",
                                 "c2b0c2b5c2b1",
                                 "e28093d0b0",
                                 "c380c3a0",
                                 "c4b0",
                                 "e284aa4b6b",
                                 "cea9cf89",
                                 "d080d08fd190d19f",
                                 "c0af41",
                                 "eda080",
                                 "f09f9880d090",
                                 "efbfbeefbfbf",
                                 "efbbbfd090",
                                 "41efbbbfd090",
                                 "e284",
                                 "80d090",
                                 "ed9fbfee8080",
                                 "d081d191"};
    SQLite::Statement insert(*database, "INSERT INTO t VALUES (:n, CAST(:b AS TEXT))");
    QStringList decoded;
    for (int i = 0; i < int(std::size(texts)); ++i) {
        const QByteArray bytes = QByteArray::fromHex(texts[i]);
        insert.reset();
        db::bind(insert, ":n", qlonglong(i));
        insert.bind(":b", bytes.constData(), int(bytes.size()));
        insert.exec();
        decoded << QString::fromUtf8(bytes);
    }
    // Keys are made at the first filter on one pass and with the load on the other.
    for (const bool atLoad : {false, true}) {
        GridModel m;
        m.setKeysAtLoad("v", atLoad);
        m.load(*database, "SELECT n, v FROM t ORDER BY n");
        // The needles are every decoded text, plus single characters that differ in case or form
        // from ones the texts hold.
        QStringList needles = decoded;
        needles << "№"
                << "µ"
                << "à"
                << "i"
                << "k"
                << "ω"
                << "ѐ"
                << "е" << QString(QChar(0xFFFD));
        for (const QString& needle : needles) {
            m.setFilter("v", needle);
            // Ids whose decoded text, folded by db::foldKey, contains the folded needle.
            QStringList expected;
            for (int i = 0; i < decoded.size(); ++i)
                if (db::foldKey(decoded[i]).contains(db::foldKey(needle)))
                    expected << QString::number(i);
            EXPECT_EQ(column(m, 0), expected) << needle.toStdString();
        }
    }
}

TEST(GridModel, FoldedKeysAreTheDatabaseFold)
{
    // Texts across scripts, with special casings, ligatures, characters beyond 16 bits,
    // punctuation and an empty text.
    const QStringList texts = {
        "АСПИРИН УПСА №20", "Ёлка ёлка", "Paracetamol 500MG",   "ЀЂЃ Ѐѐ", "İstanbul", "ΣΊΣΥΦΟΣ", "Ⅻ Ⓐ ǅ",
        "Straße",           "𐐀𐐨",        "1,5% [р-р] \"тест\"", "",       "ⅰ ß ŉ",    "Ĳ Ǆ ǈ"};
    // foldText must give exactly what db::foldKey gives for each text.
    for (const QString& t : texts)
        EXPECT_EQ(GridModel::foldText(t), db::foldKey(t)) << t.toStdString();
}
