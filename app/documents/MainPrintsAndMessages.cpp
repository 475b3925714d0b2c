// The main window's price tags of an invoice, the order sheet of a sent order, and the rejections and
// announcements tabs.

#include "app/Main.h"
#include "app/MainColumnLayouts.h"
#include "app/documents/AnnouncementView.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/OrderSheet.h"
#include "app/documents/PriceTags.h"
#include "app/documents/RejectionView.h"
#include "app/exchange/AnnouncementLoader.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "platform/report/Report.h"

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>

namespace
{

const QString kNumber = QStringLiteral("№");

} // namespace

void TMainForm::connectDocuments2Handlers()
{
    rejectionsTab.RejectionTableEh->setRowNumbers(true);
    announcementsTab.announcementGridEh->setRowNumbers(true);
    announcementsTab.announcementGridEh->setFitColumnsToWidth(true);
    for (DataGrid* grid : {rejectionsTab.RejectionTableEh, announcementsTab.announcementGridEh})
        grid->model()->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    announcementsTab.announcementGridEh->model()->setRowStyler([this](int row, CellStyle& style) {
        bool bold = style.bold;
        announcementGridEhGetCellParams(row, bold);
        style.bold = bold;
    });

    connect(frame.PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* tab = frame.PageControl1->widget(index);
        if (tab == rejectionsTab.TabSheet6)
            runShowingErrors([this] { TabSheet6Show(); });
        else if (tab == announcementsTab.TabSheet5)
            runShowingErrors([this] { TabSheet5Show(); });
    });
    connect(billsTab.PricelistPrintButton, &QPushButton::clicked, this,
            guardHandler(this, &TMainForm::PricelistPrintButtonClick));
    connect(ordersTab.PrintOrderButton, &QPushButton::clicked, this,
            guardHandler(this, &TMainForm::PrintOrderButtonClick));
    connect(rejectionsTab.RejectDateTimeStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::RejectDateTimeStartChange));
    connect(rejectionsTab.RejectDateTimeEnd, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::RejectDateTimeEndChange));
    connect(rejectionsTab.RejectionTableEh, &DataGrid::doubleClicked, this,
            guardHandler(this, &TMainForm::RejectionTableEhDblClick));
    connect(rejectionsTab.RejectBackButton, &QPushButton::clicked, this,
            guardHandler(this, &TMainForm::RejectBackButtonClick));
    connect(announcementsTab.AnnouncementDateStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::AnnouncementDateStartChange));
    connect(announcementsTab.AnnouncementDateEnd, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::AnnouncementDateEndChange));
    connect(announcementsTab.announcementGridEh, &DataGrid::keyPressed, this,
            [this](int, Qt::KeyboardModifiers, const QString& text) {
                // Keys that produce a character (Enter, Esc and Backspace included); arrows and the like do not.
                if (!text.isEmpty())
                    runShowingErrors([this] { announcementGridEhKeyPress(); });
            });
    connect(announcementsTab.announcementGridEh, &DataGrid::mousePressed, this,
            [this] { runShowingErrors([this] { announcementGridEhMouseDown(); }); });
}

// ---------------------------------------------------------------------------------------------------------
// Price tags

void TMainForm::PricelistPrintButtonClick()
{
    if (!DataBase || billsTab.NakladnyeTableEh->rowCount() == 0)
        return;
    InvoiceKey invoice;
    QString date;
    int lineCount = 0;
    if (BillOpened) {
        invoice = billLineInvoice();
        date = num::showIsoDate(num::valueText(billLineValue(QStringLiteral("data"))));
        lineCount = billsTab.NakladnyeTableEh->rowCount();
    } else {
        const GridModel* model = billsTab.NakladnyeTableEh->model();
        const int row = std::max(0, billsTab.NakladnyeTableEh->currentRow());
        invoice = listedInvoice(row);
        if (!invoice.doc.isEmpty()) {
            date = num::showIsoDate(model->text(row, QStringLiteral("Дата")));
            lineCount = num::toInt(model->text(row, QStringLiteral("Колво")));
        }
    }

    std::vector<pricetags::TagLine> lines = pricetags::invoiceLines(*DataBase, invoice);
    // The header's line count never repeats or invents lines the invoice does not hold.
    if (lineCount < int(lines.size()))
        lines.resize(size_t(std::max(0, lineCount)));
    ReportDocument report;
    pricetags::buildTags(report, pricetags::pharmacyName(*DataBase), pricetags::invoiceText(invoice.doc, date), lines);
    ReportPreview::showModal(report, this);
}

// ---------------------------------------------------------------------------------------------------------
// Order sheet

