// The main window's price tags of an invoice, the order sheet of a sent order, and the rejections and
// announcements tabs.

#include "app/ControlMakers.h"
#include "app/MainColumnLayouts.h"
#include "app/MainContext.h"
#include "app/documents/AnnouncementView.h"
#include "app/documents/AnnouncementsTab.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/InvoicesTab.h"
#include "app/documents/OrderSheet.h"
#include "app/documents/PriceTags.h"
#include "app/documents/RejectionView.h"
#include "app/documents/RejectionsTab.h"
#include "app/exchange/AnnouncementLoader.h"
#include "app/shell/OrdersTab.h"
#include "app/shell/PriceTab.h"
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
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>

namespace
{

// The column that holds the order number in the orders list.
const QString kNumber = QStringLiteral("№");

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Price tags

void InvoicesTab::PricelistPrintButtonClick()
{
    // Nothing is printed without a database or with an empty grid.
    if (!ctx.DataBase || NakladnyeTableEh->rowCount() == 0)
        return;
    InvoiceKey invoice;
    QString date;
    int lineCount = 0;
    // With an invoice open, the grid holds its lines: the key and date come from the current line
    // and the count is the number of rows. Otherwise the grid lists invoices, and the current row
    // (or the first row when none is selected) names the invoice, with its date and line count
    // read from that row's columns.
    if (ctx.BillOpened) {
        invoice = billLineInvoice();
        date = num::showIsoDate(num::valueText(billLineValue(QStringLiteral("data"))));
        lineCount = NakladnyeTableEh->rowCount();
    } else {
        const GridModel* model = NakladnyeTableEh->model();
        const int row = std::max(0, NakladnyeTableEh->currentRow());
        invoice = listedInvoice(row);
        // A row with no doc leaves the date empty and the count 0, so the trim below keeps no
        // lines at all.
        if (!invoice.doc.isEmpty()) {
            date = num::showIsoDate(model->text(row, QStringLiteral("Дата")));
            lineCount = num::toInt(model->text(row, QStringLiteral("Колво")));
        }
    }

    // For example, a header count of 3 with 5 lines stored prints the first 3. A count of 8 keeps
    // all 5, since the lines are only ever cut.
    std::vector<pricetags::TagLine> lines = pricetags::invoiceLines(*ctx.DataBase, invoice);
    // The header's line count never repeats or invents lines the invoice does not hold.
    if (lineCount < int(lines.size()))
        lines.resize(size_t(std::max(0, lineCount)));
    ReportDocument report;
    pricetags::buildTags(report, pricetags::pharmacyName(*ctx.DataBase), pricetags::invoiceText(invoice.doc, date),
                         lines);
    ReportPreview::showModal(report, &ctx.mainWindow());
}

// ---------------------------------------------------------------------------------------------------------
// Order sheet

void OrdersTab::PrintOrderButtonClick()
{
    if (!ctx.DataBase)
        return;
    QString number;
    ordersheet::SheetOrder order;
    // An opened order uses its archive row; otherwise the list's current row supplies the number,
    // date and total. With no row selected, the number stays empty and the sheet is built from a
    // default order.
    if (ctx.OrderOpened) {
        // The list stays on the opened order (the grid may show its lines): that order's archive row.
        number = currentArchivedOrder();
        order = ordersheet::archivedOrder(*ctx.DataBase, number);
    } else if (const int row = ZakazyTableEh->currentRow(); row >= 0) {
        const GridModel* model = ZakazyTableEh->model();
        number = model->text(row, kNumber);
        order.date = num::showIsoDate(model->text(row, QStringLiteral("Дата")));
        order.total = model->text(row, QStringLiteral("Сумма"));
    }
    const std::vector<ordersheet::SheetLine> lines =
        number.isEmpty() ? std::vector<ordersheet::SheetLine>{} : ordersheet::orderLines(*ctx.DataBase, number);
    ReportDocument report;
    ordersheet::buildSheet(report, order, lines);
    ReportPreview::showModal(report, &ctx.mainWindow());
}

// ---------------------------------------------------------------------------------------------------------
// Rejections

RejectionsTab::RejectionsTab(MainContext& context) : ctx(context)
{
    // build comes first because connectHandlers connects to the widgets that build creates.
    build();
    connectHandlers();
}

void RejectionsTab::setPeriod(const QDate& start, const QDate& end)
{
    controls::setPeriod(RejectDateTimeStart, RejectDateTimeEnd, start, end);
}

void RejectionsTab::applyColumnLayout()
{
    // Only an opened document gets the line layout. The document list's layout is set in
    // TabSheet6Show, after it loads.
    if (ctx.RejectOpened)
        RejectionTableEh->setColumnLayout(mainlayouts::rejectionLines());
}

void RejectionsTab::connectHandlers()
{
    // Row numbers and the date formatter are set once and kept across every load, both of the list
    // and of a document's lines.
    RejectionTableEh->setRowNumbers(true);
    RejectionTableEh->model()->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    // Each date change reloads the list through TabSheet6Show, which does nothing while a document
    // is open.
    connect(RejectDateTimeStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &RejectionsTab::RejectDateTimeStartChange));
    connect(RejectDateTimeEnd, &QDateEdit::dateChanged, this,
            guardHandler(this, &RejectionsTab::RejectDateTimeEndChange));
    connect(RejectionTableEh, &DataGrid::doubleClicked, this,
            guardHandler(this, &RejectionsTab::RejectionTableEhDblClick));
    connect(RejectBackButton, &QPushButton::clicked, this, guardHandler(this, &RejectionsTab::RejectBackButtonClick));
}

