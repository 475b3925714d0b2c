// The wholesaler's configuration line ("config.inf") applied to the `config` row, and the caption built from it: a
// line refused, for its codes or for a value the row cannot take, leaves the row as it was.
#include "FuzzSupport.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/ConfigLine.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString before = fuzz::tableText(*database, "config");
    const QString path = fuzz::writeInput(QStringLiteral("config.inf"), data, size);
    try {
        const configline::LineResult result = configline::applyWaitingLine(*database, path);
        if (result.outcome != configline::LineOutcome::Applied)
            fuzz::require(fuzz::tableText(*database, "config") == before, "a line not applied leaves the row");
        configline::captionFromRow(*database);
        servernames::readClientCodes(*database).fileId();
    } catch (const std::runtime_error&) {
        fuzz::require(fuzz::tableText(*database, "config") == before, "a line refused with an error leaves the row");
    }
    QFile::remove(path);
    return 0;
}
