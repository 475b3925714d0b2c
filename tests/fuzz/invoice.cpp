// An electronic invoice file loaded into `BillList`, `Bills` and `margin`.
#include "FuzzSupport.h"
#include "app/exchange/InvoiceLoader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("N1.123"), data, size);
    try {
        // Twice: the second load replaces the first one's documents and keeps their pricing.
        invoices::LoadBill(*database, path);
        invoices::LoadBill(*database, path);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
