#include "app/documents/Money.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace money
{
namespace
{

__extension__ typedef unsigned __int128 UWide;

constexpr Wide kMax = Wide(~UWide(0) >> 1);
constexpr int kMaxPower = 38; // 10^38 is the largest power of ten below 2^127

Wide pow10(int exponent)
{
    Wide p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

Wide magnitude(Wide v)
{
    return v < 0 ? -v : v;
}

bool mulFits(Wide a, Wide b)
{
    return a == 0 || magnitude(b) <= kMax / magnitude(a);
}

bool addFits(Wide a, Wide b)
{
    return b >= 0 ? a <= kMax - b : a >= -kMax - b;
}

// n / d for positive n and d, rounded half away from zero.
Wide roundedDivision(Wide n, Wide d)
{
    const Wide q = n / d;
    return 2 * (n % d) >= d ? q + 1 : q;
}

// |value| × 10^scale rounded half away from zero, from the exact binary value m × 2^e of |value|.
Wide scaledUnits(double magnitudeValue, int scale)
{
    int e = 0;
    const double fraction = std::frexp(magnitudeValue, &e); // value = fraction × 2^e, fraction in [0.5, 1)
    const Wide m = Wide(std::ldexp(fraction, 53));
    e -= 53;
    Wide n = m;
    Wide d = 1;
    if (scale >= 0)
        n *= pow10(scale) >> scale; // 5^scale
    else
        d *= pow10(-scale) >> -scale;
    const int shift = e + scale;
    if (shift >= 0)
        return roundedDivision(n << shift, d);
    if (-shift >= 120)
        return 0; // below 2^-25 of a unit
    return roundedDivision(n, d << -shift);
}

std::string digitsOf(Wide v)
{
    UWide u = v < 0 ? UWide(-(v + 1)) + 1 : UWide(v);
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(u % 10)));
        u /= 10;
    } while (u != 0);
    return s;
}

// The two operands at one scale; the one with more decimals loses its last ones while the other cannot be
// brought to its scale.
void align(Decimal& a, Decimal& b, Wide& ua, Wide& ub, int& scale)
{
    for (;;) {
        scale = std::max(a.scale(), b.scale());
        const int da = scale - a.scale(), db = scale - b.scale();
        if (da <= kMaxPower && db <= kMaxPower && mulFits(a.units(), pow10(da)) && mulFits(b.units(), pow10(db))) {
            ua = a.units() * pow10(da);
            ub = b.units() * pow10(db);
            return;
        }
        Decimal& finer = a.scale() > b.scale() ? a : b;
        finer = finer.rounded(finer.scale() - 1);
    }
}

} // namespace

Decimal::Decimal(Wide units, int scale) : units_(units), scale_(units == 0 ? 0 : scale)
{
    if (scale_ < 0) {
        if (-scale_ > kMaxPower || !mulFits(units_, pow10(-scale_)))
            throw std::overflow_error("decimal beyond 128 bits");
        units_ *= pow10(-scale_);
        scale_ = 0;
    }
    while (scale_ > 0 && units_ % 10 == 0) {
        units_ /= 10;
        --scale_;
    }
}

std::optional<Decimal> Decimal::of(double value, int maxScale)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e18)
        return std::nullopt;
    if (value == 0)
        return Decimal();
    const double a = std::fabs(value);
    static const Wide kLow = pow10(14), kHigh = pow10(15);
    maxScale = std::min(maxScale, 18); // 5^18 × 2^53 stays within 128 bits
    int scale = std::min(maxScale, 14 - int(std::floor(std::log10(a))));
    Wide units = scaledUnits(a, scale);
    // log10 may miss by one next to a power of ten: 15 digits are what counts.
    if (units >= kHigh)
        units = scaledUnits(a, --scale);
    else if (units < kLow && scale < maxScale && scaledUnits(a, scale + 1) < kHigh)
        units = scaledUnits(a, ++scale);
    return Decimal(value < 0 ? -units : units, scale);
}

