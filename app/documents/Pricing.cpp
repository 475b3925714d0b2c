#include "app/documents/Pricing.h"

#include "platform/core/Numbers.h"

#include <QMetaType>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pricing
{
namespace
{

constexpr std::int64_t kNano = 1'000'000'000;
// Beyond this |X| × 10^9 no longer fits a 64-bit integer.
constexpr double kNanoLimit = 9.2e18;
constexpr double kExactInteger = 9007199254740992.0; // 2^53

std::int64_t pow10(int exponent)
{
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

// The value to 9 decimals as an integer count of 10^-9, rounded half away from zero; nullopt when it
// does not fit.
std::optional<std::int64_t> nanoUnits(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double scaled = x * 1e9;
    if (!(std::fabs(scaled) < kNanoLimit))
        return std::nullopt;
    return std::llround(scaled);
}

// For magnitudes no 64-bit count of 10^-9 can hold; a double there has no digits below 10^-6 anyway.
double roundExLarge(double X, int Precision, bool min)
{
    const double whole = std::trunc(X);
    const double a = (X - whole) * Precision;
    double c = std::trunc(a);
    const double f = a - c;
    if (!min) {
        if (f >= 0.5)
            c += 1;
        if (f <= -0.5)
            c -= 1;
    }
    return whole + c / Precision;
}

double need(const std::optional<double>& value)
{
    if (value)
        return *value;
    return num::toDouble(u""); // raises the same conversion error an empty field gives
}

double price(const InvoiceLine& line, int column)
{
    return need(line.prices[column]);
}

void requireChoices(const Settings& settings)
{
    if (!choicesMade(settings))
        throw PricingError(QString::fromUtf16(kChooseRoundingAndFormula).toStdString());
}

__extension__ typedef __int128 Wide;

Wide roundedQuotient(Wide numerator, Wide denominator)
{
    Wide q = numerator / denominator;
    const Wide r = numerator % denominator;
    const Wide twice = r < 0 ? -2 * r : 2 * r;
    if (twice >= (denominator < 0 ? -denominator : denominator))
        q += (numerator < 0) != (denominator < 0) ? -1 : 1;
    return q;
}

double fromNano(Wide n)
{
    return double(static_cast<long double>(n) / 1e9L);
}

// value × quantity from their 9-decimal integers, rounded half away from zero to 9 decimals; nullopt when a
// value or the product does not fit.
std::optional<std::int64_t> nanoProduct(double value, double quantity)
{
    const auto a = nanoUnits(value);
    const auto q = nanoUnits(quantity);
    if (!a || !q)
        return std::nullopt;
    const Wide product = roundedQuotient(Wide(*a) * Wide(*q), kNano);
    if (product > Wide(INT64_MAX) || product < -Wide(INT64_MAX))
        return std::nullopt;
    return std::int64_t(product);
}

QString amountTextOfNano(std::int64_t n)
{
    const bool negative = n < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t(-n) : std::uint64_t(n);
    const std::uint64_t whole = magnitude / std::uint64_t(kNano);
    int intDigits = 1;
    for (std::uint64_t w = whole; w >= 10; w /= 10)
        ++intDigits;
    const int places = std::min(2, 8 - intDigits);
    const std::uint64_t unit = std::uint64_t(pow10(9 - places));
    const std::uint64_t q = (magnitude + unit / 2) / unit;
    QString integerPart;
    QString fraction = QStringLiteral("00");
    if (places > 0) {
        const std::uint64_t scale = std::uint64_t(pow10(places));
        integerPart = QString::number(q / scale);
        fraction = QString::number(q % scale).rightJustified(places, u'0').leftJustified(2, u'0');
    } else {
        integerPart = QString::number(q * std::uint64_t(pow10(-places)));
    }
    const QString sign = negative && q != 0 ? QStringLiteral("-") : QString();
    return sign + integerPart + u',' + fraction;
}

// Profit and income of the line (markup and price times the quantity, exact to 9 decimals) and the five texts;
// the percent is passed as its text.
void finish(LinePricing& p, const QString& percent, double quantity)
{
    const auto profit = nanoProduct(p.markup, quantity);
    const auto income = nanoProduct(p.price, quantity);
    p.profit = profit ? fromNano(*profit) : p.markup * quantity;
    p.income = income ? fromNano(*income) : p.price * quantity;
    p.texts = {percent, amountText(p.markup), amountText(p.price),
               profit ? amountTextOfNano(*profit) : amountText(p.profit),
               income ? amountTextOfNano(*income) : amountText(p.income)};
}

// (retail - added) × 100 / markup base from their 9-decimal integers, to 9 decimals: a typed price gives the
// percent it means, without binary noise (-9,9838, not -9,98379999999999).
double workedBackPercent(double retail, const Bases& bases)
{
    const auto r = nanoUnits(retail);
    const auto a = nanoUnits(bases.added);
    const auto b = nanoUnits(bases.markupBase);
    if (!r || !a || !b || *b == 0)
        return (retail - bases.added) * 100 / bases.markupBase;
    return fromNano(roundedQuotient((Wide(*r) - Wide(*a)) * 100 * kNano, Wide(*b)));
}

} // namespace

double RoundEx(double X, int Precision, bool min)
{
    if (Precision <= 0 || kNano % Precision != 0)
        throw std::invalid_argument("RoundEx: the precision must divide 10^9");
    const auto n = nanoUnits(X);
    if (!n)
        return std::isfinite(X) ? roundExLarge(X, Precision, min) : X;
    const std::int64_t N = *n;
    const std::int64_t u = kNano / Precision;
    std::int64_t c = N / u;
    const std::int64_t r = N - c * u;
    if (!min && 2 * std::llabs(r) >= u)
        c += N < 0 ? -1 : 1;
    // c × u / 10^9 is c / Precision; both are exact doubles below 2^53, so one division gives the nearest.
    if (std::fabs(double(c)) < kExactInteger)
        return double(c) / double(Precision);
    return double(static_cast<long double>(c) / Precision);
}

void ExactSum::add(double value)
{
    if (const auto n = nanoUnits(value))
        nano_ += *n;
    else
        beyond_ += value;
}

double ExactSum::value() const
{
    return fromNano(nano_) + beyond_;
}

QString amountText(double value)
{
    const auto n = nanoUnits(value);
    if (!n)
        return num::fixed(value, 8);
    return amountTextOfNano(*n);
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
        return value.toDouble();
    default:
        break;
    }
    const QString text = value.toString();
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
        return value.toDouble() != 0;
    default:
        break;
    }
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return std::nullopt;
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
    line.line = field(QStringLiteral("line")).toLongLong();
    return line;
}

