// The number, date, time and Boolean texts of the exchange files and the forms.
#include "platform/core/Numbers.h"
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<double> value = num::parse(text)) {
        num::general(*value);
        num::fixed(*value, 7);
        num::fixed(*value, 8);
        num::fixedDecimals(*value, 2);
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
