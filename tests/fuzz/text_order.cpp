// An order prepared outside the program as text ("code;quantity"), added to the current order: whether the import
// ends or stops at a line, every line added is of a listed code, has a whole quantity of at least 1 and the sum of
// that quantity at the code's price, and the lines counted are the lines added.
#include "FuzzSupport.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/OrderImport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("order.txt"), data, size);
    int added = -1;
    try {
        added = orderimport::addTextLines(*database, configline::readAnsiLines(path));
    } catch (const std::runtime_error&) {
    }
    fuzz::requireImportedLines(*database, added);
    return 0;
}
