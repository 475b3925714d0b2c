#pragma once

#include "app/WindowResources.h"
#include "app/documents/Buyers.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>

namespace SQLite
{
class Database;
}
class DataGrid;
class IniFile;
class QLabel;
class QLineEdit;
class QPushButton;

// "О клиенте": the list of company records with the ten edits of the current one. The row that is current when
// the window closes becomes the pharmacy's own record.
class TClientInfoForm : public QDialog
{
    Q_OBJECT
  public:
    TClientInfoForm(QWidget* parent, WindowResources resources);
    ~TClientInfoForm() override;

    void FormShow();
    void FormClose();
    void ShowContractor();
    void EnableContractorEdits();
    void DisableContractorEdits();
    void NewContractor();
    void SaveContractor();
    void DeleteContractor();
    void DBGridEh1CellMouseClick();
    void DBGridEh1KeyDown();
    void DBGridEh1DblClick();
    void Button1Click() { NewContractor(); }
    void Button2Click() { SaveContractor(); }
    void Button3Click() { DeleteContractor(); }
    void Button4Click();

    // The id of the list's current row; 0 when the list is empty.
    qlonglong currentId() const;
    // The id of the record the edits show; 0 when they show none.
    qlonglong shownId() const { return shownId_; }

    DataGrid* DBGridEh1 = nullptr;
    std::array<QLineEdit*, 10> Edits{};
    std::array<QLabel*, 10> Labels{};
    QPushButton* Button1 = nullptr; // "Новый"
    QPushButton* Button2 = nullptr; // "Сохранить"
    QPushButton* Button3 = nullptr; // "Удалить"
    QPushButton* Button4 = nullptr; // "Выбрать"

  public:
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Reads the list again, showing "№", "Кратко", "Полное наименование" and `Filial`.
    void openList();
    SQLite::Database* database() const;

    WindowResources resources_;
    qlonglong shownId_ = 0;
    bool closing_ = false;
};
