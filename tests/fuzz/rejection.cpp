// A rejection file appended to `Rejection`.
#include "FuzzSupport.h"
#include "app/exchange/RejectionLoader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("OT_1.123"), data, size);
    try {
        const rejections::RejectionLoad first = rejections::LoadRejection(*database, path);
        // The same file again is recognised as loaded before.
        const rejections::RejectionLoad second = rejections::LoadRejection(*database, path);
        fuzz::require(first.rows == 0 || second.status == rejections::RejectionStatus::AlreadyLoaded,
                      "a rejection file is not appended twice");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
