#pragma once

#include "app/exchange/Callbacks.h"
#include "app/exchange/ServerNames.h"

#include <QString>
#include <QStringList>
#include <functional>

class Road;
class RoadError;

// The download of the client's rejection files over a connected road: each listed file that is the client's
// is downloaded, loaded, and removed on the server once its rows are in. The button and the background pass
// take files this way.
namespace rejectiondownload
{

struct Hooks {
    // Before the first file, when the listing holds a file of the client's; false ends the download.
    std::function<bool()> found;
    // Loads the downloaded file; true when its rows are in the table. Required.
    std::function<bool(const QString& localFile)> load;
    // A file could not be downloaded (it stays on the server); true goes on with the next one.
    std::function<bool(const RoadError& error)> fetchFailed;
    // Whether the caller has stopped the download.
    std::function<bool()> stopped;
};

struct Taken {
    qsizetype listed = 0;   // every name the listing gave
    int loaded = 0;         // files whose rows are in and that were removed on the server (or tried to be)
    bool ended = false;     // a failed download, a refusal of `found` or a stop ended it early
    QStringList unremoved;  // names of loaded files whose removal the server refused, each once
    QStringList unmeasured; // names of files whose size the server did not tell (taken as they came)
};

// The client's files of `dir` listed with `mask`, downloaded into `localDir` under their own names.
Taken takeRejections(Road& road, const QString& dir, const QString& mask, const servernames::ClientCodes& client,
                     const QString& localDir, const Hooks& hooks);

// The button's whole download from "rejections" (Latin mask): status, files, progress, the summary log line
// (counting the files whose rows are in, not those that failed), the end of the connection and "Обмен
// завершен", followed by loadedfiles::unremovedNotice() of the files whose removal the server refused. A file whose
// size the server did not tell is noted in the event log. A failed download (also one that arrived short or long) shows
// its error, enables the three exchange buttons and ends it there. `load` as in Hooks.
void GetRejections(Road& road, const servernames::ClientCodes& client, const QString& workDir,
                   const exchange::Callbacks& callbacks, const std::function<bool(const QString&)>& load);

} // namespace rejectiondownload
