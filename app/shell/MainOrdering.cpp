// The main window's handlers of the configuration line, the price grid, the current order and the order
// archive. They read their controls, call the logic of app/shell and show the result.

#include "app/ControlMakers.h"
#include "app/Main.h"
#include "app/MainColumnLayouts.h"
#include "app/exchange/Questions.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/CurrentOrder.h"
#include "app/shell/Order.h"
#include "app/shell/OrderArchive.h"
#include "app/shell/PriceGridSort.h"
#include "app/shell/PriceQuery.h"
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
#include <QTabWidget>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>

namespace
{

const QString kName = QStringLiteral("Наименование");
const QString kCode = QStringLiteral("Код");
const QString kNumber = QStringLiteral("№");

const QList<QPixmap>& imageList()
{
    static const QList<QPixmap> images = producticons::imageList();
    return images;
}

} // namespace

void TMainForm::connectShellHandlers()
{
    GridModel* price = priceTab.PriceTableEh->model();
    price::configureSortKinds(*price);
    // The operator filters by name: its keys come with each load, not with the first keystroke after it.
    price->setKeysAtLoad(kName);
    priceTab.PriceTableEh->setFilterRowVisible(true);
    priceTab.PriceTableEh->setEllipsisTips(true);
    priceTab.PriceTableEh->setFooterVisible(true);
    price->setRowStyler([price](int row, CellStyle& style) {
        const auto color = price::priceRowColor(price->value(row, QStringLiteral("ДопИнфо")),
                                                price->value(row, QStringLiteral("Холод")),
                                                price->value(row, QStringLiteral("Акция")));
        if (color)
            style.background = winColor(*color);
    });
    price->setCellStyler([price](int, int column, CellStyle& style) {
        const price::CellFont font = price::priceCellFont(price->columnName(column));
        if (font.bold)
            style.bold = true;
        if (font.color)
            style.foreground = winColor(*font.color);
    });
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

    connect(priceTab.TypeOfGoodsList, &QListWidget::itemChanged, this,
            guardHandler(this, &TMainForm::TypeOfGoodsListClickCheck));
    connect(priceTab.PriceTableEh, &DataGrid::titleClicked, this,
            guardHandler(this, &TMainForm::PriceTableEhTitleClick));
    connect(priceTab.PriceTableEh, &DataGrid::doubleClicked, this,
            guardHandler(this, &TMainForm::PriceTableEhDblClick));
    connect(priceTab.PriceTableEh, &DataGrid::keyPressed, this,
            [this](int key, Qt::KeyboardModifiers, const QString& text) {
                const auto press = guardHandler(this, &TMainForm::PriceTableEhKeyPress);
                if (key == Qt::Key_Return || key == Qt::Key_Enter)
                    press(QChar(13));
                else if (key == Qt::Key_Backspace)
                    press(QChar(8));
                else if (text.size() == 1)
                    press(text.at(0));
            });
    connect(priceTab.PriceTableEh, &DataGrid::keyReleased, this, guardHandler(this, &TMainForm::PriceTableEhKeyUp));
    connect(priceTab.PriceTableEh, &DataGrid::mousePressed, this,
            guardHandler(this, &TMainForm::PriceTableEhMouseDown));
    connect(frame.FiltrTuneEdit, &QLineEdit::textChanged, this, guardHandler(this, &TMainForm::FiltrTuneEditChange));
    connect(frame.Timer3, &QTimer::timeout, this, guardHandler(this, &TMainForm::Timer3Timer));
    connect(priceTab.FiltrEdit, &QLineEdit::textChanged, this, guardHandler(this, &TMainForm::FiltrEditChange));
    connect(priceTab.OrderNowButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::OrderNowButtonClick));

    connect(frame.PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (frame.PageControl1->widget(index) == orders_->page())
            guardHandler(orders_.get(), &OrdersTab::TabSheet2Show)();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Configuration line and caption

void TMainForm::Configuration()
{
    const auto result = configline::applyWaitingLine(*DataBase, paths.inWorkDir(QStringLiteral("config.inf")));
    if (result.outcome == configline::LineOutcome::Refused)
        showMessage(result.message);
    if (const auto caption = configline::captionFromRow(*DataBase))
        setWindowTitle(*caption);
    MainCaption = windowTitle();
}

// ---------------------------------------------------------------------------------------------------------
// Price grid

QList<bool> TMainForm::tickedGoodsGroups() const
{
    QList<bool> ticked;
    for (int i = 0; i < priceTab.TypeOfGoodsList->count(); ++i)
        ticked << (priceTab.TypeOfGoodsList->item(i)->checkState() == Qt::Checked);
    return ticked;
}

void TMainForm::GroupCondition(QStringList& Query) const
{
    Query = price::GroupCondition(tickedGoodsGroups());
}

QString TMainForm::SqlCondition() const
{
    return price::SqlCondition(tickedGoodsGroups());
}

void TMainForm::GeneratePrice(const QString& FiledName)
{
    // A start-up that failed before the database opened leaves the grids empty.
    if (!DataBase)
        return;
    price::ensurePharmacyMarginColumn(*DataBase);
    const bool pharmacyPrice = price::hasPharmacyPrice(*DataBase);
    const QString sql = price::priceSelect(pharmacyPrice, SqlCondition());
    GridModel* model = priceTab.PriceTableEh->model();
    // A title click on rows that cannot have changed since they were loaded sorts them where they are: the
    // statement would give the same rows in the same order, and the sort starts from that order either way. The
    // stamp is read before a load, so that a write while it runs makes the next click load again.
    const QString stamp = price::loadStamp(*DataBase, sql);
    const bool sortOnly = !FiledName.isEmpty() && !stamp.isEmpty() && priceLoadStamp == stamp;
    if (!sortOnly) {
        priceLoadStamp.clear();
        try {
            model->load(*DataBase, sql.toStdString());
        } catch (const SQLite::Exception&) {
            model->clear();
            ++priceFailures;
            // The price update rebuilds the grid itself. Should its own rebuild fail too, that failure is the
            // one reported; should the update load nothing, this one is.
            if (!priceUpdateAfterFailure && priceTab.PriceUpdateButton->isEnabled()) {
                const quint64 loadsBefore = priceLoads;
                const quint64 failuresBefore = priceFailures;
                {
                    priceUpdateAfterFailure = true;
                    const auto reset = qScopeGuard([this] { priceUpdateAfterFailure = false; });
                    showMessage(QStringLiteral("Поменялась структура базы данных необходимо обновить прайс лист"));
                    priceTab.PriceUpdateButton->click();
                }
                if (priceLoads != loadsBefore || priceFailures != failuresBefore)
                    return;
            }
            throw;
        }
        priceLoadStamp = stamp;
        ++priceLoads;
    }

    price::applySort(*model, FiledName, PriceTableEhTag);
    if (model->totalRowCount() == 0) {
        Order(QStringLiteral("0"));
        return;
    }
    priceTab.PriceTableEh->setEllipsisTips(true);
    priceTab.PriceTableEh->setColumnLayout(mainlayouts::priceOnLoad(pharmacyPrice));
    if (PriceRecNo > 0)
        priceTab.PriceTableEh->setCurrentRow(PriceRecNo);
}

void TMainForm::TypeOfGoodsListClickCheck()
{
    GeneratePrice(QString());
}

void TMainForm::PriceTableEhTitleClick(int column)
{
    GridModel* model = priceTab.PriceTableEh->model();
    const int current = priceTab.PriceTableEh->currentRow();
    const QString code = current >= 0 ? model->text(current, kCode) : QString();
    PriceTableEhTag = column;
    const Qt::SortOrder order = price::nextSortOrder(model->isTitleBold(column), model->shownTitle(column));
    GeneratePrice(price::sortArgument(model->columnName(column), order));
    if (current < 0)
        return;
    const int row = model->findText(model->column(kCode), code);
    if (row >= 0)
        priceTab.PriceTableEh->setCurrentRow(row);
}

void TMainForm::putCurrentProductIntoOrder()
{
    if (!DataBase || priceTab.PriceTableEh->rowCount() == 0)
        return;
    const int row = std::max(priceTab.PriceTableEh->currentRow(), 0);
    const QString code = priceTab.PriceTableEh->model()->text(row, kCode);
    PriceRecNo = row;
    currentorder::addProduct(*DataBase, code);
    Order(code);
    if (dialogs.OrderForm)
        dialogs.OrderForm->exec();
}

void TMainForm::PriceTableEhDblClick()
{
    putCurrentProductIntoOrder();
}

void TMainForm::PriceTableEhKeyPress(QChar key)
{
    if (priceTab.PriceTableEh->rowCount() == 0)
        return;
    if (key.unicode() == 13) {
        putCurrentProductIntoOrder();
    } else if (key.unicode() == 8) {
        QString text = frame.FiltrTuneEdit->text();
        text.chop(1);
        frame.FiltrTuneEdit->setText(text);
    } else if (key.unicode() > 42) {
        frame.FiltrTuneEdit->setText(frame.FiltrTuneEdit->text() + key);
        FormResize(); // where the grid lies now
        frame.FiltrTuneEdit->show();
        frame.FiltrTuneEdit->raise();
        frame.Timer3->start();
    }
}

void TMainForm::FiltrTuneEditChange(const QString& text)
{
    if (text.isEmpty())
        return;
    const int row = priceTab.PriceTableEh->model()->findPrefix(priceTab.PriceTableEh->model()->column(kName), text);
    if (row >= 0)
        priceTab.PriceTableEh->setCurrentRow(row);
    frame.Timer3->start(2000);
}

void TMainForm::Timer3Timer()
{
    frame.FiltrTuneEdit->clear();
    frame.Timer3->stop();
    frame.FiltrTuneEdit->hide();
}

void TMainForm::FiltrEditChange(const QString& text)
{
    // The box's filter is the window's own: the grid's filter row narrows within it and never replaces it.
    priceTab.PriceTableEh->model()->setOwnFilter(priceTab.FiltrEdit->objectName(), kName, text, FilterMode::Contains);
}

void TMainForm::showProductDescription()
{
    if (priceTab.PriceTableEh->rowCount() == 0)
        return;
    const int row = std::max(priceTab.PriceTableEh->currentRow(), 0);
    GridModel* model = priceTab.PriceTableEh->model();
    const price::Description d = price::describe([&](const QString& alias) { return model->value(row, alias); });
    priceTab.GoodsDescriptionMemo->setPlainText(d.goods.join(u'\n'));
    priceTab.MoreDescriptionMemo->setPlainText(d.more.join(u'\n'));
    priceTab.StockLabel->setText(d.stock);
    if (!d.stock.isEmpty())
        priceTab.StockLabel->setStyleSheet(QStringLiteral("color: %1;").arg(winColor(price::kStockColor).name()));
}

void TMainForm::PriceTableEhKeyUp()
{
    showProductDescription();
}

void TMainForm::PriceTableEhMouseDown()
{
    showProductDescription();
}

// ---------------------------------------------------------------------------------------------------------
// Current order

void TMainForm::Order(const QString& code)
{
    if (!dialogs.OrderForm || !DataBase)
        return;
    dialogs.OrderForm->reload(*DataBase, currentorder::orderSelect(SqlCondition()), code);
}

void TMainForm::OrderNowButtonClick()
{
    Order(QStringLiteral("0"));
    if (dialogs.OrderForm)
        dialogs.OrderForm->exec();
}

// ---------------------------------------------------------------------------------------------------------
// Order archive

OrdersTab::OrdersTab(MainContext& context) : ctx(context)
{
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
    connect(ReSendOrderButton, &QPushButton::clicked, this, &OrdersTab::reSendOrderClicked);
    connect(ImportOrderButton, &QPushButton::clicked, this, &OrdersTab::importOrderClicked);
}

void OrdersTab::OrderBase()
{
    if (!ctx.DataBase)
        return;
    GridModel* model = ZakazyTableEh->model();
    SQLite::Statement query(*ctx.DataBase, archive::orderListSelect().toStdString());
    archive::bindRange(query, OrdersDateTimeStart->date(), OrdersDateTimeEnd->date());
    model->load(query);
    openedOrder.reset();
    if (model->rowCount() == 0) {
        ZakazyTableEh->setColumnLayout({});
        return;
    }
    ZakazyTableEh->setColumnLayout(archive::orderListLayout());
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
    if (openedOrder)
        return *openedOrder;
    const int row = ZakazyTableEh->currentRow();
    return row >= 0 ? ZakazyTableEh->model()->text(row, kNumber) : QString();
}

bool OrdersTab::orderListHasRows() const
{
    return openedOrder || ZakazyTableEh->rowCount() > 0;
}

void OrdersTab::openArchivedOrder()
{
    if (!ctx.DataBase || !orderListHasRows())
        return;
    const QString id = currentArchivedOrder();
    GridModel* model = ZakazyTableEh->model();
    SQLite::Statement query(*ctx.DataBase, archive::orderLinesSelect().toStdString());
    db::bind(query, ":id", id.toLongLong());
    model->load(query);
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
    if (!ctx.DataBase || !orderListHasRows() || id.isEmpty())
        return;
    if (!questions::askYesNo(&ctx.mainWindow(), QStringLiteral("Текущий заказ будет безвозвратно удален! Продолжить?"),
                             questions::cautious()))
        return;
    archive::deleteOrder(*ctx.DataBase, id.toLongLong());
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
    const auto regenerate = qScopeGuard([this] { runShowingErrors([this] { ctx.GeneratePrice(QString()); }); });
    if (!yes)
        return;
    archive::moveToCurrentOrder(*ctx.DataBase, id.toLongLong());
    ctx.showCurrentOrder();
}
