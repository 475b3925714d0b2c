#pragma once

#include <QByteArray>
#include <QString>

// The two single-byte code pages of the exchange files and the DOS exports, one byte per character both ways.
// A character the page lacks becomes "?", as on the original workstations (iconv differs there).
namespace codepage
{

QByteArray toCp1251(QStringView text);
QString fromCp1251(QByteArrayView bytes);
QByteArray toCp866(QStringView text);
QString fromCp866(QByteArrayView bytes);

} // namespace codepage
