/*
 * Uploads an order file and then asks the server what it holds. A remote size equal to the
 * expected one confirms the upload. Any other result ends in removing the file, with a probe as
 * the last way to learn that it is absent.
 */
#include "app/exchange/OrderUpload.h"

#include "app/exchange/RoadWays.h"
#include "platform/transfer/Road.h"

namespace orderupload
{

bool removeRemote(Road& road, const QString& remote)
{
    try {
        road.remove(remote);
        return true;
    } catch (const RoadError&) {
        return false;
    }
}

Upload upload(Road& road, const QString& local, const QString& remote, qint64 size)
{
    Upload result;
    bool uploaded = false;
    try {
        road.upload(local, remote, Road::UploadMode::Replace);
        uploaded = true;
    } catch (const RoadError& e) {
        result.failureText = exchange::waysOf(road).uploadFailureShown ? e.text() : QString();
    }
    if (uploaded) {
        try {
            const std::optional<qint64> held = road.probe(remote);
            // An absent file gives nullopt, which is unequal to size and leads to Gone below; a
            // different size falls through to removal.
            if (held == size) {
                result.outcome = Outcome::Confirmed;
                return result;
            }
            if (!held) {
                result.outcome = Outcome::Gone;
                return result;
            }
        } catch (const RoadError& e) {
            result.failureText = exchange::waysOf(road).uploadFailureShown ? e.text() : QString();
        }
    }
    bool gone = removeRemote(road, remote);
    if (!gone) {
        try {
            // If this probe also fails, gone stays false and the outcome is Unconfirmed.
            gone = !road.probe(remote);
        } catch (const RoadError&) {
        }
    }
    result.outcome = gone ? Outcome::Gone : Outcome::Unconfirmed;
    return result;
}

} // namespace orderupload