void TMainForm::PrintOrderButtonClick()
{
    if (!DataBase)
        return;
    QString number;
    ordersheet::SheetOrder order;
    if (OrderOpened) {
        // The list stays on the opened order (the grid may show its lines): that order's archive row.
        number = currentArchivedOrder();
        order = ordersheet::archivedOrder(*DataBase, number);
    } else if (const int row = ordersTab.ZakazyTableEh->currentRow(); row >= 0) {
        const GridModel* model = ordersTab.ZakazyTableEh->model();
        number = model->text(row, kNumber);
        order.date = num::showIsoDate(model->text(row, QStringLiteral("Дата")));
        order.total = model->text(row, QStringLiteral("Сумма"));
    }
    const std::vector<ordersheet::SheetLine> lines =
        number.isEmpty() ? std::vector<ordersheet::SheetLine>{} : ordersheet::orderLines(*DataBase, number);
    ReportDocument report;
    ordersheet::buildSheet(report, order, lines);
    ReportPreview::showModal(report, this);
}

// ---------------------------------------------------------------------------------------------------------
// Rejections

void TMainForm::TabSheet6Show()
{
    if (!DataBase || !db::hasTable(*DataBase, QStringLiteral("Rejection")) || RejectOpened)
        return;
    try {
        SQLite::Statement query(*DataBase, rejectionview::documentListSelect().toStdString());
        rejectionview::bindRange(query, rejectionsTab.RejectDateTimeStart->date(),
                                 rejectionsTab.RejectDateTimeEnd->date());
        rejectionsTab.RejectionTableEh->model()->load(query);
    } catch (const std::exception&) {
        showMessage(rejectionview::kNoRejections);
        return;
    }
    rejectionsTab.RejectionTableEh->setColumnLayout(rejectionview::documentListLayout());
}

void TMainForm::RejectDateTimeStartChange()
{
    TabSheet6Show();
}

void TMainForm::RejectDateTimeEndChange()
{
    TabSheet6Show();
}

void TMainForm::RejectionTableEhDblClick()
{
    if (RejectOpened || !DataBase || rejectionsTab.RejectionTableEh->rowCount() == 0)
        return;
    const int row = std::max(0, rejectionsTab.RejectionTableEh->currentRow());
    const QVariant doc = rejectionsTab.RejectionTableEh->model()->value(row, QStringLiteral("Документ"));
    SQLite::Statement query(*DataBase, rejectionview::documentLinesSelect().toStdString());
    db::bind(query, ":doc", doc);
    rejectionsTab.RejectionTableEh->model()->load(query);
    RejectDoc = num::valueText(doc);
    rejectionsTab.RejectionTableEh->setColumnLayout(mainlayouts::rejectionLines());
    RejectOpened = true;
}

void TMainForm::RejectBackButtonClick()
{
    RejectOpened = false;
    RejectDoc.clear();
    TabSheet6Show();
}

// ---------------------------------------------------------------------------------------------------------
// Announcements

void TMainForm::TabSheet5Show()
{
    if (!DataBase)
        return;
    SQLite::Statement query(*DataBase, announcementview::listSelect().toStdString());
    announcementview::bindRange(query, announcementsTab.AnnouncementDateStart->date(),
                                announcementsTab.AnnouncementDateEnd->date());
    announcementsTab.announcementGridEh->model()->load(query);
    announcementsTab.announcementGridEh->setColumnLayout(announcementview::listLayout());
    setWindowTitle(announcements::unreadCaption(MainCaption, announcements::unreadCount(*DataBase)));
    priceTab.Label7->clear();
}

void TMainForm::AnnouncementDateStartChange()
{
    TabSheet5Show();
}

void TMainForm::AnnouncementDateEndChange()
{
    TabSheet5Show();
}

void TMainForm::announcementGridEhGetCellParams(int row, bool& bold)
{
    if (announcementview::isUnread(announcementsTab.announcementGridEh->model()->value(row, QStringLiteral("Status"))))
        bold = true;
}

void TMainForm::announcementGridEhKeyPress()
{
    announcementsTab.Memo1->clear();
    const int row = announcementsTab.announcementGridEh->currentRow();
    if (!DataBase || row < 0)
        return;
    GridModel* model = announcementsTab.announcementGridEh->model();
    const QString text = model->text(row, QStringLiteral("Объявление"));
    if (!announcementview::isUnread(model->value(row, QStringLiteral("Status")))) {
        announcementsTab.Memo1->setPlainText(text);
        return;
    }
    const QVariant id = model->value(row, QStringLiteral("id"));
    announcementview::markRead(*DataBase, id);
    announcementsTab.Memo1->setPlainText(text);
    TabSheet5Show();
    // The re-read list stays on the message just read.
    const int again = model->findText(model->column(QStringLiteral("id")), num::valueText(id));
    announcementsTab.announcementGridEh->setCurrentRow(again >= 0 ? again : row);
}

void TMainForm::announcementGridEhMouseDown()
{
    announcementGridEhKeyPress();
}
