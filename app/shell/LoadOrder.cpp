/*
 * A non-modal window that drives the staged import of an order file. The chosen path is kept in
 * the settings. A load recreates the work tables and parses the file into them through
 * stagedimport, then shows five grids: settled lines, lines needing a choice, candidates for the
 * selected line, rejects, and lines without a barcode. The operator types quantities into the
 * settled grid and picks candidates, which passes SelCode, FileCode, SelName and SelQuantity to
 * the chooseQuantity hook. The operator can also print or export the reject and no-barcode lists
 * and move the settled lines into the current order. The data lives in the database, and after
 * every change the grids are reloaded from stagedimport's selects rather than edited in place.
 */
#include "app/shell/LoadOrder.h"

#include "app/exchange/Questions.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/StagedImport.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/Numbers.h"
#include "platform/formats/XlsWriter.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"

#include <QDate>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>

namespace
{

// Captions the grid models are read by. kProgress is Label5's resting text, restored after each
// operation.
const QString kCode = QStringLiteral("Код");
const QString kQuantity = QStringLiteral("Кол");
const QString kProgress = QStringLiteral("Прогресс операции");

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <class T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The group box owns a vertical layout; grid() and the button rows are appended to it later.
QGroupBox* panel(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = named(new QGroupBox(caption, parent), name);
    new QVBoxLayout(box);
    return box;
}

DataGrid* grid(QGroupBox* box, const char* name)
{
    auto* g = named(new DataGrid(box), name);
    box->layout()->addWidget(g);
    return g;
}

// A button with its caption under it, as the form lays them out.
QPushButton* captionedButton(QHBoxLayout* row, QWidget* parent, const char* name, const QString& caption)
{
    auto* column = new QVBoxLayout;
    auto* button = named(new QPushButton(caption, parent), name);
    button->setAutoDefault(false);
    column->addWidget(button);
    auto* label = new QLabel(caption, parent);
    column->addWidget(label);
    row->addLayout(column);
    return button;
}

// Replaces the grid's contents with the query's result. A failing prepare throws SQLite::Exception
// to the caller.
void load(DataGrid* grid, SQLite::Database& database, const QString& sql)
{
    SQLite::Statement query(database, sql.toStdString());
    grid->model()->load(query);
}

} // namespace

