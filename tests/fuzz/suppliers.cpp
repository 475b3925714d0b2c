// The suppliers' records ("Contractors.abf") added to `contractors`.
#include "app/exchange/Suppliers.h"
#include "FuzzSupport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("Contractors.abf"), data, size);
    // A std::runtime_error is taken as a refused file and ignored; the file is removed after
    // either outcome, so the next input writes it afresh.
    try {
        suppliers::Contractors(*database, path);
    } catch (const std::runtime_error&) {
    }
    QFile::remove(path);
    return 0;
}
