#pragma once

#include "app/WindowResources.h"
#include "app/shell/DbMaintenance.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

namespace SQLite
{
class Database;
}
class QFileDialog;
class QProgressBar;
class QPushButton;

// "Обслуживание Базы Данных": the operator's backup, restore, repair and compaction of "base.abs".
class TDbServiceForm : public QDialog
{
    Q_OBJECT
  public:
    // What the window asks of the main window.
    struct Hooks {
        std::function<void()> stopBackgroundPass; // before it works on the database
        std::function<bool()> databaseDamaged;    // start-up found "base.abs" damaged and opened none
        std::function<void()> restored;           // a copy was restored into the open database
        std::function<void()> repairProgress;     // one progress event of a repair
        std::function<void()> compactProgress;    // one progress event of a compaction
    };
    TDbServiceForm(QWidget* parent, WindowResources resources, Hooks hooks);
    ~TDbServiceForm() override;

    void Button1Click(); // backup
    void Button2Click(); // repair
    void Button3Click(); // restore
    void Button4Click(); // compact
    void CopyProgress(qint64 total, qint64 copied);
    // One progress event of a repair or compaction: the bar moves on by one, starting over after its end.
    void advanceProgress();

    // The file the operator chose for a restore, "" when cancelled; runs OpenDialog1 unless replaced (tests).
    std::function<QString()> chooseRestoreFile;

    QPushButton* Button1 = nullptr; // "Резервное Копирование"
    QPushButton* Button3 = nullptr; // "Восстановление из копии"
    QPushButton* Button2 = nullptr; // "Востановление структуры БД"
    QPushButton* Button4 = nullptr; // "Сжатие базы данных"
    QProgressBar* ProgressBar1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

  private:
    // The main window's open database, or null after telling the operator why not.
    SQLite::Database* database();
    // A repair or compaction of the open database: its failure told in the operator's words, the bar back at 0
    // either way.
    void engineOperation(const std::function<void(SQLite::Database&)>& work);
    // Why an operation failed, in the operator's words (dbservice::operatorText).
    QString operatorText(const std::exception& error) const;
    WindowResources resources_;
    Hooks hooks_;
};
