/*
 * Unit tests for the pricing module. They check RoundEx and the text formatters against exact
 * decimal results, and the band and cap lookups at their borders. They also check full
 * invoice-line pricing through priceLine, priceLineAtRetail and priceLineAtPercent, the key
 * mapping and PercentTyping used when a percent is typed, and reading a line from grid fields.
 * Most tests build an InvoiceLine with makeLine and a Settings with makeSettings, sometimes
 * adjusted through with. They then compare the five output texts through expectTexts, so each
 * table row is one scenario traced to the kopeck.
 */
#include "app/documents/Pricing.h"

#include "platform/core/Numbers.h"

#include <gtest/gtest.h>

using namespace pricing;

namespace
{

// One RoundEx scenario. precision is the number of steps per unit (100 for kopecks, 10 for tenths,
// 1 for whole units), and min selects cutting toward zero instead of rounding half away from zero.
struct RoundCase {
    double x;
    int precision;
    bool min;
    double expected;
};

// Each case takes the value to nine decimals first and only then rounds or cuts. So 12.85, stored
// in binary just below itself, still cuts to 12.85, while 0.0049999 rounds to 0. Halves go away
// from zero: -2.5 becomes -3 and 0.5 cut becomes 0.
TEST(RoundExTest, RoundsOnTheValueAtNineDecimals)
{
    const RoundCase cases[] = {
        {12.345, 100, false, 12.35},
        {12.345, 100, true, 12.34},
        {99.96, 10, false, 100},
        {57.5, 1, false, 58},
        {-2.5, 1, false, -3},
        // The double nearest 1.005 lies below it; at 9 decimals it is 1.005 and rounds up.
        {1.005, 100, false, 1.01},
        {1.115, 100, false, 1.12},
        {2.675, 100, false, 2.68},
        {-1.005, 100, false, -1.01},
        {-12.345, 100, true, -12.34},
        {1.2, 100, true, 1.2},
        {12.85, 100, true, 12.85},
        {148.14, 100, true, 148.14},
        {12.5375, 100, true, 12.53},
        {12.5375, 100, false, 12.54},
        {12.349, 10, false, 12.3},
        {12.35, 10, false, 12.4},
        {12.39, 10, true, 12.3},
        {0.0049999, 100, false, 0},
        {0.5, 1, true, 0},
        {1e10 + 0.5, 1, false, 1e10 + 1},
    };
    // The streamed message names the value, the step and the mode, so a failing row can be told
    // apart from the others in the loop.
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundEx(c.x, c.precision, c.min), c.expected)
            << c.x << " at " << c.precision << (c.min ? " cut" : " rounded");
}

// Each case is a base plus its percent, computed in binary the way pricing does before rounding.
// For example, 10.05 + 1.005 gives 11.055, which becomes 11.06 only because the nine-decimal step
// settles the binary noise first.
TEST(RoundExTest, SumsOfAPriceAndItsMarkup)
{
    EXPECT_EQ(RoundEx(10.05 + 10.05 * 10 / 100, 100, false), 11.06);
    EXPECT_EQ(RoundEx(1.0 + 1.0 * 20 / 100, 100, true), 1.2);
    // 10.28 + 2.57 is 12.85; cutting must not lose a kopeck to the binary sum lying just under
    // 12.85.
    EXPECT_EQ(RoundEx(10.28 + 10.28 * 25 / 100, 100, true), 12.85);
    EXPECT_EQ(RoundEx(123.45 + 123.45 * 20 / 100, 100, true), 148.14);
}

// Only decimal steps are accepted (1, 10 and 100 appear elsewhere in these tests), so 3 and 0 must
// throw rather than divide by them.
TEST(RoundExTest, RefusesAPrecisionThatIsNoDecimalStep)
{
    EXPECT_THROW(RoundEx(1.5, 3, false), std::invalid_argument);
    EXPECT_THROW(RoundEx(1.5, 0, false), std::invalid_argument);
}

// Amounts use a decimal comma, exactly two decimals, no group separators and no exponent, whatever
// the size. Halves round away from zero, so 999999999.995 becomes "1000000000,00". A tiny negative
// such as -0.001 prints "0,00", not "-0,00".
TEST(PricingTextTest, AmountsHaveTwoDecimalsAtAnySize)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0,00"},
        {1.005, "1,01"},
        {1.004999, "1,00"},
        {0.625, "0,63"},
        {2.675, "2,68"},
        {0.1 + 0.2, "0,30"},
        {-1.005, "-1,01"},
        {-0.001, "0,00"},
        {296.28, "296,28"},
        {123456.78, "123456,78"},
        {1234567.891, "1234567,89"},
        {12345678.9, "12345678,90"},
        {12345678.91, "12345678,91"},
        {99999999.5, "99999999,50"},
        {123456789, "123456789,00"},
        {999999999.99, "999999999,99"},
        {999999999.995, "1000000000,00"},
        {-999999999.995, "-1000000000,00"},
        {1e12, "1000000000000,00"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(amountText(value), QString::fromUtf8(text)) << value;
}

// Percents drop trailing zeros. Binary noise next to a whole number, as in 19.999999999999996,
// must print as the whole number.
TEST(PricingTextTest, PercentsInTheGeneralForm)
{
    EXPECT_EQ(percentText(12.3), "12,3");
    EXPECT_EQ(percentText(20), "20");
    EXPECT_EQ(percentText(19.999999999999996), "20");
    EXPECT_EQ(percentText(-10), "-10");
}

// Band borders are 50, 500, 1000, 3000 and 7000, and a value equal to a border stays in the lower
// band. Values at or below 50, including negatives, are band 0, and everything above 7000 is band
// 5.
TEST(PricingBandsTest, BordersBelongToTheLowerBand)
{
    const std::pair<double, int> cases[] = {
        {-5, 0},   {0, 0},       {50, 0},   {50.01, 1},   {500, 1},  {500.01, 2}, {1000, 2},   {1000.01, 3},
        {3000, 3}, {3000.01, 4}, {7000, 4}, {7000.01, 5}, {9999, 5}, {10000, 5},  {250000, 5},
    };
    for (const auto& [base, band] : cases)
        EXPECT_EQ(bandIndex(base), band) << base;
    // Cap rows have only the borders 50 and 500, so every price above 500 falls in row 2.
    const std::pair<double, int> caps[] = {{0, 0}, {50, 0}, {50.01, 1}, {500, 1}, {500.01, 2}, {10000, 2}};
    for (const auto& [price, row] : caps)
        EXPECT_EQ(capIndex(price), row) << price;
}

