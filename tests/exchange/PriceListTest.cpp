/*
 * Checks the pricelist functions that a price update is built from: choosing the file by price
 * number, computing a line's prices from discount and pharmacy margin, telling a stale server file
 * by its date, verifying the download and the version file, inflating the zlib stream, and loading
 * the semicolon text into the price table. The loads run on a temporary database made by
 * schema::createStartupTables (PriceDb), with text built by priceFields and priceFile, and they
 * check that any failure keeps the previous list. The text layer is also tested on its own.
 * Decoder turns Windows-1251, UTF-8 or UTF-16 bytes into UTF-8, and LineSplitter cuts lines under
 * kMaxLine whatever pieces they arrive in. UnpackStream returns the line count that lets LoadPrice
 * read its input only once.
 */
#include "app/exchange/PriceList.h"
#include "app/exchange/PriceText.h"

#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "support/DecimalCommaLocale.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <zlib.h>

namespace
{

using pricelist::PriceError;

// ---------------------------------------------------------------- which file

TEST(PriceFile, ChosenByPriceNumber)
{
    // Numbers 0, 1 and 2 have named files, and n from 3 up maps to Price(n-1): 8 gives Price7 and
    // 25 gives Price26. A leading space or zero is accepted, so " 4" gives Price3 and "03" gives
    // Price2.
    const struct {
        const char* number;
        const char* file;
    } cases[] = {
        {"0", "PriceOb.abf"},  {"1", "PriceMax.abf"}, {"2", "PriceMin.abf"}, {"3", "Price2.abf"},
        {"8", "Price7.abf"},   {"9", "Price8.abf"},   {"10", "Price11.abf"}, {"11", "Price12.abf"},
        {"25", "Price26.abf"}, {" 4", "Price3.abf"},  {"03", "Price2.abf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(pricelist::priceFileName(QString::fromLatin1(c.number)), QString::fromLatin1(c.file));
    }
    // A negative, empty, non-numeric or fractional number throws PriceError instead of picking a
    // file.
    for (const char* bad : {"-1", "", "x", "1.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(pricelist::priceFileName(QString::fromLatin1(bad)), PriceError);
    }
}

// ---------------------------------------------------------------- prices

TEST(PricePrices, DiscountMarginAndRounding)
{
    // `p` is the price text, read with a point or a comma. `price` is p changed by the discount
    // percent and shown with two decimals and a comma. `pharmacy` is raised by the margin and
    // rounded up to a whole number, and is absent when the margin is negative. For example, 81
    // with margin 25 gives 101,25, which becomes 102,00; 99,99 with discount 10 gives 109,989,
    // shown as 109,99 and rounded up to 110,00.
    const struct {
        const char* p;
        double discount;
        double margin;
        double pricebs;
        const char* price;
        const char* pharmacy; // nullptr: none
    } cases[] = {
        {"100", -5, -1, 100, "95,00", nullptr},
        {"80", 0, 25, 80, "80,00", "100,00"},
        {"81", 0, 25, 81, "81,00", "102,00"}, // r = 101,25
        {"12.5", 0, -1, 12.5, "12,50", nullptr},
        {"12,5", 0, -1, 12.5, "12,50", nullptr},
        {"123456.78", 0, -1, 123456.78, "123456,80", nullptr},
        {"0.625", 0, -1, 0.625, "0,63", nullptr},    // half away from zero on the exact value
        {"99.99", 10, 0, 99.99, "109,99", "110,00"}, // 109,989 -> 109,99; a fraction goes up
        {"50", 0, 0, 50, "50,00", "50,00"},          // a whole value stays
        {"200", -100, 10, 200, "0,00", "0,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        // The results keep seven significant digits before the two decimals are written, so
        // 123456,78 becomes 123456,8 and is shown as 123456,80.
        const auto r = pricelist::linePrices(QString::fromLatin1(c.p), c.discount, c.margin);
        EXPECT_DOUBLE_EQ(r.pricebs, c.pricebs);
        EXPECT_EQ(r.price, QString::fromLatin1(c.price));
        if (c.pharmacy) {
            ASSERT_TRUE(r.pharmacy.has_value());
            EXPECT_EQ(*r.pharmacy, QString::fromLatin1(c.pharmacy));
        } else {
            EXPECT_FALSE(r.pharmacy.has_value());
        }
    }
    // A price text with two separators, or an empty one, throws the number conversion's error
    // rather than PriceError.
    EXPECT_THROW(pricelist::linePrices(QStringLiteral("1.2.3"), 0, -1), num::ConversionError);
    EXPECT_THROW(pricelist::linePrices(QString(), 0, -1), num::ConversionError);
}

TEST(PricePrices, DiscountIsTakenAsItsGeneralText)
{
    // The discount is read as the fifteen digits of its general text form; only the results take seven.
    EXPECT_EQ(pricelist::discountValue(-5), -5);
    EXPECT_EQ(pricelist::discountValue(3.14159265), 3.14159265);
    EXPECT_EQ(pricelist::discountValue(-2.00000049), -2.00000049);
    // In binary, 0,1 + 0,2 is 0,30000000000000004; fifteen digits make it exactly 0,3, and a third
    // becomes fifteen threes.
    EXPECT_EQ(pricelist::discountValue(0.1 + 0.2), 0.3);
    EXPECT_EQ(pricelist::discountValue(1.0 / 3), 0.333333333333333);
    EXPECT_EQ(pricelist::discountValue(0), 0);
    // 10008,40 less 12,3456789 % is 8772,7950...: 8772,80 with the whole discount, 8772,79 with one cut to 12,34568.
    EXPECT_EQ(pricelist::linePrices(QStringLiteral("10008.40"), -12.3456789, -1).price, QStringLiteral("8772,80"));
    // 10031,5 less 7,00000049 % is 9329,29495…, which gives 9329,29. With the discount cut to
    // seven digits, 7,000000 %, the value would sit on the half at 9329,295 instead.
    EXPECT_EQ(pricelist::linePrices(QStringLiteral("10031.5"), -7.00000049, -1).price, QStringLiteral("9329,29"));
}

// Qt takes the C library's locale from the environment; a Russian one makes "," its decimal point, and the
// discount and the prices come out the same under it.
TEST(PricePrices, DiscountAndPricesAreTheSameUnderALocaleWithADecimalComma)
{
    // DecimalCommaLocale tries to set ru_RU.UTF-8; without it the test has nothing to show and is
    // skipped.
    const DecimalCommaLocale russian;
    if (!russian.active())
        GTEST_SKIP() << "localedef could not build and set ru_RU.UTF-8";
    EXPECT_EQ(pricelist::discountValue(-15), -15);
    EXPECT_EQ(pricelist::discountValue(-12.3456789), -12.3456789);
    EXPECT_EQ(pricelist::discountValue(1.0 / 3), 0.333333333333333);
    EXPECT_EQ(pricelist::linePrices(QStringLiteral("10008.40"), -12.3456789, -1).price, QStringLiteral("8772,80"));
    // 100 less 15 % is 85,00 whatever the margin; a decimal comma in the C locale must change
    // neither the parsing nor the comma in the output.
    EXPECT_EQ(pricelist::linePrices(QStringLiteral("100"), -15, 25).price, QStringLiteral("85,00"));
}

TEST(PricePrices, Round50)
{
    // With true, a value with a fraction goes to its integer part plus one, so 120,4 gives 121 and
    // -120,4 gives -119, while a whole value stays. With false it goes up to the next half: 120,4
    // gives 120,5, 120,51 gives 121 and -120,4 gives -120.
    const struct {
        double x;
        double intPlus;
        double half;
    } cases[] = {
        {120.40, 121, 120.5}, {120.00, 120, 120},   {120.5, 121, 120.5}, {120.51, 121, 121},
        {0.01, 1, 0.5},       {-120.4, -119, -120}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(pricelist::Round50(c.x, true), c.intPlus);
        EXPECT_EQ(pricelist::Round50(c.x, false), c.half);
    }
}

// The load's own fixed form must give exactly the program's fixed texts.
TEST(PricePrices, FixedPriceMatchesTheProgramsFixedForm)
{
    // A fixed seed makes the 44018 values, and so any failure, repeatable.
    QRandomGenerator random(7);
    // Values on or beside a half in the last kept digit, large ones, negatives and zero.
    QList<double> values = {0.625,    0.125,     1.005,      2.675,  0.005,  0.015,   99999.995, 99999.994999, 9999.995,
                            100000.0, 1234567.5, 12345678.9, -0.004, -0.005, -95.125, 1e-9,      5e-3,         0.0};
    for (int k = 0; k < 4000; ++k)
        values.append(k / 8.0 + 0.0001 * (k % 3)); // exact binary halves and their neighbours
    for (int i = 0; i < 40000; ++i) {
        // bounded(8.0) lies in [0, 8), so magnitudes run from 0,01 to below 10^6; the shift by 0,2
        // makes a fifth of the values negative.
        const double magnitude = std::pow(10.0, random.bounded(8.0) - 2);
        values.append((random.generateDouble() - 0.2) * magnitude);
    }
    for (double v : values) {
        // Each value is checked at both seven and eight digits.
        for (int precision : {7, 8}) {
            const QString expected = num::fixed(v, precision);
            const QString actual = pricelist::fixedPrice(v, precision);
            if (actual != expected) {
                ADD_FAILURE() << qPrintable(QString::number(v, 'g', 17)) << " at " << precision << ": "
                              << qPrintable(actual) << " instead of " << qPrintable(expected);
                // One mismatch is enough; stopping there keeps the output to a single line.
                return;
            }
        }
    }
}

// ---------------------------------------------------------------- freshness

TEST(PriceFreshness, ModifyFactIsAUtcMomentTakenAsLocalDate)
{
    // A fixed +3 hour offset, so the local date does not depend on the machine's zone or on
    // daylight time.
    const QTimeZone moscow(3 * 3600);
    const QTimeZone utc = QTimeZone::utc();
    // The modify fact is a UTC moment. 21:30 on 12 September is 00:30 on the 13th at +3, and 23:00
    // on 31 December falls in the next year there; taken in UTC, the dates stay as written.
    const struct {
        const char* what;
        const char* reply;
        QDate local;
        QDate inUtc;
    } cases[] = {
        {"continued reply, late evening UTC",
         "250-Listing PriceOb.abf\r\n type=file;size=1024;modify=20220912213000;perm=r; PriceOb.abf\r\n250 End.\r\n",
         QDate(2022, 9, 13), QDate(2022, 9, 12)},
        {"fact right after the reply code", "250-modify=20220912101530;size=5; /PriceOb.abf\r\n250 End\r\n",
         QDate(2022, 9, 12), QDate(2022, 9, 12)},
        {"fact name in capitals, fraction of a second", " Type=file;Modify=20221231230000.123; x\r\n",
         QDate(2023, 1, 1), QDate(2022, 12, 31)},
        {"FEAT lines before the listing",
         "211-Features:\r\n MLST type*;size*;modify*;\r\n211 End\r\n250-Listing x\r\n "
         "modify=20220101000000;type=file; x\r\n250 End\r\n",
         QDate(2022, 1, 1), QDate(2022, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pricelist::mlstModifyDate(QString::fromLatin1(c.reply), moscow), c.local);
        EXPECT_EQ(pricelist::mlstModifyDate(QString::fromLatin1(c.reply), utc), c.inUtc);
    }
    // Refused: no reply, FEAT lines without a listing, a modify value too short for a date and
    // time, a fact that only ends in modify (unix.modify), and month 13.
    for (const char* bad :
         {"", "211-Features:\r\n MLST type*;size*;modify*;\r\n211 End\r\n", "250- type=file;modify=2022091221;\r\n",
          "250- unix.modify=20220912213000; x\r\n", "250- modify=20221312000000; x\r\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(pricelist::mlstModifyDate(QString::fromLatin1(bad), utc), PriceError);
    }
    // An SFTP time is already a moment: 22:00 UTC is 01:00 on the 13th at +3.
    const QDateTime sftpTime(QDate(2022, 9, 12), QTime(22, 0), QTimeZone::utc());
    EXPECT_EQ(pricelist::modificationDate(sftpTime, moscow), QDate(2022, 9, 13));
}

TEST(PriceFreshness, FileOfAnEarlierDayIsStale)
{
    // isFresh takes the server date first and today second. A server date before today is stale;
    // the same day or a later one counts as fresh.
    EXPECT_FALSE(pricelist::isFresh(QDate(2022, 9, 12), QDate(2022, 9, 13)));
    EXPECT_TRUE(pricelist::isFresh(QDate(2022, 9, 12), QDate(2022, 9, 12)));
    EXPECT_TRUE(pricelist::isFresh(QDate(2022, 9, 14), QDate(2022, 9, 13)));
    // The message takes today's date first and the server's second, with its lines separated by
    // "\n\r".
    EXPECT_EQ(pricelist::staleMessage(QDate(2022, 9, 13), QDate(2022, 9, 12)),
              QStringLiteral("Прайс-лист на сервере не актуален, обновитесь позднее\n\rТекущая дата: 13.09.2022\n\r"
                             "Дата прайс-листа на сервере: 12.09.2022"));
    // With no recorded update, the status has no date part.
    EXPECT_EQ(pricelist::staleStatus(QString()), QStringLiteral("Ваш прайс не обновлялся!!!!"));
    EXPECT_EQ(pricelist::staleStatus(QStringLiteral("12.09.2022 10:15:30")),
              QStringLiteral("Ваш прайс не обновлялся!!!! Дата Вашего прайса 12.09.2022 10:15:30"));
    EXPECT_EQ(pricelist::updateStamp(QDateTime(QDate(2022, 9, 2), QTime(8, 5, 3))),
              QStringLiteral("02.09.2022 08:05:03"));
}

TEST(PriceFreshness, DownloadSizeAndVersionFile)
{
    TempDir dir;
    dir.write("Price.abs", QByteArray(100, 'x'));
    // The size must equal the expected one exactly; a larger expected size, a negative one or a
    // missing file throws.
    EXPECT_NO_THROW(pricelist::requireCompleteDownload(dir.file("Price.abs"), 100));
    EXPECT_THROW(pricelist::requireCompleteDownload(dir.file("Price.abs"), 101), PriceError);
    EXPECT_THROW(pricelist::requireCompleteDownload(dir.file("Price.abs"), -1), PriceError);
    EXPECT_THROW(pricelist::requireCompleteDownload(dir.file("none"), 0), PriceError);

    dir.write("v1", "1.9.81\r\n1.9.80\r\n");
    dir.write("v2", "1.9.82");
    dir.write("v3", "");
    dir.write("v4", "\r\n1.9.83\r\n");
    // Only the first line counts. An empty first line gives no version even when a later line has
    // one, and so do an empty file and a missing one.
    EXPECT_EQ(pricelist::readVersionLine(dir.file("v1")), QStringLiteral("1.9.81"));
    EXPECT_EQ(pricelist::readVersionLine(dir.file("v2")), QStringLiteral("1.9.82"));
    EXPECT_EQ(pricelist::readVersionLine(dir.file("v3")), std::nullopt);
    EXPECT_EQ(pricelist::readVersionLine(dir.file("v4")), std::nullopt);
    EXPECT_EQ(pricelist::readVersionLine(dir.file("missing")), std::nullopt);
    const QString running = QStringLiteral("1.9.82");
    // The server's 1.9.81 against the running 1.9.82 offers the update; the same version, or no
    // version, offers none.
    EXPECT_TRUE(pricelist::offersUpdate(pricelist::readVersionLine(dir.file("v1")), running));
    EXPECT_FALSE(pricelist::offersUpdate(pricelist::readVersionLine(dir.file("v2")), running));
    EXPECT_FALSE(pricelist::offersUpdate(std::nullopt, running));
}

// ---------------------------------------------------------------- inflating

QByteArray compress(const QByteArray& plain)
{
    // compressBound is zlib's worst case for this input. compress2 at level 6 writes into that
    // space and sets size to the bytes used, to which out is then cut.
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(size), '\0');
    EXPECT_EQ(::compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                          reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()), 6),
              Z_OK);
    out.resize(qsizetype(size));
    return out;
}

QByteArray sampleText(int lines)
{
    // Seeded, so repeated calls give the same text and the same compressed bytes.
    QRandomGenerator random(3);
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "line " + QByteArray::number(i) + ";" + QByteArray::number(random.generate()) + "\r\n";
    return text;
}

TEST(PriceUnpack, GoodStreamInflatesWhole)
{
    TempDir dir;
    const QByteArray plain = sampleText(5000);
    const QByteArray packed = compress(plain);
    ASSERT_GT(packed.size(), 4 * 1024); // several blocks
    dir.write("Price.abs", packed);
    // A leftover Price.txt must be replaced, not appended to.
    dir.write("Price.txt", "old content that must go");
    pricelist::UnpackStream(dir.file("Price.abs"), dir.file("Price.txt"));
    EXPECT_EQ(dir.read("Price.txt"), plain);
    // The in-memory inflate gives the same text as the file-to-file one.
    EXPECT_EQ(pricelist::inflate(packed), plain);
}

TEST(PriceUnpack, ShortOrCorruptStreamIsRefused)
{
    TempDir dir;
    const QByteArray packed = compress(sampleText(5000));
    QByteArray corrupt = packed;
    // Flipping bits of a middle byte makes the stream invalid without changing its length.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut at a block boundary", packed.left(2048)},
        {"last bytes missing", packed.left(packed.size() - 3)},
        {"corrupt in the middle", corrupt},
        {"not a zlib stream", QByteArray("plain text, not compressed\r\n")},
        {"empty", QByteArray()},
    };
    // Cut, corrupt, non-zlib and empty input all throw, both from the file and in memory, and no
    // partial Price.txt is left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("Price.abs", c.bytes);
        EXPECT_THROW(pricelist::UnpackStream(dir.file("Price.abs"), dir.file("Price.txt")), PriceError);
        EXPECT_FALSE(QFile::exists(dir.file("Price.txt")));
        EXPECT_THROW(pricelist::inflate(c.bytes), PriceError);
    }
    // A missing packed file throws too.
    EXPECT_THROW(pricelist::UnpackStream(dir.file("missing.abs"), dir.file("Price.txt")), PriceError);
}

// ---------------------------------------------------------------- loading

// The 20 fields of one price line, with usable defaults.
QStringList priceFields(const QString& code, const QString& price)
{
    // As PriceLoad.LinesBecomeTypedRows reads them back, the load takes name from field 0, code 1,
    // pack 2, expiry date 3, producer 4, balance 5, price 6, the Boolean jv 9, the minimum 10,
    // dopinfo 13, EAN 15, mark 18 and deficit 19; the other fields stay empty.
    QStringList f(20, QString());
    f[0] = QStringLiteral("Товар ") + code;
    f[1] = code;
    f[2] = QStringLiteral("уп");
    f[3] = QStringLiteral("01.01.2026");
    f[4] = QStringLiteral("Завод");
    f[5] = QStringLiteral("10");
    f[6] = price;
    f[9] = QStringLiteral("0");
    f[10] = QStringLiteral("1");
    f[15] = QStringLiteral("4600000000001");
    f[18] = QStringLiteral("0");
    f[19] = QStringLiteral("0");
    return f;
}

QByteArray priceFile(const QList<QStringList>& lines)
{
    QByteArray out;
    // Each line is its fields joined by ';', encoded to Windows-1251 and ended with CR LF.
    for (const QStringList& l : lines)
        out += codepage::toCp1251(l.join(u';')) + "\r\n";
    return out;
}

// A fresh database with the startup tables in a temporary directory, plus helpers that write
// Price.txt there and load it.
struct PriceDb {
    TempDir dir;
    std::unique_ptr<SQLite::Database> database;

