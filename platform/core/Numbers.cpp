/*
 * Formats doubles as text with a comma as the decimal separator, parses that form back, and
 * converts dates, times and Booleans to and from the texts shown to users. Formatting takes the
 * value's decimal digits from snprintf and rounds them by hand, half away from zero: general keeps
 * 15 significant digits, fixedDecimals a given number of places and fixed always two. The to…
 * conversions raise ConversionError on text they refuse.
 */
#include "platform/core/Numbers.h"

#include <QRegularExpression>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace num
{
namespace
{

// The decimal digits of |value| (no leading zeros) and the exponent of the first one, read from glibc's
// exact conversion with far more digits than any rounding here needs.
struct Digits {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// With "%.90e" the text is one digit, a point, 90 digits, then "e" and the exponent, so the digits
// are the first character and everything from index 2 up to the "e"; 12.5 gives "125000…" and
// exponent 1.
Digits exactDigits(double value)
{
    Digits d;
    // Negative zero is not marked negative, so it never prints a sign.
    d.negative = std::signbit(value) && value != 0.0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.90e", std::fabs(value));
    // buf: D.DDDD...e[+-]XX
    std::string s(buf);
    const auto e = s.find('e');
    d.exponent = std::atoi(s.c_str() + e + 1);
    d.digits.reserve(92);
    d.digits.push_back(s[0]);
    d.digits.append(s, 2, e - 2);
    return d;
}

// Keeps `count` digits (count may be 0 or negative: the value then rounds to 0 or to one unit of the first
// kept place), rounding half away from zero. Returns the kept digits and updates the exponent on a carry.
std::string roundDigits(const Digits& d, int count, int& exponent)
{
    exponent = d.exponent;
    if (count <= 0) {
        // Everything is below the kept place: only a first digit >= 5 exactly at the kept place counts.
        if (count == 0 && d.digits[0] >= '5') {
            exponent += 1;
            return "1";
        }
        return {};
    }
    std::string kept = d.digits.substr(0, std::min<size_t>(count, d.digits.size()));
    // Only the next digit decides, which works because the digits are exact: 2.675 is stored as
    // 2.67499…, so rounding it to two places gives 2.67.
    const bool up = size_t(count) < d.digits.size() && d.digits[count] >= '5';
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            exponent += 1;
        } else {
            kept[i] += 1;
        }
    }
    return kept;
}

bool isZeroValue(double value)
{
    return value == 0.0;
}

// Plain positional text of digits with the first digit at 10^exponent, `decimals` places after the comma.
QString positional(const std::string& digits, int exponent, int decimals, bool negative)
{
    std::string intPart;
    std::string fracPart;
    // Walks the places from 10^max(exponent, 0) down to 10^-decimals, putting '0' wherever the
    // digits do not reach, so a value below 1 still gets its leading "0": digits "5" at exponent
    // -2 with 2 decimals give "0,05".
    for (int pos = std::max(exponent, 0); pos >= -decimals; --pos) {
        const int idx = exponent - pos;
        const char c = (idx >= 0 && size_t(idx) < digits.size()) ? digits[idx] : '0';
        if (pos >= 0)
            intPart.push_back(c);
        else
            fracPart.push_back(c);
    }
    std::string out;
    const bool allZero = digits.find_first_not_of('0') == std::string::npos;
    if (negative && !allZero)
        out.push_back('-');
    out += intPart;
    if (!fracPart.empty()) {
        out.push_back(',');
        out += fracPart;
    }
    return QString::fromLatin1(out.c_str());
}

} // namespace

QString general(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (isZeroValue(value))
        return QStringLiteral("0");
    const Digits d = exactDigits(value);
    int exponent = 0;
    // Fifteen significant digits hide the binary error: 0.1, exactly 0.1000000000000000055…, keeps
    // "100000000000000", is trimmed below to "1" and prints "0,1".
    std::string kept = roundDigits(d, 15, exponent);
    while (kept.size() > 1 && kept.back() == '0')
        kept.pop_back();
    // Tested after rounding, so a carry counts: 999999999999999.9 rounds to "1" at exponent 15 and
    // prints "1E15", while 0.00001 prints "1E-5".
    if (exponent < -4 || exponent >= 15) {
        std::string out;
        if (d.negative)
            out.push_back('-');
        out.push_back(kept[0]);
        if (kept.size() > 1) {
            out.push_back(',');
            out.append(kept, 1, std::string::npos);
        }
        out.push_back('E');
        out.append(std::to_string(exponent));
        return QString::fromLatin1(out.c_str());
    }
    // Enough places to print every kept digit: "125" at exponent -1 gets 3 places and gives
    // "0,125"; 1500, kept as "15" at exponent 3, gets none.
    const int decimals = std::max(0, int(kept.size()) - 1 - exponent);
    return positional(kept, exponent, decimals, d.negative);
}