// The four prices go in the order producer without VAT, producer with VAT, supplier without VAT,
// supplier with VAT. Any of them, the quantity or the vital mark can be left empty to test missing
// values.
InvoiceLine makeLine(std::optional<double> producerNoVat, std::optional<double> producerVat,
                     std::optional<double> supplierNoVat, std::optional<double> supplierVat,
                     std::optional<double> quantity, std::optional<bool> vital)
{
    InvoiceLine line;
    // Every line gets the same code and doc, so PercentTyping sees two lines as one line unless a
    // test changes the code.
    line.code = "100";
    line.doc = "D1";
    line.prices = {producerNoVat, producerVat, supplierNoVat, supplierVat};
    line.quantity = quantity;
    line.vital = vital;
    return line;
}

// Hundredths, the given formula, the markup of the spin box, caps typed by the operator.
Settings makeSettings(int formula, int percent)
{
    Settings s;
    s.rounding = 0;
    s.formula = formula;
    s.percent = percent;
    // All six bands carry 20 and the typed caps are 25, 20 and 15 for rows 0, 1 and 2. Both
    // lookups read the supplier's price with VAT unless a case changes the column.
    s.bandTexts = {"20", "20", "20", "20", "20", "20"};
    s.bandColumn = SupplierWithVat;
    s.autoCaps = false;
    s.capTexts = {"25", "20", "15"};
    s.capColumn = SupplierWithVat;
    return s;
}

// One priceLine scenario: a name printed on failure, the inputs and the five texts expected back.
struct LineCase {
    const char* name;
    InvoiceLine line;
    Settings settings;
    // percent, margin, price, profit, income
    std::array<const char*, 5> expected;
};

// ASSERT_TRUE returns from this helper only, so a case that yields no pricing fails without being
// dereferenced, and the caller's loop goes on to the next case.
void expectTexts(const LineCase& c, const std::optional<LinePricing>& p)
{
    ASSERT_TRUE(p.has_value()) << c.name;
    EXPECT_EQ(p->texts.percent.toStdString(), c.expected[0]) << c.name;
    EXPECT_EQ(p->texts.margin.toStdString(), c.expected[1]) << c.name;
    EXPECT_EQ(p->texts.price.toStdString(), c.expected[2]) << c.name;
    EXPECT_EQ(p->texts.profit.toStdString(), c.expected[3]) << c.name;
    EXPECT_EQ(p->texts.income.toStdString(), c.expected[4]) << c.name;
}

// Settings is taken by value, so each case changes its own copy of the base settings inside an
// initializer list.
Settings with(Settings s, const std::function<void(Settings&)>& change)
{
    change(s);
    return s;
}

