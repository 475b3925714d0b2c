// The downloaded price stream (zlib) inflated and loaded into `price`: a refused stream leaves the old list.
#include "FuzzSupport.h"
#include "app/exchange/PriceList.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        pricelist::inflate(QByteArrayView(data, qsizetype(size)));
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
    return 0;
}
