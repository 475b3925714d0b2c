// The price and orders tabs' handlers of the price grid, the current order and the order archive. They read their
// controls, call the logic of app/shell and show the result.

#include "app/ControlMakers.h"
#include "app/MainColumnLayouts.h"
#include "app/MainContext.h"
#include "app/MainPanels.h"
#include "app/exchange/Questions.h"
#include "app/shell/CurrentOrder.h"
#include "app/shell/Order.h"
#include "app/shell/OrderArchive.h"
#include "app/shell/OrdersTab.h"
#include "app/shell/PriceGridSort.h"
#include "app/shell/PriceQuery.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ProductIcons.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>

namespace
{

// Aliases of grid columns: kName and kCode serve the price grid and the archive's line list, and
// kNumber is the order-list column that currentArchivedOrder reads an order id from.
const QString kName = QStringLiteral("Наименование");
const QString kCode = QStringLiteral("Код");
const QString kNumber = QStringLiteral("№");

// The pixmaps are built once, on the first call, and kept for the program's life. The decorator
// reads index 0 for a marked product and index 1 for a special one, so the list must hold at least
// two pixmaps once such rows are shown.
const QList<QPixmap>& imageList()
{
    static const QList<QPixmap> images = producticons::imageList();
    return images;
}

} // namespace

void PriceTab::connectGrid()
{
    GridModel* price = PriceTableEh->model();
    price::configureSortKinds(*price);
    // The operator filters by name: its keys come with each load, not with the first keystroke after it.
    price->setKeysAtLoad(kName);
    PriceTableEh->setFilterRowVisible(true);
    PriceTableEh->setEllipsisTips(true);
    PriceTableEh->setFooterVisible(true);
    // The lambdas capture the model pointer and read the row's values each time they are called,
    // so styling follows whatever rows the last load or sort left. A row for which priceRowColor
    // gives no colour keeps the default background.
    price->setRowStyler([price](int row, CellStyle& style) {
        const auto color = price::priceRowColor(price->value(row, QStringLiteral("ДопИнфо")),
                                                price->value(row, QStringLiteral("Холод")),
                                                price->value(row, QStringLiteral("Акция")));
        if (color)
            style.background = winColor(*color);
    });
    // The font depends on the column name only, so every row of a given column gets the same bold
    // and colour.
    price->setCellStyler([price](int, int column, CellStyle& style) {
        const price::CellFont font = price::priceCellFont(price->columnName(column));
        if (font.bold)
            style.bold = true;
        if (font.color)
            style.foreground = winColor(*font.color);
    });
    // Only the name column is decorated. iconPlacement gives an optional x for each of the two
    // icons and an indent that moves the name's text past them.
    price->setCellDecorator([price](int row, int column) {
        CellDecoration decoration;
        if (price->columnName(column) != kName)
            return decoration;
        const auto placement = price::iconPlacement(price->value(row, QStringLiteral("deficit")),
                                                    price->value(row, QStringLiteral("mark")));
        if (placement.specialX)
            decoration.icons.push_back({imageList().at(1), *placement.specialX});
        if (placement.markedX)
            decoration.icons.push_back({imageList().at(0), *placement.markedX});
        decoration.textIndent = placement.textIndent;
        return decoration;
    });
}

void PriceTab::connectHandlers()
{
    connectGrid();
    connect(TypeOfGoodsList, &QListWidget::itemChanged, this, guardHandler(this, &PriceTab::TypeOfGoodsListClickCheck));
    connect(PriceTableEh, &DataGrid::titleClicked, this, guardHandler(this, &PriceTab::PriceTableEhTitleClick));
    connect(PriceTableEh, &DataGrid::doubleClicked, this, guardHandler(this, &PriceTab::PriceTableEhDblClick));
    // The key is turned into a single character, as PriceTableEhKeyPress expects: Return and Enter
    // become 13, Backspace 8, and any key with one character of text that character. Keys with no
    // text, such as arrows, are dropped here.
    connect(PriceTableEh, &DataGrid::keyPressed, this, [this](int key, Qt::KeyboardModifiers, const QString& text) {
        const auto press = guardHandler(this, &PriceTab::PriceTableEhKeyPress);
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            press(QChar(13));
        else if (key == Qt::Key_Backspace)
            press(QChar(8));
        else if (text.size() == 1)
            press(text.at(0));
    });
    connect(PriceTableEh, &DataGrid::keyReleased, this, guardHandler(this, &PriceTab::PriceTableEhKeyUp));
    connect(PriceTableEh, &DataGrid::mousePressed, this, guardHandler(this, &PriceTab::PriceTableEhMouseDown));
    connect(FiltrTuneEdit, &QLineEdit::textChanged, this, guardHandler(this, &PriceTab::FiltrTuneEditChange));
    connect(Timer3, &QTimer::timeout, this, guardHandler(this, &PriceTab::Timer3Timer));
    connect(FiltrEdit, &QLineEdit::textChanged, this, guardHandler(this, &PriceTab::FiltrEditChange));
    connect(OrderNowButton, &QPushButton::clicked, this, guardHandler(this, &PriceTab::OrderNowButtonClick));
    connect(ControlPanel, &CategoryPanel::collapsed, this, guardHandler(this, &PriceTab::ControlPanelCollapse));
    connect(PriceExportButton, &QPushButton::clicked, this,
            [this] { runShowingErrors([this] { PriceExportButtonClick(); }); });
    connect(PriceUpdateButton, &QPushButton::clicked, this, guardHandler(this, &PriceTab::PriceUpdateButtonClick));
    connect(GetBillButton, &QPushButton::clicked, this, guardHandler(this, &PriceTab::GetBillButtonClick));
    connect(GetRejectionButton, &QPushButton::clicked, this, guardHandler(this, &PriceTab::GetRejectionButtonClick));
    connect(SendOrderButton, &QPushButton::clicked, this, guardHandler(this, &PriceTab::SendOrderButtonClick));
}

