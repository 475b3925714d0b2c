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
class FtpSession;
class Road;
namespace exchange
{
struct Callbacks;
class MainRoads;
} // namespace exchange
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
// The exchange handlers of the tabs' buttons are still the window's. Its own members are defined in app/Main.cpp
// (the window, its events, start-up, show and close), app/MainControls.cpp (building and connecting it),
// app/MainDialogs.cpp (the dialogs beside it) and app/shell/MainService.cpp (migration, the configuration line,
// the database service, the About box); the exchange's in app/exchange.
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
    void setActiveTab(int index);

    // --- Handlers of the window and its window-wide controls ---
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void PageControl1Change(int index);
    void PageControl1Resize();
    void StatusBarDrawPanel(QPainter& painter, int panel, const QRect& rect);
    void Timer1Timer();
    void N2Click(); // "Выход": ends at once, nothing is saved
    void N4Click(); // "Справка": the About box

    // Makes the dialogs that live beside the window until the program ends, each once; the program's entry calls
    // it after the constructor (the price archive, certificate progress, price and tag-count prompts come with
    // the window itself).
    void createDialogs();
    // Makes the current-order window anew; `clock` as TOrderForm takes it. Closing it shows the price tab.
    TOrderForm* createOrderForm(std::function<qint64()> clock = {});

    // Applies a waiting configuration line and builds the caption; sets MainCaption.
    void Configuration();
    // The database service window's progress.
    void DataBaseRepairProgress();
    void DataBaseCompactProgress();

    // --- Order imports (app/shell/MainImport.cpp) ---
    void ImportOrderButtonClick(); // "Импорт" of the orders tab, in the format chosen in ImportType
    // The file chosen for the direct import, "" when cancelled; runs OpenDialog1 unless replaced (tests).
    std::function<QString()> chooseImportFile;

    // ===================================================================================================
    // Exchange
    // ===================================================================================================

    // --- Connection, configuration download, event log (app/exchange/MainExchange.cpp) ---
    // The transfer clients, children of the window (app/exchange/Connection.h): FtpClientWWW reaches the main
    // server, FtpClientHome the direct server (the reserve of the invoice download), SFTPClient either one.
    class FtpSession* FtpClientWWW = nullptr;
    class FtpSession* FtpClientHome = nullptr;
    class SftpSession* SFTPClient = nullptr;
    QString sftp_home; // base of the remote SFTP paths: "" on the direct server, "ftp/prog/" hosting
    // One exchange at a time. A handler that talks to the server starts with
    //     ExchangeGuard guard(*this, PriceTab::ExchangeButton::PriceUpdate);
    //     if (!guard) return;
    // which refuses while another exchange runs, raises the conversion error of a non-numeric SFTP port before
    // anything changes, disables `button`, and enables it again on every way out.
    class ExchangeGuard
    {
      public:
        ExchangeGuard(TMainForm& form, QPushButton* button);
        ExchangeGuard(TMainForm& form, PriceTab::ExchangeButton button);
        ~ExchangeGuard();
        ExchangeGuard(const ExchangeGuard&) = delete;
        ExchangeGuard& operator=(const ExchangeGuard&) = delete;
        explicit operator bool() const { return active_; }

      private:
        void start();

        TMainForm& form_;
        std::function<void(bool)> enableButton_; // none: no button
        bool active_ = false;
    };
    bool exchangeRunning() const override { return exchangeRunning_; }
    // `server` "" connects FtpClientWWW to the chosen server and refreshes the configuration; "home" connects
    // FtpClientHome to the direct server. An open connection is kept. False after a failure, whose message
    // was shown; the three exchange buttons are enabled then (not after a failed link test).
    bool PrepareConnection(const QString& server = QString());
    // Opens SFTPClient afresh on the chosen server (sets sftp_home) and refreshes the configuration; false
    // after a failure, whose message was shown.
    bool PrepareSFTPConnection();
    // The main road's opening over FtpClientWWW and SFTPClient, with the operator's choice of transport.
    exchange::MainRoads mainRoads();
    QString StrFromANSI(const QString& Src) const;
    QString StrToANSI(const QString& Src) const;
    bool GetConfiguration(FtpSession& ftp);
    bool SFTPGetConfiguration();
    void GetAnnouncement();
    // One line of the event log into "Log.txt" and the client's log on the server; `DataTime` is not used.
    // Never raises.
    bool Log(FtpSession& ftp, const QString& DataTime, const QString& TypeEvent, const QString& Messag);
    bool Log(const QString& TypeEvent, const QString& Messag); // through FtpClientWWW
    // "Обновить прайс", "Получить накладные", "Отправить заказ".
    void enableExchangeButtons();
    // Start-up: the client's codes from the installation settings into a `config` row that has none.
    void adoptInstalledClientCodes();
    void FtpClientWWWDisplay(const QString& line);
    void FtpClientWWWProgress64(qint64 position);
    void FtpClientWWWRequestDone();
    void SFTPClientProgress(int percent);

    // --- Rejections and the background pass (app/exchange/MainRejections.cpp, MainBackground.cpp) ---
    // "Отказы": fetches the client's rejection files, loads each into `Rejection` and then removes it on the
    // server; a file that does not load stays there and is reported.
    void GetRejectionButtonClick();
    // Appends a downloaded rejection file to `Rejection` (all of it or nothing; a file loaded before is not
    // added again) and rebuilds the current order. Raises when the file cannot be loaded.
    void LoadRejection(const QString& FileName);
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

    // --- Invoice download (app/exchange/MainInvoiceDownload.cpp) ---
    void GetBillButtonClick();
    // `ftp`: the FTP client whose server listed the names; null: the main road.
    void GetBill(const QStringList& FileList, FtpSession* ftp);

    // --- Quality certificates (app/exchange/ProcessCert.cpp) ---
    // Fetches the certificate pictures of the product codes and shows them, one page each.
    void LoadPrintSert(const QStringList& code) override;
    void HttpCliHeaderEnd(const HttpReplyHead& head);
    void HttpCliDocData(qint64 Len);

    // Price update, order sending, program update
    // (app/exchange/MainPriceUpdate.cpp, MainSendOrder.cpp, MainProgramUpdate.cpp, MainExchangeButtons.cpp)
    // "Обновить прайс": replaces `price` with the server's current price list. A list that cannot be taken
    // (stale, short, corrupt, a line the table refuses) leaves the old one and records no update.
    void PriceUpdateButtonClick();
    void UnpackStream(const QString& Price, const QString& Destin);
    // Loads "Price.txt" of the working directory into `price` (all of it or nothing); `resut` is not used.
    void LoadPrice(const QString& resut);
    // "Отправить заказ": uploads the current order as one order file and, once the server holds all of it,
    // records it in the archive and removes the sent lines from the current order.
    void SendOrderButtonClick();
    // "Отправить повторно": uploads the archived order of the orders grid's current row again.
    void ReSendOrderButtonClick();
    // Size of a local file in bytes (the low 32 bits, signed); -1 when it cannot be opened.
    int GetFileSizes(const QString& FileName) const;
    // "Обновление": fetches the pending database changes, offers a new updater, starts the updater and ends
    // the client. Always over FTP.
    void ProgrammUpdateButtonClick();
    bool updaterStarted = false; // the updater was started and the client is ending

  Q_SIGNALS:
    // An exchange handler has ended (see ExchangeGuard).
    void exchangeFinished();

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
    void connectExchangeHandlers();
    // Connects "Отказы" and Timer2 and makes the background pass; called by connectExchangeHandlers.
    void connectBackgroundHandlers();
    // Connects the four buttons; called by connectExchangeHandlers.
    void connectRoadHandlers();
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
    // The main window's side of every exchange sequence: status panel, progress bar, questions, messages,
    // error box, event log, and the three buttons enabled after a failed transfer.
    exchange::Callbacks exchangeCallbacks();
    void launchUpdater();
    void checkSftpPort() const;
    bool exchangeRunning_ = false;
    bool certificatesLoading_ = false; // LoadPrintSert runs; its HTTP client serves one request at a time
    bool announcementFailureReported_ = false;
    QString captionBeforeVersionNotice_;
    QString captionWithVersionNotice_;
    QString FtpResponse; // FtpClientWWW's reply lines, gathered while FtpResponseFlag is set
    bool FtpResponseFlag = false;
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
