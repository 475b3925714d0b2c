// The managers' announcement file appended to `announcement`.
#include "FuzzSupport.h"
#include "app/exchange/AnnouncementLoader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QString::fromUtf16(announcements::kLocalFile), data, size);
    try {
        announcements::LoadAnnouncement(*database, path);
        announcements::unreadCount(*database);
    } catch (const std::runtime_error&) {
    }
    QFile::remove(path);
    return 0;
}
