/*
 * Runs the modal window of the current order: a colour legend, a grid of the order's lines,
 * buttons and a single-shot timer, with the grid's keys, the timer and the buttons wired to the
 * handlers below. reload() fills the grid from a query and keeps the database and SQL, which
 * typing, clearing and printing need; until the first reload those handlers do nothing. A digit or
 * erase key hands the current line to the QuantityTyping object, restarts Timer1 (whose timeout
 * stops the typing), then reloads the grid and keeps the cursor on the same row. Row colours come
 * from currentorder::rowColor and name-cell icons from price::iconPlacement over images_. Each
 * close reaches done(), which runs the `closed` callback first.
 */
#include "app/shell/Order.h"

#include "app/exchange/Questions.h"
#include "app/shell/PriceQuery.h"
#include "app/shell/ProductIcons.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

namespace
{

// The timer sits in a shared_ptr captured by the lambda, so it lives as long as any copy of the
// clock; each call gives the milliseconds since this function ran.
currentorder::QuantityTyping::Clock monotonicClock()
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [started] { return started->elapsed(); };
}

// An invalid colour makes an empty slot the size of a product icon instead of a colour swatch; the
// caller gets that label through `iconOut` and fills it later (FormShow sets LegendIcon's pixmap).
QWidget* legendEntry(QWidget* parent, const QColor& color, const QString& text, QLabel** iconOut = nullptr)
{
    auto* entry = new QWidget(parent);
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel(entry);
    if (color.isValid()) {
        swatch->setFixedSize(14, 14);
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, color);
        swatch->setPalette(palette);
    } else {
        swatch->setFixedSize(producticons::kWidth, producticons::kHeight);
    }
    if (iconOut)
        *iconOut = swatch;
    auto* label = new QLabel(text, entry);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(swatch);
    layout->addWidget(label);
    layout->addStretch();
    return entry;
}

} // namespace

// An empty `clock` falls back to monotonicClock(), so typing_ always has a clock.
TOrderForm::TOrderForm(QWidget* parent, std::function<void()> closed, currentorder::QuantityTyping::Clock clock)
    : QDialog(parent), typing_(clock ? std::move(clock) : monotonicClock()), closed_(std::move(closed))
{
    setObjectName(QStringLiteral("OrderForm"));
    setWindowTitle(QStringLiteral("Текущий заказ"));
    setModal(true);
    resize(820, 520);

    auto* layout = new QVBoxLayout(this);
    auto* legend = new QHBoxLayout;
    legend->addWidget(legendEntry(this, winColor(255), QStringLiteral("Не указно количество")));
    legend->addWidget(legendEntry(this, winColor(947949), QStringLiteral("Количество меньше лимита")));
    legend->addWidget(legendEntry(this, winColor(16760576), QStringLiteral("Требует холода")));
    // LegendIcon is set through the out-parameter here, before the next line uses it.
    legend->addWidget(legendEntry(this, QColor(), QStringLiteral("Маркированный товар"), &LegendIcon));
    LegendIcon->setObjectName(QStringLiteral("LegendIcon"));
    layout->addLayout(legend);

    ZakazNowEh = new DataGrid(this);
    ZakazNowEh->setObjectName(QStringLiteral("ZakazNowEh"));
    ZakazNowEh->setTableName(windowTitle());
    ZakazNowEh->setRowNumbers(true);
    ZakazNowEh->setFooterColor(QColor(128, 0, 0));
    layout->addWidget(ZakazNowEh, 1);

    auto* buttons = new QHBoxLayout;
    // autoDefault is off so that no button becomes the dialog's default and takes Return, which
    // the grid's key handler uses to close the window.
    const auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    OrderNowPrintButton = button("OrderNowPrintButton", QStringLiteral("Печать"));
    OrderNowExportButton = button("OrderNowExportButton", QStringLiteral("Экспорт"));
    OrderNowExportButton->setEnabled(false);
    Button1 = button("Button1", QStringLiteral("Очистить все"));
    buttons->addStretch();
    Button2 = button("Button2", QStringLiteral("Отправить заказ"));
    Button2->hide();
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One shot lasting the typing window: each keystroke restarts it, so it fires only kWindowMs
    // after the last key.
    Timer1->setInterval(int(currentorder::QuantityTyping::kWindowMs));
    Timer1->setSingleShot(true);

    connect(ZakazNowEh, &DataGrid::keyPressed, this, [this](int key, Qt::KeyboardModifiers mods, const QString&) {
        // A shortcut with a digit is not a typed quantity.
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return;
        guardHandler(this, &TOrderForm::ZakazNowEhKeyDown)(key);
    });
    connect(Timer1, &QTimer::timeout, this, guardHandler(this, &TOrderForm::Timer1Timer));
    connect(Button1, &QPushButton::clicked, this, guardHandler(this, &TOrderForm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardHandler(this, &TOrderForm::Button2Click));
    connect(OrderNowPrintButton, &QPushButton::clicked, this,
            guardHandler(this, &TOrderForm::OrderNowPrintButtonClick));

    GridModel* model = ZakazNowEh->model();
    // Recomputed per row from its Холод, Мин\заказ and Колво values; when rowColor gives no
    // colour, the row keeps its default background.
    model->setRowStyler([model](int row, CellStyle& style) {
        const auto color = currentorder::rowColor(model->value(row, QStringLiteral("Холод")),
                                                  model->value(row, QStringLiteral("Мин\\заказ")),
                                                  model->value(row, QStringLiteral("Колво")));
        if (color)
            style.background = winColor(*color);
    });
    // Only the name column is decorated, and only once both icons exist, since indexes 0 (marked
    // goods) and 1 (special item) are read.
    model->setCellDecorator([this, model](int row, int column) {
        CellDecoration decoration;
        if (model->columnName(column) != u"Наименование" || images_.size() < 2)
            return decoration;
        const auto placement = price::iconPlacement(model->value(row, QStringLiteral("deficit")),
                                                    model->value(row, QStringLiteral("mark")));
        if (placement.specialX)
            decoration.icons.push_back({images_[1], *placement.specialX});
        if (placement.markedX)
            decoration.icons.push_back({images_[0], *placement.markedX});
        decoration.textIndent = placement.textIndent;
        return decoration;
    });
    // Comes last because setImageList refreshes styles, which needs the styler and decorator set
    // above.
    setImageList(producticons::imageList());
}

TOrderForm::~TOrderForm() = default;

void TOrderForm::setImageList(const QList<QPixmap>& images)
{
    images_ = images;
    ZakazNowEh->model()->refreshStyles();
}

// The grid is loaded first and the column layout applied after it. For a code other than "0" that
// is not in the grid, the last line becomes current: with 5 rows, row 4. The footer sums Колво and
// Сумма under the label "Итого:".
void TOrderForm::reload(SQLite::Database& database, const QString& sql, const QString& code)
{
    database_ = &database;
    sql_ = sql;
    GridModel* model = ZakazNowEh->model();
    SQLite::Statement query(database, sql.toStdString());
    model->load(query);
    ZakazNowEh->setColumnLayout(currentorder::orderLayout());
    if (code != u"0") {
        const int row = model->findText(model->column(QStringLiteral("Код")), code);
        ZakazNowEh->setCurrentRow(row >= 0 ? row : model->rowCount() - 1);
    }
    model->setFooterText(model->column(QStringLiteral("Наименование")), QStringLiteral("Итого:"), Qt::AlignHCenter);
    model->setFooterSum(model->column(QStringLiteral("Колво")));
    model->setFooterSum(model->column(QStringLiteral("Сумма")));
    ZakazNowEh->setFooterVisible(true);
}

void TOrderForm::ZakazNowEhKeyDown(int key)
{
    // These keys close the window before any other check, so they work even before the first
    // reload.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        close();
        return;
    }
    if (!database_ || ZakazNowEh->rowCount() == 0)
        return;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    const bool erase = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    if (!digit && !erase)
        return;

    GridModel* model = ZakazNowEh->model();
    // With no current row (-1), the typing goes to the first line.
    const int row = std::max(ZakazNowEh->currentRow(), 0);
    // The line's id, quantity and price are taken before typing, because the reload below replaces
    // the grid's contents.
    const currentorder::QuantityTyping::Line line{model->value(row, currentorder::kRowId).toLongLong(),
                                                  model->value(row, QStringLiteral("Колво")),
                                                  model->value(row, QStringLiteral("Цена"))};
    runShowingErrors([&] {
        // The window's timer mirrors the 3 s of the typing rule; it ends the typing when nothing follows.
        Timer1->start();
        if (digit)
            typing_.digit(*database_, line, key - Qt::Key_0);
        else
            typing_.erase(*database_, line);
    });
    // "0" makes reload pick no row; the row index is set back afterwards so the cursor stays where
    // the operator typed.
    reload(*database_, sql_, QStringLiteral("0"));
    ZakazNowEh->setCurrentRow(row);
}

