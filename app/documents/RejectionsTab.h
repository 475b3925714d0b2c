#pragma once

#include <QDate>
#include <QObject>
#include <QString>

struct MainContext;
class DataGrid;
class QDateEdit;
class QPushButton;
class QWidget;

// Tab 3 "Отказы по заказам": the rejection documents of a period, or the lines of one of them. Owns its controls
// (found by their object names) and their handlers.
class RejectionsTab : public QObject
{
  public:
    // Builds the page and connects its handlers; the window adds page() to its tabs.
    explicit RejectionsTab(MainContext& context);

    QWidget* page() const { return TabSheet6; }
    // Sets the period's pickers without showing the list again.
    void setPeriod(const QDate& start, const QDate& end);
    // Lays the opened document's lines out again (the window was resized); the list keeps its layout.
    void applyColumnLayout();

    void TabSheet6Show(); // rejection documents of the period, or the opened one stays
    void RejectDateTimeStartChange();
    void RejectDateTimeEndChange();
    void RejectionTableEhDblClick(); // opens the current document's lines
    void RejectBackButtonClick();

  private:
    QWidget* build();
    void connectHandlers();

    MainContext& ctx;
    QString RejectDoc; // the document whose lines the grid shows (valid while RejectOpened)
    QWidget* TabSheet6 = nullptr;
    DataGrid* RejectionTableEh = nullptr;
    QDateEdit* RejectDateTimeStart = nullptr;
    QDateEdit* RejectDateTimeEnd = nullptr;
    QPushButton* RejectBackButton = nullptr;
};