bool choicesMade(const Settings& settings)
{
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
    if (!settings.bands)
        return settings.percent;
    const double base = settings.bandColumn >= 0 && settings.bandColumn <= 3 ? price(line, settings.bandColumn) : 0.0;
    return num::toDouble(settings.bandTexts[bandIndex(base)]);
}

std::optional<double> vitalCap(const InvoiceLine& line, const Settings& settings)
{
    if (line.vital != true || settings.capColumn < 0 || settings.capColumn > 3)
        return std::nullopt;
    const int row = capIndex(price(line, settings.capColumn));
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
    if (!line.vital)
        return std::nullopt;
    LinePricing p;
    const double band = bandPercent(line, settings);
    p.cap = vitalCap(line, settings);
    p.percent = band;
    if (p.cap) {
        if (band < *p.cap)
            p.belowCap = true;
        else
            p.percent = *p.cap;
    }
    const Bases bases = formulaBases(line, settings.formula);
    p.markup = bases.markupBase * p.percent / 100;
    const bool cut = *line.vital && !p.belowCap;
    p.price = RoundEx(bases.added + p.markup, precisionOf(settings.rounding), cut);
    finish(p, percentText(p.percent), need(line.quantity));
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
    if (p.cap) {
        const double wanted = num::toDouble(text);
        if (*p.cap < wanted)
            text = percentText(*p.cap);
        p.belowCap = wanted < *p.cap;
    }
    p.percent = num::toDouble(text);
    const Bases bases = formulaBases(line, settings.formula);
    p.markup = bases.markupBase * p.percent / 100;
    p.price = RoundEx(p.markup + bases.added, precisionOf(settings.rounding), *line.vital);
    finish(p, text, need(line.quantity));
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
    if (bases.markupBase == 0)
        throw PricingError("Floating point division by zero");
    p.percent = workedBackPercent(retail, bases);
    p.cap = vitalCap(line, settings);
    if (p.cap) {
        p.belowCap = p.percent < *p.cap;
        if (*p.cap < p.percent)
            p.percent = *p.cap;
    }
    p.markup = bases.markupBase * p.percent / 100;
    p.price = p.markup + bases.added;
    // A vital drug's price must never pass its cap: cut, not round, at kopecks.
    if (*line.vital)
        p.price = RoundEx(p.price, 100, true);
    finish(p, percentText(p.percent), need(line.quantity));
    return p;
}

PercentKey percentKeyFromVirtualKey(int key)
{
    if (key >= 48 && key <= 57)
        return {PercentKey::Type, QChar(u'0' + (key - 48))};
    if (key >= 96 && key <= 105)
        return {PercentKey::Type, QChar(u'0' + (key - 96))};
    if (key == 110)
        return {PercentKey::Type, QChar(u',')};
    if (key == 46 || key == 8)
        return {PercentKey::Clear, {}};
    return {};
}

PercentKey percentKeyFromQt(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return {PercentKey::Type, QChar(u'0' + (key - Qt::Key_0))};
    if ((key == Qt::Key_Comma || key == Qt::Key_Period) && modifiers.testFlag(Qt::KeypadModifier))
        return {PercentKey::Type, QChar(u',')};
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        return {PercentKey::Clear, {}};
    return {};
}

QString PercentTyping::extend(const InvoiceLine& line, QChar typed) const
{
    if (!line.percent)
        return QString(typed);
    // What was typed last still stands while the line holds exactly its value.
    if (active_ && line.doc == doc_ && line.code == code_ && line.line == line_ && num::parse(text_) == line.percent)
        return text_ + typed;
    return percentText(*line.percent) + typed;
}

void PercentTyping::stored(const InvoiceLine& line, const QString& text)
{
    doc_ = line.doc;
    code_ = line.code;
    line_ = line.line;
    text_ = text;
    active_ = true;
}

void PercentTyping::reset()
{
    active_ = false;
    text_.clear();
}

} // namespace pricing