// ---------------------------------------------------------------------------------------------------------
// Price grid

QList<bool> PriceTab::tickedGoodsGroups() const
{
    // One flag per item of the goods-type list, in list order, so position i stands for item i; an
    // empty list gives an empty result.
    QList<bool> ticked;
    for (int i = 0; i < TypeOfGoodsList->count(); ++i)
        ticked << (TypeOfGoodsList->item(i)->checkState() == Qt::Checked);
    return ticked;
}

void PriceTab::GroupCondition(QStringList& Query) const
{
    // Query is overwritten, not appended to.
    Query = price::GroupCondition(tickedGoodsGroups());
}

QString PriceTab::SqlCondition() const
{
    return price::SqlCondition(tickedGoodsGroups());
}

// Reloads the price grid unless only a sort was asked for and the load stamp is unchanged, then
// sorts by FiledName, lays out the columns and restores the remembered row. An empty FiledName
// always loads.
void PriceTab::GeneratePrice(const QString& FiledName)
{
    // A start-up that failed before the database opened leaves the grids empty.
    if (!ctx.DataBase)
        return;
    price::ensurePharmacyMarginColumn(*ctx.DataBase);
    const bool pharmacyPrice = price::hasPharmacyPrice(*ctx.DataBase);
    const QString sql = price::priceSelect(pharmacyPrice, SqlCondition());
    GridModel* model = PriceTableEh->model();
    // A title click on rows that cannot have changed since they were loaded sorts them where they are: the
    // statement would give the same rows in the same order, and the sort starts from that order either way. The
    // stamp is read before a load, so that a write while it runs makes the next click load again.
    const QString stamp = price::loadStamp(*ctx.DataBase, sql);
    // An empty stamp also forces a load. For example, clicking two titles in turn with no write in
    // between gives the same stamp, so the second click only sorts the loaded rows.
    const bool sortOnly = !FiledName.isEmpty() && !stamp.isEmpty() && priceLoadStamp == stamp;
    if (!sortOnly) {
        // The stamp is cleared before the load, so a failed load leaves none and the next title
        // click loads again.
        priceLoadStamp.clear();
        try {
            model->load(*ctx.DataBase, sql.toStdString());
        } catch (const SQLite::Exception&) {
            model->clear();
            ++priceFailures;
            // The price update rebuilds the grid itself. Should its own rebuild fail too, that failure is the
            // one reported; should the update load nothing, this one is.
            if (!priceUpdateAfterFailure && PriceUpdateButton->isEnabled()) {
                // Counters are snapshotted so the outcome of the update can be told apart. If the
                // click loaded anything or failed again, that result stands and this failure is
                // dropped. If neither counter moved, as when the update loaded nothing, the
                // original exception is rethrown below.
                const quint64 loadsBefore = priceLoads;
                const quint64 failuresBefore = priceFailures;
                {
                    priceUpdateAfterFailure = true;
                    // The guard clears the flag even when the click throws.
                    const auto reset = qScopeGuard([this] { priceUpdateAfterFailure = false; });
                    showMessage(QStringLiteral("Поменялась структура базы данных необходимо обновить прайс лист"));
                    PriceUpdateButton->click();
                }
                if (priceLoads != loadsBefore || priceFailures != failuresBefore)
                    return;
            }
            throw;
        }
        // The stamp is stored, and the load counted, only after a load that succeeded.
        priceLoadStamp = stamp;
        ++priceLoads;
    }

    // PriceTableEhTag, the column last clicked, is passed to the sort whether or not rows were
    // reloaded.
    price::applySort(*model, FiledName, PriceTableEhTag);
    if (model->totalRowCount() == 0) {
        // On an empty result the current order is still refreshed, but the layout and row are left
        // as they are.
        Order(QStringLiteral("0"));
        return;
    }
    PriceTableEh->setEllipsisTips(true);
    PriceTableEh->setColumnLayout(mainlayouts::priceOnLoad(pharmacyPrice));
    // A remembered row of 0 is not set explicitly.
    if (ctx.PriceRecNo > 0)
        PriceTableEh->setCurrentRow(ctx.PriceRecNo);
}

