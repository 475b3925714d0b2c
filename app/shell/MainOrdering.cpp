// The main window's handlers of the configuration line, the price grid, the current order and the order
// archive. They read their controls, call the logic of app/shell and show the result.

#include "app/Main.h"
#include "app/exchange/Questions.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/CurrentOrder.h"
#include "app/shell/Order.h"
#include "app/shell/OrderArchive.h"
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
    GridModel* price = PriceTableEh->model();
    price::configureSortKinds(*price);
    PriceTableEh->setFilterRowVisible(true);
    PriceTableEh->setEllipsisTips(true);
    PriceTableEh->setFooterVisible(true);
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

    connect(TypeOfGoodsList, &QListWidget::itemChanged, this,
            guardHandler(this, &TMainForm::TypeOfGoodsListClickCheck));
    connect(PriceTableEh, &DataGrid::titleClicked, this, guardHandler(this, &TMainForm::PriceTableEhTitleClick));
    connect(PriceTableEh, &DataGrid::doubleClicked, this, guardHandler(this, &TMainForm::PriceTableEhDblClick));
    connect(PriceTableEh, &DataGrid::keyPressed, this, [this](int key, Qt::KeyboardModifiers, const QString& text) {
        const auto press = guardHandler(this, &TMainForm::PriceTableEhKeyPress);
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            press(QChar(13));
        else if (key == Qt::Key_Backspace)
            press(QChar(8));
        else if (text.size() == 1)
            press(text.at(0));
    });
    connect(PriceTableEh, &DataGrid::keyReleased, this, guardHandler(this, &TMainForm::PriceTableEhKeyUp));
    connect(PriceTableEh, &DataGrid::mousePressed, this, guardHandler(this, &TMainForm::PriceTableEhMouseDown));
    connect(FiltrTuneEdit, &QLineEdit::textChanged, this, guardHandler(this, &TMainForm::FiltrTuneEditChange));
    connect(Timer3, &QTimer::timeout, this, guardHandler(this, &TMainForm::Timer3Timer));
    connect(FiltrEdit, &QLineEdit::textChanged, this, guardHandler(this, &TMainForm::FiltrEditChange));
    connect(OrderNowButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::OrderNowButtonClick));

    GridModel* orders = ZakazyTableEh->model();
    orders->setFormatter(QStringLiteral("Дата"), [](const QVariant& v) { return num::showIsoDate(v.toString()); });
    ZakazyTableEh->setRowNumbers(true);
    ZakazyTableEh->setHotTrack(true);
    ZakazyTableEh->setIncrementalSearch(true);
    ZakazyTableEh->setFitColumnsToWidth(true);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == TabSheet2)
            guardHandler(this, &TMainForm::TabSheet2Show)();
    });
    connect(OrdersDateTimeStart, &QDateEdit::dateChanged, this,
            guardHandler(this, &TMainForm::OrdersDateTimeStartChange));
    connect(OrdersDateTimeEnd, &QDateEdit::dateChanged, this, guardHandler(this, &TMainForm::OrdersDateTimeEndChange));
    connect(ZakazyTableEh, &DataGrid::doubleClicked, this, guardHandler(this, &TMainForm::ZakazyTableEhDblClick));
    connect(ZakazyTableEh, &DataGrid::keyReleased, this,
            [this](int key) { guardHandler(this, &TMainForm::ZakazyTableEhKeyUp)(key); });
    connect(BackOrderButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::BackOrderButtonClick));
    connect(DeleteOrderButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::DeleteOrderButtonClick));
    connect(ChangeOrderButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::ChangeOrderButtonClick));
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
    for (int i = 0; i < TypeOfGoodsList->count(); ++i)
        ticked << (TypeOfGoodsList->item(i)->checkState() == Qt::Checked);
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
    GridModel* model = PriceTableEh->model();
    // A title click on rows that cannot have changed since they were loaded sorts them where they are: the
    // statement would give the same rows in the same order, and the sort starts from that order either way.
    const bool sortOnly =
        !FiledName.isEmpty() && !priceLoadStamp.isEmpty() && priceLoadStamp == price::loadStamp(*DataBase, sql);
    if (!sortOnly) {
        priceLoadStamp.clear();
        try {
            model->load(*DataBase, sql.toStdString());
        } catch (const SQLite::Exception&) {
            model->clear();
            ++priceFailures;
            // The price update rebuilds the grid itself. Should its own rebuild fail too, that failure is the
            // one reported; should the update load nothing, this one is.
            if (!priceUpdateAfterFailure && PriceUpdateButton->isEnabled()) {
                const quint64 loadsBefore = priceLoads;
                const quint64 failuresBefore = priceFailures;
                {
                    priceUpdateAfterFailure = true;
                    const auto reset = qScopeGuard([this] { priceUpdateAfterFailure = false; });
                    showMessage(QStringLiteral("Поменялась структура базы данных необходимо обновить прайс лист"));
                    PriceUpdateButton->click();
                }
                if (priceLoads != loadsBefore || priceFailures != failuresBefore)
                    return;
            }
            throw;
        }
        priceLoadStamp = price::loadStamp(*DataBase, sql);
        ++priceLoads;
    }

    price::applySort(*model, FiledName, PriceTableEhTag);
    if (model->totalRowCount() == 0) {
        Order(QStringLiteral("0"));
        return;
    }
    PriceTableEh->setEllipsisTips(true);
    PriceTableEh->setColumnLayout(price::priceLayout(pharmacyPrice));
    if (PriceRecNo > 0)
        PriceTableEh->setCurrentRow(PriceRecNo);
}

