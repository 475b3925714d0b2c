// The Excel order import's reader over outside bytes: the OLE2 container and the BIFF8 records of the active
// sheet. Any input either reads or is refused with ReadError; nothing else may happen.
#include "platform/formats/CompoundFile.h"
#include "platform/formats/XlsReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const xls::Sheet sheet = xls::readActiveSheet(file);
        for (const xls::Cell& cell : sheet.cells)
            if (cell.row >= sheet.rows || cell.column >= sheet.columns)
                __builtin_trap();
    } catch (const xls::ReadError&) {
    }
    // The container on its own, as the reader uses it.
    try {
        if (ole2::isCompoundFile(file))
            (void)ole2::readStream(file, QStringLiteral("Workbook"));
    } catch (const ole2::FormatError&) {
    }
    return 0;
}