// The typing has ended; the next digit is handled by QuantityTyping with no typing in progress.
void TOrderForm::Timer1Timer()
{
    Timer1->stop();
    typing_.stop();
}

// After the operator confirms, the order is emptied in the database, any typing in progress is
// stopped and the grid is emptied without running the query again.
void TOrderForm::Button1Click()
{
    if (!database_)
        return;
    if (!questions::askYesNo(this, QStringLiteral("Вы действительно хотите удалить все позиции из заказа?"),
                             questions::cautious(windowTitle())))
        return;
    currentorder::clear(*database_);
    typing_.stop();
    ZakazNowEh->model()->clear();
}

void TOrderForm::Button2Click()
{
    close();
}

// Passes the page and position straight to the shared report code.
void TOrderForm::ReportZagolovok(ReportPage& page, double top)
{
    currentorder::ReportZagolovok(page, top);
}

void TOrderForm::ReportLineShape(ReportPage& page, double top, int number, const currentorder::PrintLine& line)
{
    currentorder::ReportLineShape(page, top, number, line);
}

// The printout is built from the lines read back from the database, not from the grid, and is
// dated today.
void TOrderForm::OrderNowPrintButtonClick()
{
    if (!database_ || ZakazNowEh->rowCount() == 0)
        return;
    ReportPreview::showModal(currentorder::buildPrintout(currentorder::printLines(*database_), QDate::currentDate()),
                             this);
}

// Runs on every show, so the legend icon follows the current images_.
void TOrderForm::FormShow()
{
    ZakazNowEh->setFocus();
    if (!images_.isEmpty())
        LegendIcon->setPixmap(images_[0]);
}

void TOrderForm::FormClose()
{
    if (closed_)
        closed_();
}

// The base handler runs first, then the window's own show steps.
void TOrderForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// accept, reject and closing the window all end in done(), so `closed` runs once for each close,
// before the dialog finishes.
void TOrderForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}
