#pragma once

#include "app/WindowResources.h"

#include <QDialog>
#include <functional>

class DataGrid;
class IniFile;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
namespace SQLite
{
class Database;
}

// "Загрузка заказа": the staged import of an order file (app/shell/StagedImport.h), shown non-modally.
class TLoadOrderForm : public QDialog
{
    Q_OBJECT
  public:
    // What the window asks of its owner.
    struct Hooks {
        std::function<void()> loadedIntoOrder; // the settled lines went into the current order: show it
        std::function<void()> chooseQuantity;  // the quantity dialog for the chosen candidate, modal
    };
    TLoadOrderForm(QWidget* parent, WindowResources resources, Hooks hooks);
    ~TLoadOrderForm() override;

    // Read by the quantity dialog.
    QString SelCode;
    QString SelName;
    QString FileCode;
    int SelQuantity = 0;
    int SavedRecNo = 0; // record number of the lines-to-choose list, from 1

    void FormShow();
    void FormResize();
    void BitBtn1Click(); // "..."
    void BitBtn2Click(); // "Загрузить из файла"
    void BitBtn3Click(); // "Загрузка в текущий заказ"
    void DBGridEh1KeyDown(int key);
    void DBGridEh2KeyUp();
    void DBGridEh2MouseDown();
    void DBGridEh3DblClick();
    void DBGridEh3KeyPress(int key);
    void PrintRejectBtnClick();
    void BitBtn4Click(); // "Печать " of the no-barcode list
    void ExportRejectBtnClick();
    void BitBtn5Click();
    void Timer1Timer();

    void OpenTables();
    void LoadOrderTableConfig();
    void ChoiceTableConfig();
    void ShowChoice();

    // The main window's database (null while start-up has not opened it).
    SQLite::Database* database() const;

    QGroupBox* Panel1 = nullptr; // settled lines
    QGroupBox* Panel5 = nullptr; // lines to choose
    QGroupBox* Panel2 = nullptr; // candidates
    QGroupBox* Panel3 = nullptr; // rejects
    QGroupBox* Panel4 = nullptr; // no barcode
    DataGrid* DBGridEh1 = nullptr;
    DataGrid* DBGridEh2 = nullptr;
    DataGrid* DBGridEh3 = nullptr;
    DataGrid* DBGridEh4 = nullptr;
    DataGrid* DBGridEh5 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* PrintRejectBtn = nullptr;
    QPushButton* ExportRejectBtn = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label5 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QTimer* Timer1 = nullptr;
    // The import file chosen with "...", and the name an export is saved under (".xls" is appended); ""
    // when cancelled. They run OpenDialog1 and SaveDialog1 unless replaced (tests).
    std::function<QString()> chooseOrderFile;
    std::function<QString()> chooseExportFile;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void progress(int position, int maximum);
    void printList(DataGrid* grid, const QString& title, bool withEan);
    // The list with its captions, to the file chosen in SaveDialog1 with ".xls" appended.
    void exportList(DataGrid* grid);
    bool choiceOpen_ = false;
    QString openDialogFile_;
    WindowResources resources_;
    Hooks hooks_;
};
