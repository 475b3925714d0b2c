#include "platform/formats/XlsFormats.h"

#include "platform/core/Numbers.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace xls
{

Shown formatKind(QStringView code)
{
    bool date = false, time = false, month = false, percent = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const auto c = char16_t(QChar::toLower(code[i].unicode()));
        switch (c) {
        case u'"': {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
            break;
        }
        case u'\\':
        case u'_':
        case u'*':
            ++i; // the next character is shown (or padded with) as it is
            break;
        case u'[': {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1);
            const char16_t unit = inside.isEmpty() ? u' ' : char16_t(QChar::toLower(inside[0].unicode()));
            if ((unit == u'h' || unit == u'm' || unit == u's') && inside.count(inside[0]) == inside.size())
                time = true;
            i = close < 0 ? code.size() : close;
            break;
        }
        case u'y':
        case u'd':
            date = true;
            break;
        case u'h':
        case u's':
            time = true;
            break;
        case u'm':
            month = true; // months, or minutes beside hours or seconds
            break;
        case u'%':
            percent = true;
            break;
        default:
            break;
        }
    }
    date = date || (month && !time);
    if (date && time)
        return Shown::DateTime;
    if (date)
        return Shown::Date;
    if (time)
        return Shown::Time;
    return percent ? Shown::Percent : Shown::Number;
}

Shown builtinFormatKind(int index)
{
    if (index == 9 || index == 10)
        return Shown::Percent;
    if ((index >= 14 && index <= 17) || (index >= 27 && index <= 36) || (index >= 50 && index <= 58))
        return Shown::Date;
    if ((index >= 18 && index <= 21) || (index >= 45 && index <= 47))
        return Shown::Time;
    return index == 22 ? Shown::DateTime : Shown::Number;
}

namespace
{

// The day of a date serial: day 1 is 1 January 1900 (1904: day 0 is 1 January 1904). The 1900 system counts
// a 29 February 1900 that never was, and shows day 0 as the 0th of January.
QString dayText(qint64 day, bool date1904)
{
    if (date1904)
        return num::showDate(QDate(1904, 1, 1).addDays(day));
    if (day == 0)
        return QStringLiteral("00.01.1900");
    if (day == 60)
        return QStringLiteral("29.02.1900");
    return num::showDate(QDate(1899, 12, day < 60 ? 31 : 30).addDays(day));
}

} // namespace

QString shownNumber(double value, Shown kind, bool date1904)
{
    switch (kind) {
    case Shown::Number:
        // Whole numbers (quantities, codes) are most cells; they need none of the general form's rounding.
        if (std::fabs(value) < 1e15 && value == std::trunc(value))
            return QString::number(qint64(value));
        return num::general(value);
    case Shown::Percent:
        return num::general(value * 100) + QLatin1Char('%');
    default:
        break;
    }
    constexpr double kLastDay = 2958465; // 31 December 9999 in the 1900 system
    if (!std::isfinite(value) || value < 0 || value >= kLastDay + 1 - (date1904 ? 1462 : 0))
        return QStringLiteral("########");
    const qint64 seconds = std::llround(value * 86400);
    QString day = dayText(seconds / 86400, date1904);
    const QString time = num::showTime(QTime(0, 0).addSecs(int(seconds % 86400)));
    if (kind == Shown::Date)
        return day;
    return kind == Shown::Time ? time : day + QLatin1Char(' ') + time;
}

} // namespace xls
