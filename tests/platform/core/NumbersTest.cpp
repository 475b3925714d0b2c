/*
 * Tests num, which formats and parses numbers with a comma as the decimal separator, and dates,
 * times, booleans and QVariant values as text. Table tests run each row through the function and
 * report the row's text on a mismatch. Parsing gives an empty optional on bad input, while the to*
 * conversions throw ConversionError.
 */
#include "platform/core/Numbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

TEST(Numbers, GeneralForm)
{
    // The general form keeps at most 15 significant digits, so 0.1 + 0.2 shows as 0,3 and 1/3 ends
    // after 15 threes. 0,0001 stays plain while 1E-5 takes an exponent, and 123456789012345 stays
    // plain while 1E15, with 16 digits, does not.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0,3"},
        {12.5, "12,5"},
        {-3.0, "-3"},
        {0.0, "0"},
        {95.0, "95"},
        {1.0 / 3.0, "0,333333333333333"},
        {2.0 / 3.0, "0,666666666666667"},
        {123456789.125, "123456789,125"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {-0.5, "-0,5"},
        {1234567890123455.0, "1,23456789012346E15"},
        {0.15, "0,15"},
        {1.005, "1,005"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(num::general(c.value), QString::fromUtf8(c.text)) << c.text;
}

TEST(Numbers, FixedFormsRoundOnceHalfAwayFromZero)
{
    // The precision counts significant digits and the text always has two decimals: 123456.78 to 7
    // digits is 123456.8, shown as 123456,80; 999999.996 to 8 digits carries into 1000000,00.
    // Halves round away from zero, -0.001 rounds to 0,00 without its sign, and 1.005 stays below
    // the half.
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {0.625, 7, "0,63"},
        {123456.78, 7, "123456,80"},
        {1234567.5, 7, "1234568,00"},
        {12.345, 8, "12,35"},
        {12.344999, 8, "12,34"},
        {-0.625, 7, "-0,63"},
        {-0.001, 7, "0,00"},
        {0.0, 8, "0,00"},
        {95.0, 8, "95,00"},
        {1.005, 8, "1,00"}, // 1.005 is 1.00499999999999989... in binary
        {999999.996, 8, "1000000,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(num::fixed(c.value, c.precision), QString::fromUtf8(c.text)) << c.text;
    // fixedDecimals takes a count of decimals instead: the exact halves 2.5 and 0.125 round away
    // from zero to 3 and 0,13.
    EXPECT_EQ(num::fixedDecimals(2.5, 0), "3");
    EXPECT_EQ(num::fixedDecimals(0.125, 2), "0,13");
    EXPECT_EQ(num::fixedDecimals(0.004, 2), "0,00");
}

TEST(Numbers, ParseAcceptsCommaOnly)
{
    // Blanks around the number are trimmed, a leading comma is allowed and an exponent is taken; a
    // dot, an empty text or a second comma give no value.
    EXPECT_EQ(num::parse(u" 12,5 "), 12.5);
    EXPECT_EQ(num::parse(u"-3"), -3.0);
    EXPECT_EQ(num::parse(u",5"), 0.5);
    EXPECT_EQ(num::parse(u"1,5E2"), 150.0);
    EXPECT_FALSE(num::parse(u"12.5"));
    EXPECT_FALSE(num::parse(u""));
    EXPECT_FALSE(num::parse(u"1,2,3"));
    EXPECT_THROW(num::toDouble(u"abc"), num::ConversionError);
    // toInt refuses a fraction rather than cutting it off.
    EXPECT_THROW(num::toInt(u"2,5"), num::ConversionError);
    EXPECT_EQ(num::toInt(u" 42 "), 42);
}

// The edges of the accepted form: sign, digits on either side of the one ",", an exponent with digits,
// blanks only around the number, ASCII digits only.
TEST(Numbers, ParseTableOfEdges)
{
    // Values past the range of double become signed infinity and ones below the smallest subnormal
    // become 0; NBSP counts as a blank only around the number.
    const struct {
        const char16_t* text;
        std::optional<double> value;
    } cases[] = {
        {u"0", 0.0},
        {u"+7", 7.0},
        {u"-0", -0.0},
        {u"5,", 5.0},
        {u"-,25", -0.25},
        {u"007,50", 7.5},
        {u"1e3", 1000.0},
        {u"1E+3", 1000.0},
        {u"2,5e-1", 0.25},
        {u",5E1", 5.0},
        {u"\t\r\n 3,25 \u00a0", 3.25},
        {u"123456789012345678901234567890", 123456789012345678901234567890.0},
        {u"0,1", 0.1},
        {u"95,00", 95.0},
        {u"1e400", std::numeric_limits<double>::infinity()},
        {u"-1e400", -std::numeric_limits<double>::infinity()},
        {u"1e-400", 0.0},
        {u"4,9406564584124654e-324", 4.9406564584124654e-324},
        {u",", std::nullopt},
        {u"-", std::nullopt},
        {u"+", std::nullopt},
        {u"+-1", std::nullopt},
        {u"--1", std::nullopt},
        {u"1e", std::nullopt},
        {u"1e+", std::nullopt},
        {u"e5", std::nullopt},
        {u",e5", std::nullopt},
        {u"1 000", std::nullopt},
        {u"1,5 e2", std::nullopt},
        {u"1.5", std::nullopt},
        {u"1,5,", std::nullopt},
        {u"0x10", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"12a", std::nullopt},
        {u"\u0661\u0662", std::nullopt}, // Arabic-Indic digits are not digits here
        {u"\uff11", std::nullopt},       // nor full-width ones
        {u"1\u00a02", std::nullopt},
        {u"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<double> got = num::parse(text);
        // A row whose presence of a value is wrong ends the test, since its value cannot be
        // compared.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << text.toStdString();
        if (got) {
            EXPECT_EQ(*got, *c.value) << text.toStdString();
            // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit is checked on its own to tell
            // "-0" apart.
            EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << text.toStdString();
        }
    }
}

TEST(Numbers, DatesTimesAndBooleans)
{
    EXPECT_EQ(num::showDate(QDate(2026, 3, 5)), "05.03.2026");
    EXPECT_EQ(num::showTime(QTime(7, 8, 9)), "07:08:09");
    EXPECT_EQ(num::isoDate(QDate(2026, 3, 5)), "2026-03-05");
    EXPECT_EQ(num::showIsoDate("2026-03-05"), "05.03.2026");
    // toDate takes one-digit days and months and a two-digit year; an impossible date or the ISO
    // form throws.
    EXPECT_EQ(num::toDate(u"5.3.2026"), QDate(2026, 3, 5));
    EXPECT_EQ(num::toDate(u"05.03.26"), QDate(2026, 3, 5));
    EXPECT_THROW(num::toDate(u"31.02.2026"), num::ConversionError);
    EXPECT_THROW(num::toDate(u"2026-03-05"), num::ConversionError);
    EXPECT_EQ(num::toTime(u"9:05"), QTime(9, 5, 0));
    // toBool takes true and false in any case and "1"; other words such as "yes" throw.
    EXPECT_TRUE(num::toBool(u"TRUE"));
    EXPECT_FALSE(num::toBool(u"false"));
    EXPECT_TRUE(num::toBool(u"1"));
    EXPECT_THROW(num::toBool(u"yes"), num::ConversionError);
}

TEST(Numbers, TwoDigitYearsTurnAtFifty)
{
    // Two-digit years 00 to 49 fall in the 2000s and 50 to 99 in the 1900s; a four-digit year is
    // taken as written, even 0049.
    const struct {
        const char16_t* text;
        QDate date;
    } cases[] = {
        {u"01.01.00", QDate(2000, 1, 1)}, {u"31.12.49", QDate(2049, 12, 31)}, {u"1.1.49", QDate(2049, 1, 1)},
        {u"01.01.50", QDate(1950, 1, 1)}, {u"31.12.99", QDate(1999, 12, 31)}, {u"29.02.48", QDate(2048, 2, 29)},
        {u"05.03.0049", QDate(49, 3, 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(num::toDate(c.text), c.date) << QString::fromUtf16(c.text).toStdString();
}

TEST(Numbers, ValueTextOfEveryStoredKind)
{
    // Null values, null strings and byte arrays give empty text; doubles use the general form,
    // integers show every digit up to the largest unsigned value, dates show as dd.MM.yyyy, and
    // strings come back unchanged, dot included.
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(), ""},
        {QVariant(QMetaType(QMetaType::QString)), ""},
        {QVariant(QByteArray("blob")), ""},
        {QVariant(12.5), "12,5"},
        {QVariant(0.1 + 0.2), "0,3"},
        {QVariant(1e-5), "1E-5"},
        {QVariant(qlonglong(1234567890123456789LL)), "1234567890123456789"},
        {QVariant(-3), "-3"},
        {QVariant(qulonglong(18446744073709551615ULL)), "18446744073709551615"},
        {QVariant(QDate(2024, 3, 9)), "09.03.2024"},
        {QVariant(QStringLiteral("12.5 мг")), "12.5 мг"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(num::valueText(c.value), QString::fromUtf8(c.text)) << c.text;
}
