#pragma once

#include "app/AppPaths.h"
#include "app/MainDialogs.h"
#include "app/WindowResources.h"

#include <QString>
#include <QStringList>
#include <memory>

class IniFile;
namespace SQLite
{
class Database;
}

class QWidget;
class TDbServiceForm;
class PriceTab;
class InvoicesTab;
class ServiceTab;
class WindowExchange;

// What the main window's tabs share: the paths, the settings file, the database and the states that several
// handlers read, and the few services of the window itself that a tab asks for. The window holds one and hands
// it to every tab by reference; a tab keeps its own controls and state to itself and reaches another tab through
// the accessors here, calling only what that tab offers.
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
    QString BillDoc;                            // the document number of the open invoice (valid while BillOpened)
    QString BillProducer;                       // and its supplier
    int saveDialogFilterIndex = 1;              // 1-based; kept between the exports as the dialog keeps it
    MainDialogs dialogs;
    bool databaseDamaged = false; // start-up found "base.abs" damaged and left the client without one

    // The paths, database and settings file, for a dialog to work with.
    WindowResources resources() const { return {paths, DataBase, ConfigFile}; }

    // --- The window's services ---
    // The main window: the caption, and the parent of the modal windows a tab shows.
    virtual QWidget& mainWindow() = 0;
    // Status bar panel 1.
    virtual void setStatusText(const QString& text) = 0;
    // Shows SaveDialog1 with `filter` ("text|mask|text|mask..."), starting at saveDialogFilterIndex and
    // `fileName`; on confirmation both take the operator's choice. False when cancelled.
    virtual bool executeSaveDialog(const QString& filter, QString& fileName) = 0;
    // Fetches the certificate pictures of the product codes and shows them, one page each.
    virtual void LoadPrintSert(const QStringList& code) = 0;
    // The window's exchange with the server: transfer clients, one exchange at a time, connection, event log.
    virtual WindowExchange& exchange() = 0;
    // Applies a waiting configuration line and builds the caption; sets MainCaption.
    virtual void Configuration() = 0;
    // Switches the tab as code does: the tab's own show handlers run, not the window's tab change.
    virtual void setActiveTab(int index) = 0;
    // "Выход": the client ends at once, nothing is saved.
    virtual void N2Click() = 0;
    // A new database service window, a child of the main window, acting on it through narrow hooks.
    virtual TDbServiceForm* makeDbServiceForm() = 0;

    // --- The tabs that other tabs ask for something ---
    virtual PriceTab& priceTab() = 0;
    virtual InvoicesTab& invoicesTab() = 0;
    virtual ServiceTab& serviceTab() = 0;
};
