#pragma once

#include <QString>
#include <optional>

// Exact decimal arithmetic for money: prices, markups, profits and incomes are worked out on the decimals the
// operator and the invoice files wrote, never on their binary approximations, so that an amount of any size keeps
// its kopecks.
namespace money
{

__extension__ typedef __int128 Wide; // GCC and Clang's 128-bit integer

// A decimal number: units × 10^-scale, kept with no trailing zero decimals.
class Decimal
{
  public:
    Decimal() = default;
    Decimal(Wide units, int scale);
    static Decimal whole(long long value) { return Decimal(value, 0); }

    // The decimal a double stands for: its exact binary value rounded once, half away from zero, to 15 significant
    // digits (all a double holds of a number written in decimal) and to at most `maxScale` decimals. nullopt for a
    // value that is not finite or not below 10^18 in size.
    static std::optional<Decimal> of(double value, int maxScale);

    Wide units() const { return units_; }
    int scale() const { return scale_; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    // The nearest double.
    double toDouble() const;
    // Rounded to `decimals` places: half away from zero, or, with `cut`, toward zero.
    Decimal rounded(int decimals, bool cut = false) const;
    // Rounded half away from zero and written with exactly `decimals` places and "," ("-1,50"; never "-0,00").
    QString text(int decimals) const;

    // Exact, except where a result needs more than 128 bits: the operand with more decimals then loses its last
    // ones (rounded half away from zero) until it fits. Raises std::overflow_error when not even whole numbers fit.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // a / b rounded half away from zero to `digits` significant digits. Raises std::domain_error for b = 0.
    static Decimal quotient(const Decimal& a, const Decimal& b, int digits);
    // Divided by 10^places, exactly.
    Decimal shifted(int places) const { return Decimal(units_, scale_ + places); }

    friend bool operator==(const Decimal& a, const Decimal& b) { return (a - b).isZero(); }
    friend bool operator<(const Decimal& a, const Decimal& b) { return (a - b).isNegative(); }

  private:
    Wide units_ = 0;
    int scale_ = 0;
};

} // namespace money
