// The main window's price tags of an invoice, the order sheet of a sent order, and the rejections and
// announcements tabs.

#include "app/Main.h"
#include "app/MainColumnLayouts.h"
#include "app/documents/AnnouncementView.h"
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
    RejectionTableEh->setRowNumbers(true);
    announcementGridEh->setRowNumbers(true);
    announcementGridEh->setFitColumnsToWidth(true);
    for (DataGrid* grid : {RejectionTableEh, announcementGridEh})
        grid->model()->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    announcementGridEh->model()->setRowStyler([this](int row, CellStyle& style) {
        bool bold = style.bold;
        announcementGridEhGetCellParams(row, bold);
        style.bold = bold;
    });

    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* tab = PageControl1->widget(index);
        if (tab == TabSheet6)
            runShowingErrors([this] { TabSheet6Show(); });
        else if (tab == TabSheet5)
            runShowingErrors([this] { TabSheet5Show(); });
    });
    connect(PricelistPrintButton, &QPushButton::clicked, this,
            guardHandler(this, &TMainForm::PricelistPrintButtonClick));
    connect(PrintOrderButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::PrintOrderButtonClick));
    connect(RejectDateTimeStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::RejectDateTimeStartChange));
    connect(RejectDateTimeEnd, &QDateEdit::dateChanged, this, guardHandler(this, &TMainForm::RejectDateTimeEndChange));
    connect(RejectionTableEh, &DataGrid::doubleClicked, this, guardHandler(this, &TMainForm::RejectionTableEhDblClick));
    connect(RejectBackButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::RejectBackButtonClick));
    connect(AnnouncementDateStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::AnnouncementDateStartChange));
    connect(AnnouncementDateEnd, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::AnnouncementDateEndChange));
    connect(announcementGridEh, &DataGrid::keyPressed, this, [this](int, Qt::KeyboardModifiers, const QString& text) {
        // Keys that produce a character (Enter, Esc and Backspace included); arrows and the like do not.
        if (!text.isEmpty())
            runShowingErrors([this] { announcementGridEhKeyPress(); });
    });
    connect(announcementGridEh, &DataGrid::mousePressed, this,
            [this] { runShowingErrors([this] { announcementGridEhMouseDown(); }); });
}

// ---------------------------------------------------------------------------------------------------------
// Price tags

void TMainForm::PricelistPrintButtonClick()
{
    if (!DataBase || NakladnyeTableEh->rowCount() == 0)
        return;
    QString number;
    QString date;
    int lineCount = 0;
    if (BillOpened) {
        number = num::valueText(billLineValue(QStringLiteral("doc")));
        date = num::showIsoDate(num::valueText(billLineValue(QStringLiteral("data"))));
        lineCount = NakladnyeTableEh->rowCount();
    } else {
        const GridModel* model = NakladnyeTableEh->model();
        const int row = std::max(0, NakladnyeTableEh->currentRow());
        number = model->text(row, QStringLiteral("Документ"));
        if (!number.isEmpty()) {
            date = num::showIsoDate(model->text(row, QStringLiteral("Дата")));
            lineCount = num::toInt(model->text(row, QStringLiteral("Колво")));
        }
    }

    std::vector<pricetags::TagLine> lines = pricetags::invoiceLines(*DataBase, number);
    // The header's line count never repeats or invents lines the invoice does not hold.
    if (lineCount < int(lines.size()))
        lines.resize(size_t(std::max(0, lineCount)));
    ReportDocument report;
    pricetags::buildTags(report, pricetags::pharmacyName(*DataBase), pricetags::invoiceText(number, date), lines);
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
    if (orderLinesShown) {
        // The grid shows the order's lines; the list row it stands on is that order's archive row.
        number = openedOrder;
        order = ordersheet::archivedOrder(*DataBase, number);
    } else if (const int row = ZakazyTableEh->currentRow(); row >= 0) {
        const GridModel* model = ZakazyTableEh->model();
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
        rejectionview::bindRange(query, RejectDateTimeStart->date(), RejectDateTimeEnd->date());
        RejectionTableEh->model()->load(query);
    } catch (const std::exception&) {
        showMessage(rejectionview::kNoRejections);
        return;
    }
    RejectionTableEh->setColumnLayout(rejectionview::documentListLayout());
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
    if (RejectOpened || !DataBase || RejectionTableEh->rowCount() == 0)
        return;
    const int row = std::max(0, RejectionTableEh->currentRow());
    const QVariant doc = RejectionTableEh->model()->value(row, QStringLiteral("Документ"));
    SQLite::Statement query(*DataBase, rejectionview::documentLinesSelect().toStdString());
    db::bind(query, ":doc", doc);
    RejectionTableEh->model()->load(query);
    RejectDoc = num::valueText(doc);
    RejectionTableEh->setColumnLayout(mainlayouts::rejectionLines());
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
    announcementview::bindRange(query, AnnouncementDateStart->date(), AnnouncementDateEnd->date());
    announcementGridEh->model()->load(query);
    announcementGridEh->setColumnLayout(announcementview::listLayout());
    setWindowTitle(announcements::unreadCaption(MainCaption, announcements::unreadCount(*DataBase)));
    Label7->clear();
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
    if (announcementview::isUnread(announcementGridEh->model()->value(row, QStringLiteral("Status"))))
        bold = true;
}

void TMainForm::announcementGridEhKeyPress()
{
    Memo1->clear();
    const int row = announcementGridEh->currentRow();
    if (!DataBase || row < 0)
        return;
    GridModel* model = announcementGridEh->model();
    const QString text = model->text(row, QStringLiteral("Объявление"));
    if (!announcementview::isUnread(model->value(row, QStringLiteral("Status")))) {
        Memo1->setPlainText(text);
        return;
    }
    const QVariant id = model->value(row, QStringLiteral("id"));
    announcementview::markRead(*DataBase, id);
    Memo1->setPlainText(text);
    TabSheet5Show();
    // The re-read list stays on the message just read.
    const int again = model->findText(model->column(QStringLiteral("id")), num::valueText(id));
    announcementGridEh->setCurrentRow(again >= 0 ? again : row);
}

void TMainForm::announcementGridEhMouseDown()
{
    announcementGridEhKeyPress();
}
