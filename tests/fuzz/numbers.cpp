// The number, date, time and Boolean texts of the exchange files and the forms; and any double (the input's first
// eight bytes, and the number its text reads as) through the shown forms, money's decimals and the price list's
// rounding up to a half or a whole.
#include "platform/core/Numbers.h"
#include "FuzzSupport.h"
#include "app/documents/Money.h"
#include "app/exchange/PriceList.h"

#include <cmath>
#include <cstring>

namespace
{

// What a double promises in its shown forms and roundings.
void checkDouble(double value)
{
    const QString shown = num::general(value);
    num::fixed(value, 7);
    num::fixed(value, 8);
    num::fixedDecimals(value, 2);
    if (!std::isfinite(value))
        return;
    // Fifteen significant digits come back through the nearest double, wherever a double holds fifteen.
    const std::optional<double> back = num::parse(shown);
    fuzz::require(back.has_value(), "the general form reads back");
    // Beyond 1E308 the fifteen digits may round past the largest double and read back as infinity.
    if ((std::isnormal(value) && std::fabs(value) < 1e308) || value == 0)
        fuzz::require(num::general(*back) == shown, "the general form shows the same once read back");
    for (const int precision : {7, 8})
        fuzz::require(num::parse(num::fixed(value, precision)).has_value(), "a fixed form reads back");
    if (std::fabs(value) < 1e12) {
        // Half a kopeck, and what the nearest doubles of the value and of its text may differ by.
        const double slack = 0.005 + std::fabs(value) * 1e-15 + 1e-12;
        const std::optional<double> cents = num::parse(num::fixedDecimals(value, 2));
        fuzz::require(cents && std::fabs(*cents - value) <= slack, "two decimals are the nearest cents");
        if (const std::optional<money::Decimal> exact = money::Decimal::of(value, 2)) {
            const std::optional<double> kopecks = num::parse(exact->text(2));
            fuzz::require(kopecks && std::fabs(*kopecks - value) <= slack, "money keeps the kopecks");
        }
    }
    // Up to the next half or whole, never down, never by a step or more.
    if (std::fabs(value) < 1e15) {
        const double half = pricelist::Round50(value, false);
        const double whole = pricelist::Round50(value, true);
        fuzz::require(half >= value && half - value <= 0.5 && std::trunc(half * 2) == half * 2, "up to a half");
        fuzz::require(whole >= value && std::trunc(whole) == whole, "up to a whole");
        fuzz::require(value < 0 || whole - value <= 1, "up to the next whole");
        if (std::trunc(value) == value)
            fuzz::require(half == value && whole == value, "a whole value stays");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        checkDouble(raw);
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<double> value = num::parse(text)) {
        checkDouble(*value);
        num::toDouble(text);
    }
    try {
        num::toInt(text);
    } catch (const num::ConversionError&) {
    }
    try {
        const QDate date = num::toDate(text);
        fuzz::require(num::toDate(num::showDate(date)) == date, "a read date reads back from its shown form");
        num::showIsoDate(num::isoDate(date));
    } catch (const num::ConversionError&) {
    }
    try {
        num::showTime(num::toTime(text));
    } catch (const num::ConversionError&) {
    }
    try {
        num::toBool(text);
    } catch (const num::ConversionError&) {
    }
    num::showIsoDate(text);
    return 0;
}
