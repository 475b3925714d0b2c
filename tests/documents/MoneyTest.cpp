/*
 * Checks money::Decimal against the cases where doubles lose digits: turning a double into a
 * decimal at a maximum scale, rounding half away from zero or cutting, exact sums, differences and
 * products, quotients to a count of significant digits, and results too wide for 128 bits. Each
 * check prints through exact(), so no digit can be hidden by formatting. The expected strings show
 * that text() writes a comma as the decimal separator.
 */
#include "app/documents/Money.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using money::Decimal;

namespace
{

// Every digit the decimal holds.
std::string exact(const Decimal& d)
{
    // Printing at the decimal's own scale shows every stored digit and hides none by rounding.
    return d.text(d.scale()).toStdString();
}

// Unwraps the optional from Decimal::of, so it is only used for values that Decimal::of accepts;
// values it rejects are checked through Decimal::of directly.
Decimal of(double value, int scale = 9)
{
    return *Decimal::of(value, scale);
}

// The cases show at most 15 significant digits kept, then trailing zeros dropped:
// 9999999.999999999 rounds at the 15th digit to 10000000, and 123456789012345678 becomes
// 123456789012346000.
TEST(DecimalTest, ADoubleIsTheDecimalItStandsFor)
{
    const struct {
        double value;
        int maxScale;
        const char* expected;
    } cases[] = {
        {0.1 + 0.2, 9, "0,3"},
        {12345678.9, 9, "12345678,9"},
        {999999999.99, 9, "999999999,99"},
        {1481.47 * 1001, 9, "1482951,47"},
        {-0.5, 9, "-0,5"},
        {1e-10, 9, "0"},
        // 5e-10 lies a little above its decimal: one rounding, to the ninth decimal, takes it up.
        {5e-10, 9, "0,000000001"},
        // An exact half at the 15th digit goes away from zero.
        {123456.0009765625, 15, "123456,000976563"},
        {-123456.0009765625, 15, "-123456,000976563"},
        {2.0 / 3.0, 15, "0,666666666666667"},
        {0.000123456789012345678, 18, "0,000123456789012346"},
        {9999999.999999999, 9, "10000000"},
        {1e-5, 15, "0,00001"},
        {123456789012345678.0, 9, "123456789012346000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exact(of(c.value, c.maxScale)), c.expected) << c.value;
    // 1e18 in either sign is refused while 1.23e17 above is accepted, so the limit lies between
    // them; infinity and NaN are refused too.
    for (double beyond : {1e18, -1e18, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(Decimal::of(beyond, 9).has_value()) << beyond;
}

// The double 2.345 lies just below 2.345, but of() first makes it the nine-decimal 2,345, so
// rounding to two places gives 2,35; cutting goes toward zero in both signs, and -0,004 rounds to
// an unsigned 0,00.
TEST(DecimalTest, RoundsHalfAwayFromZeroOrCuts)
{
    const struct {
        double value;
        int decimals;
        bool cut;
        const char* expected;
    } cases[] = {
        {2.345, 2, false, "2,35"},  {-2.345, 2, false, "-2,35"},
        {2.349, 2, true, "2,34"},   {-2.349, 2, true, "-2,34"},
        {-0.004, 2, false, "0,00"}, {0.005, 2, false, "0,01"},
        {1.25, 1, false, "1,3"},    {999999999.995, 2, false, "1000000000,00"},
        {12.5, 0, false, "13"},     {12.5, 0, true, "12"},
        {0, 2, false, "0,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(of(c.value).rounded(c.decimals, c.cut).text(c.decimals).toStdString(), c.expected)
            << c.value << (c.cut ? " cut" : "");
}

TEST(DecimalTest, ArithmeticIsExact)
{
    EXPECT_EQ(exact(of(0.1) + of(0.2)), "0,3");
    EXPECT_EQ(exact(of(12345678.91) - of(10000000)), "2345678,91");
    EXPECT_EQ(exact(of(1481.47) * Decimal::whole(1001)), "1482951,47");
    // The product has 17 significant digits, more than a double holds, and every one must survive.
    EXPECT_EQ(exact(of(999999999.99) * Decimal::whole(999999)), "999998999990000,01");
    // shifted(2) moves the point two places left: 9259257.65 × 20 = 185185153, shown as
    // 1851851,53.
    EXPECT_EQ(exact((of(9259257.65) * of(20)).shifted(2)), "1851851,53");
    EXPECT_TRUE(of(0.1) + of(0.2) == of(0.3));
    EXPECT_TRUE(of(-1) < of(0.000000001));
    EXPECT_DOUBLE_EQ((of(0.1) + of(0.2)).toDouble(), 0.3);
    EXPECT_EQ((of(999999999.99) * Decimal::whole(1000)).toDouble(), 999999999990.0);
}

// Every quotient gets 15 significant digits, whatever its size: 2e16 / 3 pads 666666666666667 with
// one zero, and 0.02 / 999999.99 keeps trailing zeros out after its 15 digits.
TEST(DecimalTest, QuotientsHaveTheSignificantDigitsAsked)
{
    const struct {
        double a, b;
        const char* expected;
    } cases[] = {
        {514, 123.45, "4,16362899959498"},
        {1, 3, "0,333333333333333"},
        {-2, 3, "-0,666666666666667"},
        {10, -4, "-2,5"},
        {1e15, 3, "333333333333333"},
        {2e16, 3, "6666666666666670"},
        {0.02, 999999.99, "0,0000000200000002"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exact(Decimal::quotient(of(c.a), of(c.b), 15)), c.expected) << c.a << " / " << c.b;
    // A default Decimal is the divisor here, and the division throws domain_error instead of
    // returning a value.
    EXPECT_THROW(Decimal::quotient(of(1), Decimal(), 15), std::domain_error);
}

TEST(DecimalTest, BeyondOneHundredTwentyEightBitsTheFinestDecimalsGoFirst)
{
    // 100 plus 1e-38 is too wide to hold whole, so the 1e-38 is dropped and the sum stays exactly
    // 100.
    EXPECT_EQ(exact(Decimal(1, 38) + Decimal::whole(100)), "100");
    EXPECT_EQ(exact(Decimal(1, 45) - Decimal::whole(1)), "-1");
    EXPECT_EQ(exact(Decimal(15, 39) * Decimal::whole(100)), "0,0000000000000000000000000000000000015");
    const Decimal large = of(1e17);
    // 1e17 squared is 1e34, which still fits; the cube, 1e51, cannot fit and must throw
    // overflow_error.
    EXPECT_EQ(exact(large * large), "10000000000000000000000000000000000");
    EXPECT_THROW(large * large * large, std::overflow_error);
}

} // namespace
