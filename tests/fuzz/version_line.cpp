// The server's "version" file, whose first line names the newest client: a line taken is one whole line, not
// empty, and asks for an update exactly when it differs from the running version.
#include "FuzzSupport.h"
#include "app/exchange/PriceList.h"
#include "app/shell/ConfigLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("version"), data, size);
    const std::optional<QString> line = pricelist::readVersionLine(path);
    if (line) {
        fuzz::require(!line->isEmpty(), "an empty first line offers nothing");
        fuzz::require(!line->contains(u'\n') && !line->contains(u'\r'), "the first line only");
    }
    const QString running = configline::ProgramVersion;
    fuzz::require(pricelist::offersUpdate(line, running) == (line && *line != running),
                  "an update is offered exactly for another version");
    fuzz::require(!pricelist::offersUpdate(line, line.value_or(running)), "the same version offers none");
    QFile::remove(path);
    return 0;
}