    PriceDb()
    {
        database = db::open(dir.file("base.abs"));
        schema::createStartupTables(*database);
    }

    int count() { return database->execAndGet("SELECT count(*) FROM price").getInt(); }
    // Codes in rowid order, which is the order in which the lines were loaded.
    QStringList codes()
    {
        QStringList out;
        SQLite::Statement q(*database, "SELECT code FROM price ORDER BY rowid");
        while (q.executeStep())
            out << db::text(q, 0);
        return out;
    }
    void load(const QList<QStringList>& lines, double discount, double margin)
    {
        dir.write("Price.txt", priceFile(lines));
        pricelist::LoadPrice(*database, dir.file("Price.txt"), discount, margin);
    }
};

TEST(PriceLoad, LinesBecomeTypedRows)
{
    PriceDb db;
    QStringList first = priceFields(QStringLiteral("A1"), QStringLiteral("100"));
    first[4] = QStringLiteral("O'Neil'");
    first[9] = QStringLiteral("True");
    first[10] = QStringLiteral("5");
    first[13] = QStringLiteral(" ");
    first[18] = QStringLiteral("1");
    // Fields past the twentieth are ignored.
    first << QStringLiteral("ignored") << QStringLiteral("also ignored");
    QStringList second = priceFields(QStringLiteral("B2"), QStringLiteral("12.5"));
    second[10] = QString(); // no minimum
    second[9] = QStringLiteral("false");
    // Spaces around a number are trimmed: " 1 " is stored as the integer 1.
    second[19] = QStringLiteral(" 1 ");
    QStringList third = priceFields(QStringLiteral("C3"), QStringLiteral("81"));
    third[0] = QStringLiteral("Аспирин «Ё» №20");

    int calls = 0;
    int lastMaximum = -1;
    db.dir.write("Price.txt", priceFile({first, second, third}));
    // The progress callback gets a position and a maximum; for three lines the maximum is 2, the
    // last line's index.
    const auto result = pricelist::LoadPrice(*db.database, db.dir.file("Price.txt"), -5, 25, [&](int, int maximum) {
        ++calls;
        lastMaximum = maximum;
    });
    EXPECT_EQ(result.lines, 3);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(lastMaximum, 2);
    // The loaded text file is deleted afterwards.
    EXPECT_FALSE(QFile::exists(db.dir.file("Price.txt")));

    // typeof() shows each column's storage class: prices and EAN as text, the base price as real,
    // and jv, the minimum and deficit as integers.
    SQLite::Statement q(*db.database,
                        "SELECT code, name, producer, price, typeof(price), pricebs, typeof(pricebs), "
                        "price_in_pharmacy, jv, typeof(jv), \"limit\", typeof(\"limit\"), dopinfo, mark, deficit, "
                        "typeof(deficit), EAN, typeof(EAN), pack, ExpirationDate, balance FROM price ORDER BY rowid");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(db::text(q, 0), QStringLiteral("A1"));
    // Apostrophes are removed from the producer: O'Neil' becomes ONeil.
    EXPECT_EQ(db::text(q, 2), QStringLiteral("ONeil"));
    EXPECT_EQ(db::text(q, 3), QStringLiteral("95,00"));
    EXPECT_EQ(db::text(q, 4), QStringLiteral("text"));
    // pricebs keeps the price before the discount: 100 against the discounted 95,00.
    EXPECT_EQ(q.getColumn(5).getDouble(), 100.0);
    EXPECT_EQ(db::text(q, 6), QStringLiteral("real"));
    EXPECT_EQ(db::text(q, 7), QStringLiteral("119,00")); // 95 * 1,25 = 118,75
    EXPECT_EQ(q.getColumn(8).getInt(), 1);
    EXPECT_EQ(db::text(q, 9), QStringLiteral("integer"));
    EXPECT_EQ(q.getColumn(10).getInt(), 5);
    EXPECT_EQ(db::text(q, 11), QStringLiteral("integer"));
    // A single space in dopinfo is kept as it is.
    EXPECT_EQ(db::text(q, 12), QStringLiteral(" "));
    EXPECT_EQ(q.getColumn(13).getInt(), 1);
    EXPECT_EQ(db::text(q, 16), QStringLiteral("4600000000001"));
    EXPECT_EQ(db::text(q, 17), QStringLiteral("text"));
    EXPECT_EQ(db::text(q, 18), QStringLiteral("уп"));
    EXPECT_EQ(db::text(q, 19), QStringLiteral("01.01.2026"));
    EXPECT_EQ(db::text(q, 20), QStringLiteral("10"));

    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(db::text(q, 3), QStringLiteral("11,88")); // 12,5 - 5 % = 11,875
    EXPECT_EQ(q.getColumn(5).getDouble(), 12.5);
    EXPECT_EQ(db::text(q, 7), QStringLiteral("15,00")); // 14,85 up to the next whole
    EXPECT_EQ(q.getColumn(8).getInt(), 0);
    // An empty minimum is stored as NULL rather than 0.
    EXPECT_TRUE(db::isNull(q, 10));
    EXPECT_EQ(q.getColumn(14).getInt(), 1);
    EXPECT_EQ(db::text(q, 15), QStringLiteral("integer"));

    ASSERT_TRUE(q.executeStep());
    // Windows-1251 text comes back whole, «Ё» and № included.
    EXPECT_EQ(db::text(q, 1), QStringLiteral("Аспирин «Ё» №20"));
    EXPECT_FALSE(q.executeStep());
}

TEST(PriceLoad, WithoutPharmacyMarginThatColumnStaysEmpty)
{
    PriceDb db;
    // Margin -1 means no pharmacy price, so that column is NULL for both lines while the prices
    // 80,00 and 81,00 are filled in.
    db.load({priceFields("A", "80"), priceFields("B", "81")}, 0, -1);
    EXPECT_EQ(db.database->execAndGet("SELECT count(*) FROM price WHERE price_in_pharmacy IS NULL").getInt(), 2);
    EXPECT_EQ(db.database->execAndGet("SELECT group_concat(price, '|') FROM price").getString(), "80,00|81,00");
}

TEST(PriceLoad, AFaultyLineKeepsTheOldList)
{
    PriceDb db;
    db.load({priceFields("OLD1", "10"), priceFields("OLD2", "20")}, 0, -1);
    ASSERT_EQ(db.codes(), (QStringList{"OLD1", "OLD2"}));

    QStringList shortLine = priceFields("N2", "5");
    shortLine.removeLast(); // 19 fields
    QStringList badLimit = priceFields("N2", "5");
    badLimit[10] = QStringLiteral("пять");
    QStringList badPrice = priceFields("N2", "5,5,5");
    QStringList badBool = priceFields("N2", "5");
    badBool[9] = QStringLiteral("да");
    // Each case breaks the middle line of three in one way: one field short, or a minimum, price
    // or Boolean that cannot be read.
    const struct {
        const char* what;
        QStringList middle;
        const char* says;
    } cases[] = {
        {"19 fields", shortLine, "строке 2"},
        {"a minimum that is no number", badLimit, "строке 2"},
        {"a price that is no number", badPrice, "строке 2"},
        {"a Boolean that is none", badBool, "строке 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            db.load({priceFields("N1", "1"), c.middle, priceFields("N3", "3")}, 0, 10);
            ADD_FAILURE() << "loaded";
        } catch (const PriceError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.says))) << e.what();
        }
        // The two old codes stay; nothing of a failed load is kept.
        EXPECT_EQ(db.codes(), (QStringList{"OLD1", "OLD2"}));
        // The text file is deleted even when the load fails.
        EXPECT_FALSE(QFile::exists(db.dir.file("Price.txt")));
    }

    // An empty file and a missing one are refused as well, again keeping the old list.
    db.dir.write("Price.txt", "");
    EXPECT_THROW(pricelist::LoadPrice(*db.database, db.dir.file("Price.txt"), 0, -1), PriceError);
    EXPECT_THROW(pricelist::LoadPrice(*db.database, db.dir.file("missing.txt"), 0, -1), PriceError);
    EXPECT_EQ(db.codes(), (QStringList{"OLD1", "OLD2"}));
    // The failed loads also leave the table's columns as they were, deficit included.
    EXPECT_TRUE(db::hasColumn(*db.database, "price", "deficit"));
}