// Trace for "formula 0 vital": 20 % of the producer's 8.8 gives a markup of 1.76. Adding it to the
// supplier's 11 gives 12.76, and times 3 that is a profit of 5.28 and an income of 38.28. "formula
// 1 vital" instead takes 20 % of 8 (1.60) and adds it to 10, giving 11.60. The rows show which
// base price each formula takes for the percent and which for the sum, separately for vital and
// other lines.
TEST(PricingLineTest, InvoiceLinesGetTheirFiveValues)
{
    // The price columns: producer 8 / 8.8, supplier 10 / 11; no cap applies at 20 % (cap 25 below 50).
    const InvoiceLine vital = makeLine(8, 8.8, 10, 11, 3, true);
    const InvoiceLine other = makeLine(8, 8.8, 10, 11, 3, false);
    const auto bands = [](Settings& s) {
        s.bands = true;
        s.bandTexts = {"10", "20", "30", "40", "50", "60"};
    };
    // In the first row bands are on and every band is 20, so the spin-box percent of 0 is not
    // used: 123.45 plus 24.69 gives 148.14, and 296.28 for two units. The "10.05 + 10 %" row shows
    // the split between rounded and unrounded values. Profit is 1.005 x 3 = 3.015, giving 3.02,
    // not 1.01 x 3. Income is the rounded 11.06 x 3 = 33.18. In "large profit exact" the profit is
    // 840.105 x 999 = 839264.895, giving 839264.90, and the income is 9241.16 x 999.
    const LineCase cases[] = {
        {"bands, formula 4, 123.45 x 2",
         makeLine(1, 1, 1, 123.45, 2, false),
         with(makeSettings(4, 0), [](Settings& s) { s.bands = true; }),
         {"20", "24,69", "148,14", "49,38", "296,28"}},

        {"formula 0 vital", vital, makeSettings(0, 20), {"20", "1,76", "12,76", "5,28", "38,28"}},
        {"formula 0 other", other, makeSettings(0, 20), {"20", "2,20", "13,20", "6,60", "39,60"}},
        {"formula 1 vital", vital, makeSettings(1, 20), {"20", "1,60", "11,60", "4,80", "34,80"}},
        {"formula 1 other", other, makeSettings(1, 20), {"20", "2,20", "12,20", "6,60", "36,60"}},
        {"formula 2 vital", vital, makeSettings(2, 20), {"20", "1,76", "11,76", "5,28", "35,28"}},
        {"formula 2 other", other, makeSettings(2, 20), {"20", "2,20", "12,20", "6,60", "36,60"}},
        {"formula 3 vital", vital, makeSettings(3, 20), {"20", "1,60", "12,60", "4,80", "37,80"}},
        {"formula 3 other", other, makeSettings(3, 20), {"20", "2,20", "13,20", "6,60", "39,60"}},
        {"formula 4 vital", vital, makeSettings(4, 20), {"20", "2,20", "13,20", "6,60", "39,60"}},
        {"formula 5 vital", vital, makeSettings(5, 20), {"20", "2,00", "12,00", "6,00", "36,00"}},
        {"formula 5 other", other, makeSettings(5, 20), {"20", "2,00", "12,00", "6,00", "36,00"}},
        {"formula 6 vital", vital, makeSettings(6, 20), {"20", "2,20", "13,20", "6,60", "39,60"}},
        {"formula 7 vital", vital, makeSettings(7, 20), {"20", "2,20", "12,20", "6,60", "36,60"}},
        {"formula 8 other", other, makeSettings(8, 20), {"20", "2,20", "12,20", "6,60", "36,60"}},
        {"formula 9 vital", vital, makeSettings(9, 20), {"20", "2,20", "13,20", "6,60", "39,60"}},

        // A markup of 1.005 shows 1,01 beside its price; the profit comes from the unrounded markup.
        {"10.05 + 10 %",
         makeLine(1, 1, 1, 10.05, 3, false),
         makeSettings(4, 10),
         {"10", "1,01", "11,06", "3,02", "33,18"}},
        {"quantity 0",
         makeLine(1, 1, 1, 10.05, 0, false),
         makeSettings(4, 10),
         {"10", "1,01", "11,06", "0,00", "0,00"}},
        {"a million and more",
         makeLine(1, 1, 1, 1234567.891, 10, false),
         makeSettings(4, 0),
         {"0", "0,00", "1234567,89", "0,00", "12345678,90"}},
        // Profit and income from the 9-decimal markup and price times the quantity: exact at any size
        // (8401,05 x 999 is 8392648,95, which a binary product gives as 8392648,9499...).
        {"large income exact",
         makeLine(1, 1, 1, 8401.05, 999, false),
         makeSettings(4, 0),
         {"0", "0,00", "8401,05", "0,00", "8392648,95"}},
        {"large profit exact",
         makeLine(1, 1, 1, 8401.05, 999, false),
         makeSettings(4, 10),
         {"10", "840,11", "9241,16", "839264,90", "9231918,84"}},
        {"negative spin percent",
         makeLine(1, 1, 1, 100, 1, false),
         makeSettings(4, -10),
         {"-10", "-10,00", "90,00", "-10,00", "90,00"}},

        // Vital drugs against the cap of 25 % below 50 (price column "ЦенаСНДС").
        {"vital over the cap",
         makeLine(1, 1, 1, 10.03, 1, true),
         makeSettings(4, 30),
         {"25", "2,51", "12,53", "2,51", "12,53"}},
        {"vital under the cap",
         makeLine(1, 1, 1, 10.03, 1, true),
         makeSettings(4, 20),
         {"20", "2,01", "12,04", "2,01", "12,04"}},
        {"vital at the cap",
         makeLine(1, 1, 1, 10.03, 1, true),
         makeSettings(4, 25),
         {"25", "2,51", "12,53", "2,51", "12,53"}},
        {"other line ignores caps",
         makeLine(1, 1, 1, 10.03, 1, false),
         makeSettings(4, 30),
         {"30", "3,01", "13,04", "3,01", "13,04"}},
        {"1,00 + 20 % cut",
         makeLine(1, 1, 1, 1, 1, true),
         with(makeSettings(4, 30),
              [](Settings& s) {
                  // Row 0's cap becomes 20, so the percent of 30 is held to 20. 1.00 + 0.20 must
                  // cut to exactly 1.20.
                  s.capTexts = {"20", "20", "15"};
              }),
         {"20", "0,20", "1,20", "0,20", "1,20"}},
        {"10,28 + 25 % cut",
         makeLine(1, 1, 1, 10.28, 1, true),
         makeSettings(4, 30),
         {"25", "2,57", "12,85", "2,57", "12,85"}},
        {"123,45 + 20 % cut",
         makeLine(1, 1, 1, 123.45, 1, true),
         makeSettings(4, 30),
         {"20", "24,69", "148,14", "24,69", "148,14"}},
        {"vital without cap basis is cut",
         makeLine(1, 1, 1, 10.03, 1, true),
         with(makeSettings(4, 20), [](Settings& s) { s.capColumn = 4; }),
         {"20", "2,01", "12,03", "2,01", "12,03"}},
        {"vital with jvtype -1",
         makeLine(std::nullopt, std::nullopt, 1, 10.03, 1, true),
         with(makeSettings(4, 30), [](Settings& s) { s.capColumn = -1; }),
         {"30", "3,01", "13,03", "3,01", "13,03"}},
        {"caps of the config row",
         makeLine(1, 1, 1, 10.03, 1, true),
         with(makeSettings(4, 30),
              [](Settings& s) {
                  // With autoCaps the configCaps are used and the typed texts are ignored, so even
                  // "x" in row 1 causes no error.
                  s.autoCaps = true;
                  s.capTexts = {"", "x", ""};
                  s.configCaps = {25, 20, 15};
              }),
         {"25", "2,51", "12,53", "2,51", "12,53"}},
        {"typed cap with decimals",
         makeLine(1, 1, 1, 100, 1, true),
         with(makeSettings(4, 30),
              [](Settings& s) {
                  // A typed cap may carry a decimal comma. 100 lies in row 1, so 12.3 % gives
                  // 112.30, and the percent text keeps the typed "12,3".
                  s.capTexts = {"", "12,3", ""};
              }),
         {"12,3", "12,30", "112,30", "12,30", "112,30"}},

        // Roundings: tenths and whole roubles, rounded or cut.
        {"tenths",
         makeLine(1, 1, 1, 10.4, 1, false),
         with(makeSettings(4, 20), [](Settings& s) { s.rounding = 1; }),
         {"20", "2,08", "12,50", "2,08", "12,50"}},
        {"tenths cut",
         makeLine(1, 1, 1, 10.4, 1, true),
         with(makeSettings(4, 20), [](Settings& s) { s.rounding = 1, s.capColumn = 9; }),
         {"20", "2,08", "12,40", "2,08", "12,40"}},
        {"roubles",
         makeLine(1, 1, 1, 10.45, 1, false),
         with(makeSettings(4, 20), [](Settings& s) { s.rounding = 2; }),
         {"20", "2,09", "13,00", "2,09", "13,00"}},
        {"roubles cut",
         makeLine(1, 1, 1, 10.45, 1, true),
         with(makeSettings(4, 20), [](Settings& s) { s.rounding = 2, s.capColumn = 9; }),
         {"20", "2,09", "12,00", "2,09", "12,00"}},

        // Bands: the price base by KindOfPrice; 40 / 400 / 900 / 2000 lie in bands 0 / 1 / 2 / 3.
        {"band by producer without VAT",
         makeLine(40, 400, 900, 2000, 1, false),
         with(makeSettings(4, 0), [&](Settings& s) { bands(s), s.bandColumn = 0; }),
         {"10", "200,00", "2200,00", "200,00", "2200,00"}},
        {"band by producer with VAT",
         makeLine(40, 400, 900, 2000, 1, false),
         with(makeSettings(4, 0), [&](Settings& s) { bands(s), s.bandColumn = 1; }),
         {"20", "400,00", "2400,00", "400,00", "2400,00"}},
        {"band by supplier without VAT",
         makeLine(40, 400, 900, 2000, 1, false),
         with(makeSettings(4, 0), [&](Settings& s) { bands(s), s.bandColumn = 2; }),
         {"30", "600,00", "2600,00", "600,00", "2600,00"}},
        {"band by supplier with VAT",
         makeLine(40, 400, 900, 2000, 1, false),
         with(makeSettings(4, 0), [&](Settings& s) { bands(s), s.bandColumn = 3; }),
         {"40", "800,00", "2800,00", "800,00", "2800,00"}},
        {"band without a price kind",
         makeLine(40, 400, 900, 2000, 1, false),
         with(makeSettings(4, 0), [&](Settings& s) { bands(s), s.bandColumn = -1; }),
         {"10", "200,00", "2200,00", "200,00", "2200,00"}},
        {"band of 12,3",
         makeLine(1, 1, 1, 100, 1, false),
         with(makeSettings(4, 0), [](Settings& s) { s.bands = true, s.bandTexts[1] = "12,3"; }),
         {"12,3", "12,30", "112,30", "12,30", "112,30"}},

        // Caps by each price column: 40 / 400 / 900 / 2000 lie in rows 0 / 1 / 2 / 2 (caps 5 / 10 / 15).
        {"cap by producer without VAT",
         makeLine(40, 400, 900, 2000, 1, true),
         with(makeSettings(4, 30),
              [](Settings& s) {
                  // Same line with each price column in turn. 40, 400, 900 and 2000 fall in cap
                  // rows 0, 1, 2 and 2, so the cap is 5, 10, 15 and 15, always applied to 2000.
                  // Above, a vital line at 10.03 is cut when its percent reaches the cap (12.5375
                  // becomes 12.53). Below the cap it is rounded (12.036 becomes 12.04). It is also
                  // cut when capColumn is 4, 9 or -1; with -1 the 30 % is not capped at all.
                  s.capTexts = {"5", "10", "15"}, s.capColumn = 0;
              }),
         {"5", "100,00", "2100,00", "100,00", "2100,00"}},
        {"cap by producer with VAT",
         makeLine(40, 400, 900, 2000, 1, true),
         with(makeSettings(4, 30),
              [](Settings& s) {
                  // Producer with VAT is 400, so row 1 and a cap of 10: 10 % of 2000 gives 200.
                  s.capTexts = {"5", "10", "15"}, s.capColumn = 1;
              }),
         {"10", "200,00", "2200,00", "200,00", "2200,00"}},
        {"cap by supplier without VAT",
         makeLine(40, 400, 900, 2000, 1, true),
         with(makeSettings(4, 30),
              [](Settings& s) {
                  // Supplier without VAT is 900, so row 2 and a cap of 15.
                  s.capTexts = {"5", "10", "15"}, s.capColumn = 2;
              }),
         {"15", "300,00", "2300,00", "300,00", "2300,00"}},
        {"cap by supplier with VAT",
         makeLine(40, 400, 900, 2000, 1, true),
         with(makeSettings(4, 30),
              [](Settings& s) {
                  // Supplier with VAT is 2000, also row 2: a cap of 15, the same as the column
                  // before.
                  s.capTexts = {"5", "10", "15"}, s.capColumn = 3;
              }),
         {"15", "300,00", "2300,00", "300,00", "2300,00"}},
    };
    // Rounding rows in this table: 10.4 x 1.2 = 12.48 becomes 12.50 at tenths or is cut to 12.40.
    // 10.45 x 1.2 = 12.54 becomes 13 or is cut to 12. The markup text stays at kopecks (2,09)
    // whatever the rounding.
    for (const LineCase& c : cases)
        expectTexts(c, priceLine(c.line, c.settings));
}

