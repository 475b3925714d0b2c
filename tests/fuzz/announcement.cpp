// The managers' announcement file appended to `announcement`: a refused file writes nothing and stays, the records
// counted are the records stored, and the same file fetched again (its removal on the server failed) adds nothing,
// whatever became of its messages' status meanwhile.
#include "FuzzSupport.h"
#include "app/exchange/AnnouncementLoader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString local = QString::fromUtf16(announcements::kLocalFile);
    const QString server = QStringLiteral("announcement/123");
    const QString path = fuzz::writeInput(local, data, size);
    int stored = 0;
    try {
        stored = announcements::LoadAnnouncement(*database, path, {}, server);
    } catch (const std::runtime_error&) {
        fuzz::require(fuzz::rowCount(*database, "announcement") == 0, "a refused file stores no record");
        fuzz::require(fuzz::rowCount(*database, "LoadedFile") == 0, "a refused file is not recorded as loaded");
        fuzz::require(QFile::exists(path), "a refused file stays");
        QFile::remove(path);
        return 0;
    }
    fuzz::require(fuzz::rowCount(*database, "announcement") == stored, "the records counted are those stored");
    fuzz::require(!QFile::exists(path), "a loaded file is deleted");
    fuzz::require(announcements::unreadCount(*database) <= stored, "no more unread than stored");

    db::exec(*database, QStringLiteral("UPDATE announcement SET Status = %1").arg(announcements::kRead));
    const QString before = fuzz::tableText(*database, "announcement");
    fuzz::writeInput(local, data, size);
    fuzz::require(announcements::LoadAnnouncement(*database, path, {}, server) == 0, "the same file stores nothing");
    fuzz::require(fuzz::tableText(*database, "announcement") == before, "the same file changes no record");
    QFile::remove(path);
    return 0;
}
