/*
 * Implements the pricing rules: it reads invoice fields into an InvoiceLine, picks the band
 * percent, the vital-drug cap and the formula's two bases, then works out markup, retail price,
 * profit and income in exact decimals. Each double is turned into a decimal once (amounts to at
 * most 9 decimals, percents to 15 digits). The arithmetic runs inside exactly(), which turns
 * money::Decimal's overflow and division errors into PricingError, and finish turns the results
 * back into doubles and two-decimal texts. The three priceLine variants share this path and differ
 * in where the percent comes from and in how the price is rounded. PercentTyping carries state
 * between key presses: extend reads it, stored sets it once a line holds a new percent, and reset
 * drops it.
 */
#include "app/documents/Pricing.h"

#include "platform/core/Numbers.h"

#include <QMetaType>
#include <cmath>
#include <stdexcept>

namespace pricing
{

using money::Decimal;

namespace
{

// 10^9 is the finest step. A precision must divide it so that a step of 1/Precision is a whole
// number of 10^-9 units.
constexpr int kBillion = 1'000'000'000;
// Amounts are the decimals they were written as: 15 significant digits, no finer than 10^-9. A percent keeps
// all 15 digits.
constexpr int kAmountScale = 9;
// A percent's 15 digits carry no fixed scale limit here.
constexpr int kPercentScale = 15;
// The message of the workstation's arithmetic for a number beyond what the pricing can hold.
constexpr char kOverflow[] = "Floating point overflow";

double need(const std::optional<double>& value)
{
    // A missing price, quantity or config cap thus stops the pricing with the same error as an
    // empty field, before anything is computed.
    if (value)
        return *value;
    return num::toDouble(u""); // raises the same conversion error an empty field gives
}

double price(const InvoiceLine& line, int column)
{
    // column is a PriceColumn 0..3. bandPercent and vitalCap check its range before calling, and
    // the formula table holds only valid columns.
    return need(line.prices[column]);
}

void requireChoices(const Settings& settings)
{
    if (!choicesMade(settings))
        throw PricingError(QString::fromUtf16(kChooseRoundingAndFormula).toStdString());
}

// Decimal::of gives nullopt for a value that is not finite or is at least 10^18 in size; both
// cases become the overflow message.
Decimal decimalOf(double value, int scale)
{
    const auto d = Decimal::of(value, scale);
    if (!d)
        throw PricingError(kOverflow);
    return *d;
}

Decimal amount(double value)
{
    return decimalOf(value, kAmountScale);
}

// X rounded to a step of 1/Precision: c = X × Precision rounded (or cut) to a whole number, then c / Precision,
// which is exact in decimals since Precision divides 10^9.
Decimal roundToStep(const Decimal& x, int precision, bool cut)
{
    // Example with precision 10: 12.35 × 10 = 123.5 rounds to 124, which gives 124 × 10^8 at scale
    // 9, that is 12.4. Cut, it gives 123, that is 12.3. With precision 100, 1.005 gives 100.5,
    // then 101, then 1.01.
    const Decimal c = (x * Decimal::whole(precision)).rounded(0, cut);
    return Decimal(c.units() * (kBillion / precision), 9);
}

// Margin base × percent / 100, exactly.
Decimal markupOf(double markupBase, double percent)
{
    // shifted(2) divides by 100 without rounding. A base of 200 at 12.5 percent gives 2500,
    // shifted to 25.
    return (amount(markupBase) * decimalOf(percent, kPercentScale)).shifted(2);
}

// Profit and income of the line (markup and price times the quantity, exact) and the five texts, each amount
// rounded once to two decimals; the percent is passed as its text.
void finish(LinePricing& p, const QString& percent, const Decimal& markup, const Decimal& retail, double quantity)
{
    const Decimal q = amount(quantity);
    // Profit uses the unrounded markup, while income uses the price already rounded to its step.
    const Decimal profit = markup * q;
    const Decimal income = retail * q;
    p.markup = markup.toDouble();
    p.price = retail.toDouble();
    p.profit = profit.toDouble();
    p.income = income.toDouble();
    // Every amount text is rounded here, once, from the exact decimal. The percent text is kept as
    // the caller formed it, so a typed or capped text survives.
    p.texts = {percent, markup.text(2), retail.text(2), profit.text(2), income.text(2)};
}

// An arithmetic fault of the exact computation as the error the operator sees.
template <class F> auto exactly(F&& compute)
{
    try {
        return compute();
    } catch (const std::overflow_error&) {
        // Decimal raises overflow_error when even whole numbers exceed 128 bits.
        throw PricingError(kOverflow);
    } catch (const std::domain_error&) {
        // Decimal::quotient raises domain_error for a zero divisor.
        throw PricingError("Floating point division by zero");
    }
}

} // namespace

double RoundEx(double X, int Precision, bool min)
{
    // A precision such as 3 leaves a fractional step, so it is refused.
    if (Precision <= 0 || kBillion % Precision != 0)
        throw std::invalid_argument("RoundEx: the precision must divide 10^9");
    const auto x = Decimal::of(X, kAmountScale);
    // Beyond 10^18 a double holds no fraction to round.
    if (!x)
        return X;
    // Example: RoundEx(1.2, 100, false) takes 1.2 as 1.20 and returns 1.2, whereas a binary
    // multiply-and-round could land a step low.
    return exactly([&] { return roundToStep(*x, Precision, min).toDouble(); });
}

void ExactSum::add(double value)
{
    // A value that has no decimal, or whose addition overflows, leaves sum_ as it was and is added
    // to beyond_ as a plain double.
    if (const auto d = Decimal::of(value, kAmountScale)) {
        try {
            sum_ = sum_ + *d;
            return;
        } catch (const std::overflow_error&) {
        }
    }
    beyond_ += value;
}

double ExactSum::value() const
{
    // Only the beyond_ part can carry binary noise; the decimal part is converted once.
    return sum_.toDouble() + beyond_;
}

QString amountText(double value)
{
    if (const auto d = Decimal::of(value, kAmountScale))
        return d->text(2);
    // Only for values Decimal::of cannot take (not finite, or 10^18 and above) is the plain double
    // formatted.
    return num::fixedDecimals(value, 2);
}

QString percentText(double value)
{
    return num::general(value);
}

std::optional<double> numberOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // Numeric types, and Bool as 0 or 1, convert directly. Everything else, text included, is
        // read as text below.
        return value.toDouble();
    default:
        break;
    }
    const QString text = value.toString();
    // Blank or whitespace-only text counts as missing rather than as zero.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return num::toDouble(text);
}