void PriceTab::TypeOfGoodsListClickCheck()
{
    GeneratePrice(QString());
}

void PriceTab::PriceTableEhTitleClick(int column)
{
    // The current product's code is noted before sorting, because the sort moves rows. It is used
    // afterwards to put the cursor back on the same product.
    GridModel* model = PriceTableEh->model();
    const int current = PriceTableEh->currentRow();
    const QString code = current >= 0 ? model->text(current, kCode) : QString();
    // The tag is set before GeneratePrice, which passes it to the sort.
    PriceTableEhTag = column;
    // The next direction comes from the title's present state (its bold and shown text), so
    // repeated clicks on one title switch between orders.
    const Qt::SortOrder order = price::nextSortOrder(model->isTitleBold(column), model->shownTitle(column));
    GeneratePrice(price::sortArgument(model->columnName(column), order));
    if (current < 0)
        return;
    const int row = model->findText(model->column(kCode), code);
    // If the product is no longer among the rows, the cursor stays where GeneratePrice left it.
    if (row >= 0)
        PriceTableEh->setCurrentRow(row);
}

void PriceTab::putCurrentProductIntoOrder()
{
    if (!ctx.DataBase || PriceTableEh->rowCount() == 0)
        return;
    // With no current row (-1), the first row is used.
    const int row = std::max(PriceTableEh->currentRow(), 0);
    const QString code = PriceTableEh->model()->text(row, kCode);
    // Remembered so that the next GeneratePrice puts the cursor back on this row.
    ctx.PriceRecNo = row;
    currentorder::addProduct(*ctx.DataBase, code);
    Order(code);
    if (ctx.dialogs.OrderForm)
        ctx.dialogs.OrderForm->exec();
}

void PriceTab::PriceTableEhDblClick()
{
    putCurrentProductIntoOrder();
}

// Characters with codes of 42 or below, apart from 13 and 8, are ignored. A space (32) does
// nothing, for instance, while a digit or letter is appended to the quick search.
void PriceTab::PriceTableEhKeyPress(QChar key)
{
    if (PriceTableEh->rowCount() == 0)
        return;
    if (key.unicode() == 13) {
        putCurrentProductIntoOrder();
    } else if (key.unicode() == 8) {
        QString text = FiltrTuneEdit->text();
        // Chopping the box down to empty makes FiltrTuneEditChange return early, so the box stays
        // until the running timer fires.
        text.chop(1);
        FiltrTuneEdit->setText(text);
    } else if (key.unicode() > 42) {
        // Setting the text fires FiltrTuneEditChange, which moves the cursor to the first name
        // beginning with the typed text and restarts the timer at 2000 ms.
        FiltrTuneEdit->setText(FiltrTuneEdit->text() + key);
        placeQuickSearch(); // where the grid lies now
        FiltrTuneEdit->show();
        FiltrTuneEdit->raise();
        Timer3->start();
    }
}

void PriceTab::FiltrTuneEditChange(const QString& text)
{
    if (text.isEmpty())
        return;
    // If no name begins with the text, the cursor stays where it is.
    const int row = PriceTableEh->model()->findPrefix(PriceTableEh->model()->column(kName), text);
    if (row >= 0)
        PriceTableEh->setCurrentRow(row);
    // Each change restarts the timer, so the box hides two seconds after the last keystroke.
    Timer3->start(2000);
}

void PriceTab::Timer3Timer()
{
    // Clearing first does no harm: the empty text makes FiltrTuneEditChange return before it
    // restarts the timer. The stop then ends the repeating timer, so it fires once per burst of
    // typing.
    FiltrTuneEdit->clear();
    Timer3->stop();
    FiltrTuneEdit->hide();
}

