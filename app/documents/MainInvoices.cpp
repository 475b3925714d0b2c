// The invoices tab of the main window: the list of invoices, the lines of one invoice, the price archive of a
// product, deleting an invoice and asking for certificates.

#include "app/ControlMakers.h"
#include "app/Main.h"
#include "app/MainColumnLayouts.h"
#include "app/documents/ArchiveCen.h"
#include "app/documents/InvoiceView.h"
#include "app/documents/InvoicesTab.h"
#include "app/documents/Pricing.h"
#include "app/exchange/ProcessCert.h"
#include "app/exchange/Questions.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/transfer/HttpClient.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

namespace
{

// The index of this tab in PageControl1. Each switch to it reloads the list.
constexpr int kBillsTab = 2;

// A Boolean column as the operator reads it.
QString flagShown(const QVariant& value)
{
    // A Null flag shows as an empty cell instead of "Нет".
    if (value.isNull())
        return {};
    return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
}

} // namespace

void TMainForm::connectInvoiceHandlers()
{
    // The archive gets a getter instead of a value, so each exec reads the code of whichever line
    // is current at that moment.
    dialogs.Arhive = new TArhive(this, resources(), [this] { return invoices_->billLineValue(QStringLiteral("Код")); });
    dialogs.ProgressSertForm = new TProgressSertForm(this);
    HttpCli = std::make_shared<HttpClient>();
    dialogs.Arhive->ArhiveGrid->model()->setFormatter(QStringLiteral("Дата"), isoDateFormat());

    // Since TabSheet3Show resets the open invoice, every return to the tab shows the list again.
    connect(frame.PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kBillsTab)
            runShowingErrors([this] { invoices_->TabSheet3Show(); });
    });
}

InvoicesTab::InvoicesTab(MainContext& context) : ctx(context)
{
    // build() creates the controls first, because both connect steps use them.
    build();
    connectHandlers();
    connectPricingHandlers();
}

void InvoicesTab::setPeriod(const QDate& start, const QDate& end)
{
    controls::setPeriod(BillDateTimeStart, BillDateTimeEnd, start, end);
}

// The footers are set only for the lines layout, which has the "Наименование" and sum columns.
void InvoicesTab::applyColumnLayout()
{
    NakladnyeTableEh->setColumnLayout(ctx.BillOpened ? mainlayouts::billLines() : mainlayouts::billList());
    if (ctx.BillOpened) {
        GridModel* model = NakladnyeTableEh->model();
        model->setFooterText(model->column(QStringLiteral("Наименование")), QStringLiteral("Итого:"));
        for (const char* column : {"Колво", "Сумма", "Наценка", "%", "Розница", "Прибль", "Приход"})
            model->setFooterSum(model->column(QString::fromUtf8(column)));
    }
}

void InvoicesTab::connectHandlers()
{
    GridModel* model = NakladnyeTableEh->model();
    model->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    model->setFormatter(QStringLiteral("ЖВ"), flagShown);
    // The styler starts from the cell's existing bold, because NakladnyeTableEhGetCellParams can
    // only turn bold on.
    model->setCellStyler([this](int row, int column, CellStyle& style) {
        bool bold = style.bold;
        NakladnyeTableEhGetCellParams(NakladnyeTableEh->model()->columnName(column), row, bold);
        style.bold = bold;
    });
    // The footer stays visible in the list too, but footer texts and sums are set only for the
    // lines layouts.
    NakladnyeTableEh->setFooterVisible(true);
    NakladnyeTableEh->setIncrementalSearch(true);

    connect(BillDateTimeStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &InvoicesTab::BillDateTimeStartChange));
    connect(BillDateTimeEnd, &QDateEdit::dateChanged, this, guardHandler(this, &InvoicesTab::BillDateTimeEndChange));
    connect(NakladnyeTableEh, &DataGrid::doubleClicked, this,
            guardHandler(this, &InvoicesTab::NakladnyeTableEhDblClick));
    connect(NakladnyeTableEh, &DataGrid::keyReleased, this,
            [this](int key) { runShowingErrors([this, key] { NakladnyeTableEhKeyUp(key); }); });
    connect(NakladnyeTableEh, &DataGrid::mousePressed, this, [this](Qt::MouseButton button) {
        runShowingErrors([this, button] { NakladnyeTableEhMouseDown(button); });
    });
    connect(BillBackButton, &QPushButton::clicked, this, guardHandler(this, &InvoicesTab::BillBackButtonClick));
    connect(BitBtn2, &QPushButton::clicked, this, guardHandler(this, &InvoicesTab::BitBtn2Click));
    connect(BitBtn4, &QPushButton::clicked, this, guardHandler(this, &InvoicesTab::BitBtn4Click));
    // The bold cells follow the chosen formula at once.
    connect(PriceTypeCombo, &QComboBox::currentIndexChanged, this,
            [this] { NakladnyeTableEh->model()->refreshStyles(); });
    connect(BillExportButton, &QPushButton::clicked, this,
            [this] { runShowingErrors([this] { BillExportButtonClick(); }); });
    connect(BillPrintButton, &QPushButton::clicked, this, guardHandler(this, &InvoicesTab::BillPrintButtonClick));
    connect(MarginPrintButton, &QPushButton::clicked, this, guardHandler(this, &InvoicesTab::MarginPrintButtonClick));
    connect(PricelistPrintButton, &QPushButton::clicked, this,
            guardHandler(this, &InvoicesTab::PricelistPrintButtonClick));
}