void TMainForm::TypeOfGoodsListClickCheck()
{
    GeneratePrice(QString());
}

void TMainForm::PriceTableEhTitleClick(int column)
{
    GridModel* model = PriceTableEh->model();
    const int current = PriceTableEh->currentRow();
    const QString code = current >= 0 ? model->text(current, kCode) : QString();
    PriceTableEhTag = column;
    const Qt::SortOrder order = price::nextSortOrder(model->isTitleBold(column), model->shownTitle(column));
    GeneratePrice(price::sortArgument(model->columnName(column), order));
    if (current < 0)
        return;
    const int row = model->findText(model->column(kCode), code);
    if (row >= 0)
        PriceTableEh->setCurrentRow(row);
}

void TMainForm::putCurrentProductIntoOrder()
{
    if (!DataBase || PriceTableEh->rowCount() == 0)
        return;
    const int row = std::max(PriceTableEh->currentRow(), 0);
    const QString code = PriceTableEh->model()->text(row, kCode);
    PriceRecNo = row;
    currentorder::addProduct(*DataBase, code);
    Order(code);
    if (OrderForm)
        OrderForm->exec();
}

void TMainForm::PriceTableEhDblClick()
{
    putCurrentProductIntoOrder();
}

void TMainForm::PriceTableEhKeyPress(QChar key)
{
    if (PriceTableEh->rowCount() == 0)
        return;
    if (key.unicode() == 13) {
        putCurrentProductIntoOrder();
    } else if (key.unicode() == 8) {
        QString text = FiltrTuneEdit->text();
        text.chop(1);
        FiltrTuneEdit->setText(text);
    } else if (key.unicode() > 42) {
        FiltrTuneEdit->setText(FiltrTuneEdit->text() + key);
        FiltrTuneEdit->show();
        FiltrTuneEdit->raise();
        Timer3->start();
    }
}

void TMainForm::FiltrTuneEditChange(const QString& text)
{
    if (text.isEmpty())
        return;
    const int row = PriceTableEh->model()->findPrefix(PriceTableEh->model()->column(kName), text);
    if (row >= 0)
        PriceTableEh->setCurrentRow(row);
    Timer3->start(2000);
}

void TMainForm::Timer3Timer()
{
    FiltrTuneEdit->clear();
    Timer3->stop();
    FiltrTuneEdit->hide();
}

void TMainForm::FiltrEditChange(const QString& text)
{
    PriceTableEh->model()->setFilter(kName, text, FilterMode::Contains);
}

