#pragma once

#include <QDate>
#include <QObject>

struct MainContext;
class DataGrid;
class QDateEdit;
class QPlainTextEdit;
class QWidget;

// Tab 4 "Объявления": the announcements of a period, unread ones bold and counted in the caption; reading one
// marks it read. Owns its controls (found by their object names) and their handlers.
class AnnouncementsTab : public QObject
{
  public:
    // Builds the page and connects its handlers; the window adds page() to its tabs.
    explicit AnnouncementsTab(MainContext& context);

    QWidget* page() const { return TabSheet5; }
    // Sets the period's pickers without showing the list again.
    void setPeriod(const QDate& start, const QDate& end);

    void TabSheet5Show(); // announcements of the period; the unread count into the caption
    void AnnouncementDateStartChange();
    void AnnouncementDateEndChange();
    void announcementGridEhGetCellParams(int row, bool& bold); // unread rows bold
    // A typed character or a mouse button on the grid: shows the current message and marks it read.
    void announcementGridEhKeyPress();
    void announcementGridEhMouseDown();

  private:
    QWidget* build();
    void connectHandlers();

    MainContext& ctx;
    QWidget* TabSheet5 = nullptr;
    DataGrid* announcementGridEh = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QDateEdit* AnnouncementDateStart = nullptr;
    QDateEdit* AnnouncementDateEnd = nullptr;
};