TEST(PriceLoad, WholeStreamReplacesTheList)
{
    PriceDb db;
    db.load({priceFields("OLD", "10")}, 0, -1);
    // The packed text replaces the whole list, and the packed file is deleted.
    db.dir.write("Price.abs", compress(priceFile({priceFields("X1", "1.10"), priceFields("X2", "2")})));
    pricelist::loadPriceStream(*db.database, db.dir.file("Price.abs"), 0, -1);
    EXPECT_EQ(db.codes(), (QStringList{"X1", "X2"}));
    EXPECT_FALSE(QFile::exists(db.dir.file("Price.abs")));

    const QByteArray packed = compress(priceFile({priceFields("Y1", "1")}));
    // Cut four bytes short of its end, the stream is refused and the list loaded before it stays.
    db.dir.write("Price.abs", packed.left(packed.size() - 4));
    EXPECT_THROW(pricelist::loadPriceStream(*db.database, db.dir.file("Price.abs"), 0, -1), PriceError);
    EXPECT_EQ(db.codes(), (QStringList{"X1", "X2"}));
}

TEST(PriceText, LinesAndEncodingsWhereverThePiecesAreCut)
{
    // Every text is fed cut at every position into two pieces, and byte by byte: the lines are those of the
    // whole text.
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF, LF and a lone CR", "a;1\r\nb;2\nc;3\rd;4\r\n", {"a;1", "b;2", "c;3", "d;4"}},
        {"empty lines and an open last one", "\r\n\r\nx\r\rtail", {"", "", "x", "", "tail"}},
        {"Windows-1251", codepage::toCp1251(QStringLiteral("Аспирин «Ё»\r\nВата")), {"Аспирин «Ё»", "Вата"}},
        {"Windows-1251 characters of three UTF-8 bytes", codepage::toCp1251(QStringLiteral("№€№\n™")), {"№€№", "™"}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xD0\x81\xD0\xB6\r\nz", {"Ёж", "z"}},
        {"UTF-16 LE with its mark", QByteArray("\xFF\xFE\x01\x04\r\0\n\0b\0", 10), {"Ё", "b"}},
        {"UTF-16 BE with its mark", QByteArray("\xFE\xFF\x04\x01\0\n\0b", 8), {"Ё", "b"}},
        {"two bytes only", "ab", {"ab"}},
        {"nothing", "", {}},
    };
    using pricelist::text::Decoder;
    using pricelist::text::LineSplitter;
    // A lone CR ends a line just as CR LF and LF do, so "x\r\r" gives x and an empty line. A mark
    // selects UTF-8 or UTF-16, and the Windows-1251 cases show that bytes without a mark are read
    // as Windows-1251.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One cut list per single cut position from 0 to the end, plus one list with a cut between
        // every two bytes.
        std::vector<std::vector<qsizetype>> cuts;
        for (qsizetype at = 0; at <= c.bytes.size(); ++at)
            cuts.push_back({at});
        std::vector<qsizetype> everyByte;
        for (qsizetype at = 1; at < c.bytes.size(); ++at)
            everyByte.push_back(at);
        cuts.push_back(everyByte);
        for (const auto& cut : cuts) {
            Decoder decoder;
            LineSplitter splitter;
            QStringList lines;
            // Lines arrive as UTF-8 views and are copied into QString at once.
            const LineSplitter::Line take = [&](std::string_view l) {
                lines << QString::fromUtf8(l.data(), qsizetype(l.size()));
            };
            std::string decoded;
            qsizetype from = 0;
            for (qsizetype at : cut) {
                decoded.clear();
                // Each piece is decoded into an empty buffer and passed on at once. The decoder
                // must therefore hold a character split across pieces, and the splitter a line or
                // a CR split across them.
                decoder.feed(c.bytes.constData() + from, size_t(at - from), decoded);
                splitter.feed(decoded, take);
                from = at;
            }
            decoded.clear();
            decoder.feed(c.bytes.constData() + from, size_t(c.bytes.size() - from), decoded);
            // finish() releases what the decoder still holds; splitter.finish() then gives the
            // last line if it has no end.
            decoder.finish(decoded);
            splitter.feed(decoded, take);
            splitter.finish(take);
            // For the byte-by-byte list the first cut is shown, or -1 when the text is too short
            // to have one.
            EXPECT_EQ(lines, c.lines) << "cut at " << (cut.empty() ? -1 : cut.front());
        }
    }
}

