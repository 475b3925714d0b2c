#pragma once

#include <QString>
#include <QStringView>

// What a number in a workbook cell shows by its number format: the format's kind only (a date shows as a
// date, whatever its pattern), which is what the reader needs to give the text an operator sees.
namespace xls
{

enum class Shown { Number, Date, Time, DateTime, Percent };

// The kind of a number format code as workbooks store it (English letters: "dd.mm.yyyy", "0.00%",
// "[h]:mm:ss", "#,##0\ [$руб.-419]"). Quoted texts, escaped characters and bracketed parts (colours,
// conditions, currencies) do not count, except the elapsed-time brackets [h], [m], [s].
Shown formatKind(QStringView code);
// The kind of a built-in format by its index, for a workbook that does not write it out.
Shown builtinFormatKind(int index);

// A number as it shows under a format of that kind: a date as dd.MM.yyyy, a time of day as hh:mm:ss, both
// for a date and time (of the 1900 date system, or the 1904 one), a percentage as a hundred times the number
// in the general form followed by "%", any other number in the general form ("2,5"). A date outside the
// years 1900 (1904) to 9999 shows as "########", as the spreadsheet shows it.
QString shownNumber(double value, Shown kind, bool date1904);

} // namespace xls
