#pragma once

#include "app/shell/CurrentOrder.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <functional>

class DataGrid;
class QLabel;
class QPushButton;
class QTimer;
namespace SQLite
{
class Database;
}

// The current order's window ("Текущий заказ"): the lines of `ordernow` with their products, typed quantities,
// removing lines, emptying the order and its printout. Modal; created once and shown again and again.
class TOrderForm : public QDialog
{
    Q_OBJECT
  public:
    // `closed` runs whenever the window closes; `clock` gives milliseconds for the typing rule (a monotonic
    // clock unless a test gives its own).
    TOrderForm(QWidget* parent, std::function<void()> closed, currentorder::QuantityTyping::Clock clock = {});
    ~TOrderForm() override;

    // Rebuilds the grid from `sql` (currentorder::orderSelect) and makes the line of `code` current;
    // "0" keeps no position. The database is kept for the window's own edits.
    void reload(SQLite::Database& database, const QString& sql, const QString& code);
    // Icons of the name cells: 0 marked goods, 1 special item.
    void setImageList(const QList<QPixmap>& images);

    // Handlers
    void ZakazNowEhKeyDown(int key);
    void Timer1Timer();
    void Button1Click();
    void Button2Click();
    void OrderNowPrintButtonClick();
    void FormShow();
    void FormClose();
    void ReportZagolovok(ReportPage& page, double top);
    void ReportLineShape(ReportPage& page, double top, int number, const currentorder::PrintLine& line);

    const currentorder::QuantityTyping& typing() const { return typing_; }

    DataGrid* ZakazNowEh = nullptr;
    QPushButton* OrderNowPrintButton = nullptr;
    QPushButton* OrderNowExportButton = nullptr;
    QPushButton* Button1 = nullptr; // "Очистить все"
    QPushButton* Button2 = nullptr; // hidden "Отправить заказ": only closes
    QLabel* LegendIcon = nullptr;
    QTimer* Timer1 = nullptr; // 3000 ms while quantities are typed

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void restyle();

    SQLite::Database* database_ = nullptr;
    QString sql_;
    QList<QPixmap> images_;
    currentorder::QuantityTyping typing_;
    std::function<void()> closed_;
};