// UnpackStream counts the lines of the text as the load cuts them, whatever its encoding; with that count the load
// reads the file once: a text it can read only once (a pipe) loads, where without the count the second reading
// fails.
TEST(PriceUnpack, CountsTheLinesSoThatTheLoadReadsTheTextOnce)
{
    TempDir dir;
    const struct {
        const char* what;
        QByteArray bytes;
    } texts[] = {
        {"CR LF, LF and a lone CR", "a;1\r\nb;2\nc;3\rd;4\r\n"},
        {"empty lines and an open last one", "\r\n\r\nx\r\rtail"},
        {"Windows-1251", codepage::toCp1251(QStringLiteral("Аспирин «Ё»\r\nВата"))},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xD0\x81\xD0\xB6\r\nz"},
        {"UTF-16 LE with its mark", QByteArray("\xFF\xFE\x01\x04\r\0\n\0b\0\r\0", 12)},
        {"UTF-16 BE with its mark", QByteArray("\xFE\xFF\x04\x01\0\n\0b", 8)},
        {"one byte", "a"},
        {"nothing", ""},
        {"many lines", sampleText(20000)},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        pricelist::text::Decoder decoder;
        pricelist::text::LineSplitter splitter;
        // The expected count comes from the same Decoder and LineSplitter run over the whole text
        // at once.
        qint64 expected = 0;
        const pricelist::text::LineSplitter::Line count = [&](std::string_view) { ++expected; };
        std::string decoded;
        decoder.feed(t.bytes.constData(), size_t(t.bytes.size()), decoded);
        decoder.finish(decoded);
        splitter.feed(decoded, count);
        splitter.finish(count);
        dir.write("Price.abs", compress(t.bytes));
        // UnpackStream returns that count and writes the inflated bytes unchanged, not decoded.
        EXPECT_EQ(pricelist::UnpackStream(dir.file("Price.abs"), dir.file("Price.txt")), expected);
        EXPECT_EQ(dir.read("Price.txt"), t.bytes);
    }
    // A line too long for the load is counted all the same, without being held; the load refuses it.
    PriceDb db;
    // The second line is one byte over kMaxLine.
    const QByteArray endless = codepage::toCp1251(priceFields("N", "1").join(u';')) + "\r\n" +
                               QByteArray(qsizetype(pricelist::text::kMaxLine) + 1, 'x');
    db.dir.write("Price.abs", compress(endless));
    const qint64 two = pricelist::UnpackStream(db.dir.file("Price.abs"), db.dir.file("Price.txt"));
    EXPECT_EQ(two, 2);
    try {
        pricelist::LoadPrice(*db.database, db.dir.file("Price.txt"), 0, -1, {}, two);
        ADD_FAILURE() << "loaded";
    } catch (const PriceError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("строке 2"))) << e.what();
    }

    QList<QStringList> lines;
    for (int i = 0; i < 150; ++i)
        lines << priceFields(QStringLiteral("P%1").arg(i), QStringLiteral("1"));
    const QByteArray text = priceFile(lines);
    ASSERT_LT(text.size(), 60 * 1024) << "the pipe takes the whole text before the load reads it";
    db.dir.write("Price.abs", compress(text));
    const qint64 counted = pricelist::UnpackStream(db.dir.file("Price.abs"), db.dir.file("Price.txt"));
    ASSERT_EQ(counted, 150);
    const QString pipe = db.dir.file("Price.pipe");
    for (const bool withCount : {true, false}) {
        SCOPED_TRACE(withCount ? "with the count" : "without it");
        QFile::remove(pipe);
        // A FIFO can be read only once, since the text streams through it.
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
        // thread while the load opens it for reading.
        std::thread writer([&] {
            QFile out(pipe);
            if (out.open(QIODevice::WriteOnly))
                out.write(text);
        });
        int maximum = -1;
        const auto load = [&] {
            return pricelist::LoadPrice(
                *db.database, pipe, 0, -1, [&](int, int m) { maximum = m; }, withCount ? counted : -1);
        };
        if (withCount) {
            EXPECT_EQ(load().lines, 150);
            // 149 is the count less one.
            EXPECT_EQ(maximum, 149);
            EXPECT_EQ(db.count(), 150);
        } else {
            EXPECT_THROW(load(), PriceError);
        }
        writer.join();
    }
}

