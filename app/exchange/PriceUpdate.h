#pragma once

#include "app/exchange/Callbacks.h"
#include "app/exchange/ServerNames.h"

#include <QDateTime>
#include <QString>
#include <functional>

class Road;
namespace SQLite
{
class Database;
}

// The price update over a connected road: the version check, the choice and freshness of the price file, its
// download, the load into `price` and the stamp of the update on the server.
namespace priceupdate
{

struct Settings {
    servernames::ClientCodes client;
    bool versionCheck = false; // "Автоматическое обновление"
    QString programVersion;
    QString lastUpdate; // [Price] PriceLastUpdate before this update
    QString workDir;
};

// What the window does at its points of the update; every member may be empty.
struct Hooks {
    std::function<void()> priceLoaded;                  // the new list is in `price`
    std::function<void(const QString& stamp)> recorded; // write [Price] PriceLastUpdate
    std::function<void()> updated;                      // the list is shown anew (GeneratePrice)
};

enum class Result {
    HandOver,       // the operator chose to update the program; the road is closed
    Stale,          // the server's list is older than today; the road stays open
    TransferFailed, // the file could not be fetched; the three exchange buttons were enabled
    Refused,        // the list could not be taken; the old one stays
    Updated,        // the list is loaded and stamped; the road is closed
};

// Whether the server offers a program version other than `programVersion` (the marker "update" and a
// "version" file whose first line differs).
bool versionOffersUpdate(Road& road, const QString& workDir, const QString& programVersion,
                         const exchange::Callbacks& callbacks);

// `now`: the moment of the update; invalid: the clock's, read when each step needs it.
Result PriceUpdate(Road& road, SQLite::Database& database, const Settings& settings,
                   const exchange::Callbacks& callbacks, const Hooks& hooks = {}, const QDateTime& now = {});

} // namespace priceupdate
