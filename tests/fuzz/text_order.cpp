// An order prepared outside the program as text ("code;quantity"), added to the current order.
#include "FuzzSupport.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/OrderImport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("order.txt"), data, size);
    try {
        orderimport::addTextLines(*database, configline::readAnsiLines(path));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
