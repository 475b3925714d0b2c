// The two single-byte code pages: every byte decodes to one character and encodes back to itself.
#include "FuzzSupport.h"
#include "platform/core/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const QString cp1251 = codepage::fromCp1251(input);
    const QString cp866 = codepage::fromCp866(input);
    fuzz::require(cp1251.size() == input.size() && cp866.size() == input.size(), "one character per byte");
    fuzz::require(codepage::toCp1251(cp1251) == input, "CP1251 round trip");
    fuzz::require(codepage::toCp866(cp866) == input, "CP866 round trip");
    // Any text encodes to one byte per UTF-16 unit.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::require(codepage::toCp1251(text).size() == text.size(), "one CP1251 byte per character");
    fuzz::require(codepage::toCp866(text).size() == text.size(), "one CP866 byte per character");
    return 0;
}
