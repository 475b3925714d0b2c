#pragma once

#include "app/exchange/ServerNames.h"

#include <QChar>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

struct MainContext;
class FtpSession;
class CategoryPanel;
class CategoryPanelGroup;
class DataGrid;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

// Tab 0 "Прайс": the price grid with its goods groups, filter and quick search, the product's description, the
// notices, the current order's comment and window, the price export and the staged order import, and the buttons
// of the daily exchange with their progress bar. Owns its controls (found by their object names) and their
// handlers; the exchange buttons' handlers talk to the server through the window's exchange (ctx.exchange()).
class PriceTab : public QObject
{
    Q_OBJECT
  public:
    // Builds the page, the quick-search edit (on the window itself, hidden) and its timer, and connects the
    // handlers; the window adds page() to its tabs.
    explicit PriceTab(MainContext& context);

    QWidget* page() const { return TabSheet1; }

    // --- Price grid ---
    // Rebuilds the price grid's query; `FiledName` empty or a field name with " ASC" / " DESC". Raises the
    // database's error of a failed load that the price update did not mend (the grid is left empty).
    void GeneratePrice(const QString& FiledName);
    // The goods-group WHERE clause of the ticked groups ("" when none), and their conditions one by one.
    QString SqlCondition() const;
    void GroupCondition(QStringList& Query) const;
    // The resize layout of the grid's columns, and the remembered row made current.
    void applyColumnLayout();
    void focusGrid();
    void setGridFontSize(int size);
    // Repaints the grid's rows (a load under it has changed what they show).
    void refreshGrid();
    // Puts the quick-search edit under the grid's left edge, 113 pixels above the window's bottom.
    void placeQuickSearch();

    // --- Current order ---
    // Rebuilds the current-order window's lines and makes the line of `code` current ("0": no position).
    void Order(const QString& code);
    // Rebuilds the current order's lines and shows its window, modal.
    void showCurrentOrder();
    // The comment of the current order, sent with it.
    QString orderComment() const;
    void setOrderComment(const QString& text);
    void clearOrderComment();
    // The product description box, for a note of the order import.
    void setGoodsDescription(const QString& text);

    // --- Notices ---
    void showAnnouncementNotice(); // "У Вас есть новое сообщение"
    void clearAnnouncementNotice();
    void showRejectionNotice(); // "У Вас есть отказы по заказам!"
    void clearRejectionNotice();

    // --- Exchange buttons and progress ---
    // "Обновить прайс", "Получить накладные", "Отправить заказ".
    void enableExchangeButtons();
    void setProgress(int position);
    void setProgressMaximum(int maximum);
    // A load's progress on the bar, in visible steps.
    servernames::Progress progressSteps() const;

    // --- Set up once the window's dialogs exist ---
    // The web-site label shows `site` and opens it on a click.
    void showWebSite(const QString& site);
    // "Импорт заказа" starts showing the staged import window.
    void connectStagedImport();

    // --- Handlers ---
    void TypeOfGoodsListClickCheck();
    void PriceTableEhTitleClick(int column);
    void PriceTableEhDblClick();
    // A typed character: Enter (13) puts the product into the order, Backspace (8) and printable characters
    // drive the quick search.
    void PriceTableEhKeyPress(QChar key);
    void FiltrTuneEditChange(const QString& text);
    void Timer3Timer();
    void FiltrEditChange(const QString& text);
    void PriceTableEhKeyUp();
    void PriceTableEhMouseDown();
    void OrderNowButtonClick();
    void ControlPanelCollapse();
    void LoadOrderBtnClick();          // "Импорт заказа": shows the staged import window
    void PriceExportButtonClick();     // the whole price list
    void Label2Click(QObject* Sender); // the web-site label: opens the address of its hint