TEST(PriceLoad, TheProgressMovesAboutAHundredTimes)
{
    PriceDb db;
    QList<QStringList> lines;
    for (int i = 0; i < 5000; ++i)
        lines << priceFields(QStringLiteral("P%1").arg(i), QStringLiteral("1"));
    db.dir.write("Price.txt", priceFile(lines));
    std::vector<std::pair<int, int>> calls;
    pricelist::LoadPrice(*db.database, db.dir.file("Price.txt"), 0, -1,
                         [&](int position, int maximum) { calls.emplace_back(position, maximum); });
    // About a hundred calls for 5000 lines: at least 50 and at most 103.
    ASSERT_GE(calls.size(), 50u);
    EXPECT_LE(calls.size(), 103u);
    // Progress opens at position 0 and ends at 0 again. Between them the positions rise strictly,
    // and the one before the last reaches 4900 or more.
    EXPECT_EQ(calls.front(), std::make_pair(0, 4999));
    EXPECT_EQ(calls.back(), std::make_pair(0, 4999));
    for (size_t i = 1; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, 4999);
        EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
    EXPECT_GE(calls[calls.size() - 2].first, 4900);

    // The stream's load follows the compressed bytes, as often.
    calls.clear();
    // The stream's positions follow the compressed bytes, so only the number of calls and the
    // final reset to 0 are checked.
    db.dir.write("Price.abs", compress(priceFile(lines)));
    pricelist::loadPriceStream(*db.database, db.dir.file("Price.abs"), 0, -1,
                               [&](int position, int maximum) { calls.emplace_back(position, maximum); });
    ASSERT_GE(calls.size(), 2u);
    EXPECT_LE(calls.size(), 103u);
    EXPECT_EQ(calls.back().first, 0);
    EXPECT_EQ(db.count(), 5000);
}