void InvoicesTab::TabSheet3Show()
{
    if (!ctx.DataBase)
        return;
    // The list is always read for the current dates of both pickers.
    SQLite::Statement query(*ctx.DataBase, invoiceview::listSelect().toStdString());
    invoiceview::bindRange(query, BillDateTimeStart->date(), BillDateTimeEnd->date());
    // A query that fails leaves the grid and the state as they were.
    NakladnyeTableEh->model()->load(query);
    // The reset comes after the load, so a throwing load leaves the open invoice and its key
    // untouched.
    ctx.BillOpened = false;
    ctx.BillDoc.clear();
    ctx.BillProducer.clear();
    MarginButton->setEnabled(false);
    NakladnyeTableEh->setColumnLayout(invoiceview::listLayout());
}

void InvoicesTab::BillDateTimeStartChange()
{
    // The show step sets the pickers before the tab is ever shown.
    if (!ctx.StartingUp)
        TabSheet3Show();
}

void InvoicesTab::BillDateTimeEndChange()
{
    if (!ctx.StartingUp)
        TabSheet3Show();
}

void InvoicesTab::NakladnyeTableEhDblClick()
{
    // Returns when an invoice is already open, so Enter or a double click inside an invoice does
    // nothing.
    if (ctx.BillOpened || !ctx.DataBase || NakladnyeTableEh->rowCount() == 0)
        return;
    const InvoiceKey invoice = listedInvoice(std::max(0, NakladnyeTableEh->currentRow()));
    SQLite::Statement query(*ctx.DataBase, invoiceview::linesSelect().toStdString());
    invoicekey::bind(query, invoice);
    NakladnyeTableEh->model()->load(query);
    MarginButton->setEnabled(true);
    // The key is kept in ctx, because reopenBillLines binds it again later without the list row.
    ctx.BillDoc = invoice.doc;
    ctx.BillProducer = invoice.producer;
    NakladnayaTableConfig();
    // BillOpened is set only after the load and layout, so a failing load keeps the list state.
    ctx.BillOpened = true;
    NakladnyeTableEh->setCurrentRow(0);
}

void InvoicesTab::NakladnayaTableConfig()
{
    NakladnyeTableEh->setColumnLayout(invoiceview::linesLayout());
    GridModel* model = NakladnyeTableEh->model();
    // The footer title is centred under "Наименование".
    model->setFooterText(model->column(invoiceview::kFooterTitleColumn), invoiceview::kFooterTitle, Qt::AlignHCenter);
    for (const QString& column : invoiceview::footerSumColumns())
        model->setFooterSum(model->column(column));
}

// The invoice to reload is the one kept in ctx.BillDoc and ctx.BillProducer by
// NakladnyeTableEhDblClick.
void InvoicesTab::reopenBillLines(bool withTagCount, int row)
{
    if (!ctx.DataBase)
        return;
    SQLite::Statement query(*ctx.DataBase, invoiceview::linesSelect(withTagCount).toStdString());
    invoicekey::bind(query, {ctx.BillDoc, ctx.BillProducer});
    NakladnyeTableEh->model()->load(query);
    if (withTagCount) {
        NakladnayaTableConfig();
    } else {
        // Pricing shows its result in the resize layout, without the tag count column.
        ColumnLayout layout = invoiceview::linesLayout();
        // "%", "Прибль" and "Приход" each grow from 0.04 to 0.05. That adds 0.03, which equals the
        // width of the missing "КолЦенников" column.
        for (auto& [name, width] : layout)
            if (name == u"%" || name == u"Прибль" || name == u"Приход")
                width = ColumnWidth::fraction(0.05);
        NakladnyeTableEh->setColumnLayout(layout);
        GridModel* model = NakladnyeTableEh->model();
        model->setFooterText(model->column(invoiceview::kFooterTitleColumn), invoiceview::kFooterTitle,
                             Qt::AlignHCenter);
        for (const QString& column : invoiceview::footerSumColumns())
            model->setFooterSum(model->column(column));
    }
    NakladnyeTableEh->setCurrentRow(row);
}

