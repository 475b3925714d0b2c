// The downloaded price stream (zlib) inflated and loaded into `price`.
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
    const QString path = fuzz::writeInput(QStringLiteral("PriceOb.abf"), data, size);
    try {
        pricelist::loadPriceStream(*database, path, 0, 25);
    } catch (const pricelist::PriceError&) {
    } catch (const std::runtime_error&) {
    }
    QFile::remove(path);
    return 0;
}