    // --- Exchange handlers (app/exchange/MainPriceUpdate.cpp, MainInvoiceDownload.cpp, MainRejections.cpp,
    // MainSendOrder.cpp) ---
    // The four buttons' handlers do nothing while the start has left no database.
    // "Обновить прайс": replaces `price` with the server's current price list. A list that cannot be taken
    // (stale, short, corrupt, a line the table refuses) leaves the old one and records no update.
    void PriceUpdateButtonClick();
    void UnpackStream(const QString& Price, const QString& Destin);
    // Loads "Price.txt" of the working directory into `price` (all of it or nothing); `resut` is not used.
    void LoadPrice(const QString& resut);
    // "Получить накладные": downloads the client's invoices from the main server, else from the reserve one.
    void GetBillButtonClick();
    // `ftp`: the FTP client whose server listed the names; null: the main road.
    void GetBill(const QStringList& FileList, FtpSession* ftp);
    // "Отказы": fetches the client's rejection files, loads each into `Rejection` and then removes it on the
    // server; a file that does not load stays there and is reported.
    void GetRejectionButtonClick();
    // Appends a downloaded rejection file to `Rejection` (all of it or nothing; a file loaded before is not
    // added again) and rebuilds the current order. Raises when the file cannot be loaded.
    void LoadRejection(const QString& FileName);
    // "Отправить заказ": uploads the current order as one order file and, once the server holds all of it,
    // records it in the archive and removes the sent lines from the current order.
    void SendOrderButtonClick();
    // Size of a local file in bytes (the low 32 bits, signed); -1 when it cannot be opened.
    int GetFileSizes(const QString& FileName) const;

    quint64 priceLoads = 0; // successful loads of the price grid

  private:
    QWidget* build();
    void connectHandlers();
    void connectGrid();
    QList<bool> tickedGoodsGroups() const;
    void putCurrentProductIntoOrder();
    void showProductDescription();

    MainContext& ctx;
    int PriceTableEhTag = 0;              // index of the price column whose title was clicked last
    quint64 priceFailures = 0;            // failed loads of the price grid
    QString priceLoadStamp;               // what the last load of the price grid saw (price::loadStamp)
    bool priceUpdateAfterFailure = false; // a failed price query has started the price update

    QWidget* TabSheet1 = nullptr;
    CategoryPanelGroup* CategoryPanelGroup1 = nullptr;
    CategoryPanel* ControlPanel = nullptr;          // "Управление"
    CategoryPanel* TypeGoodsPanel = nullptr;        // "Группы товаров", collapsed at start
    CategoryPanel* DescriptionGoodsPanel = nullptr; // "Описание товара"
    QPushButton* PriceUpdateButton = nullptr;
    QPushButton* GetBillButton = nullptr;
    QPushButton* GetRejectionButton = nullptr;
    QPushButton* SendOrderButton = nullptr;
    QProgressBar* OperationProgress = nullptr;
    QListWidget* TypeOfGoodsList = nullptr; // 13 checkable goods groups
    QPlainTextEdit* GoodsDescriptionMemo = nullptr;
    QPlainTextEdit* MoreDescriptionMemo = nullptr;
    QLabel* Label1 = nullptr;               // "Перейти на наш сайт"
    QLabel* Label2 = nullptr;               // the web-site label
    QPlainTextEdit* MoreInfoMemo = nullptr; // comment of the current order
    QPushButton* OrderNowButton = nullptr;
    QPushButton* PriceExportButton = nullptr;
    QPushButton* LoadOrderBtn = nullptr;
    QLineEdit* FiltrEdit = nullptr;
    QLabel* Label7 = nullptr;     // new-announcement notice
    QLabel* Label12 = nullptr;    // rejection notice
    QLabel* StockLabel = nullptr; // promotion notice
    DataGrid* PriceTableEh = nullptr;
    QLineEdit* FiltrTuneEdit = nullptr; // hidden quick-search edit on the window itself
    QTimer* Timer3 = nullptr;           // end of the quick search, 2000 ms, stopped
};