void PriceTab::FiltrEditChange(const QString& text)
{
    // The box's filter is the window's own: the grid's filter row narrows within it and never replaces it.
    PriceTableEh->model()->setOwnFilter(FiltrEdit->objectName(), kName, text, FilterMode::Contains);
}

void PriceTab::showProductDescription()
{
    if (PriceTableEh->rowCount() == 0)
        return;
    const int row = std::max(PriceTableEh->currentRow(), 0);
    GridModel* model = PriceTableEh->model();
    // describe reads the row's values through the callback, alias by alias, so it never touches
    // the grid itself.
    const price::Description d = price::describe([&](const QString& alias) { return model->value(row, alias); });
    GoodsDescriptionMemo->setPlainText(d.goods.join(u'\n'));
    MoreDescriptionMemo->setPlainText(d.more.join(u'\n'));
    StockLabel->setText(d.stock);
    // The colour is set only when there is stock text, so an earlier colour stays in place while
    // the label is empty.
    if (!d.stock.isEmpty())
        StockLabel->setStyleSheet(QStringLiteral("color: %1;").arg(winColor(price::kStockColor).name()));
}

void PriceTab::PriceTableEhKeyUp()
{
    // Refreshed after each key release and mouse press, so the description follows a row chosen by
    // either keyboard or mouse.
    showProductDescription();
}

void PriceTab::PriceTableEhMouseDown()
{
    showProductDescription();
}

// ---------------------------------------------------------------------------------------------------------
// Current order

void PriceTab::Order(const QString& code)
{
    // Both the form and the database are needed. Callers that have just added a product pass its
    // code, and the others pass "0".
    if (!ctx.dialogs.OrderForm || !ctx.DataBase)
        return;
    ctx.dialogs.OrderForm->reload(*ctx.DataBase, currentorder::orderSelect(SqlCondition()), code);
}

void PriceTab::OrderNowButtonClick()
{
    showCurrentOrder();
}

void PriceTab::showCurrentOrder()
{
    Order(QStringLiteral("0"));
    if (ctx.dialogs.OrderForm)
        ctx.dialogs.OrderForm->exec();
}

// ---------------------------------------------------------------------------------------------------------
// Order archive

OrdersTab::OrdersTab(MainContext& context) : ctx(context)
{
    // connectHandlers uses the widgets directly, so build must have created them before it runs.
    build();
    connectHandlers();
}

void OrdersTab::setPeriod(const QDate& start, const QDate& end)
{
    controls::setPeriod(OrdersDateTimeStart, OrdersDateTimeEnd, start, end);
}

void OrdersTab::connectHandlers()
{
    GridModel* model = ZakazyTableEh->model();
    // The stored date text is shown through num::showIsoDate.
    model->setFormatter(QStringLiteral("Дата"), [](const QVariant& v) { return num::showIsoDate(v.toString()); });
    ZakazyTableEh->setRowNumbers(true);
    ZakazyTableEh->setHotTrack(true);
    ZakazyTableEh->setIncrementalSearch(true);
    ZakazyTableEh->setFitColumnsToWidth(true);
    connect(OrdersDateTimeStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &OrdersTab::OrdersDateTimeStartChange));
    connect(OrdersDateTimeEnd, &QDateEdit::dateChanged, this, guardHandler(this, &OrdersTab::OrdersDateTimeEndChange));
    connect(ZakazyTableEh, &DataGrid::doubleClicked, this, guardHandler(this, &OrdersTab::ZakazyTableEhDblClick));
    connect(ZakazyTableEh, &DataGrid::keyReleased, this,
            [this](int key) { guardHandler(this, &OrdersTab::ZakazyTableEhKeyUp)(key); });
    connect(BackOrderButton, &QPushButton::clicked, this, guardHandler(this, &OrdersTab::BackOrderButtonClick));
    connect(DeleteOrderButton, &QPushButton::clicked, this, guardHandler(this, &OrdersTab::DeleteOrderButtonClick));
    connect(ChangeOrderButton, &QPushButton::clicked, this, guardHandler(this, &OrdersTab::ChangeOrderButtonClick));
    connect(PrintOrderButton, &QPushButton::clicked, this, guardHandler(this, &OrdersTab::PrintOrderButtonClick));
    connect(ReSendOrderButton, &QPushButton::clicked, this, guardHandler(this, &OrdersTab::ReSendOrderButtonClick));
}