void RejectionsTab::TabSheet6Show()
{
    // Without the Rejection table nothing loads and no message shows, and an open document keeps
    // its lines.
    if (!ctx.DataBase || !db::hasTable(*ctx.DataBase, QStringLiteral("Rejection")) || ctx.RejectOpened)
        return;
    // Any failure while preparing, binding or loading shows the message and leaves the layout as
    // it was.
    try {
        SQLite::Statement query(*ctx.DataBase, rejectionview::documentListSelect().toStdString());
        rejectionview::bindRange(query, RejectDateTimeStart->date(), RejectDateTimeEnd->date());
        RejectionTableEh->model()->load(query);
    } catch (const std::exception&) {
        showMessage(rejectionview::kNoRejections);
        return;
    }
    RejectionTableEh->setColumnLayout(rejectionview::documentListLayout());
}

void RejectionsTab::RejectDateTimeStartChange()
{
    TabSheet6Show();
}

void RejectionsTab::RejectDateTimeEndChange()
{
    TabSheet6Show();
}

void RejectionsTab::RejectionTableEhDblClick()
{
    // Only rows of the document list open a document; a double click on the lines of an open
    // document does nothing.
    if (ctx.RejectOpened || !ctx.DataBase || RejectionTableEh->rowCount() == 0)
        return;
    // With no current row (-1), the first row is opened.
    const int row = std::max(0, RejectionTableEh->currentRow());
    const QVariant doc = RejectionTableEh->model()->value(row, QStringLiteral("Документ"));
    SQLite::Statement query(*ctx.DataBase, rejectionview::documentLinesSelect().toStdString());
    db::bind(query, ":doc", doc);
    RejectionTableEh->model()->load(query);
    RejectDoc = num::valueText(doc);
    RejectionTableEh->setColumnLayout(mainlayouts::rejectionLines());
    // The flag is set only after the load succeeds, so an exception above leaves RejectOpened
    // false.
    ctx.RejectOpened = true;
}

void RejectionsTab::RejectBackButtonClick()
{
    // The flag is cleared first, because TabSheet6Show returns at once while a document is open.
    ctx.RejectOpened = false;
    RejectDoc.clear();
    TabSheet6Show();
}

// ---------------------------------------------------------------------------------------------------------
// Announcements

AnnouncementsTab::AnnouncementsTab(MainContext& context) : ctx(context)
{
    build();
    connectHandlers();
}

