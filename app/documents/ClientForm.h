#pragma once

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
class TMainForm;

// The company records of `contractors` that the buyers editor lists and changes. The record with id 1 is never
// listed; suppliers' records come from the server and may be edited here like the buyers' own.
namespace buyers
{

// The ten edited columns, in the order of the window's edits Edit1 .. Edit10.
const std::array<QString, 10>& editColumns();
// Every record but id 1, by id.
QString listSelect();
// A new buyer's record with the next id (the largest, record 1 included, plus one; 1 in an empty table).
// Returns that id.
qlonglong newContractor(SQLite::Database& database);
// Sets the ten columns of record `id` (values in the order of editColumns()), marks it edited and clears its
// type and branch.
void saveContractor(SQLite::Database& database, qlonglong id, const QStringList& values);
void deleteContractor(SQLite::Database& database, qlonglong id);

// [ClientInfo] client: the id of the pharmacy's own record; 0 when none is chosen.
int chosenClient(const IniFile& config);
void chooseClient(IniFile& config, qlonglong id);

} // namespace buyers

// "О клиенте": the list of company records with the ten edits of the current one. The row that is current when
// the window closes becomes the pharmacy's own record.
class TClientInfoForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TClientInfoForm(TMainForm* mainForm);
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

    TMainForm* mainForm_;
    qlonglong shownId_ = 0;
    bool closing_ = false;
};

extern TClientInfoForm* ClientInfoForm;