// bandPercent and vitalCap are checked directly on values just at and just above each border. Each
// border value must give the lower row's percent.
TEST(PricingLineTest, BandAndCapBordersTakeTheLowerRow)
{
    Settings s = makeSettings(4, 0);
    s.bands = true;
    s.bandTexts = {"10", "20", "30", "40", "50", "60"};
    s.bandColumn = ProducerNoVat;
    // Band percents are 10 to 60 in steps of ten, so the expected percent names the band: 50 gives
    // 10 and 50.01 gives 20.
    const std::pair<double, double> bands[] = {{50, 10},   {50.01, 20},   {500, 20},   {500.01, 30},
                                               {1000, 30}, {1000.01, 40}, {3000, 40},  {3000.01, 50},
                                               {7000, 50}, {7000.01, 60}, {10000, 60}, {12000, 60}};
    for (const auto& [base, percent] : bands)
        EXPECT_EQ(bandPercent(makeLine(base, 1, 1, 100, 1, false), s), percent) << base;

    // The cap is read from the producer's price with VAT, the second argument to makeLine; the
    // supplier price of 100 is not looked at.
    s.capTexts = {"5", "10", "15"};
    s.capColumn = ProducerWithVat;
    const std::pair<double, double> caps[] = {{50, 5}, {50.01, 10}, {500, 10}, {500.01, 15}};
    for (const auto& [price, cap] : caps)
        EXPECT_EQ(vitalCap(makeLine(1, price, 1, 100, 1, true), s), cap) << price;
}