std::optional<bool> flagOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // A Double flag is true for any nonzero value. Types not listed here, such as Float, go
        // through their text form.
        return value.toDouble() != 0;
    default:
        break;
    }
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // num::toBool may raise for text it does not read as a flag.
    return num::toBool(text);
}

InvoiceLine lineFromFields(const std::function<QVariant(const QString& title)>& field)
{
    InvoiceLine line;
    line.code = field(QStringLiteral("Код")).toString();
    line.doc = field(QStringLiteral("doc")).toString();
    line.producer = field(QStringLiteral("producer")).toString();
    line.data = field(QStringLiteral("data")).toString();
    line.prices[ProducerNoVat] = numberOf(field(QStringLiteral("ПроизБезНДС")));
    line.prices[ProducerWithVat] = numberOf(field(QStringLiteral("ПроизСНДС")));
    line.prices[SupplierNoVat] = numberOf(field(QStringLiteral("ЦенаБезНДС")));
    line.prices[SupplierWithVat] = numberOf(field(QStringLiteral("ЦенаСНДС")));
    line.quantity = numberOf(field(QStringLiteral("Колво")));
    line.vital = flagOf(field(QStringLiteral("ЖВ")));
    line.percent = numberOf(field(QStringLiteral("%")));
    // A missing "line" field converts to 0. pricingRow is never set here and stays 0.
    line.line = field(QStringLiteral("line")).toLongLong();
    return line;
}

bool choicesMade(const Settings& settings)
{
    // Both values must lie in the combo ranges; the -1 of "none chosen" fails.
    return settings.rounding >= 0 && settings.rounding <= 2 && settings.formula >= 0 && settings.formula <= 9;
}

int precisionOf(int rounding)
{
    switch (rounding) {
    case 0:
        return 100;
    case 1:
        return 10;
    case 2:
        return 1;
    default:
        throw PricingError(QString::fromUtf16(kChooseRoundingAndFormula).toStdString());
    }
}

// A border value belongs to the band below it, and everything above 7000 to the top band, so that every
// price gets a markup.
int bandIndex(double base)
{
    if (base <= 50)
        return 0;
    if (base <= 500)
        return 1;
    if (base <= 1000)
        return 2;
    if (base <= 3000)
        return 3;
    if (base <= 7000)
        return 4;
    return 5;
}

// The same border rule as bandIndex: 500 is row 1 and 500.01 row 2.
int capIndex(double capPrice)
{
    if (capPrice <= 50)
        return 0;
    if (capPrice <= 500)
        return 1;
    return 2;
}