TEST(PriceLoad, TheListIsIndexedByCodeAndByDagAfterTheLoad)
{
    PriceDb db;
    const auto indexes = [&] {
        QStringList names;
        SQLite::Statement q(*db.database, "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                          "tbl_name = 'price' ORDER BY name");
        while (q.executeStep())
            names << db::text(q, 0);
        return names;
    };
    const QStringList both{QStringLiteral("price_code"), QStringLiteral("price_dag")};
    db.load({priceFields("A", "1"), priceFields("B", "2")}, 0, -1);
    EXPECT_EQ(indexes(), both);
    // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, which names the index used.
    SQLite::Statement plan(*db.database, "EXPLAIN QUERY PLAN SELECT name FROM price WHERE code = 'B'");
    ASSERT_TRUE(plan.executeStep());
    EXPECT_TRUE(db::text(plan, 3).contains(QStringLiteral("price_code"))) << db::text(plan, 3).toStdString();
    // What the Excel import reads of a row found by its dag comes from the index alone.
    SQLite::Statement byDag(*db.database, "EXPLAIN QUERY PLAN SELECT rowid, price, code FROM price WHERE dag = 'x'");
    ASSERT_TRUE(byDag.executeStep());
    // A covering index means price and code are read from price_dag without touching the table.
    EXPECT_TRUE(db::text(byDag, 3).contains(QStringLiteral("COVERING INDEX price_dag")))
        << db::text(byDag, 3).toStdString();

    // A load that fails rolls back to the old list with its index.
    QStringList bad = priceFields("C", "3");
    bad.removeLast();
    // The second line lacks a field, so the load fails, and the old list and both indexes come
    // back.
    EXPECT_THROW(db.load({priceFields("C", "1"), bad}, 0, -1), PriceError);
    EXPECT_EQ(db.codes(), (QStringList{"A", "B"}));
    EXPECT_EQ(indexes(), both);
}

TEST(PriceLoad, ALineWithoutEndIsRefusedAtItsLimit)
{
    PriceDb db;
    db.load({priceFields("OLD", "1")}, 0, -1);
    // A good first line, then a second line one byte over kMaxLine with no line end.
    QByteArray endless = codepage::toCp1251(priceFields("N", "1").join(u';')) + "\r\n";
    endless += QByteArray(qsizetype(pricelist::text::kMaxLine) + 1, 'x');
    db.dir.write("Price.txt", endless);
    try {
        pricelist::LoadPrice(*db.database, db.dir.file("Price.txt"), 0, -1);
        ADD_FAILURE() << "loaded";
    } catch (const PriceError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("строке 2"))) << e.what();
    }
    EXPECT_EQ(db.codes(), QStringList{QStringLiteral("OLD")});
}