void TMainForm::showProductDescription()
{
    if (PriceTableEh->rowCount() == 0)
        return;
    const int row = std::max(PriceTableEh->currentRow(), 0);
    GridModel* model = PriceTableEh->model();
    const price::Description d = price::describe([&](const QString& alias) { return model->value(row, alias); });
    GoodsDescriptionMemo->setPlainText(d.goods.join(u'\n'));
    MoreDescriptionMemo->setPlainText(d.more.join(u'\n'));
    StockLabel->setText(d.stock);
    if (!d.stock.isEmpty())
        StockLabel->setStyleSheet(QStringLiteral("color: %1;").arg(winColor(price::kStockColor).name()));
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
    if (!OrderForm || !DataBase)
        return;
    OrderForm->reload(*DataBase, currentorder::orderSelect(SqlCondition()), code);
}

void TMainForm::OrderNowButtonClick()
{
    Order(QStringLiteral("0"));
    if (OrderForm)
        OrderForm->exec();
}

// ---------------------------------------------------------------------------------------------------------
// Order archive

void TMainForm::OrderBase()
{
    if (!DataBase)
        return;
    GridModel* model = ZakazyTableEh->model();
    SQLite::Statement query(*DataBase, archive::orderListSelect().toStdString());
    archive::bindRange(query, OrdersDateTimeStart->date(), OrdersDateTimeEnd->date());
    model->load(query);
    orderLinesShown = false;
    openedOrder.clear();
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

void TMainForm::TabSheet2Show()
{
    OrderBase();
}

void TMainForm::OrdersDateTimeStartChange()
{
    OrderBase();
}

void TMainForm::OrdersDateTimeEndChange()
{
    OrderBase();
}

QString TMainForm::currentArchivedOrder() const
{
    if (orderLinesShown)
        return openedOrder;
    const int row = ZakazyTableEh->currentRow();
    return row >= 0 ? ZakazyTableEh->model()->text(row, kNumber) : QString();
}

bool TMainForm::orderListHasRows() const
{
    return orderLinesShown || ZakazyTableEh->rowCount() > 0;
}

void TMainForm::openArchivedOrder()
{
    if (!DataBase || !orderListHasRows())
        return;
    const QString id = currentArchivedOrder();
    GridModel* model = ZakazyTableEh->model();
    SQLite::Statement query(*DataBase, archive::orderLinesSelect().toStdString());
    db::bind(query, ":id", id.toLongLong());
    model->load(query);
    orderLinesShown = true;
    openedOrder = id;
    ZakazyTableEh->setColumnLayout(archive::orderLinesLayout());
    model->setFooterText(model->column(kName), QStringLiteral("Итого:"), Qt::AlignHCenter);
    model->setFooterSum(model->column(QStringLiteral("Колво")));
    model->setFooterSum(model->column(QStringLiteral("Сумма")));
    ZakazyTableEh->setFooterVisible(true);
}

void TMainForm::ZakazyTableEhDblClick()
{
    OrderOpened = true;
    openArchivedOrder();
}

void TMainForm::ZakazyTableEhKeyUp(int key)
{
    OrderOpened = true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        openArchivedOrder();
    else if (key == Qt::Key_Escape && orderListHasRows())
        BackOrderButton->click();
}

void TMainForm::BackOrderButtonClick()
{
    OrderBase();
    OrderOpened = false;
}

void TMainForm::DeleteOrderButtonClick()
{
    const QString id = currentArchivedOrder();
    if (!DataBase || !orderListHasRows() || id.isEmpty())
        return;
    if (!questions::askYesNo(this, QStringLiteral("Текущий заказ будет безвозвратно удален! Продолжить?"),
                             questions::cautious()))
        return;
    archive::deleteOrder(*DataBase, id.toLongLong());
    OrderBase();
}

void TMainForm::ChangeOrderButtonClick()
{
    const QString id = currentArchivedOrder();
    if (!DataBase || !orderListHasRows() || id.isEmpty())
        return;
    const bool yes =
        questions::askYesNo(this,
                            QStringLiteral("При редактировании текущий заказ будет перемещен в новый заказ "
                                           "для последующей отправки! Продолжить?"),
                            questions::cautious());
    // Whatever happens to the move, the price grid is rebuilt, as after every answer.
    const auto regenerate = qScopeGuard([this] { runShowingErrors([this] { GeneratePrice(QString()); }); });
    if (!yes)
        return;
    archive::moveToCurrentOrder(*DataBase, id.toLongLong());
    Order(QStringLiteral("0"));
    if (OrderForm)
        OrderForm->exec();
}