// Builds and connects the widgets but sets no panel geometry; FormResize places the panels on each
// resize.
TLoadOrderForm::TLoadOrderForm(QWidget* parent, WindowResources resources, Hooks hooks)
    : QDialog(parent), resources_(resources), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("LoadOrderForm"));
    setWindowTitle(QStringLiteral("Загрузка заказа"));
    setModal(false);
    resize(1000, 700);

    Panel1 = panel(this, "Panel1", QStringLiteral("Список для загрузки в текущий заказ"));
    auto* top = new QHBoxLayout;
    Edit1 = named(new QLineEdit(Panel1), "Edit1");
    BitBtn1 = named(new QPushButton(QStringLiteral("..."), Panel1), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("Загрузить из файла"), Panel1), "BitBtn2");
    BitBtn3 = named(new QPushButton(QStringLiteral("Загрузка в текущий заказ"), Panel1), "BitBtn3");
    ProgressBar1 = named(new QProgressBar(Panel1), "ProgressBar1");
    ProgressBar1->setValue(0);
    Label5 = named(new QLabel(kProgress, Panel1), "Label5");
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        b->setAutoDefault(false);
    top->addWidget(Edit1, 1);
    top->addWidget(BitBtn1);
    top->addWidget(BitBtn2);
    top->addWidget(BitBtn3);
    auto* progressColumn = new QVBoxLayout;
    progressColumn->addWidget(Label5);
    progressColumn->addWidget(ProgressBar1);
    top->addLayout(progressColumn, 1);
    static_cast<QVBoxLayout*>(Panel1->layout())->addLayout(top);
    DBGridEh1 = grid(Panel1, "DBGridEh1");
    DBGridEh1->setRowNumbers(true);

    Panel5 = panel(this, "Panel5", QStringLiteral("Позиции требующие выбора"));
    DBGridEh2 = grid(Panel5, "DBGridEh2");
    Panel2 = panel(this, "Panel2", QStringLiteral("Выбор товара"));
    DBGridEh3 = grid(Panel2, "DBGridEh3");
    DBGridEh3->setFitColumnsToWidth(true);
    DBGridEh3->setRowLines(2);

    Panel3 = panel(this, "Panel3", QStringLiteral("Отсутсвующий в прайсе товар"));
    DBGridEh4 = grid(Panel3, "DBGridEh4");
    DBGridEh4->setFitColumnsToWidth(true);
    DBGridEh4->setRowLines(2);
    auto* rejectButtons = new QHBoxLayout;
    PrintRejectBtn = captionedButton(rejectButtons, Panel3, "PrintRejectBtn", QStringLiteral("Печать отказа"));
    ExportRejectBtn = captionedButton(rejectButtons, Panel3, "ExportRejectBtn", QStringLiteral("Экспорт в xls"));
    rejectButtons->addStretch();
    static_cast<QVBoxLayout*>(Panel3->layout())->addLayout(rejectButtons);

    Panel4 = panel(this, "Panel4", QStringLiteral("Товар без штрих-кода"));
    DBGridEh5 = grid(Panel4, "DBGridEh5");
    DBGridEh5->setFitColumnsToWidth(true);
    auto* noEanButtons = new QHBoxLayout;
    BitBtn4 = captionedButton(noEanButtons, Panel4, "BitBtn4", QStringLiteral("Печать "));
    BitBtn5 = captionedButton(noEanButtons, Panel4, "BitBtn5", QStringLiteral("Экспорт в xls"));
    noEanButtons->addStretch();
    static_cast<QVBoxLayout*>(Panel4->layout())->addLayout(noEanButtons);

    chooseOrderFile = [this] { return chosenFile(fileDialog(OpenDialog1, this, "OpenDialog1")); };
    chooseExportFile = [this] {
        fileDialog(SaveDialog1, this, "SaveDialog1", true)->setNameFilter(QStringLiteral("xls (*.xls)"));
        return chosenFile(SaveDialog1);
    };
    Timer1 = named(new QTimer(this), "Timer1");
    // The timer's running state goes to typedQuantity with each digit, and each digit restarts it,
    // so typedQuantity can tell a digit typed within 3 s of the previous one from a fresh one.
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);

    // The comparison is on text, so only a quantity shown exactly as "0" colours the row.
    DBGridEh2->model()->setRowStyler([model = DBGridEh2->model()](int row, CellStyle& style) {
        if (model->text(row, kQuantity) == QStringLiteral("0"))
            style.background = winColor(0x008000); // clGreen
    });
    DBGridEh3->model()->setRowStyler([model = DBGridEh3->model()](int row, CellStyle& style) {
        if (model->text(row, kQuantity) == QStringLiteral("0"))
            style.background = winColor(0xF0CAA6); // clSkyBlue
    });

    connect(BitBtn1, &QPushButton::clicked, this, guardHandler(this, &TLoadOrderForm::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, guardHandler(this, &TLoadOrderForm::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, guardHandler(this, &TLoadOrderForm::BitBtn3Click));
    connect(PrintRejectBtn, &QPushButton::clicked, this, guardHandler(this, &TLoadOrderForm::PrintRejectBtnClick));
    connect(BitBtn4, &QPushButton::clicked, this, guardHandler(this, &TLoadOrderForm::BitBtn4Click));
    connect(ExportRejectBtn, &QPushButton::clicked, this, guardHandler(this, &TLoadOrderForm::ExportRejectBtnClick));
    connect(BitBtn5, &QPushButton::clicked, this, guardHandler(this, &TLoadOrderForm::BitBtn5Click));
    connect(Timer1, &QTimer::timeout, this, guardHandler(this, &TLoadOrderForm::Timer1Timer));
    const auto keyDown = [this](int key) { runShowingErrors([&] { DBGridEh1KeyDown(key); }); };
    // The grid's key signals are turned back into key codes: digits become 48 + digit, Delete 46
    // and Backspace 8, which are the codes DBGridEh1KeyDown accepts.
    connect(DBGridEh1, &DataGrid::digitPressed, this, [keyDown](int digit) { keyDown(48 + digit); });
    connect(DBGridEh1, &DataGrid::deletePressed, this, [keyDown] { keyDown(46); });
    connect(DBGridEh1, &DataGrid::backspacePressed, this, [keyDown] { keyDown(8); });
    connect(DBGridEh2, &DataGrid::keyReleased, this, guardHandler(this, &TLoadOrderForm::DBGridEh2KeyUp));
    connect(DBGridEh2, &DataGrid::mousePressed, this, guardHandler(this, &TLoadOrderForm::DBGridEh2MouseDown));
    connect(DBGridEh3, &DataGrid::doubleClicked, this, guardHandler(this, &TLoadOrderForm::DBGridEh3DblClick));
    // Enter is passed on as 13, the one key DBGridEh3KeyPress acts on.
    connect(DBGridEh3, &DataGrid::enterPressed, this, [this] { runShowingErrors([&] { DBGridEh3KeyPress(13); }); });
}

TLoadOrderForm::~TLoadOrderForm() = default;

SQLite::Database* TLoadOrderForm::database() const
{
    return resources_.database.get();
}

void TLoadOrderForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, so a reopened window reloads its tables and re-reads the saved path.
    runShowingErrors([this] { FormShow(); });
}

void TLoadOrderForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    runShowingErrors([this] { FormResize(); });
}

void TLoadOrderForm::FormShow()
{
    OpenTables();
    if (resources_.settings)
        Edit1->setText(resources_.settings->readString(configini::kImportOrder, configini::importorder::kFilePath, {}));
}

void TLoadOrderForm::FormResize()
{
    const int w = width();
    const int h = height();
    // For example, with a 1000 × 700 window: top1 = 266 and mid = 210. The bottom panels are 196
    // high. The middle panels are 300 and 695 wide, and the bottom ones 500 and 495, each right
    // panel stopping 5 px short of the edge.
    const auto pct = [](double f, int v) { return int(std::lround(f * v)); };
    const int top1 = pct(0.38, h);
    const int mid = pct(0.30, h);
    Panel1->setGeometry(0, 0, w - 5, top1);
    Panel5->setGeometry(0, top1, pct(0.30, w), mid);
    Panel2->setGeometry(pct(0.30, w), top1, pct(0.70, w) - 5, mid);
    Panel3->setGeometry(0, top1 + mid, pct(0.50, w), pct(0.28, h));
    Panel4->setGeometry(pct(0.50, w), top1 + mid, pct(0.50, w) - 5, pct(0.28, h));
    // Each resize also reloads the grids and reapplies their column layouts.
    LoadOrderTableConfig();
    ChoiceTableConfig();
}

void TLoadOrderForm::progress(int position, int maximum)
{
    // A negative maximum is clamped to 0. A QProgressBar whose range is 0 to 0 shows a busy
    // indicator instead of a value.
    ProgressBar1->setMaximum(std::max(maximum, 0));
    ProgressBar1->setValue(position);
}

void TLoadOrderForm::OpenTables()
{
    SQLite::Database* db = database();
    if (!db)
        return;
    load(DBGridEh1, *db, stagedimport::settledSelect());
    load(DBGridEh2, *db, stagedimport::toChooseSelect());
    load(DBGridEh4, *db, stagedimport::rejectSelect());
    // The no-barcode table may not exist yet. Any SQLite::Exception here creates it and retries,
    // and a second failure propagates.
    try {
        load(DBGridEh5, *db, stagedimport::noEanSelect());
    } catch (const SQLite::Exception&) {
        stagedimport::ensureNoEanTable(*db);
        load(DBGridEh5, *db, stagedimport::noEanSelect());
    }
    DBGridEh1->setColumnLayout(stagedimport::settledLayout());
    DBGridEh2->setColumnLayout(stagedimport::toChooseLayout());
    DBGridEh4->setColumnLayout(stagedimport::rejectLayout());
    DBGridEh5->setColumnLayout(stagedimport::noEanLayout());
}

void TLoadOrderForm::LoadOrderTableConfig()
{
    SQLite::Database* db = database();
    if (!db)
        return;
    // The current rows are taken before the reload and put back after it. SavedRecNo counts from
    // 1, so 0 means no saved row.
    const int row1 = DBGridEh1->currentRow();
    load(DBGridEh1, *db, stagedimport::settledSelect());
    load(DBGridEh2, *db, stagedimport::toChooseSelect());
    DBGridEh1->setColumnLayout(stagedimport::settledLayout());
    DBGridEh2->setColumnLayout(stagedimport::toChooseLayout());
    DBGridEh4->setColumnLayout(stagedimport::rejectLayout());
    DBGridEh5->setColumnLayout(stagedimport::noEanLayout());
    if (row1 >= 0)
        DBGridEh1->setCurrentRow(row1);
    if (SavedRecNo > 0)
        DBGridEh2->setCurrentRow(SavedRecNo - 1);
}