// The longest line is taken whole and one a byte longer is refused, wherever the pieces it arrives in are cut: in
// the middle, at its last byte, between it and its line end, between the CR and the LF of that end, not at all.
TEST(PriceText, TheLineLimitHoldsAtItsExactEdgeWhereverThePiecesAreCut)
{
    constexpr size_t max = pricelist::text::kMaxLine;
    std::vector<size_t> everyChunk;
    // Cut points every 64 KiB, running past the long line and its CR.
    for (size_t at = 64 * 1024; at < max + 3; at += 64 * 1024)
        everyChunk.push_back(at);
    const struct {
        const char* what;
        size_t length;
        const char* end; // what follows the long line
        std::vector<size_t> cuts;
    } cases[] = {
        {"in one piece", max, "\r\nb", {}},
        {"cut in its middle", max, "\r\nb", {max / 2}},
        {"cut before its last byte", max, "\r\nb", {max - 1}},
        {"cut before its end", max, "\r\nb", {max}},
        {"cut between CR and LF", max, "\r\nb", {max + 1}},
        {"in pieces of 64 KiB", max, "\r\nb", everyChunk},
        {"without an end", max, "", {max / 2}},
        {"in one piece", max + 1, "\r\nb", {}},
        {"cut in its middle", max + 1, "\r\nb", {max / 2}},
        {"cut before its last byte", max + 1, "\r\nb", {max}},
        {"cut before its end", max + 1, "\r\nb", {max + 1}},
        {"cut between CR and LF", max + 1, "\r\nb", {max + 2}},
        {"in pieces of 64 KiB", max + 1, "\r\nb", everyChunk},
        {"without an end", max + 1, "", {max / 2}},
    };
    using pricelist::text::LineSplitter;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.length > max ? ", a byte over" : ", at the limit"));
        // The text opens with a four-byte first line, so each cut is taken 4 bytes further into
        // the text, as the feeding below adds.
        const std::string text = "a;1\n" + std::string(c.length, 'x') + c.end;
        std::vector<size_t> lengths;
        std::vector<std::string> shortLines;
        const LineSplitter::Line take = [&](std::string_view l) {
            lengths.push_back(l.size());
            // Only short lines are kept whole, so the long one is never copied just to check the
            // others.
            if (l.size() < 16)
                shortLines.emplace_back(l);
        };
        LineSplitter splitter;
        try {
            size_t from = 0;
            for (size_t cut : c.cuts) {
                splitter.feed(std::string_view(text).substr(from, cut + 4 - from), take);
                from = cut + 4;
            }
            splitter.feed(std::string_view(text).substr(from), take);
            splitter.finish(take);
            // Reaching this point means the line was taken, which only a line at the limit may be.
            EXPECT_LE(c.length, max) << "taken";
            // The lengths are 3 for "a;1", then the long line, then 1 for "b" when an end follows.
            const std::vector<size_t> expected =
                *c.end ? std::vector<size_t>{3, c.length, 1} : std::vector<size_t>{3, c.length};
            EXPECT_EQ(lengths, expected);
            EXPECT_EQ(shortLines, (*c.end ? std::vector<std::string>{"a;1", "b"} : std::vector<std::string>{"a;1"}));
        } catch (const PriceError& e) {
            EXPECT_GT(c.length, max) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("строке 2"))) << e.what();
            EXPECT_EQ(lengths, std::vector<size_t>{3});
        }
    }
}