void OrdersTab::OrderBase()
{
    if (!ctx.DataBase)
        return;
    GridModel* model = ZakazyTableEh->model();
    SQLite::Statement query(*ctx.DataBase, archive::orderListSelect().toStdString());
    archive::bindRange(query, OrdersDateTimeStart->date(), OrdersDateTimeEnd->date());
    model->load(query);
    // Clearing openedOrder puts the grid back into list mode, so currentArchivedOrder reads the
    // number column again.
    openedOrder.reset();
    if (model->rowCount() == 0) {
        // With no orders in the range, the layout is cleared and no footer is set up.
        ZakazyTableEh->setColumnLayout({});
        return;
    }
    ZakazyTableEh->setColumnLayout(archive::orderListLayout());
    // The footer shows a label under the date column and the sums of quantity and amount across
    // the listed orders.
    model->setFooterText(model->column(QStringLiteral("Дата")), QStringLiteral("Итого:"), Qt::AlignHCenter);
    model->setFooterSum(model->column(QStringLiteral("Колво")));
    model->setFooterSum(model->column(QStringLiteral("Сумма")));
    ZakazyTableEh->setFooterVisible(true);
}

void OrdersTab::TabSheet2Show()
{
    OrderBase();
}

void OrdersTab::OrdersDateTimeStartChange()
{
    OrderBase();
}

void OrdersTab::OrdersDateTimeEndChange()
{
    OrderBase();
}

QString OrdersTab::currentArchivedOrder() const
{
    // While an order is open, the grid shows its lines instead of the list, so the id comes from
    // openedOrder and not from a row.
    if (openedOrder)
        return *openedOrder;
    const int row = ZakazyTableEh->currentRow();
    // An empty id means that no row is current.
    return row >= 0 ? ZakazyTableEh->model()->text(row, kNumber) : QString();
}

bool OrdersTab::orderListHasRows() const
{
    // An open order counts as rows even when it has no lines, so the actions below still reach it.
    return openedOrder || ZakazyTableEh->rowCount() > 0;
}

void OrdersTab::openArchivedOrder()
{
    if (!ctx.DataBase || !orderListHasRows())
        return;
    const QString id = currentArchivedOrder();
    GridModel* model = ZakazyTableEh->model();
    SQLite::Statement query(*ctx.DataBase, archive::orderLinesSelect().toStdString());
    // The id is bound as a number; text that does not parse binds 0.
    db::bind(query, ":id", id.toLongLong());
    model->load(query);
    // Recorded after the load, so a double-click on an open order reloads that same order.
    openedOrder = id;
    ZakazyTableEh->setColumnLayout(archive::orderLinesLayout());
    model->setFooterText(model->column(kName), QStringLiteral("Итого:"), Qt::AlignHCenter);
    model->setFooterSum(model->column(QStringLiteral("Колво")));
    model->setFooterSum(model->column(QStringLiteral("Сумма")));
    ZakazyTableEh->setFooterVisible(true);
}

void OrdersTab::ZakazyTableEhDblClick()
{
    ctx.OrderOpened = true;
    openArchivedOrder();
}

void OrdersTab::ZakazyTableEhKeyUp(int key)
{
    // The flag is set on every key release, whatever the key.
    ctx.OrderOpened = true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        openArchivedOrder();
    else if (key == Qt::Key_Escape && orderListHasRows())
        BackOrderButton->click();
}

void OrdersTab::BackOrderButtonClick()
{
    OrderBase();
    ctx.OrderOpened = false;
}

void OrdersTab::DeleteOrderButtonClick()
{
    const QString id = currentArchivedOrder();
    // The id is read before the checks, and an empty one stops the delete before the question is
    // asked.
    if (!ctx.DataBase || !orderListHasRows() || id.isEmpty())
        return;
    if (!questions::askYesNo(&ctx.mainWindow(), QStringLiteral("Текущий заказ будет безвозвратно удален! Продолжить?"),
                             questions::cautious()))
        return;
    archive::deleteOrder(*ctx.DataBase, id.toLongLong());
    // The reload returns the grid to the list even if an order was open.
    OrderBase();
}

void OrdersTab::ChangeOrderButtonClick()
{
    const QString id = currentArchivedOrder();
    if (!ctx.DataBase || !orderListHasRows() || id.isEmpty())
        return;
    const bool yes =
        questions::askYesNo(&ctx.mainWindow(),
                            QStringLiteral("При редактировании текущий заказ будет перемещен в новый заказ "
                                           "для последующей отправки! Продолжить?"),
                            questions::cautious());
    // Whatever happens to the move, the price grid is rebuilt, as after every answer.
    const auto regenerate =
        qScopeGuard([this] { runShowingErrors([this] { ctx.priceTab().GeneratePrice(QString()); }); });
    if (!yes)
        return;
    archive::moveToCurrentOrder(*ctx.DataBase, id.toLongLong());
    // The order form opens before the guard's rebuild, which runs only once this method returns.
    ctx.priceTab().showCurrentOrder();
}