namespace
{

InvoiceKey invoiceOf(const QVariant& doc, const QVariant& producer)
{
    // A Null number stays a null QString, which BitBtn2Click and printedInvoice's callers test
    // with isNull.
    return {doc.isNull() ? QString() : num::valueText(doc), num::valueText(producer)};
}

} // namespace

InvoiceKey InvoicesTab::listedInvoice(int row) const
{
    const GridModel* model = NakladnyeTableEh->model();
    return invoiceOf(model->value(row, QStringLiteral("Документ")), model->value(row, QStringLiteral("Поставщик")));
}

InvoiceKey InvoicesTab::billLineInvoice() const
{
    return invoiceOf(billLineValue(QStringLiteral("doc")), billLineValue(QStringLiteral("producer")));
}

QVariant InvoicesTab::billLineValue(const QString& title) const
{
    // With no current row the result is an invalid QVariant.
    const int row = NakladnyeTableEh->currentRow();
    if (row < 0)
        return {};
    return NakladnyeTableEh->model()->value(row, title);
}

pricing::InvoiceLine InvoicesTab::currentBillLine() const
{
    // The pricing reads each field of the line by its title through billLineValue.
    return pricing::lineFromFields([this](const QString& title) { return billLineValue(title); });
}

void InvoicesTab::NakladnyeTableEhGetCellParams(const QString& fieldName, int row, bool& bold)
{
    const GridModel* model = NakladnyeTableEh->model();
    // In the list layout there is no "ЖВ" column, so every line counts as not vital.
    const int vitalColumn = model->column(QStringLiteral("ЖВ"));
    const bool vital = vitalColumn >= 0 && model->value(row, vitalColumn).toBool();
    // PriceTypeCombo's index is -1 when nothing is chosen, and isBoldCell then bolds only
    // "Розница".
    if (invoiceview::isBoldCell(fieldName, PriceTypeCombo->currentIndex(), vital))
        bold = true;
}

void InvoicesTab::NakladnyeTableEhKeyUp(int key)
{
    if (NakladnyeTableEh->rowCount() == 0)
        return;
    // In an open invoice, Enter reaches NakladnyeTableEhDblClick but returns at once.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        NakladnyeTableEhDblClick();
    else if (key == Qt::Key_Escape)
        BillBackButton->click();
}

void InvoicesTab::NakladnyeTableEhMouseDown(Qt::MouseButton button)
{
    // Only a right click on a line of an open invoice opens the price archive.
    if (button != Qt::RightButton || !ctx.BillOpened || NakladnyeTableEh->rowCount() == 0)
        return;
    ctx.dialogs.Arhive->exec();
}

void InvoicesTab::BillBackButtonClick()
{
    // The flag is cleared here as well, because TabSheet3Show returns before its own reset when
    // there is no database.
    ctx.BillOpened = false;
    TabSheet3Show();
}

void InvoicesTab::BitBtn2Click()
{
    // Deleting is offered only from the list, never from an open invoice.
    if (ctx.BillOpened) {
        showMessage(invoiceview::kDeleteOnlyInList);
        return;
    }
    const int row = NakladnyeTableEh->currentRow();
    if (!ctx.DataBase || NakladnyeTableEh->rowCount() == 0 || row < 0)
        return;
    const InvoiceKey invoice = listedInvoice(row);
    if (invoice.doc.isNull())
        return;
    if (!questions::askYesNo(&ctx.mainWindow(), invoiceview::kDeleteQuestion))
        return;
    invoiceview::deleteInvoice(*ctx.DataBase, invoice);
    // The list is read again, so the deleted invoice's row disappears.
    TabSheet3Show();
}

void InvoicesTab::BitBtn4Click()
{
    if (!ctx.DataBase || NakladnyeTableEh->rowCount() == 0)
        return;
    // In an open invoice, only the current line's code is sent, without asking.
    if (ctx.BillOpened) {
        ctx.LoadPrintSert({billLineValue(QStringLiteral("Код")).toString()});
        return;
    }
    if (!questions::askYesNo(&ctx.mainWindow(), invoiceview::certificatesQuestion()))
        return;
    const InvoiceKey invoice = listedInvoice(std::max(0, NakladnyeTableEh->currentRow()));
    // Both a null number and an empty one skip loading the certificates.
    if (invoice.doc.isEmpty())
        return;
    ctx.LoadPrintSert(invoiceview::certificateCodes(*ctx.DataBase, invoice));
}