QString valueText(const QVariant& v)
{
    // A null variant of any type and a byte array both give an empty text; a double goes through
    // general, so it shows a comma.
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return general(v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(v.toULongLong());
    case QMetaType::QDate:
        return showDate(v.toDate());
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

QString fixedDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return general(value);
    if (isZeroValue(value))
        return positional("0", 0, decimals, false);
    const Digits d = exactDigits(value);
    int exponent = 0;
    // The count reaches down to the place 10^-decimals: 1234.5678 with 2 decimals has exponent 3
    // and count 6, keeps "123457" and prints "1234,57".
    const std::string kept = roundDigits(d, d.exponent + 1 + decimals, exponent);
    // The value is below half a unit of the last place, such as 0.004 with 2 decimals; it prints
    // as zero without a sign.
    if (kept.empty())
        return positional("0", 0, decimals, false);
    return positional(kept, exponent, decimals, d.negative);
}

QString fixed(double value, int precision)
{
    if (!std::isfinite(value))
        return general(value);
    if (isZeroValue(value))
        return QStringLiteral("0,00");
    const Digits d = exactDigits(value);
    const int intDigits = std::max(d.exponent + 1, 1);
    // Two places, fewer when the integer digits use up `precision`, and possibly negative so that
    // rounding falls inside the integer part: 1234.5678 with precision 3 keeps "123" and prints
    // "1230,00".
    const int places = std::min(2, precision - intDigits);
    int exponent = 0;
    const std::string kept = roundDigits(d, d.exponent + 1 + places, exponent);
    if (kept.empty())
        return QStringLiteral("0,00");
    return positional(kept, exponent, 2, d.negative);
}

std::optional<double> parse(QStringView text)
{
    // [+-]? (digits [, digits?] | , digits) ([eE] [+-]? digits)?, blanks around; ASCII digits only. Read by hand:
    // sort keys and invoice fields take this for every value, where a regular expression per value showed.
    const QStringView t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype at) { return at < n && t[at] >= u'0' && t[at] <= u'9'; };
    const auto skipDigits = [&] {
        const qsizetype from = i;
        while (isDigit(i))
            ++i;
        return i - from;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype whole = skipDigits();
    qsizetype fraction = 0;
    if (i < n && t[i] == u',') {
        ++i;
        fraction = skipDigits();
    }
    // A number needs a digit before or after the comma: ",5" and "5," pass, while "," or "-" alone
    // fail before any exponent is looked at.
    if (whole == 0 && fraction == 0)
        return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        // An "e" must be followed by digits, so "1e" and "1e+" fail.
        if (skipDigits() == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    // Only ASCII is left: the characters as bytes, "," as ".", without the "+" that from_chars refuses.
    std::string bytes;
    bytes.reserve(size_t(n));
    for (const QChar c : t)
        bytes.push_back(c == u',' ? '.' : char(c.unicode()));
    // bytes is never empty here, since the checks above required at least one digit.
    const char* first = bytes.data() + (bytes[0] == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, bytes.data() + bytes.size(), value);
    // from_chars reports a value outside a double's range as an error and leaves value alone, so a
    // text like "1e400" falls through to strtod_l below.
    if (error == std::errc() && end == bytes.data() + bytes.size())
        return value;
    // Beyond the range of a double: what strtod gives (infinity, or zero), in the C locale whatever the process's.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(bytes.c_str(), nullptr, cLocale);
}

double toDouble(QStringView text)
{
    if (auto v = parse(text))
        return *v;
    throw ConversionError("'" + text.toString().toStdString() + "' is not a valid floating point value");
}

int toInt(QStringView text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError("'" + text.toString().toStdString() + "' is not a valid integer value");
    return v;
}

QString showDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
QString showTime(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}
QString isoDate(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}
QString isoTime(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString showIsoDate(const QString& iso)
{
    // An ISO date-time keeps only its first 10 characters, the date; a text that does not begin
    // with an ISO date comes back unchanged.
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    return d.isValid() ? showDate(d) : iso;
}

QDate toDate(QStringView text)
{
    // Day, month and year in that order; a two-digit year below 50 falls in the 2000s and any
    // other in the 1900s, so 49 becomes 2049 and 50 becomes 1950.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const auto m = pattern.match(text.trimmed().toString());
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;
        const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
        // The pattern lets through numbers like 31.02 or 13.13; QDate rejects them, and they raise
        // like any other failure.
        if (d.isValid())
            return d;
    }
    throw ConversionError("'" + text.toString().toStdString() + "' is not a valid date");
}

QTime toTime(QStringView text)
{
    // Seconds are optional and default to 0, so "9:05" reads as 09:05:00; "25:00" matches the
    // pattern but is no valid QTime and raises.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = pattern.match(text.trimmed().toString());
    if (m.hasMatch()) {
        const QTime t(m.captured(1).toInt(), m.captured(2).toInt(),
                      m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
        if (t.isValid())
            return t;
    }
    throw ConversionError("'" + text.toString().toStdString() + "' is not a valid time");
}

bool toBool(QStringView text)
{
    const QString t = text.trimmed().toString();
    // Only these four words count, the two names in any case: "yes" or "2" raise.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    throw ConversionError("'" + t.toStdString() + "' is not a valid boolean value");
}

} // namespace num
