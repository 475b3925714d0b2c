#pragma once

#include "app/AppPaths.h"
#include "app/MainContext.h"
#include "app/WindowResources.h"
#include "app/documents/AnnouncementsTab.h"
#include "app/documents/InvoicesTab.h"
#include "app/documents/RejectionsTab.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/OrdersTab.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ServiceTab.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QPainter;
class QPushButton;
class QTabWidget;
class QTimer;
class MainStatusBar;
class WindowExchange;
class HttpClient;
struct HttpReplyHead;
namespace background
{
class BackgroundPass;
}

// The client's version, shown in the caption and the About box, stored in `config` and compared with the
// server's "version" file.
using configline::ProgramVersion;

// The main window. It composes the tabs (each a class that owns its controls and handlers), the menu, the status
// bar and the timers, and holds as its MainContext base the state the tabs share, which it hands to every tab.
// The exchange is a class of its own (WindowExchange) that the window owns and the tabs reach through the context.
// The window's own members are defined in app/Main.cpp (the window, its events, start-up, show and close),
// app/MainControls.cpp (building and connecting it), app/MainDialogs.cpp (the dialogs beside it) and
// app/shell/MainService.cpp (migration, the configuration line, the database service, the About box); the
// background pass and the certificates in app/exchange.
class TMainForm : public QMainWindow, public MainContext
{
    Q_OBJECT
  public:
    // The tabs, each with its controls and handlers.
    PriceTab& priceTab() override { return *price_; }
    OrdersTab& ordersTab() { return *orders_; }
    InvoicesTab& invoicesTab() override { return *invoices_; }
    RejectionsTab& rejectionsTab() { return *rejections_; }
    AnnouncementsTab& announcementsTab() { return *announcements_; }
    ServiceTab& serviceTab() override { return *service_; }
    // The exchange with the server, which the tabs' exchange handlers use.
    WindowExchange& exchange() override { return *exchange_; }

