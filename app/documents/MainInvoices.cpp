// The invoices tab of the main window: the list of invoices, the lines of one invoice, the price archive of a
// product, deleting an invoice and asking for certificates.

#include "app/Main.h"
#include "app/documents/ArchiveCen.h"
#include "app/documents/InvoiceView.h"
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

constexpr int kBillsTab = 2;

// A Boolean column as the operator reads it.
QString flagShown(const QVariant& value)
{
    if (value.isNull())
        return {};
    return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
}

} // namespace

void TMainForm::connectInvoiceHandlers()
{
    dialogs.Arhive = new TArhive(this, resources(), [this] { return billLineValue(QStringLiteral("Код")); });
    dialogs.ProgressSertForm = new TProgressSertForm(this);
    HttpCli = std::make_shared<HttpClient>();

    GridModel* model = billsTab.NakladnyeTableEh->model();
    model->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    model->setFormatter(QStringLiteral("ЖВ"), flagShown);
    model->setCellStyler([this](int row, int column, CellStyle& style) {
        bool bold = style.bold;
        NakladnyeTableEhGetCellParams(billsTab.NakladnyeTableEh->model()->columnName(column), row, bold);
        style.bold = bold;
    });
    dialogs.Arhive->ArhiveGrid->model()->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    billsTab.NakladnyeTableEh->setFooterVisible(true);
    billsTab.NakladnyeTableEh->setIncrementalSearch(true);

    connect(frame.PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kBillsTab)
            runShowingErrors([this] { TabSheet3Show(); });
    });
    connect(billsTab.BillDateTimeStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::BillDateTimeStartChange));
    connect(billsTab.BillDateTimeEnd, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::BillDateTimeEndChange));
    connect(billsTab.NakladnyeTableEh, &DataGrid::doubleClicked, this,
            guardHandler(this, &TMainForm::NakladnyeTableEhDblClick));
    connect(billsTab.NakladnyeTableEh, &DataGrid::keyReleased, this,
            [this](int key) { runShowingErrors([this, key] { NakladnyeTableEhKeyUp(key); }); });
    connect(billsTab.NakladnyeTableEh, &DataGrid::mousePressed, this, [this](Qt::MouseButton button) {
        runShowingErrors([this, button] { NakladnyeTableEhMouseDown(button); });
    });
    connect(billsTab.BillBackButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::BillBackButtonClick));
    connect(billsTab.BitBtn2, &QPushButton::clicked, this, guardHandler(this, &TMainForm::BitBtn2Click));
    connect(billsTab.BitBtn4, &QPushButton::clicked, this, guardHandler(this, &TMainForm::BitBtn4Click));
    connect(priceTab.GetBillButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::GetBillButtonClick));
    // The bold cells follow the chosen formula at once.
    connect(billsTab.PriceTypeCombo, &QComboBox::currentIndexChanged, this,
            [this] { billsTab.NakladnyeTableEh->model()->refreshStyles(); });
}

void TMainForm::TabSheet3Show()
{
    if (!DataBase)
        return;
    SQLite::Statement query(*DataBase, invoiceview::listSelect().toStdString());
    invoiceview::bindRange(query, billsTab.BillDateTimeStart->date(), billsTab.BillDateTimeEnd->date());
    // A query that fails leaves the grid and the state as they were.
    billsTab.NakladnyeTableEh->model()->load(query);
    BillOpened = false;
    BillDoc.clear();
    BillProducer.clear();
    billsTab.MarginButton->setEnabled(false);
    billsTab.NakladnyeTableEh->setColumnLayout(invoiceview::listLayout());
}

void TMainForm::BillDateTimeStartChange()
{
    // The show step sets the pickers before the tab is ever shown.
    if (!StartingUp)
        TabSheet3Show();
}

void TMainForm::BillDateTimeEndChange()
{
    if (!StartingUp)
        TabSheet3Show();
}

void TMainForm::NakladnyeTableEhDblClick()
{
    if (BillOpened || !DataBase || billsTab.NakladnyeTableEh->rowCount() == 0)
        return;
    const InvoiceKey invoice = listedInvoice(std::max(0, billsTab.NakladnyeTableEh->currentRow()));
    SQLite::Statement query(*DataBase, invoiceview::linesSelect().toStdString());
    invoicekey::bind(query, invoice);
    billsTab.NakladnyeTableEh->model()->load(query);
    billsTab.MarginButton->setEnabled(true);
    BillDoc = invoice.doc;
    BillProducer = invoice.producer;
    NakladnayaTableConfig();
    BillOpened = true;
    billsTab.NakladnyeTableEh->setCurrentRow(0);
}

void TMainForm::NakladnayaTableConfig()
{
    billsTab.NakladnyeTableEh->setColumnLayout(invoiceview::linesLayout());
    GridModel* model = billsTab.NakladnyeTableEh->model();
    model->setFooterText(model->column(invoiceview::kFooterTitleColumn), invoiceview::kFooterTitle, Qt::AlignHCenter);
    for (const QString& column : invoiceview::footerSumColumns())
        model->setFooterSum(model->column(column));
}

