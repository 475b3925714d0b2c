/*
 * Edits the company records: a grid lists them, ten line edits show the current row's columns, and
 * four buttons add, save, delete and choose. Each program-requested showing runs FormShow, which
 * reloads the list and fills the edits, and each close runs FormClose once through done, storing
 * the current row's id as the chosen client and emptying the grid. The edits become read-only
 * after a click or key in the grid and editable after a double click. shownId_ remembers which
 * record the edits were filled from, so saving writes there and not to whatever row is current.
 */
#include "app/documents/ClientForm.h"

#include "app/shell/ConfigIni.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <SQLiteCpp/SQLiteCpp.h>

namespace
{
// Captions of the ten edits, in the order of buyers::editColumns().
const char* const kLabels[10] = {"Краткое наименование",
                                 "Полное наименование",
                                 "Юр.Адрес",
                                 "Банк",
                                 "Номер счета",
                                 "Корр.счет",
                                 "БИК",
                                 "Директор",
                                 "Гл.Бухгалтер",
                                 "Кладовщик"};

struct Title {
    const char* column;
    const char* title;
};
// Grid captions by database column, applied after every load.
const Title kTitles[] = {{"id", "№"},
                         {"sname", "Кратко"},
                         {"pname", "Полное наименование"},
                         {"address", "Адрес"},
                         {"CurrentAccount", "Номер счета"},
                         {"bank", "Банк"},
                         {"CorrespondentAccounts", "Корр.счет"},
                         {"BIK", "БИК"},
                         {"Director", "Директор"},
                         {"BookKeeper", "Бухгалтер"},
                         {"StorageManager", "Кладовщик"}};
} // namespace