void TLoadOrderForm::ChoiceTableConfig()
{
    SQLite::Database* db = database();
    // There is nothing to refresh until ShowChoice has set FileCode for the candidates query.
    if (!db || !choiceOpen_)
        return;
    const int row = DBGridEh3->currentRow();
    SQLite::Statement query(*db, stagedimport::candidateSelect().toStdString());
    db::bind(query, ":code", FileCode);
    DBGridEh3->model()->load(query);
    DBGridEh3->setColumnLayout(stagedimport::candidateLayout());
    if (row >= 0)
        DBGridEh3->setCurrentRow(row);
}

void TLoadOrderForm::ShowChoice()
{
    SQLite::Database* db = database();
    if (!db || DBGridEh2->rowCount() == 0)
        return;
    // With no current row, the first line is taken.
    const int row = std::max(DBGridEh2->currentRow(), 0);
    FileCode = DBGridEh2->model()->text(row, kCode);
    choiceOpen_ = true;
    SQLite::Statement query(*db, stagedimport::candidateSelect().toStdString());
    db::bind(query, ":code", FileCode);
    DBGridEh3->model()->load(query);
    DBGridEh3->setColumnLayout(stagedimport::candidateLayout());
}

void TLoadOrderForm::BitBtn1Click()
{
    // A cancelled dialog keeps the file it held before, as the dialog's own file name does.
    const QString chosen = chooseOrderFile ? chooseOrderFile() : QString();
    // A cancelled or empty choice keeps the earlier file. The path is written to the settings
    // either way.
    if (!chosen.isEmpty())
        openDialogFile_ = chosen;
    Edit1->setText(openDialogFile_);
    if (resources_.settings)
        resources_.settings->writeString(configini::kImportOrder, configini::importorder::kFilePath, Edit1->text());
}

void TLoadOrderForm::BitBtn2Click()
{
    SQLite::Database* db = database();
    if (!db)
        return;
    // The reject grid is not cleared here; OpenTables reloads it with the others.
    for (DataGrid* g : {DBGridEh1, DBGridEh2, DBGridEh3, DBGridEh5})
        g->model()->clear();
    choiceOpen_ = false;
    SavedRecNo = 0;
    // The work tables are rebuilt before parsing, so a load never mixes with the previous file.
    stagedimport::recreateWorkTables(*db);
    {
        Label5->setText(QStringLiteral("Прогресс операции - загрузка данных из файла"));
        // The guard restores the label even when parsing throws. The label therefore names only
        // the parsing step, not the processing that follows.
        const auto restore = qScopeGuard([this] { Label5->setText(kProgress); });
        stagedimport::ParseImportFile(*db, Edit1->text(), [this](int p, int m) { progress(p, m); });
    }
    stagedimport::ProcessLoadOrderFromFile(*db, [this](int p, int m) { progress(p, m); });
    OpenTables();
    LoadOrderTableConfig();
}

void TLoadOrderForm::BitBtn3Click()
{
    SQLite::Database* db = database();
    if (!db)
        return;
    Label5->setText(QStringLiteral("Прогресс операции - загрузка заказа"));
    // Resets the progress bar and label on every exit, including a "no" answer below and
    // exceptions.
    const auto restore = qScopeGuard([this] {
        ProgressBar1->setValue(0);
        Label5->setText(kProgress);
    });
    // With unsettled lines, answering no abandons the move.
    if (stagedimport::hasUnsettled(*db) &&
        !questions::askYesNo(this, QStringLiteral("Не все позиции выбраны, продолжить?")))
        return;
    bool replace = false;
    // The question's "yes" adds to the current order, so replace is true only when the answer is
    // "no".
    if (stagedimport::currentOrderHasQuantities(*db))
        replace = !questions::askYesNo(
            this, QStringLiteral("Текущий заказ содержит записи, ок - добавить, no - создать новый заказ"));
    stagedimport::moveToCurrentOrder(*db, replace, [this](int p, int m) { progress(p, m); });
    // The window closes before the hook runs, so the order is shown without this window over it.
    close();
    if (hooks_.loadedIntoOrder)
        hooks_.loadedIntoOrder();
}