void TMainForm::reopenBillLines(bool withTagCount, int row)
{
    if (!DataBase)
        return;
    SQLite::Statement query(*DataBase, invoiceview::linesSelect(withTagCount).toStdString());
    invoicekey::bind(query, {BillDoc, BillProducer});
    billsTab.NakladnyeTableEh->model()->load(query);
    if (withTagCount) {
        NakladnayaTableConfig();
    } else {
        // Pricing shows its result in the resize layout, without the tag count column.
        ColumnLayout layout = invoiceview::linesLayout();
        for (auto& [name, width] : layout)
            if (name == u"%" || name == u"Прибль" || name == u"Приход")
                width = ColumnWidth::fraction(0.05);
        billsTab.NakladnyeTableEh->setColumnLayout(layout);
        GridModel* model = billsTab.NakladnyeTableEh->model();
        model->setFooterText(model->column(invoiceview::kFooterTitleColumn), invoiceview::kFooterTitle,
                             Qt::AlignHCenter);
        for (const QString& column : invoiceview::footerSumColumns())
            model->setFooterSum(model->column(column));
    }
    billsTab.NakladnyeTableEh->setCurrentRow(row);
}

namespace
{

InvoiceKey invoiceOf(const QVariant& doc, const QVariant& producer)
{
    return {doc.isNull() ? QString() : num::valueText(doc), num::valueText(producer)};
}

} // namespace

InvoiceKey TMainForm::listedInvoice(int row) const
{
    const GridModel* model = billsTab.NakladnyeTableEh->model();
    return invoiceOf(model->value(row, QStringLiteral("Документ")), model->value(row, QStringLiteral("Поставщик")));
}

InvoiceKey TMainForm::billLineInvoice() const
{
    return invoiceOf(billLineValue(QStringLiteral("doc")), billLineValue(QStringLiteral("producer")));
}

QVariant TMainForm::billLineValue(const QString& title) const
{
    const int row = billsTab.NakladnyeTableEh->currentRow();
    if (row < 0)
        return {};
    return billsTab.NakladnyeTableEh->model()->value(row, title);
}

pricing::InvoiceLine TMainForm::currentBillLine() const
{
    return pricing::lineFromFields([this](const QString& title) { return billLineValue(title); });
}

void TMainForm::NakladnyeTableEhGetCellParams(const QString& fieldName, int row, bool& bold)
{
    const GridModel* model = billsTab.NakladnyeTableEh->model();
    const int vitalColumn = model->column(QStringLiteral("ЖВ"));
    const bool vital = vitalColumn >= 0 && model->value(row, vitalColumn).toBool();
    if (invoiceview::isBoldCell(fieldName, billsTab.PriceTypeCombo->currentIndex(), vital))
        bold = true;
}

void TMainForm::NakladnyeTableEhKeyUp(int key)
{
    if (billsTab.NakladnyeTableEh->rowCount() == 0)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        NakladnyeTableEhDblClick();
    else if (key == Qt::Key_Escape)
        billsTab.BillBackButton->click();
}

void TMainForm::NakladnyeTableEhMouseDown(Qt::MouseButton button)
{
    if (button != Qt::RightButton || !BillOpened || billsTab.NakladnyeTableEh->rowCount() == 0)
        return;
    dialogs.Arhive->exec();
}

void TMainForm::BillBackButtonClick()
{
    BillOpened = false;
    TabSheet3Show();
}

void TMainForm::BitBtn2Click()
{
    if (BillOpened) {
        showMessage(invoiceview::kDeleteOnlyInList);
        return;
    }
    const int row = billsTab.NakladnyeTableEh->currentRow();
    if (!DataBase || billsTab.NakladnyeTableEh->rowCount() == 0 || row < 0)
        return;
    const InvoiceKey invoice = listedInvoice(row);
    if (invoice.doc.isNull())
        return;
    if (!questions::askYesNo(this, invoiceview::kDeleteQuestion))
        return;
    invoiceview::deleteInvoice(*DataBase, invoice);
    TabSheet3Show();
}

void TMainForm::BitBtn4Click()
{
    if (!DataBase || billsTab.NakladnyeTableEh->rowCount() == 0)
        return;
    if (BillOpened) {
        LoadPrintSert({billLineValue(QStringLiteral("Код")).toString()});
        return;
    }
    if (!questions::askYesNo(this, invoiceview::certificatesQuestion()))
        return;
    const InvoiceKey invoice = listedInvoice(std::max(0, billsTab.NakladnyeTableEh->currentRow()));
    if (invoice.doc.isEmpty())
        return;
    LoadPrintSert(invoiceview::certificateCodes(*DataBase, invoice));
}
