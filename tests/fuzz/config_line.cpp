// The wholesaler's configuration line ("config.inf") applied to the `config` row, and the caption built from it.
#include "FuzzSupport.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/ConfigLine.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("config.inf"), data, size);
    try {
        configline::applyWaitingLine(*database, path);
        configline::captionFromRow(*database);
        servernames::readClientCodes(*database).fileId();
    } catch (const std::runtime_error&) {
        // A line the row cannot take is refused with an error: that is the promise.
    }
    QFile::remove(path);
    return 0;
}