double bandPercent(const InvoiceLine& line, const Settings& settings)
{
    // The spin value is an int, so without bands the percent is always whole.
    if (!settings.bands)
        return settings.percent;
    // With no price column chosen, the base is 0, so band 0 applies. The band's text is converted
    // as it stands and may raise.
    const double base = settings.bandColumn >= 0 && settings.bandColumn <= 3 ? price(line, settings.bandColumn) : 0.0;
    return num::toDouble(settings.bandTexts[bandIndex(base)]);
}

std::optional<double> vitalCap(const InvoiceLine& line, const Settings& settings)
{
    // Only a line whose ЖВ flag is true gets a cap; a false or missing flag gets none.
    if (line.vital != true || settings.capColumn < 0 || settings.capColumn > 3)
        return std::nullopt;
    const int row = capIndex(price(line, settings.capColumn));
    // autoCaps takes the cap from the config row (a missing one raises); otherwise it comes from
    // the cap edit of the same row.
    if (settings.autoCaps)
        return need(settings.configCaps[row]);
    return num::toDouble(settings.capTexts[row]);
}

Bases formulaBases(const InvoiceLine& line, int formula)
{
    // Added base, margin base of a vital drug, margin base of any other line, per formula.
    struct Row {
        PriceColumn added, vitalBase, otherBase;
    };
    // Indexed by formula: each row gives the added base, the margin base for a vital drug and the
    // margin base for any other line.
    static constexpr Row table[10] = {
        {SupplierWithVat, ProducerWithVat, SupplierWithVat}, {SupplierNoVat, ProducerNoVat, SupplierWithVat},
        {SupplierNoVat, ProducerWithVat, SupplierWithVat},   {SupplierWithVat, ProducerNoVat, SupplierWithVat},
        {SupplierWithVat, SupplierWithVat, SupplierWithVat}, {SupplierNoVat, SupplierNoVat, SupplierNoVat},
        {SupplierWithVat, SupplierWithVat, SupplierWithVat}, {SupplierNoVat, SupplierWithVat, SupplierWithVat},
        {SupplierNoVat, SupplierWithVat, SupplierWithVat},   {SupplierWithVat, SupplierWithVat, SupplierWithVat},
    };
    if (formula < 0 || formula > 9)
        throw PricingError(QString::fromUtf16(kChooseRoundingAndFormula).toStdString());
    const Row& row = table[formula];
    const double added = price(line, row.added);
    // Each base reads its own price column, so only the columns the formula names must be filled.
    const double base = price(line, line.vital == true ? row.vitalBase : row.otherBase);
    return {added, base};
}

MarginValues storedValues(const MarginTexts& texts)
{
    return {num::toDouble(texts.percent), num::toDouble(texts.margin), num::toDouble(texts.price),
            num::toDouble(texts.profit), num::toDouble(texts.income)};
}

std::optional<LinePricing> priceLine(const InvoiceLine& line, const Settings& settings)
{
    requireChoices(settings);
    // Only a line whose ЖВ field is missing returns nullopt. A line marked false is priced, with
    // no cap, and rounded half away from zero.
    if (!line.vital)
        return std::nullopt;
    LinePricing p;
    const double band = bandPercent(line, settings);
    p.cap = vitalCap(line, settings);
    p.percent = band;
    // Example: band 15 with cap 20 keeps 15 and sets belowCap; band 25 (or exactly 20) with cap 20
    // takes the cap's 20.
    if (p.cap) {
        if (band < *p.cap)
            p.belowCap = true;
        else
            p.percent = *p.cap;
    }
    const Bases bases = formulaBases(line, settings.formula);
    // A vital price held at its cap, or with no cap, is cut so that rounding never lifts it above
    // the percent. A vital drug below its cap, and a line that is not vital, are rounded half away
    // from zero.
    const bool cut = *line.vital && !p.belowCap;
    const int precision = precisionOf(settings.rounding);
    exactly([&] {
        const Decimal markup = markupOf(bases.markupBase, p.percent);
        finish(p, percentText(p.percent), markup, roundToStep(amount(bases.added) + markup, precision, cut),
               need(line.quantity));
    });
    return p;
}