// The same edge through the loads: the file read in pieces, the stream inflated in blocks.
TEST(PriceLoad, ALineAtTheLimitLoadsAndOneAByteLongerKeepsTheOldList)
{
    constexpr qsizetype max = qsizetype(pricelist::text::kMaxLine);
    for (const qsizetype length : {max, max + 1}) {
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(stream ? "stream" : "text") + (length > max ? ", a byte over" : ", at the limit"));
            PriceDb db;
            db.load({priceFields("OLD", "1")}, 0, -1);
            QStringList fields = priceFields("LONG", "1");
            // The name is padded so that the line has `length` bytes once decoded to UTF-8.
            fields[0] += QString(length - fields.join(u';').toUtf8().size(), u'x');
            const QByteArray text = priceFile({priceFields("N", "1"), fields, priceFields("Z", "1")});
            if (stream)
                db.dir.write("Price.abs", compress(text));
            else
                db.dir.write("Price.txt", text);
            const auto load = [&] {
                if (stream)
                    pricelist::loadPriceStream(*db.database, db.dir.file("Price.abs"), 0, -1);
                else
                    pricelist::LoadPrice(*db.database, db.dir.file("Price.txt"), 0, -1);
            };
            if (length <= max) {
                load();
                EXPECT_EQ(db.codes(), (QStringList{"N", "LONG", "Z"}));
                // The stored name has every padded byte, so the long line was neither cut nor
                // changed.
                EXPECT_EQ(db.database->execAndGet("SELECT length(CAST(name AS BLOB)) FROM price WHERE code = 'LONG'")
                              .getInt64(),
                          fields[0].toUtf8().size());
            } else {
                EXPECT_THROW(load(), PriceError);
                // One byte over: neither path loads any of the three lines, and the old list
                // remains.
                EXPECT_EQ(db.codes(), QStringList{QStringLiteral("OLD")});
            }
        }
    }
}

TEST(PriceLoad, SettingsFromTheConfigRow)
{
    PriceDb db;
    // With no config row the price number is empty.
    EXPECT_EQ(pricelist::readPriceSettings(*db.database).priceNumber, QString());
    db::exec(*db.database, "INSERT INTO config (PriceNumber, Discount, Pharmacy_margin) VALUES ('10', -2.5, NULL)");
    auto s = pricelist::readPriceSettings(*db.database);
    EXPECT_EQ(s.priceNumber, QStringLiteral("10"));
    EXPECT_EQ(s.discount, -2.5);
    // A NULL margin and a NULL discount are both read as 0, while a margin of -1, meaning none, is
    // kept.
    EXPECT_EQ(s.pharmacyMargin, 0);
    db::exec(*db.database, "UPDATE config SET Discount = NULL, Pharmacy_margin = -1");
    s = pricelist::readPriceSettings(*db.database);
    EXPECT_EQ(s.discount, 0);
    EXPECT_EQ(s.pharmacyMargin, -1);
}

} // namespace