    // Builds the window and runs the whole start-up (FormCreate). A failing start-up step has shown the error
    // box and ended the start-up there; the window still exists, see startupCompleted().
    explicit TMainForm(const AppPaths& paths, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ===================================================================================================
    // Shell: start-up, main window, local database, settings file
    // ===================================================================================================

    // True when every step of FormCreate ran.
    bool startupCompleted() const { return startupCompleted_; }
    // The settings file exists but could not be read: the program must close without going on, and nothing
    // is written to that file (ConfigFile stays null).
    bool settingsUnreadable() const { return settingsUnreadable_; }

    // 0 equal, 1 when s1 is the later version, -1 when earlier, -2 when the part counts differ.
    int CompareVersion(const QString& s1, const QString& s2) const;

    // Status bar panel 1 (panel 0 is the clock).
    void setStatusText(const QString& text) override;
    QString statusText() const;
    QString clockText() const;

    // Switches the tab as code does: the tab's own show handlers run, PageControl1Change does not (it belongs
    // to the operator's choice).
    void setActiveTab(int index) override;

    // --- Handlers of the window and its window-wide controls ---
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void PageControl1Change(int index);
    void PageControl1Resize();
    void StatusBarDrawPanel(QPainter& painter, int panel, const QRect& rect);
    void Timer1Timer();
    void N2Click() override; // "Выход": ends at once, nothing is saved
    void N4Click();          // "Справка": the About box

    // Makes the dialogs that live beside the window until the program ends, each once; the program's entry calls
    // it after the constructor (the price archive, certificate progress, price and tag-count prompts come with
    // the window itself).
    void createDialogs();
    // Makes the current-order window anew; `clock` as TOrderForm takes it. Closing it shows the price tab.
    TOrderForm* createOrderForm(std::function<qint64()> clock = {});

    // Applies a waiting configuration line and builds the caption; sets MainCaption.
    void Configuration() override;
    // The database service window's progress.
    void DataBaseRepairProgress();
    void DataBaseCompactProgress();

    // ===================================================================================================
    // Exchange
    // ===================================================================================================

    // --- The background pass (app/exchange/MainBackground.cpp) ---
    // Starts a background pass with copies of what it needs, unless one is running. Never raises.
    void Timer2Timer();
    // The background pass's calls onto this thread; they run only while no handler's exchange runs.
    void SyncShowNewVersion(const QString& newest); // the notice once in the caption, until it is rebuilt
    void SyncShowRejectionNotice();
    void SyncLoadRejection(const QString& FileName);
    // Ends a running pass quickly, also one that waits for a call onto this thread.
    void stopBackgroundPass();
    QString ver_new;                                      // the newest version the background pass found
    background::BackgroundPass* backgroundPass = nullptr; // child of the window

    // --- Quality certificates (app/exchange/ProcessCert.cpp) ---
    // Fetches the certificate pictures of the product codes and shows them, one page each.
    void LoadPrintSert(const QStringList& code) override;
    void HttpCliHeaderEnd(const HttpReplyHead& head);
    void HttpCliDocData(qint64 Len);

  private:
    // --- The window's services to the tabs (MainContext) ---
    QWidget& mainWindow() override { return *this; }
    bool executeSaveDialog(const QString& filter, QString& fileName) override;

    // The window itself: menu, tabs, status bar, timers.
    struct Frame {
        QAction* N2 = nullptr; // "Файл" -> "Выход"
        QAction* N4 = nullptr; // "О программе" -> "Справка"
        QTabWidget* PageControl1 = nullptr;
        MainStatusBar* StatusBar = nullptr;
        QTimer* Timer1 = nullptr; // clock, 1000 ms
        QTimer* Timer2 = nullptr; // background pass, 300000 ms
    };
    Frame frame;
    std::unique_ptr<WindowExchange> exchange_; // made by connectExchangeHandlers; goes after the tabs
    std::unique_ptr<PriceTab> price_;
    std::unique_ptr<OrdersTab> orders_;
    std::unique_ptr<InvoicesTab> invoices_;
    std::unique_ptr<RejectionsTab> rejections_;
    std::unique_ptr<AnnouncementsTab> announcements_;
    std::unique_ptr<ServiceTab> service_;

    // --- Qt's events, passed on to the handlers ---
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // --- Construction, before FormCreate, so that start-up's changes of controls run their handlers as the
    // operator's would ---
    void buildControls();
    // The menu, the tab change (PageControl1Change, then the tab's own show handler), the status bar and the clock.
    void connectWindowHandlers();
    // Makes the exchange, then connects the background pass.
    void connectExchangeHandlers();
    // Connects Timer2 and makes the background pass; called by connectExchangeHandlers.
    void connectBackgroundHandlers();
    // The dialogs that come with the window: the price archive, certificate progress, price and tag-count prompts
    // (and the certificates' HTTP client).
    void createWindowDialogs();

    // --- Dialogs made by createDialogs ---
    // Creates the About box and the database service window, connects the web-site label and has the service tab
    // connect "Помощь", "Инструкция" and "База данных"; called by createDialogs.
    void createServiceDialogs();
    // The database service window, acting on this window through narrow hooks.
    TDbServiceForm* makeDbServiceForm() override;
    // Creates the staged import window and its quantity dialog and connects both import buttons, once.
    void createImportDialogs();

    // --- Start-up ---
    // Migrates "./b.vt" into the database.
    void ConvertDataBase();
    // When "./b.vt" is not a database of the engine, or a damaged one, moves it aside unchanged and tells the
    // operator where it lies, so that it does not stop every start. True when it was such a file.
    bool setAsideForeignOldDatabase();

    // --- Exchange ---
    bool certificatesLoading_ = false; // LoadPrintSert runs; its HTTP client serves one request at a time
    QString captionBeforeVersionNotice_;
    QString captionWithVersionNotice_;
    std::shared_ptr<HttpClient> HttpCli;

    // --- Settings ---
    void writeDefaults();
    void applyConfigRowToControls();
    void applyColumnLayoutOfActiveTab();

    bool startupCompleted_ = false;
    bool settingsUnreadable_ = false;
    bool importDialogsCreated = false;
    bool shown_ = false;
    bool exitWithoutSaving_ = false;
    bool changingTabByCode_ = false;
};
