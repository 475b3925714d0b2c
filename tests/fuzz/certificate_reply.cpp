// The certificate service's JSON reply for one product code.
#include "FuzzSupport.h"
#include "app/exchange/Certificates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const certificates::ServiceReply reply = certificates::parseReply(fuzz::bytes(data, size));
    for (const QString& link : reply.links)
        certificates::isWebAddress(link);
    return 0;
}