TClientInfoForm::TClientInfoForm(QWidget* parent, WindowResources resources) : QDialog(parent), resources_(resources)
{
    setObjectName(QStringLiteral("ClientInfoForm"));
    setWindowTitle(QStringLiteral("Клиент"));
    resize(760, 520);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));

    auto* edits = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        Labels[size_t(i)] = new QLabel(QString::fromUtf8(kLabels[i]), this);
        Labels[size_t(i)]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        Edits[size_t(i)] = new QLineEdit(this);
        Edits[size_t(i)]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // Two columns of five: index i goes to row i % 5 and column pair i / 5, so Edit6 (i = 5)
        // sits at row 0 in the right half.
        edits->addWidget(Labels[size_t(i)], i % 5, (i / 5) * 2);
        edits->addWidget(Edits[size_t(i)], i % 5, (i / 5) * 2 + 1);
    }

    Button1 = new QPushButton(QStringLiteral("Новый"), this);
    Button2 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    Button4 = new QPushButton(QStringLiteral("Выбрать"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(edits);
    layout->addLayout(buttons);

    // Nothing can be typed until a row is double-clicked.
    DisableContractorEdits();

    connect(DBGridEh1, &DataGrid::cellClicked, this, guardHandler(this, &TClientInfoForm::DBGridEh1CellMouseClick));
    connect(DBGridEh1, &DataGrid::keyPressed, this, guardHandler(this, &TClientInfoForm::DBGridEh1KeyDown));
    connect(DBGridEh1, &DataGrid::doubleClicked, this, guardHandler(this, &TClientInfoForm::DBGridEh1DblClick));
    connect(Button1, &QPushButton::clicked, this, guardHandler(this, &TClientInfoForm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardHandler(this, &TClientInfoForm::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guardHandler(this, &TClientInfoForm::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guardHandler(this, &TClientInfoForm::Button4Click));
}

TClientInfoForm::~TClientInfoForm() = default;

SQLite::Database* TClientInfoForm::database() const
{
    return resources_.database.get();
}

void TClientInfoForm::openList()
{
    SQLite::Database* base = database();
    // Without a database the grid keeps whatever it shows.
    if (!base)
        return;
    SQLite::Statement query(*base, buyers::listSelect().toStdString());
    // A query that fails leaves the list as it was.
    DBGridEh1->model()->load(query);
    GridModel* model = DBGridEh1->model();
    for (const Title& title : kTitles)
        model->setTitle(model->column(QString::fromUtf8(title.column)), QString::fromUtf8(title.title));
    ColumnLayout layout = {{QStringLiteral("id"), ColumnWidth::pixels(40)},
                           {QStringLiteral("sname"), ColumnWidth::pixels(160)},
                           {QStringLiteral("pname"), ColumnWidth::pixels(320)},
                           {QStringLiteral("Filial"), ColumnWidth::pixels(120)}};
    // The list shows the short form from the first showing on; the details are in the edits below it.
    for (const char* column : {"address", "CurrentAccount", "bank", "CorrespondentAccounts", "BIK", "Director",
                               "BookKeeper", "StorageManager", "Type"})
        layout.push_back({QString::fromUtf8(column), ColumnWidth::hidden()});
    DBGridEh1->setColumnLayout(layout);
    // Row 0 becomes current after every reload, so after New, Save or Delete the current row is no
    // longer the one the operator was on. ShowContractor is not called here, so the edits and
    // shownId_ still refer to the earlier record.
    DBGridEh1->setCurrentRow(0);
}

qlonglong TClientInfoForm::currentId() const
{
    const int row = DBGridEh1->currentRow();
    // No current row; 0 also stands in for a null id.
    if (row < 0)
        return 0;
    const QVariant id = DBGridEh1->model()->value(row, QStringLiteral("id"));
    return id.isNull() ? 0 : id.toLongLong();
}

void TClientInfoForm::FormShow()
{
    // Cleared so that the next close runs FormClose again.
    closing_ = false;
    openList();
    ShowContractor();
}

void TClientInfoForm::ShowContractor()
{
    const int row = DBGridEh1->currentRow();
    // With no row, the title, the edits and shownId_ keep their previous contents.
    if (row < 0 || DBGridEh1->rowCount() == 0)
        return;
    const GridModel* model = DBGridEh1->model();
    const QString name = model->text(row, QStringLiteral("sname"));
    // An empty short name shows as "Клиент: Новый".
    setWindowTitle(QStringLiteral("Клиент: ") + (name.isEmpty() ? QStringLiteral("Новый") : name));
    for (size_t i = 0; i < Edits.size(); ++i)
        Edits[i]->setText(model->text(row, buyers::editColumns()[i]));
    shownId_ = currentId();
}

void TClientInfoForm::EnableContractorEdits()
{
    for (QLineEdit* edit : Edits)
        edit->setEnabled(true);
}

void TClientInfoForm::DisableContractorEdits()
{
    for (QLineEdit* edit : Edits)
        edit->setEnabled(false);
}

void TClientInfoForm::NewContractor()
{
    SQLite::Database* base = database();
    if (!base)
        return;
    // The returned id is not used; the list is reloaded with row 0 current, so the operator must
    // pick the new record before editing it.
    buyers::newContractor(*base);
    openList();
}

void TClientInfoForm::SaveContractor()
{
    SQLite::Database* base = database();
    // Nothing is saved before any record has been shown, or after the shown one was deleted
    // (shownId_ 0).
    if (!base || DBGridEh1->rowCount() == 0 || shownId_ == 0)
        return;
    QStringList values;
    for (QLineEdit* edit : Edits)
        values << edit->text();
    // The edits are written to the record they show: after a key or "Новый" the list's current row may be
    // another one, whose data the edits' texts would overwrite.
    buyers::saveContractor(*base, shownId_, values);
    openList();
}

void TClientInfoForm::DeleteContractor()
{
    SQLite::Database* base = database();
    const qlonglong id = currentId();
    if (!base || id == 0)
        return;
    buyers::deleteContractor(*base, id);
    // Forgetting the deleted id keeps a later save from targeting a record that no longer exists.
    if (id == shownId_)
        shownId_ = 0;
    openList();
}

void TClientInfoForm::DBGridEh1CellMouseClick()
{
    ShowContractor();
    DisableContractorEdits();
}

void TClientInfoForm::DBGridEh1KeyDown()
{
    ShowContractor();
    DisableContractorEdits();
}

void TClientInfoForm::DBGridEh1DblClick()
{
    // Only a double click opens the edits for typing; clicks and keys merely show the record.
    ShowContractor();
    EnableContractorEdits();
}

void TClientInfoForm::Button4Click()
{
    // The current row, not shownId_, becomes the chosen client; close() then passes through done,
    // whose FormClose stores the same id again.
    if (resources_.settings && currentId() != 0)
        buyers::chooseClient(*resources_.settings, currentId());
    close();
}

void TClientInfoForm::FormClose()
{
    // Because this runs on every close, even Esc or the close box makes the current row the chosen
    // client.
    if (resources_.settings && currentId() != 0)
        buyers::chooseClient(*resources_.settings, currentId());
    DBGridEh1->model()->clear();
}

void TClientInfoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        runShowingErrors([this] { FormShow(); });
}

void TClientInfoForm::done(int result)
{
    // Every way out (close box, Esc, "Выбрать") passes here once per showing.
    if (!closing_) {
        // Set before FormClose runs, so a close requested from inside it does not run it a second
        // time.
        closing_ = true;
        runShowingErrors([this] { FormClose(); });
    }
    QDialog::done(result);
}
