#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct MainContext;
class DataGrid;
class QDateEdit;
class QPushButton;
class QWidget;

// Tab 1 "Заказы": the sent orders of a period, or the lines of one of them; deleting one, moving one back into the
// current order, its order sheet. Owns its controls (found by their object names) and their handlers.
class OrdersTab : public QObject
{
    Q_OBJECT
  public:
    // Builds the page and connects its handlers; the window adds page() to its tabs.
    explicit OrdersTab(MainContext& context);

    QWidget* page() const { return TabSheet2; }
    // Sets the period's pickers without showing the list again.
    void setPeriod(const QDate& start, const QDate& end);

    // Rebuilds the list of sent orders for the period of the two pickers.
    void OrderBase();
    // № of the order the tab stands on: the opened one, else the current list row's ("" when none).
    QString currentArchivedOrder() const;
    // The grid shows an order's lines or at least one order.
    bool orderListHasRows() const;

    void TabSheet2Show();
    void OrdersDateTimeStartChange();
    void OrdersDateTimeEndChange();
    void ZakazyTableEhDblClick();
    void ZakazyTableEhKeyUp(int key);
    void BackOrderButtonClick();
    void DeleteOrderButtonClick();
    void ChangeOrderButtonClick();
    void PrintOrderButtonClick(); // "Печать": the order sheet of the current order
    // "Отправить повторно": uploads the archived order the tab stands on again (app/exchange/MainSendOrder.cpp).
    void ReSendOrderButtonClick();

    // --- Direct order import (app/shell/MainImport.cpp) ---
    // "Импорт", in the format chosen on the service tab.
    void ImportOrderButtonClick();
    // The file chosen for the direct import, "" when cancelled; runs OpenDialog1 unless replaced (tests).
    std::function<QString()> chooseImportFile;
    // Connects "Импорт", choosing its file with OpenDialog1 unless chooseImportFile was set; the window calls it
    // once, when it has made its import dialogs.
    void connectImport();

  private:
    QWidget* build();
    void connectHandlers();
    void openArchivedOrder();

    MainContext& ctx;
    // № of the sent order whose lines the grid shows; none while it shows the list. What the grid holds, not
    // OrderOpened, which follows the operator's clicks and keys.
    std::optional<QString> openedOrder;
    QWidget* TabSheet2 = nullptr;
    DataGrid* ZakazyTableEh = nullptr;
    QDateEdit* OrdersDateTimeStart = nullptr;
    QDateEdit* OrdersDateTimeEnd = nullptr;
    QPushButton* BackOrderButton = nullptr;
    QPushButton* DeleteOrderButton = nullptr;
    QPushButton* ChangeOrderButton = nullptr;
    QPushButton* ReSendOrderButton = nullptr;
    QPushButton* PrintOrderButton = nullptr;
    QPushButton* ImportOrderButton = nullptr;
};