// Values are parsed only when a line needs them. A bad band text, cap text or empty price column
// throws num::ConversionError only for lines that reach it.
TEST(PricingLineTest, MissingValuesRaiseOnlyWhereALineNeedsThem)
{
    Settings bands = makeSettings(4, 0);
    bands.bands = true;
    // The second band (above 50 up to 500) is empty.
    bands.bandTexts = {"10", "", "30", "40", "50", "60"};
    // The empty band edit lies between 50 and 500; a line at 40 does not need it.
    EXPECT_TRUE(priceLine(makeLine(1, 1, 1, 40, 1, false), bands).has_value());
    // 400 lands in the empty band and throws, while 40 above uses the first band and passes.
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, 400, 1, false), bands), num::ConversionError);
    // The band column is empty.
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, std::nullopt, 1, false), bands), num::ConversionError);

    // "abc" sits in cap row 1. A vital line at 40 uses row 0, and a non-vital line at 400 reads no
    // cap, so only the vital line at 400 throws.
    Settings caps = makeSettings(4, 20);
    caps.capTexts = {"25", "abc", "15"};
    EXPECT_TRUE(priceLine(makeLine(1, 1, 1, 40, 1, true), caps).has_value());
    EXPECT_TRUE(priceLine(makeLine(1, 1, 1, 400, 1, false), caps).has_value());
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, 400, 1, true), caps), num::ConversionError);
    // With autoCaps an empty config cap in row 1 throws the same way as bad typed text.
    caps.autoCaps = true;
    caps.configCaps = {25, std::nullopt, 15};
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, 400, 1, true), caps), num::ConversionError);

    // Plain settings use formula 0 at 20 %.
    const Settings plain = makeSettings(0, 20);
    // Formula 0 takes the producer's price with VAT only on vital drugs, the cap price from "ЦенаСНДС".
    EXPECT_TRUE(priceLine(makeLine(std::nullopt, std::nullopt, std::nullopt, 10, 1, false), plain).has_value());
    // The vital line also needs the producer's price with VAT, which is empty here, so it throws
    // where the non-vital line passed.
    EXPECT_THROW(priceLine(makeLine(std::nullopt, std::nullopt, std::nullopt, 10, 1, true), plain),
                 num::ConversionError);
    Settings noCapColumn = plain;
    // For a vital line the cap column must hold a number. Producer without VAT is empty here, so
    // it throws even though the percent base is present.
    noCapColumn.capColumn = ProducerNoVat;
    EXPECT_THROW(priceLine(makeLine(std::nullopt, 10, 1, 10, 1, true), noCapColumn), num::ConversionError);
    // An empty quantity throws on any priced line.
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, 10, std::nullopt, false), plain), num::ConversionError);

    // A line without the vital-drug mark is never priced, so it needs nothing.
    EXPECT_FALSE(
        priceLine(makeLine(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt), bands)
            .has_value());

    // A rounding value of -1 is not a known rounding, so it throws PricingError, not a conversion
    // error.
    Settings none = plain;
    none.rounding = -1;
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, 10, 1, false), none), PricingError);
}

// stored() reads the texts back as numbers, so the kept values are exactly what the operator sees.
TEST(PricingLineTest, StoredValuesAreTheTextsReadBack)
{
    const auto p = priceLine(makeLine(1, 1, 1, 10.05, 3, false), makeSettings(4, 10));
    ASSERT_TRUE(p);
    const MarginValues v = p->stored();
    EXPECT_EQ(v.percent, 10);
    // The markup kept is 1.01, the shown text, not the 1.005 it was computed from; the profit
    // likewise is 3.02.
    EXPECT_EQ(v.margin, 1.01);
    EXPECT_EQ(v.price, 11.06);
    EXPECT_EQ(v.profit, 3.02);
    EXPECT_EQ(v.income, 33.18);
}

// priceLineAtRetail turns a typed retail price into the percent over the formula's base. Formula 5
// uses the supplier's price without VAT, 100 here, so 120 means 20 %. The cap comes from the
// supplier's price with VAT, 40, in row 0, so 25.
TEST(PricingSingleLineTest, TypedRetailPriceIsWorkedBackToAPercent)
{
    const Settings s = makeSettings(5, 0);
    // Formula 5, a vital drug at 100 without VAT, 120 typed, cap 25: 20 %.
    expectTexts({"vital within the cap", {}, {}, {"20", "20,00", "120,00", "20,00", "120,00"}},
                priceLineAtRetail(makeLine(1, 1, 100, 40, 1, true), s, "120"));
    // 130 would be 30 %: the cap of 25 holds, the price stays below what was typed.
    expectTexts({"vital over the cap", {}, {}, {"25", "25,00", "125,00", "25,00", "125,00"}},
                priceLineAtRetail(makeLine(1, 1, 100, 40, 1, true), s, "130"));
    // A typed price may be under the base. 90 on 100 is -10 %, and with two units the profit is
    // -20 and the income 180.
    const Settings f4 = makeSettings(4, 0);
    expectTexts({"below the added base", {}, {}, {"-10", "-10,00", "90,00", "-20,00", "180,00"}},
                priceLineAtRetail(makeLine(1, 1, 1, 100, 2, false), f4, "90"));
    // The typed text "3,6" uses the decimal comma; 3.6 on 3 is 20 %.
    expectTexts({"percent in general form", {}, {}, {"20", "0,60", "3,60", "0,60", "3,60"}},
                priceLineAtRetail(makeLine(1, 1, 1, 3, 1, false), f4, "3,6"));
    // The percent a typed price means, worked out in decimals: no binary noise (-9,99999999999999)...
    expectTexts({"worked back exactly", {}, {}, {"-10", "-5,05", "45,45", "-5,05", "45,45"}},
                priceLineAtRetail(makeLine(1, 1, 1, 50.5, 1, false), f4, "45,45"));
    // ...and kept to 15 significant digits.
    expectTexts({"worked back to 15 digits", {}, {}, {"4,16362899959498", "5,14", "128,59", "10,28", "257,18"}},
                priceLineAtRetail(makeLine(1, 1, 1, 123.45, 2, false), f4, "128,59"));
    // No rounding setting applies to a typed price...
    Settings roubles = f4;
    // Rounding 2 would round to whole units in priceLine; capColumn 9 leaves the line without a
    // cap.
    roubles.rounding = 2;
    roubles.capColumn = 9;
    expectTexts({"not rounded", {}, {}, {"23,45", "2,35", "12,35", "2,35", "12,35"}},
                priceLineAtRetail(makeLine(1, 1, 1, 10, 1, false), roubles, "12,345"));
    // ...but a vital drug's is cut at kopecks, so that it never passes its cap.
    expectTexts({"vital cut at kopecks", {}, {}, {"23,49", "2,35", "12,34", "2,35", "12,34"}},
                priceLineAtRetail(makeLine(1, 1, 1, 10, 1, true), roubles, "12,349"));
    // 13 on 10.03 would be about 29.6 %, over the cap of 25, so the price falls back to 25 % and
    // is cut to 12.53.
    expectTexts({"vital capped and cut", {}, {}, {"25", "2,51", "12,53", "2,51", "12,53"}},
                priceLineAtRetail(makeLine(1, 1, 1, 10.03, 1, true), f4, "13"));

    // A base of 0 gives no percent to work back to, so it throws PricingError.
    EXPECT_THROW(priceLineAtRetail(makeLine(1, 1, 1, 0, 1, false), f4, "10"), PricingError);
    // A decimal point instead of a comma is not a number to this parser.
    EXPECT_THROW(priceLineAtRetail(makeLine(1, 1, 1, 10, 1, false), f4, "12.5"), num::ConversionError);
    EXPECT_THROW(priceLineAtRetail(makeLine(1, 1, 1, std::nullopt, 1, false), f4, "12"), num::ConversionError);
    // With no vital mark the line is not priced at all, so the typed text is not even checked.
    EXPECT_FALSE(priceLineAtRetail(makeLine(1, 1, 1, 10, 1, std::nullopt), f4, "12").has_value());
}