double Decimal::toDouble() const
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Both exact as doubles: one division rounds to the nearest.
    if (magnitude(units_) < (Wide(1) << 53) && scale_ <= 22)
        return double(units_) / kPowers[scale_];
    const std::string text = digitsOf(units_) + "e-" + std::to_string(scale_);
    return std::strtod(text.c_str(), nullptr);
}

Decimal Decimal::rounded(int decimals, bool cut) const
{
    if (scale_ <= decimals)
        return *this;
    if (scale_ - decimals > kMaxPower)
        return Decimal(); // less than a hundredth of the last kept place
    const Wide d = pow10(scale_ - decimals);
    const Wide n = magnitude(units_);
    const Wide q = cut ? n / d : roundedDivision(n, d);
    return Decimal(units_ < 0 ? -q : q, decimals);
}

QString Decimal::text(int decimals) const
{
    const Decimal r = rounded(decimals);
    std::string digits = digitsOf(magnitude(r.units_) * pow10(decimals - r.scale_));
    if (int(digits.size()) <= decimals)
        digits.insert(0, size_t(decimals + 1 - int(digits.size())), '0');
    if (decimals > 0)
        digits.insert(digits.size() - size_t(decimals), 1, ',');
    if (r.units_ < 0)
        digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits.c_str());
}

Decimal operator+(const Decimal& x, const Decimal& y)
{
    Decimal a = x, b = y;
    Wide ua = 0, ub = 0;
    int scale = 0;
    for (;;) {
        align(a, b, ua, ub, scale);
        if (addFits(ua, ub))
            return Decimal(ua + ub, scale);
        if (scale == 0)
            throw std::overflow_error("decimal sum beyond 128 bits");
        Decimal& finer = a.scale() >= b.scale() ? a : b;
        finer = finer.rounded(scale - 1);
    }
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    return a + Decimal(-b.units_, b.scale_);
}

Decimal operator*(const Decimal& x, const Decimal& y)
{
    Decimal a = x, b = y;
    while (!mulFits(a.units_, b.units_)) {
        if (a.scale_ == 0 && b.scale_ == 0)
            throw std::overflow_error("decimal product beyond 128 bits");
        Decimal& finer = a.scale_ >= b.scale_ ? a : b;
        finer = finer.rounded(finer.scale_ - 1);
    }
    return Decimal(a.units_ * b.units_, a.scale_ + b.scale_);
}

Decimal Decimal::quotient(const Decimal& a, const Decimal& b, int digits)
{
    if (b.isZero())
        throw std::domain_error("division by zero");
    if (a.isZero())
        return Decimal();
    // |a| / |b| = n / d × 10^(b.scale - a.scale); its digits by long division.
    const Wide n = magnitude(a.units_), d = magnitude(b.units_);
    if (d > kMax / 10)
        throw std::overflow_error("divisor beyond 127 bits");
    std::string kept = digitsOf(n / d);
    if (kept == "0")
        kept.clear();
    Wide rest = n % d;
    int fractionDigits = 0;
    // One digit beyond the kept ones decides the rounding: 5 or more is half or above. Leading zeros of a
    // quotient below 1 are no significant digits.
    while (int(kept.size()) < digits + 1) {
        rest *= 10;
        const char digit = char('0' + int(rest / d));
        rest %= d;
        ++fractionDigits;
        if (!kept.empty() || digit != '0')
            kept.push_back(digit);
    }
    const int dropped = int(kept.size()) - digits;
    Wide units = 0;
    for (int i = 0; i < digits; ++i)
        units = units * 10 + (kept[size_t(i)] - '0');
    if (kept[size_t(digits)] >= '5')
        units += 1;
    const bool negative = (a.units_ < 0) != (b.units_ < 0);
    return Decimal(negative ? -units : units, fractionDigits - dropped + a.scale_ - b.scale_);
}

} // namespace money
