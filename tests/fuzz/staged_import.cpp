// The staged import's order file ("code;name;EAN[~EAN...];quantity") sorted, settled and moved into the order.
#include "FuzzSupport.h"
#include "app/shell/StagedImport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("order.csv"), data, size);
    try {
        stagedimport::recreateWorkTables(*database);
        stagedimport::ParseImportFile(*database, path);
        stagedimport::ProcessLoadOrderFromFile(*database);
        stagedimport::moveToCurrentOrder(*database, true);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
