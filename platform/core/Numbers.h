#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>
#include <stdexcept>

// One set of number and date texts for the whole program: "," as decimal separator, dd.MM.yyyy, HH:mm:ss,
// whatever the machine's locale.
namespace num
{

// Raised where a text must become a number, a date or a Boolean and does not.
class ConversionError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// General form: the exact binary value rounded half away from zero to 15 significant digits,
// trailing zeros dropped ("0,3" for 0.1 + 0.2, "12,5", "-3"); a decimal exponent below -4 or from 15 up
// is written in scientific form ("1E-5", "1,5E20"), as the workstation's general format does.
QString general(double value);

// A stored value as text: "" for null (and for a blob), numbers in the general form with "," ("12,5"), whole
// numbers as they are, dates as dd.MM.yyyy, texts as they are.
QString valueText(const QVariant& value);

// Fixed form with two decimals for a value of at most `precision` (7 or 8) significant digits:
// one rounding, half away from zero on the exact value, at min(2, precision - integer digits) decimals,
// always printed with two decimals ("0,63" for 0.625; 123456.78 at 7 digits gives "123456,80").
QString fixed(double value, int precision);

// Fixed with exactly `decimals` decimals, half away from zero on the exact value.
QString fixedDecimals(double value, int decimals);

// Parses a number written with "," (a "." is not accepted); blanks around are ignored.
std::optional<double> parse(QStringView text);
// As parse, but raises ConversionError with the original's message for a text that is not a number.
double toDouble(QStringView text);
// A whole number; raises ConversionError.
int toInt(QStringView text);

// Dates and times as shown: dd.MM.yyyy and HH:mm:ss.
QString showDate(const QDate& date);
QString showTime(const QTime& time);
// As stored in the database: YYYY-MM-DD and HH:MM:SS.
QString isoDate(const QDate& date);
QString isoTime(const QTime& time);
// An ISO text from the database as shown (dd.MM.yyyy); a text that is not an ISO date is returned unchanged.
QString showIsoDate(const QString& iso);
// Short date dd.MM.yyyy (also d.M.yyyy) -> date; raises ConversionError.
QDate toDate(QStringView text);
// HH:mm:ss (also H:mm[:ss]) -> time; raises ConversionError.
QTime toTime(QStringView text);
// "True"/"False" in any case, "1"/"0"; raises ConversionError.
bool toBool(QStringView text);

} // namespace num