void TLoadOrderForm::DBGridEh1KeyDown(int key)
{
    SQLite::Database* db = database();
    if (!db || DBGridEh1->rowCount() == 0)
        return;
    // Codes 48 to 57 are the top-row digits and 96 to 105 the keypad's. For example, key 53 or key
    // 101 both give d = 5.
    const bool digit = (key >= 48 && key <= 57) || (key >= 96 && key <= 105);
    if (!digit && key != 46 && key != 8)
        return;
    const int row = std::max(DBGridEh1->currentRow(), 0);
    GridModel* model = DBGridEh1->model();
    const QString code = model->text(row, kCode);
    const QVariant quantity = model->value(row, kQuantity);
    if (digit) {
        const int d = key >= 96 ? key - 96 : key - 48;
        // isActive is read before the restart below, so it tells whether the previous digit came
        // less than 3 s earlier.
        const QString text = stagedimport::typedQuantity(Timer1->isActive(), quantity.toString(), d);
        Timer1->start();
        stagedimport::setSettledQuantity(*db, code, text);
    } else {
        // The flag passed here is true when the line has no quantity, whether null or empty.
        stagedimport::eraseSettledQuantity(*db, code, quantity.isNull() || quantity.toString().isEmpty());
    }
    // OpenTables reloads every grid, so the row is put back afterwards.
    OpenTables();
    DBGridEh1->setCurrentRow(row);
}

void TLoadOrderForm::Timer1Timer()
{
    Timer1->stop();
}

void TLoadOrderForm::DBGridEh2KeyUp()
{
    // With no current row this gives 0, which LoadOrderTableConfig treats as no saved row.
    SavedRecNo = DBGridEh2->currentRow() + 1;
    ShowChoice();
}

void TLoadOrderForm::DBGridEh2MouseDown()
{
    SavedRecNo = DBGridEh2->currentRow() + 1;
    ShowChoice();
}

void TLoadOrderForm::DBGridEh3DblClick()
{
    if (DBGridEh3->rowCount() == 0 || DBGridEh2->rowCount() == 0)
        return;
    GridModel* candidates = DBGridEh3->model();
    const int row = std::max(DBGridEh3->currentRow(), 0);
    SelCode = candidates->text(row, kCode);
    // FileCode is re-read from the current line to choose, overriding what ShowChoice stored.
    FileCode = DBGridEh2->model()->text(std::max(DBGridEh2->currentRow(), 0), kCode);
    SelName = candidates->text(row, QStringLiteral("Наименование"));
    SelQuantity = num::toInt(candidates->text(row, kQuantity));
    // The quantity dialog reads SelCode, FileCode, SelName and SelQuantity from this form.
    if (hooks_.chooseQuantity)
        hooks_.chooseQuantity();
}

void TLoadOrderForm::DBGridEh3KeyPress(int key)
{
    if (key == 13)
        DBGridEh3DblClick();
}

void TLoadOrderForm::printList(DataGrid* grid, const QString& title, bool withEan)
{
    GridModel* model = grid->model();
    std::vector<stagedimport::PrintLine> lines;
    lines.reserve(size_t(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r)
        lines.push_back({model->text(r, QStringLiteral("Наименование")),
                         withEan ? model->text(r, QStringLiteral("ШтрихКод")) : QString(),
                         model->text(r, QStringLiteral("Количество"))});
    ReportPreview::showModal(stagedimport::buildListPrintout(title, lines, QDate::currentDate()), this);
}

void TLoadOrderForm::PrintRejectBtnClick()
{
    printList(DBGridEh4, QStringLiteral("Отказы по заказу от "), true);
}

void TLoadOrderForm::BitBtn4Click()
{
    printList(DBGridEh5, QStringLiteral("Товары без штрих-кода "), false);
}

void TLoadOrderForm::exportList(DataGrid* grid)
{
    GridModel* model = grid->model();
    // An empty list opens no dialog.
    if (model->rowCount() == 0)
        return;
    const QString chosen = chooseExportFile ? chooseExportFile() : QString();
    if (chosen.isEmpty())
        return;
    QStringList captions;
    // The header row takes the model's column titles in column order, and each data row takes its
    // values in the same order.
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->title(c);
    xls::Writer writer(captions);
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList values;
        for (int c = 0; c < model->columnCount(); ++c)
            values << model->value(r, c);
        writer.addRow(values);
    }
    writer.save(chosen + QStringLiteral(".xls"));
}

void TLoadOrderForm::ExportRejectBtnClick()
{
    exportList(DBGridEh4);
}

void TLoadOrderForm::BitBtn5Click()
{
    exportList(DBGridEh5);
}