// priceLineAtPercent applies a percent typed by the operator. A vital line is cut even below its
// cap: 12.036 gives 12.03, where priceLine rounded the same line to 12.04.
TEST(PricingSingleLineTest, TypedPercentIsCappedAndAVitalDrugAlwaysCut)
{
    const Settings s = makeSettings(4, 0);
    expectTexts({"other line rounds", {}, {}, {"20", "2,01", "12,04", "2,01", "12,04"}},
                priceLineAtPercent(makeLine(1, 1, 1, 10.03, 1, false), s, "20"));
    expectTexts({"vital below the cap is cut", {}, {}, {"20", "2,01", "12,03", "2,01", "12,03"}},
                priceLineAtPercent(makeLine(1, 1, 1, 10.03, 1, true), s, "20"));
    // "205" is 205 %, far over the cap of 25 for 10.03, so the cap is applied.
    expectTexts({"vital over the cap", {}, {}, {"25", "2,51", "12,53", "2,51", "12,53"}},
                priceLineAtPercent(makeLine(1, 1, 1, 10.03, 1, true), s, "205"));
    // A trailing comma is kept in the percent text so typing can go on. The value is still 20, as
    // the next check reads back.
    expectTexts({"decimal comma last", {}, {}, {"20,", "2,01", "12,04", "2,01", "12,04"}},
                priceLineAtPercent(makeLine(1, 1, 1, 10.03, 1, false), s, "20,"));
    EXPECT_EQ(priceLineAtPercent(makeLine(1, 1, 1, 10.03, 1, false), s, "20,")->stored().percent, 20);
    // A lone comma or a second comma is not a number and throws.
    EXPECT_THROW(priceLineAtPercent(makeLine(1, 1, 1, 10.03, 1, false), s, ","), num::ConversionError);
    EXPECT_THROW(priceLineAtPercent(makeLine(1, 1, 1, 10.03, 1, false), s, "2,5,"), num::ConversionError);
}

