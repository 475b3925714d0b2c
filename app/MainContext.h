#pragma once

#include "app/AppPaths.h"
#include "app/WindowResources.h"

#include <QString>
#include <memory>

class IniFile;
namespace SQLite
{
class Database;
}
class QWidget;

// What the main window's tabs share: the paths, the settings file, the database and the states that several
// handlers read, and the few services of the window itself that a tab asks for. The window holds one and hands
// it to every tab by reference; a tab keeps its own controls and state to itself and reaches another tab only
// through the functions here.
struct MainContext {
    explicit MainContext(const AppPaths& appPaths);
    virtual ~MainContext();
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    const AppPaths paths;
    std::unique_ptr<IniFile> ConfigFile;        // Config.ini beside the executable
    std::unique_ptr<SQLite::Database> DataBase; // base.abs in the working directory
    bool StartingUp = true;                     // until the show step has loaded the connection settings
    bool BillOpened = false;                    // the invoices tab shows one invoice's lines
    bool RejectOpened = false;                  // the rejections tab shows one document's lines
    bool OrderOpened = false;                   // the orders tab shows one sent order's lines
    int PriceRecNo = 0;                         // price grid row remembered when a product went into the order
    QString MainCaption;                        // caption as Configuration last built it
    bool databaseDamaged = false;               // start-up found "base.abs" damaged and left the client without one

    // The paths, database and settings file, for a dialog to work with.
    WindowResources resources() const { return {paths, DataBase, ConfigFile}; }

    // --- The window's services ---
    // The main window: the caption, and the parent of the modal windows a tab shows.
    virtual QWidget& mainWindow() = 0;
    // Status bar panel 1.
    virtual void setStatusText(const QString& text) = 0;

    // --- What one tab asks of another ---
    // Rebuilds the price grid's query; `FiledName` empty or a field name with " ASC" / " DESC".
    virtual void GeneratePrice(const QString& FiledName) = 0;
    // Rebuilds the current order's lines and shows its window, modal.
    virtual void showCurrentOrder() = 0;
    // The price tab's notice of a new announcement goes away (the announcements were shown).
    virtual void clearAnnouncementNotice() = 0;
};
