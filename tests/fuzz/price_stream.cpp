// The downloaded price stream (zlib) inflated and loaded into `price`: a refused stream leaves the old list;
// and unpacked into "Price.txt", whose lines it counts as it writes them: as many as the load cuts the text into.
#include "FuzzSupport.h"
#include "app/exchange/PriceList.h"
#include "app/exchange/PriceText.h"

#include <optional>
#include <stdexcept>

namespace
{

// The lines the load cuts the text into; nothing for a line it refuses as too long.
std::optional<qint64> linesOf(const QByteArray& text)
{
    pricelist::text::Decoder decoder;
    pricelist::text::LineSplitter splitter;
    qint64 lines = 0;
    const pricelist::text::LineSplitter::Line count = [&](std::string_view) { ++lines; };
    std::string decoded;
    try {
        decoder.feed(text.constData(), size_t(text.size()), decoded);
        decoder.finish(decoded);
        splitter.feed(decoded, count);
        splitter.finish(count);
    } catch (const pricelist::PriceError&) {
        return std::nullopt;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<QByteArray> text;
    try {
        text = pricelist::inflate(QByteArrayView(data, qsizetype(size)));
    } catch (const pricelist::PriceError&) {
    }
    auto database = fuzz::freshDatabase();
    const QString before = fuzz::tableText(*database, "price");
    const QString path = fuzz::writeInput(QStringLiteral("PriceOb.abf"), data, size);
    try {
        const pricelist::PriceLoadResult result = pricelist::loadPriceStream(*database, path, 0, 25);
        fuzz::require(fuzz::rowCount(*database, "price") == result.lines, "the lines counted are those loaded");
    } catch (const std::runtime_error&) {
        // PriceError and any other: the transaction rolled back.
        fuzz::require(fuzz::tableText(*database, "price") == before, "a refused price list leaves the old one");
    }
    QFile::remove(path);

    const QString stream = fuzz::writeInput(QStringLiteral("Price.abs"), data, size);
    const QString unpacked = fuzz::file(QStringLiteral("Price.txt"));
    try {
        const qint64 lines = pricelist::UnpackStream(stream, unpacked);
        fuzz::require(text.has_value(), "a stream that unpacks inflates");
        const std::optional<qint64> cut = linesOf(*text);
        fuzz::require(!cut || *cut == lines, "the unpacked text has as many lines as the load cuts");
    } catch (const pricelist::PriceError&) {
        fuzz::require(!text.has_value(), "a stream that inflates unpacks");
    }
    QFile::remove(stream);
    QFile::remove(unpacked);
    return 0;
}