// Lines from a million to a billion against their exact decimal results, worked out apart to the kopeck: the
// whole invoice, a typed percent and a typed retail price. Every amount keeps its two decimals at any size.
TEST(PricingLargeAmountsTest, EveryAmountIsTheExactDecimalResult)
{
    // The config caps are 25 in every row, so the 20 % row below stays under its cap.
    const auto capsOf25 = [](Settings& s) {
        s.autoCaps = true;
        s.configCaps = {25, 25, 25};
    };
    // Column 4 is not one of the four price columns. It leaves a vital line uncapped but still
    // cut, which isolates the cut from the cap.
    const auto noCap = [](Settings& s) { s.capColumn = 4; };
    // Trace for "band of 12,3 x 7": 123456789.12 lies above 7000, so band 5 applies. 12.3 % of it
    // is 15185185.0618, shown as 15185185,06. The price 138641974.1818 becomes 138641974.18.
    // Profit is 15185185.0618 x 7 = 106296295.43. Income is 138641974.18 x 7 = 970493819.26. In
    // "half a kopeck", 987654321.10 x 0.15 = 148148148.165. The price 1135802469.265 rounds to .27
    // but is cut to .26 on the vital line.
    const LineCase invoice[] = {
        {"1481,47 x 1001 at 0 %",
         makeLine(1, 1, 1, 1481.47, 1001, false),
         makeSettings(4, 0),
         {"0", "0,00", "1481,47", "0,00", "1482951,47"}},
        {"1999,99 x 999 at 0 %",
         makeLine(1, 1, 1, 1999.99, 999, false),
         makeSettings(4, 0),
         {"0", "0,00", "1999,99", "0,00", "1997990,01"}},
        {"a million at 20 %",
         makeLine(1, 1, 1, 1000000, 1, false),
         makeSettings(4, 20),
         {"20", "200000,00", "1200000,00", "200000,00", "1200000,00"}},
        {"vital, formula 3, 20 % below its cap",
         makeLine(9259257.65, 1, 1, 12345678.90, 1, true),
         with(makeSettings(3, 20), capsOf25),
         {"20", "1851851,53", "14197530,43", "1851851,53", "14197530,43"}},
        {"band of 12,3 x 7",
         makeLine(1, 1, 1, 123456789.12, 7, false),
         with(makeSettings(4, 0), [](Settings& s) { s.bands = true, s.bandTexts[5] = "12,3"; }),
         {"12,3", "15185185,06", "138641974,18", "106296295,43", "970493819,26"}},
        {"tenths",
         makeLine(1, 1, 1, 87654321.05, 1, false),
         with(makeSettings(4, 15), [](Settings& s) { s.rounding = 1; }),
         {"15", "13148148,16", "100802469,20", "13148148,16", "100802469,20"}},
        {"roubles",
         makeLine(1, 1, 1, 87654321.05, 1, false),
         with(makeSettings(4, 15), [](Settings& s) { s.rounding = 2; }),
         {"15", "13148148,16", "100802469,00", "13148148,16", "100802469,00"}},
        {"half a kopeck rounds up",
         makeLine(1, 1, 1, 987654321.10, 2, false),
         makeSettings(4, 15),
         {"15", "148148148,17", "1135802469,27", "296296296,33", "2271604938,54"}},
        {"half a kopeck cut on a vital drug",
         makeLine(1, 1, 1, 987654321.10, 2, true),
         with(makeSettings(4, 15), noCap),
         {"15", "148148148,17", "1135802469,26", "296296296,33", "2271604938,52"}},
        {"999999999,99 at 0 %",
         makeLine(1, 1, 1, 999999999.99, 1, false),
         makeSettings(4, 0),
         {"0", "0,00", "999999999,99", "0,00", "999999999,99"}},
        {"999999999,99 at 10 %",
         makeLine(1, 1, 1, 999999999.99, 1, false),
         makeSettings(4, 10),
         {"10", "100000000,00", "1099999999,99", "100000000,00", "1099999999,99"}},
    };
    // Each row here is checked exactly; these sizes are past the point where double arithmetic
    // keeps kopecks on its own.
    for (const LineCase& c : invoice)
        expectTexts(c, priceLine(c.line, c.settings));

    // Like LineCase, plus the text the operator typed, either a percent or a retail price
    // depending on the table.
    struct TypedCase {
        const char* name;
        InvoiceLine line;
        Settings settings;
        QString typed;
        std::array<const char*, 5> expected;
    };
    // Trace for "205 % x 4": 5000000.10 x 2.05 = 10250000.205, giving a markup of 10250000,21. The
    // price 15250000.305 becomes 15250000,31. Profit is 10250000.205 x 4 = 41000000.82 and income
    // is 15250000.31 x 4.
    const TypedCase percents[] = {
        {"15 % of 12345678,90 x 3",
         makeLine(1, 1, 1, 12345678.90, 3, false),
         makeSettings(4, 0),
         "15",
         {"15", "1851851,84", "14197530,74", "5555555,51", "42592592,22"}},
        {"vital below its cap, cut",
         makeLine(1, 1, 1, 987654321.00, 1, true),
         makeSettings(4, 0),
         "12,5",
         {"12,5", "123456790,13", "1111111111,12", "123456790,13", "1111111111,12"}},
        {"a percent of 15 digits",
         makeLine(1, 1, 1, 999999999.99, 1, false),
         makeSettings(4, 0),
         "4,16362899959498",
         {"4,16362899959498", "41636290,00", "1041636289,99", "41636290,00", "1041636289,99"}},
        {"205 % x 4",
         makeLine(1, 1, 1, 5000000.10, 4, false),
         makeSettings(4, 0),
         "205",
         {"205", "10250000,21", "15250000,31", "41000000,82", "61000001,24"}},
    };
    for (const TypedCase& c : percents)
        expectTexts({c.name, {}, {}, c.expected}, priceLineAtPercent(c.line, c.settings, c.typed));

    // In the last row, 1000000.01 on 999999.99 is a markup of 0.02, or 2.00000002E-6 %. Such a
    // small percent prints in exponent form; with 1000 units the profit is 20.00. In "vital over
    // its cap", 100000000 lies in cap row 2, so the typed caps give 15 %.
    const TypedCase retail[] = {
        {"12345678,91 typed",
         makeLine(1, 1, 1, 10000000, 2, false),
         makeSettings(4, 0),
         "12345678,91",
         {"23,4567891", "2345678,91", "12345678,91", "4691357,82", "24691357,82"}},
        {"999999999,99 typed",
         makeLine(1, 1, 1, 876543210.12, 3, false),
         makeSettings(4, 0),
         "999999999,99",
         {"14,0845070094261", "123456789,87", "999999999,99", "370370369,61", "2999999999,97"}},
        {"vital over its cap",
         makeLine(1, 1, 1, 100000000, 1, true),
         makeSettings(4, 0),
         "130000000",
         {"15", "15000000,00", "115000000,00", "15000000,00", "115000000,00"}},
        {"a tenth of a kopeck rounds",
         makeLine(1, 1, 1, 1000000, 1, false),
         makeSettings(4, 0),
         "1234567,895",
         {"23,4567895", "234567,90", "1234567,90", "234567,90", "1234567,90"}},
        {"a tenth of a kopeck cut on a vital drug",
         makeLine(1, 1, 1, 1000000, 1, true),
         with(makeSettings(4, 0), noCap),
         "1234567,895",
         {"23,4567895", "234567,90", "1234567,89", "234567,90", "1234567,89"}},
        {"a kopeck on a million x 1000",
         makeLine(1, 1, 1, 999999.99, 1000, false),
         makeSettings(4, 0),
         "1000000,01",
         {"2,00000002E-6", "0,02", "1000000,01", "20,00", "1000000010,00"}},
    };
    // A typed retail price is rounded at kopecks (1234567,895 gives ,90), or cut on a vital line
    // (,89). Its percent text keeps all the typed digits.
    for (const TypedCase& c : retail)
        expectTexts({c.name, {}, {}, c.expected}, priceLineAtRetail(c.line, c.settings, c.typed));
}

// Values too large for exact kopeck arithmetic throw PricingError instead of giving a wrong
// amount. This holds for a base price, a quantity or typed text in exponent form.
TEST(PricingLargeAmountsTest, ANumberTooLargeToPriceIsAnError)
{
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, 1e19, 1, false), makeSettings(4, 20)), PricingError);
    EXPECT_THROW(priceLine(makeLine(1, 1, 1, 10, 1e30, false), makeSettings(4, 20)), PricingError);
    EXPECT_THROW(priceLineAtRetail(makeLine(1, 1, 1, 10, 1, false), makeSettings(4, 0), "1E20"), PricingError);
}

