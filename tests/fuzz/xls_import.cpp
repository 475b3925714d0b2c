// The Excel order import end to end, as the main window runs it: the workbook file read by the sheet reader (the
// import's two columns) and its rows added to the current order. Whether the import ends or stops at a row, every
// line added is of a listed product, has a whole quantity of at least 1 and the sum of that quantity at its price,
// and the lines counted are the lines added.
#include "FuzzSupport.h"
#include "app/shell/OrderImport.h"
#include "platform/formats/XlsReader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    // The products' numbers the seeds' sheets name ("1100", "1200", "1201", "1300").
    db::exec(*database, QStringLiteral("UPDATE price SET dag = '1' || code"));
    const QString path = fuzz::writeInput(QStringLiteral("order.xls"), data, size);
    int added = -1;
    try {
        const xls::Sheet sheet = xls::readSheet(path, orderimport::kSheetColumns);
        int last = 0;
        added = orderimport::addSheetRows(*database, sheet, [&](int row) {
            fuzz::require(row > last && row < sheet.rows, "progress goes down the sheet's data rows");
            last = row;
        });
    } catch (const xls::ReadError&) {
        fuzz::require(fuzz::rowCount(*database, "ordernow") == 0, "a workbook refused adds nothing");
    } catch (const std::runtime_error&) {
    }
    fuzz::requireImportedLines(*database, added);
    return 0;
}
