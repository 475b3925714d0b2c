// The price tab's own operations that the window and the exchange ask for: the grid's layout, font and
// repaint, the quick search's place, the notices, the order's comment, the exchange buttons and the progress bar.

#include "app/shell/PriceTab.h"
#include "app/MainColumnLayouts.h"
#include "app/MainContext.h"
#include "app/MainPanels.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/shell/ConfigRow.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

PriceTab::PriceTab(MainContext& context) : ctx(context)
{
    build();
    connectHandlers();
}

void PriceTab::applyColumnLayout()
{
    bool plain = false;
    if (ctx.DataBase && db::hasColumn(*ctx.DataBase, QStringLiteral("config"), QStringLiteral("Pharmacy_margin"))) {
        const configrow::Value margin = configrow::read(*ctx.DataBase).Pharmacy_margin;
        plain = !margin.isNull() && margin.real == -1;
    }
    PriceTableEh->setEllipsisTips(true);
    PriceTableEh->setColumnLayout(plain ? mainlayouts::pricePlain() : mainlayouts::pricePharmacy());
    PriceTableEh->setCurrentRow(ctx.PriceRecNo);
}

void PriceTab::focusGrid()
{
    PriceTableEh->setFocus();
}

void PriceTab::setGridFontSize(int size)
{
    PriceTableEh->setFontPointSize(size);
}

void PriceTab::refreshGrid()
{
    PriceTableEh->view()->viewport()->update();
}

void PriceTab::placeQuickSearch()
{
    // Under the grid's left edge; the layout has placed the grid by the time the window hears of its new size.
    QWidget& window = ctx.mainWindow();
    FiltrTuneEdit->move(PriceTableEh->mapTo(&window, QPoint(0, 0)).x(), window.height() - 113);
}

QString PriceTab::orderComment() const
{
    return MoreInfoMemo->toPlainText();
}

void PriceTab::setOrderComment(const QString& text)
{
    MoreInfoMemo->setPlainText(text);
}

void PriceTab::clearOrderComment()
{
    MoreInfoMemo->clear();
}

void PriceTab::setGoodsDescription(const QString& text)
{
    GoodsDescriptionMemo->setPlainText(text);
}

void PriceTab::showAnnouncementNotice()
{
    Label7->setText(QStringLiteral("У Вас есть новое сообщение"));
}

void PriceTab::clearAnnouncementNotice()
{
    Label7->clear();
}

void PriceTab::showRejectionNotice()
{
    Label12->setText(QStringLiteral("У Вас есть отказы по заказам!"));
}

void PriceTab::clearRejectionNotice()
{
    Label12->clear();
}

void PriceTab::enableExchangeButtons()
{
    PriceUpdateButton->setEnabled(true);
    GetBillButton->setEnabled(true);
    SendOrderButton->setEnabled(true);
}

void PriceTab::setProgress(int position)
{
    OperationProgress->setValue(position);
}

void PriceTab::setProgressMaximum(int maximum)
{
    OperationProgress->setMaximum(maximum);
}

servernames::Progress PriceTab::progressSteps() const
{
    return road::progressTo(OperationProgress);
}

void PriceTab::ControlPanelCollapse()
{
    ControlPanel->expand();
}