// Each numeric key code is paired with the text it must type, either a digit or the decimal comma.
// Two codes clear the percent, and the rest listed must be ignored.
TEST(PricingKeysTest, DigitsDecimalAndClearingKeys)
{
    const std::pair<int, QString> typed[] = {{48, "0"},  {53, "5"},  {57, "9"}, {96, "0"},
                                             {101, "5"}, {105, "9"}, {110, ","}};
    for (const auto& [key, text] : typed) {
        const PercentKey k = percentKeyFromVirtualKey(key);
        EXPECT_EQ(k.kind, PercentKey::Type) << key;
        EXPECT_EQ(QString(k.typed), text) << key;
    }
    EXPECT_EQ(percentKeyFromVirtualKey(46).kind, PercentKey::Clear);
    EXPECT_EQ(percentKeyFromVirtualKey(8).kind, PercentKey::Clear);
    for (int key : {13, 27, 47, 58, 65, 95, 106, 109, 188, 190})
        EXPECT_EQ(percentKeyFromVirtualKey(key).kind, PercentKey::Other) << key;

    // Digit keys type the same with or without the keypad modifier.
    EXPECT_EQ(QString(percentKeyFromQt(Qt::Key_7, Qt::NoModifier).typed), "7");
    EXPECT_EQ(QString(percentKeyFromQt(Qt::Key_7, Qt::KeypadModifier).typed), "7");
    // Both comma and period from the keypad type the decimal comma.
    EXPECT_EQ(QString(percentKeyFromQt(Qt::Key_Comma, Qt::KeypadModifier).typed), ",");
    EXPECT_EQ(QString(percentKeyFromQt(Qt::Key_Period, Qt::KeypadModifier).typed), ",");
    // A comma from the main keyboard is not accepted as typing.
    EXPECT_EQ(percentKeyFromQt(Qt::Key_Comma, Qt::NoModifier).kind, PercentKey::Other);
    EXPECT_EQ(percentKeyFromQt(Qt::Key_Delete, Qt::NoModifier).kind, PercentKey::Clear);
    EXPECT_EQ(percentKeyFromQt(Qt::Key_Backspace, Qt::NoModifier).kind, PercentKey::Clear);
    EXPECT_EQ(percentKeyFromQt(Qt::Key_Return, Qt::NoModifier).kind, PercentKey::Other);
}

// extend appends the typed character to the line's present percent, written with a decimal comma,
// or starts fresh when the line has none.
TEST(PricingKeysTest, TypingExtendsThePresentPercent)
{
    PercentTyping typing;
    InvoiceLine line = makeLine(1, 1, 1, 10, 1, false);
    EXPECT_EQ(typing.extend(line, u'5'), "5");
    line.percent = 20;
    // A percent of 20 followed by 5 gives "205", not "5": typing extends, it does not replace.
    EXPECT_EQ(typing.extend(line, u'5'), "205");
    line.percent = 12.5;
    EXPECT_EQ(typing.extend(line, u'1'), "12,51");

    // A comma typed last survives while the line still holds that value...
    line.percent = 2;
    // stored remembers the exact text typed for this line, so a trailing comma not held in the
    // number can still be extended.
    typing.stored(line, "2,");
    EXPECT_EQ(typing.extend(line, u'5'), "2,5");
    // ...but not once the line holds another value, nor on another line.
    line.percent = 3;
    // The line now holds 3, not the 2 remembered with "2,", so the remembered text is dropped and
    // 3 is extended.
    EXPECT_EQ(typing.extend(line, u'5'), "35");
    line.percent = 2;
    InvoiceLine other = line;
    other.code = "200";
    // A different code makes this another line, so the remembered "2," is not used for it.
    EXPECT_EQ(typing.extend(other, u'5'), "25");
    // After reset nothing is remembered, even for the same line and value.
    typing.reset();
    EXPECT_EQ(typing.extend(line, u'5'), "25");
}

// lineFromFields asks a callback for each grid column by title and converts whatever variant comes
// back.
TEST(PricingFieldsTest, LineFromGridTitles)
{
    // The columns mix types: a double, a string with a decimal comma, a null variant, integers and
    // an empty string. Each must end up as the number, flag or absent value checked below.
    const QHash<QString, QVariant> fields = {
        {"Код", "12345"},
        {"doc", "D-7"},
        {"data", "2024-03-05"},
        {"producer", "Поставщик"},
        {"ПроизБезНДС", 8.0},
        {"ПроизСНДС", "8,8"},
        {"ЦенаБезНДС", QVariant()},
        {"ЦенаСНДС", qlonglong(11)},
        {"Колво", qlonglong(3)},
        {"ЖВ", qlonglong(1)},
        {"%", ""},
    };
    const InvoiceLine line = lineFromFields([&](const QString& title) { return fields.value(title); });
    EXPECT_EQ(line.code, "12345");
    EXPECT_EQ(line.doc, "D-7");
    EXPECT_EQ(line.data, "2024-03-05");
    EXPECT_EQ(line.producer, "Поставщик");
    EXPECT_EQ(line.prices[ProducerNoVat], 8.0);
    // "8,8" as text is parsed with the decimal comma into 8.8.
    EXPECT_EQ(line.prices[ProducerWithVat], 8.8);
    EXPECT_FALSE(line.prices[SupplierNoVat]);
    EXPECT_EQ(line.prices[SupplierWithVat], 11.0);
    EXPECT_EQ(line.quantity, 3.0);
    EXPECT_EQ(line.vital, true);
    // An empty percent text leaves the line without a percent, rather than a zero.
    EXPECT_FALSE(line.percent);

    // flagOf maps a null variant to no value, and both the text "False" and the integer 0 to
    // false.
    EXPECT_EQ(flagOf(QVariant()), std::nullopt);
    EXPECT_EQ(flagOf(QString("False")), false);
    EXPECT_EQ(flagOf(qlonglong(0)), false);
    // numberOf rejects a decimal point, as priceLineAtRetail does.
    EXPECT_THROW(numberOf(QString("12.5")), num::ConversionError);
}

} // namespace
