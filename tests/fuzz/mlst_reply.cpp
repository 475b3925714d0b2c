// The MLST reply of the FTP server, read for the price file's date.
#include "FuzzSupport.h"
#include "app/exchange/PriceList.h"
#include "platform/core/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = codepage::fromCp1251(QByteArrayView(data, qsizetype(size)));
    for (const QTimeZone& zone : {QTimeZone::utc(), QTimeZone(3 * 3600)}) {
        try {
            const QDate date = pricelist::mlstModifyDate(reply, zone);
            fuzz::require(date.isValid(), "a reply with a date gives a valid one");
        } catch (const pricelist::PriceError&) {
        }
    }
    return 0;
}
