#pragma once

#include "app/AppPaths.h"

#include <memory>

class IniFile;
namespace SQLite
{
class Database;
}

// What the main window's dialogs work with: its paths, its local database and its settings file. The database
// and the settings are the window's own slots, so a dialog sees the ones open now: start-up opens them, and a
// start that failed leaves them empty.
struct WindowResources {
    const AppPaths& paths;
    const std::unique_ptr<SQLite::Database>& database; // "base.abs"; null while none is open
    const std::unique_ptr<IniFile>& settings;          // "Config.ini"; null before start-up opened it
};