void AnnouncementsTab::setPeriod(const QDate& start, const QDate& end)
{
    controls::setPeriod(AnnouncementDateStart, AnnouncementDateEnd, start, end);
}

void AnnouncementsTab::connectHandlers()
{
    announcementGridEh->setRowNumbers(true);
    announcementGridEh->setFitColumnsToWidth(true);
    announcementGridEh->model()->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    // The styler only ever sets bold to true, for unread rows; it never clears a bold set
    // elsewhere.
    announcementGridEh->model()->setRowStyler([this](int row, CellStyle& style) {
        bool bold = style.bold;
        announcementGridEhGetCellParams(row, bold);
        style.bold = bold;
    });
    connect(AnnouncementDateStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &AnnouncementsTab::AnnouncementDateStartChange));
    connect(AnnouncementDateEnd, &QDateEdit::dateChanged, this,
            guardHandler(this, &AnnouncementsTab::AnnouncementDateEndChange));
    connect(announcementGridEh, &DataGrid::keyPressed, this, [this](int, Qt::KeyboardModifiers, const QString& text) {
        // Keys that produce a character (Enter, Esc and Backspace included); arrows and the like do not.
        if (!text.isEmpty())
            runShowingErrors([this] { announcementGridEhKeyPress(); });
    });
    connect(announcementGridEh, &DataGrid::mousePressed, this,
            [this] { runShowingErrors([this] { announcementGridEhMouseDown(); }); });
}

void AnnouncementsTab::TabSheet5Show()
{
    if (!ctx.DataBase)
        return;
    // Errors here are not caught in this method, so they reach the caller.
    SQLite::Statement query(*ctx.DataBase, announcementview::listSelect().toStdString());
    announcementview::bindRange(query, AnnouncementDateStart->date(), AnnouncementDateEnd->date());
    announcementGridEh->model()->load(query);
    announcementGridEh->setColumnLayout(announcementview::listLayout());
    // The unread count comes from the whole database, whatever date range the list shows.
    ctx.mainWindow().setWindowTitle(
        announcements::unreadCaption(ctx.MainCaption, announcements::unreadCount(*ctx.DataBase)));
    ctx.priceTab().clearAnnouncementNotice();
}

void AnnouncementsTab::AnnouncementDateStartChange()
{
    TabSheet5Show();
}

void AnnouncementsTab::AnnouncementDateEndChange()
{
    TabSheet5Show();
}

void AnnouncementsTab::announcementGridEhGetCellParams(int row, bool& bold)
{
    if (announcementview::isUnread(announcementGridEh->model()->value(row, QStringLiteral("Status"))))
        bold = true;
}

void AnnouncementsTab::announcementGridEhKeyPress()
{
    // The text pane is cleared first, so nothing stale stays shown when there is no row or no
    // database.
    Memo1->clear();
    const int row = announcementGridEh->currentRow();
    if (!ctx.DataBase || row < 0)
        return;
    GridModel* model = announcementGridEh->model();
    const QString text = model->text(row, QStringLiteral("Объявление"));
    // A message already read is only shown. An unread one is marked read, and then the list is
    // reloaded so its bold row and the window title are updated.
    if (!announcementview::isUnread(model->value(row, QStringLiteral("Status")))) {
        Memo1->setPlainText(text);
        return;
    }
    const QVariant id = model->value(row, QStringLiteral("id"));
    announcementview::markRead(*ctx.DataBase, id);
    Memo1->setPlainText(text);
    TabSheet5Show();
    // The re-read list stays on the message just read.
    const int again = model->findText(model->column(QStringLiteral("id")), num::valueText(id));
    // When the id is no longer listed, the grid falls back to the old row index.
    announcementGridEh->setCurrentRow(again >= 0 ? again : row);
}

void AnnouncementsTab::announcementGridEhMouseDown()
{
    // A mouse press shows and marks the message exactly as a key press does.
    announcementGridEhKeyPress();
}
