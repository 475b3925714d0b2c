// The Excel order import's reader over outside bytes: the OLE2 container and the BIFF8 records of the active
// sheet. Any input either reads or is refused with ReadError; nothing else may happen.
#include "platform/formats/CompoundFile.h"
#include "platform/formats/XlsReader.h"

#include <cstddef>
#include <cstdint>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const xls::Sheet sheet = xls::readActiveSheet(file);
        for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
            const xls::Cell& cell = sheet.cells[i];
            if (cell.row >= sheet.rows || cell.column >= sheet.columns)
                __builtin_trap();
            // One cell per place, by row and then column.
            if (i > 0 &&
                std::pair(sheet.cells[i - 1].row, sheet.cells[i - 1].column) >= std::pair(cell.row, cell.column))
                __builtin_trap();
        }
        // The import's two columns: the same cells of those columns, the same used range.
        const xls::Sheet two = xls::readActiveSheet(file, {0, 2});
        if (two.rows != sheet.rows || two.columns != sheet.columns)
            __builtin_trap();
        for (const xls::Cell& cell : two.cells)
            if (cell.column != 0 && cell.column != 2)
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