std::optional<LinePricing> priceLineAtPercent(const InvoiceLine& line, const Settings& settings, const QString& typed)
{
    requireChoices(settings);
    if (!line.vital)
        return std::nullopt;
    LinePricing p;
    QString text = typed;
    p.cap = vitalCap(line, settings);
    // A typed percent above the cap is replaced by the cap's text, so that the stored value and
    // the stored text both show the cap. belowCap holds only when the typed percent is strictly
    // below the cap.
    if (p.cap) {
        const double wanted = num::toDouble(text);
        if (*p.cap < wanted)
            text = percentText(*p.cap);
        p.belowCap = wanted < *p.cap;
    }
    p.percent = num::toDouble(text);
    const Bases bases = formulaBases(line, settings.formula);
    const int precision = precisionOf(settings.rounding);
    exactly([&] {
        const Decimal markup = markupOf(bases.markupBase, p.percent);
        // Here the rounding cut depends only on the vital flag, not on belowCap, unlike priceLine.
        finish(p, text, markup, roundToStep(amount(bases.added) + markup, precision, *line.vital), need(line.quantity));
    });
    return p;
}

std::optional<LinePricing> priceLineAtRetail(const InvoiceLine& line, const Settings& settings,
                                             const QString& enteredPrice)
{
    requireChoices(settings);
    if (!line.vital)
        return std::nullopt;
    LinePricing p;
    const double retail = num::toDouble(enteredPrice);
    const Bases bases = formulaBases(line, settings.formula);
    // Checked before the decimal work so that a zero base raises the same message as a decimal
    // division by zero.
    if (bases.markupBase == 0)
        throw PricingError("Floating point division by zero");
    exactly([&] {
        const Decimal typed = amount(retail), added = amount(bases.added);
        // The percent the typed price means, (retail - added) × 100 / markup base, to 15 significant digits.
        p.percent = Decimal::quotient((typed - added) * Decimal::whole(100), amount(bases.markupBase), 15).toDouble();
        p.cap = vitalCap(line, settings);
        bool capped = false;
        if (p.cap) {
            p.belowCap = p.percent < *p.cap;
            capped = *p.cap < p.percent;
            // With a cap of 25 in that example, the percent becomes 25, the markup is taken again
            // as 100 × 25 / 100 = 25, and the price becomes 125.
            if (capped)
                p.percent = *p.cap;
        }
        // Uncapped, margin base × percent / 100 is exactly what the typed price adds to the added base.
        const Decimal markup = capped ? markupOf(bases.markupBase, p.percent) : typed - added;
        // The price is kept to kopecks; a vital drug's is cut, not rounded, so that it never passes its cap.
        const Decimal kept = (markup + added).rounded(2, *line.vital);
        finish(p, percentText(p.percent), markup, kept, need(line.quantity));
    });
    return p;
}

PercentKey percentKeyFromVirtualKey(int key)
{
    // Virtual keys 48..57 are the main-row digits and 96..105 the keypad digits, both mapped to
    // '0'..'9'.
    if (key >= 48 && key <= 57)
        return {PercentKey::Type, QChar(u'0' + (key - 48))};
    if (key >= 96 && key <= 105)
        return {PercentKey::Type, QChar(u'0' + (key - 96))};
    if (key == 110)
        return {PercentKey::Type, QChar(u',')};
    if (key == 46 || key == 8)
        return {PercentKey::Clear, {}};
    // Any other key is Other, with a null character.
    return {};
}

PercentKey percentKeyFromQt(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return {PercentKey::Type, QChar(u'0' + (key - Qt::Key_0))};
    // Only the keypad's comma or period gives ","; the main keyboard's period or comma is Other.
    if ((key == Qt::Key_Comma || key == Qt::Key_Period) && modifiers.testFlag(Qt::KeypadModifier))
        return {PercentKey::Type, QChar(u',')};
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        return {PercentKey::Clear, {}};
    return {};
}

QString PercentTyping::extend(const InvoiceLine& line, QChar typed) const
{
    // A line with no percent starts afresh from the typed character alone.
    if (!line.percent)
        return QString(typed);
    // What was typed last still stands while the line holds exactly its value.
    if (active_ && line.doc == doc_ && line.code == code_ && line.line == line_ && num::parse(text_) == line.percent)
        return text_ + typed;
    // Otherwise the stored percent, in general form, is extended: 20 and '5' give "205".
    return percentText(*line.percent) + typed;
}

void PercentTyping::stored(const InvoiceLine& line, const QString& text)
{
    doc_ = line.doc;
    code_ = line.code;
    line_ = line.line;
    text_ = text;
    // From now on, extend continues from this text for as long as the same doc, code and line
    // still hold a percent equal to it.
    active_ = true;
}

void PercentTyping::reset()
{
    active_ = false;
    // After a reset, every line extends its stored percent again.
    text_.clear();
}

} // namespace pricing
