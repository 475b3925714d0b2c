// The main window's controls: the menu, the tabs with their controls, the control panel and the status bar, built
// once by the constructor, and the connections of the window's own controls.

#include "app/ControlMakers.h"
#include "app/Main.h"
#include "app/MainPanels.h"
#include "app/documents/AnnouncementsTab.h"
#include "app/shell/PriceTab.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

using namespace controls;

// Builds the window's controls in a fixed order: the menu, the tab control with its six pages, the
// status bar and two timers, then the starting size. Each tab object is made with the window as
// its context, and its page is taken from it only after all six exist. Nothing is connected here;
// connectWindowHandlers does that. Neither timer is started here.
void TMainForm::buildControls()
{
    // The menu has two top-level entries, each with one action. Each action is stored in frame so
    // that connectWindowHandlers can attach its handler.
    auto* fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    fileMenu->setObjectName(QStringLiteral("N1"));
    frame.N2 = fileMenu->addAction(QStringLiteral("Выход"));
    frame.N2->setObjectName(QStringLiteral("N2"));
    auto* aboutMenu = menuBar()->addMenu(QStringLiteral("О программе"));
    aboutMenu->setObjectName(QStringLiteral("N3"));
    frame.N4 = aboutMenu->addAction(QStringLiteral("Справка"));
    frame.N4->setObjectName(QStringLiteral("N4"));
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    // The tab control fills the whole client area between the menu and the status bar, so every
    // page is laid out inside it.
    frame.PageControl1 = named(new QTabWidget(this), "PageControl1");
    setCentralWidget(frame.PageControl1);
    // The tab objects are made before any page is added. This way each one exists before the tab
    // control sees its page, and the show handlers in connectWindowHandlers can compare pages
    // against all of them.
    price_ = std::make_unique<PriceTab>(*this);
    orders_ = std::make_unique<OrdersTab>(*this);
    invoices_ = std::make_unique<InvoicesTab>(*this);
    rejections_ = std::make_unique<RejectionsTab>(*this);
    announcements_ = std::make_unique<AnnouncementsTab>(*this);
    service_ = std::make_unique<ServiceTab>(*this);
    // The order of addTab fixes the tab indexes. Price is 0, orders 1, invoices 2, rejections 3,
    // announcements 4 and service 5, so any index passed to the tab control, as by setActiveTab,
    // follows this order. QTabWidget takes ownership of each page it is given.
    frame.PageControl1->addTab(price_->page(), QStringLiteral("Прайс"));
    frame.PageControl1->addTab(orders_->page(), QStringLiteral("Заказы"));
    frame.PageControl1->addTab(invoices_->page(), QStringLiteral("Электронные накладные"));
    frame.PageControl1->addTab(rejections_->page(), QStringLiteral("Отказы по заказам"));
    frame.PageControl1->addTab(announcements_->page(), QStringLiteral("Объявления"));
    frame.PageControl1->addTab(service_->page(), QStringLiteral("Сервис"));

    // MainStatusBar replaces the default status bar. Its panels are drawn through the callback set
    // in connectWindowHandlers.
    frame.StatusBar = named(new MainStatusBar(this), "StatusBar");
    setStatusBar(frame.StatusBar);

    // Timer1 fires every second, and Timer2 every 300000 ms, that is five minutes.
    frame.Timer1 = named(new QTimer(this), "Timer1");
    frame.Timer1->setInterval(1000);
    frame.Timer2 = named(new QTimer(this), "Timer2");
    frame.Timer2->setInterval(300000);

    // The height adds the menu bar's hinted height, so the area below the menu stays 581 pixels
    // high. For example, with a 21-pixel menu bar the window is 1044 by 602. The minimum size is
    // smaller than this starting size.
    resize(1044, 581 + menuBar()->sizeHint().height());
    setMinimumSize(1000, 560);
}

// Attaches the handlers of the window's own controls. Call it after buildControls, because every
// control it touches through frame is created there.
void TMainForm::connectWindowHandlers()
{
    // The status bar does not paint its panels itself. It hands each panel's painter and rectangle
    // back to StatusBarDrawPanel.
    frame.StatusBar->setDrawPanel(
        [this](QPainter& painter, int panel, const QRect& rect) { StatusBarDrawPanel(painter, panel, rect); });
    // Each handler is wrapped by guardHandler before being connected, and the same wrapping is
    // used for every handler in this method.
    connect(frame.N2, &QAction::triggered, this, guardHandler(this, &TMainForm::N2Click));
    connect(frame.N4, &QAction::triggered, this, guardHandler(this, &TMainForm::N4Click));
    // Two slots share currentChanged. Qt calls slots in the order they were connected, so
    // PageControl1Change always runs before the page's own show handler. PageControl1Change is
    // skipped while changingTabByCode_ is set, but the show handler below still runs.
    connect(frame.PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (!changingTabByCode_)
            guardHandler(this, &TMainForm::PageControl1Change)(index);
    });
    // After PageControl1Change: the tab made current, by the operator or by code, shows itself.
    connect(frame.PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // If the index is -1, as happens when the control has no current page, widget returns
        // null. The null pointer then matches no page and nothing runs.
        QWidget* tab = frame.PageControl1->widget(index);
        // Only four pages have a show handler here. Making the price or service page current runs
        // nothing in this slot.
        if (tab == orders_->page())
            guardHandler(orders_.get(), &OrdersTab::TabSheet2Show)();
        else if (tab == invoices_->page())
            guardHandler(invoices_.get(), &InvoicesTab::TabSheet3Show)();
        else if (tab == rejections_->page())
            guardHandler(rejections_.get(), &RejectionsTab::TabSheet6Show)();
        else if (tab == announcements_->page())
            guardHandler(announcements_.get(), &AnnouncementsTab::TabSheet5Show)();
    });
    // The window filters the tab control's events in its own eventFilter before the tab control
    // handles them.
    frame.PageControl1->installEventFilter(this);
    // Timer1Timer runs on each timeout of Timer1, once it has been started.
    connect(frame.Timer1, &QTimer::timeout, this, guardHandler(this, &TMainForm::Timer1Timer));
}

// Builds the price page. On the left is a fixed-width column of three foldable category panels. On
// the right are the export, import and filter row, the price grid, and the order comment panel.
// The page is created without a parent, and it gets one when the window adds it to the tab
// control. The hidden quick-search edit and Timer3 are parented to the main window, not to the
// page.
QWidget* PriceTab::build()
{
    auto* tab = new QWidget;
    auto* layout = new QHBoxLayout(tab);

    // Left column: the three category panels.
    CategoryPanelGroup1 = named(new CategoryPanelGroup(tab), "CategoryPanelGroup1");
    // The category column keeps its 230-pixel width, so when the window is resized all extra width
    // goes to the right part.
    CategoryPanelGroup1->setFixedWidth(230);
    ControlPanel = named(new CategoryPanel(QStringLiteral("Управление"), CategoryPanelGroup1), "ControlPanel");
    PriceUpdateButton = button(ControlPanel->body(), "PriceUpdateButton", QStringLiteral("Обновить прайс"));
    GetBillButton = button(ControlPanel->body(), "GetBillButton", QStringLiteral("Получить накладные"));
    GetRejectionButton = button(ControlPanel->body(), "GetRejectionButton", QStringLiteral("Отказы"));
    SendOrderButton = button(ControlPanel->body(), "SendOrderButton", QStringLiteral("Отправить заказ"));
    OperationProgress = named(new QProgressBar(ControlPanel->body()), "OperationProgress");
    // The progress bar counts in percent, from 0 to 100, and starts empty.
    OperationProgress->setRange(0, 100);
    OperationProgress->setValue(0);
    for (QWidget* w : {static_cast<QWidget*>(PriceUpdateButton), static_cast<QWidget*>(GetBillButton),
                       static_cast<QWidget*>(GetRejectionButton), static_cast<QWidget*>(SendOrderButton)})
        ControlPanel->bodyLayout()->addWidget(w);
    // The "Прогресс" caption sits between the last button and the progress bar, matching the order
    // in which they are added to the layout.
    ControlPanel->bodyLayout()->addWidget(label(QStringLiteral("Прогресс"), ControlPanel->body()));
    ControlPanel->bodyLayout()->addWidget(OperationProgress);
    // With the groups unfolded, the left column holds all three panels at the window's default height.
    ControlPanel->bodyLayout()->setSpacing(3);

    TypeGoodsPanel = named(new CategoryPanel(QStringLiteral("Группы товаров"), CategoryPanelGroup1), "TypeGoodsPanel");
    // The list holds 13 goods groups in a fixed order, so a row's index names its group. Each item
    // is made checkable and starts unchecked.
    TypeOfGoodsList = spoken(groupList(TypeGoodsPanel->body(), "TypeOfGoodsList"), TypeGoodsPanel->caption());
    for (const char* group :
         {"Медикаменты", "Сильнодействующие и уч. лек.ср-ва", "Лекарственные травы", "БАД", "Перевязочные средства",
          "Изделия мед. назначения", "Мед.техника", "Детские товары", "Средства гигиены",
          "Парафармацевтическая продукция", "Лечебная косметика Виши", "Парфюмерия и косметика", "ЖНВЛ"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(group), TypeOfGoodsList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    TypeGoodsPanel->bodyLayout()->addWidget(TypeOfGoodsList);
    // The goods-groups panel starts folded, leaving the height to the control and description
    // panels.
    TypeGoodsPanel->setCollapsed(true);

    DescriptionGoodsPanel =
        named(new CategoryPanel(QStringLiteral("Описание товара"), CategoryPanelGroup1), "DescriptionGoodsPanel");
    GoodsDescriptionMemo =
        memo(DescriptionGoodsPanel->body(), "GoodsDescriptionMemo", QStringLiteral("Сведения о товаре"), true);
    MoreDescriptionMemo = memo(DescriptionGoodsPanel->body(), "MoreDescriptionMemo",
                               QStringLiteral("Дополнительная информация о товаре"), true);
    Label1 = named(label(QStringLiteral("Перейти на наш сайт"), DescriptionGoodsPanel->body()), "Label1");
    // Label2 shows its text as plain text, so markup in whatever is put there is not interpreted.
    // The pointing-hand cursor marks it as something to click.
    Label2 = named(new QLabel(DescriptionGoodsPanel->body()), "Label2");
    Label2->setTextFormat(Qt::PlainText);
    Label2->setCursor(Qt::PointingHandCursor);
    for (QPlainTextEdit* m : {GoodsDescriptionMemo, MoreDescriptionMemo})
        m->setMinimumHeight(36); // they give way to the goods groups, and scroll
    DescriptionGoodsPanel->bodyLayout()->addWidget(GoodsDescriptionMemo);
    DescriptionGoodsPanel->bodyLayout()->addWidget(MoreDescriptionMemo);
    DescriptionGoodsPanel->bodyLayout()->addWidget(Label1);
    DescriptionGoodsPanel->bodyLayout()->addWidget(Label2);

    // The panels are added to the group in the order control, goods groups, description.
    CategoryPanelGroup1->addPanel(ControlPanel);
    CategoryPanelGroup1->addPanel(TypeGoodsPanel);
    CategoryPanelGroup1->addPanel(DescriptionGoodsPanel);
    layout->addWidget(CategoryPanelGroup1);

    // Right part: export and import, the filter, the notices; the price grid; under it the order panel, over
    // whose left part the quick-search edit shows, below the grid (FormResize).
    auto* right = new QWidget(tab);
    // With zero margins, the right part's contents line up with the page edges instead of being
    // inset a second time.
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    PriceExportButton = button(right, "PriceExportButton", QStringLiteral("Экспорт"));
    LoadOrderBtn = button(right, "LoadOrderBtn", QStringLiteral("Импорт"));
    top->addWidget(captioned(right, PriceExportButton, QStringLiteral("Экспорт Прайса")));
    top->addWidget(captioned(right, LoadOrderBtn, QStringLiteral("Импорт заказа")));
    auto* filterBox = new QGroupBox(QStringLiteral("Фильтр прайса"), right);
    auto* filterLayout = new QVBoxLayout(filterBox);
    FiltrEdit = lineEdit(filterBox, "FiltrEdit");
    // The filter edit is held at 180 pixels, so the notice labels beside it get the remaining
    // width of the row.
    FiltrEdit->setFixedWidth(180);
    filterLayout->addWidget(FiltrEdit);
    top->addWidget(filterBox);

    // Two red notices and one blue stock notice share the top row. Only StockLabel has stretch 1,
    // so it takes whatever width the buttons and filter box leave.
    Label7 = notice(right, "Label7", Qt::red, true, 16);
    Label12 = notice(right, "Label12", Qt::red, true, 16);
    StockLabel = notice(right, "StockLabel", Qt::blue, false, 0);
    top->addWidget(Label7);
    top->addWidget(Label12);
    top->addWidget(StockLabel, 1);
    rightLayout->addLayout(top);

    PriceTableEh = grid(right, "PriceTableEh", QStringLiteral("Прайс"));
    // Stretch 1 gives the price grid all the spare height of the right part. The top row and the
    // order panel keep their natural heights.
    rightLayout->addWidget(PriceTableEh, 1);

    auto* orderPanel = new QGroupBox(QStringLiteral("Дополнительная информация о заказе"), right);
    auto* orderLayout = new QHBoxLayout(orderPanel);
    // Enter breaks lines in the comment; Tab goes on to the next control.
    MoreInfoMemo = memo(orderPanel, "MoreInfoMemo", orderPanel->title(), false);
    // The comment memo is fixed at 60 pixels high, and stretch 1 makes it take the order panel's
    // width beside the current-order button.
    MoreInfoMemo->setFixedHeight(60);
    OrderNowButton = button(orderPanel, "OrderNowButton", QStringLiteral("Текущий заказ"));
    orderLayout->addWidget(MoreInfoMemo, 1);
    orderLayout->addWidget(OrderNowButton);
    rightLayout->addWidget(orderPanel);
    layout->addWidget(right, 1);
    // TabSheet1 is the page widget itself, kept under that name alongside the other tabs' sheets.
    TabSheet1 = named(tab, "TabSheet1");

    // The quick-search edit lies on the window itself, hidden; the price grid feeds it.
    FiltrTuneEdit = named(new QLineEdit(&ctx.mainWindow()), "FiltrTuneEdit");
    FiltrTuneEdit->hide();
    // Timer3 is parented to the main window and fires every 2 seconds once started. It is not
    // started or connected here.
    Timer3 = named(new QTimer(&ctx.mainWindow()), "Timer3");
    Timer3->setInterval(2000);
    return tab;
}

// Builds the orders page: one row with the order period and six buttons, pushed left by a stretch,
// above the orders grid, which takes the rest of the height.
QWidget* OrdersTab::build()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    OrdersDateTimeStart = datePicker(tab, "OrdersDateTimeStart");
    OrdersDateTimeEnd = datePicker(tab, "OrdersDateTimeEnd");
    row->addWidget(periodBox(tab, QStringLiteral("Период заказов"), QStringLiteral("С"), OrdersDateTimeStart,
                             OrdersDateTimeEnd, QStringLiteral("заказов")));
    BackOrderButton = button(tab, "BackOrderButton", QStringLiteral("Назад"));
    DeleteOrderButton = button(tab, "DeleteOrderButton", QStringLiteral("Удалить"));
    ChangeOrderButton = button(tab, "ChangeOrderButton", QStringLiteral("Редактировать"));
    ReSendOrderButton = button(tab, "ReSendOrderButton", QStringLiteral("Отправить повторно"));
    PrintOrderButton = button(tab, "PrintOrderButton", QStringLiteral("Печать"));
    ImportOrderButton = button(tab, "ImportOrderButton", QStringLiteral("Импорт"));
    for (QPushButton* b : {BackOrderButton, DeleteOrderButton, ChangeOrderButton, ReSendOrderButton, PrintOrderButton,
                           ImportOrderButton})
        row->addWidget(b);
    row->addStretch(1);
    layout->addLayout(row);
    // The grid has stretch 1, so it takes all the height below the button row.
    ZakazyTableEh = grid(tab, "ZakazyTableEh", QStringLiteral("Заказы"));
    layout->addWidget(ZakazyTableEh, 1);
    TabSheet2 = named(tab, "TabSheet2");
    return tab;
}

// Builds the invoices page. The top row holds the period, the pricing combos and the margin box.
// The document buttons form a second row, and the invoice grid fills the rest of the page.
QWidget* InvoicesTab::build()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;

    BillDateTimeStart = datePicker(tab, "BillDateTimeStart");
    BillDateTimeEnd = datePicker(tab, "BillDateTimeEnd");
    row->addWidget(periodBox(tab, QStringLiteral("Период заказов"), QStringLiteral("С"), BillDateTimeStart,
                             BillDateTimeEnd, QStringLiteral("накладных")));

    auto* pricing = new QGroupBox(QStringLiteral("Ценообразование"), tab);
    auto* pricingLayout = new QGridLayout(pricing);
    // There are three rounding choices, and the combo starts at index 0.
    RoundTypeCombo = combo(
        pricing, "RoundTypeCombo",
        {QStringLiteral("До сотых рубля"), QStringLiteral("До десятичных рубля"), QStringLiteral("До одного рубля")},
        0);
    // There are ten price-formula choices, and the combo starts at index 3, the fourth entry.
    PriceTypeCombo =
        combo(pricing, "PriceTypeCombo",
              {QStringLiteral("ЖВ - ПРОИЗсНДС*НАЦ+ПОСТсНДС"), QStringLiteral("ЖВ - ПРОИЗбезНДС*НАЦ+ПОСТбезНДС"),
               QStringLiteral("ЖВ - ПРОИЗсНДС*НАЦ+ПОСТбезНДС"), QStringLiteral("ЖВ - ПРОИЗбезНДС*НАЦ+ПОСТсНДС"),
               QStringLiteral("Все - ПОСТсНДС*НАЦ"), QStringLiteral("Все - ПОСТбезНДС*НАЦ"),
               QStringLiteral("Все - ПРОИЗсНДС*НАЦ+ПОСТсНДС"), QStringLiteral("Все - ПРОИЗбезНДС*НАЦ+ПОСТбезНДС"),
               QStringLiteral("Все - ПРОИЗсНДС*НАЦ+ПОСТбезНДС"), QStringLiteral("Все - ПРОИЗбезНДС*НАЦ+ПОСТсНДС")},
              3);
    pricingLayout->addWidget(caption(QStringLiteral("Округление"), RoundTypeCombo), 0, 0);
    pricingLayout->addWidget(caption(QStringLiteral("Расчет цены"), PriceTypeCombo), 0, 1);
    pricingLayout->addWidget(RoundTypeCombo, 1, 0);
    pricingLayout->addWidget(PriceTypeCombo, 1, 1);
    row->addWidget(pricing);

    auto* margin = new QGroupBox(QStringLiteral("Расценка"), tab);
    auto* marginLayout = new QGridLayout(margin);
    MarginPercentSpin = spoken(named(new QSpinBox(margin), "MarginPercentSpin"), QStringLiteral("% наценки"));
    // QSpinBox allows only 0 to 99 by default. Widening the range to every int lets any percent be
    // entered, negatives included, without clamping the starting value of 20.
    MarginPercentSpin->setRange(INT_MIN, INT_MAX);
    MarginPercentSpin->setValue(20);
    MarginButton = button(margin, "MarginButton", QStringLiteral("Расценить"));
    // The pricing button starts disabled, so it cannot be pressed until something enables it.
    MarginButton->setEnabled(false);
    marginLayout->addWidget(label(QStringLiteral("% наценки"), margin), 0, 0);
    marginLayout->addWidget(MarginPercentSpin, 1, 0);
    marginLayout->addWidget(MarginButton, 1, 1);
    row->addWidget(margin);
    row->addStretch(1);
    layout->addLayout(row);
    // The document buttons get a row of their own, so that at the window's default width every control above
    // them shows its whole text.
    auto* documents = new QHBoxLayout;

    BitBtn2 = button(tab, "BitBtn2", QStringLiteral("Удалить"));
    BillExportButton = button(tab, "BillExportButton", QStringLiteral("Экспорт"));
    BillPrintButton = button(tab, "BillPrintButton", QStringLiteral("Печать"));
    PricelistPrintButton = button(tab, "PricelistPrintButton", QStringLiteral("Ценники"));
    MarginPrintButton = button(tab, "MarginPrintButton", QStringLiteral("Расценки"));
    BitBtn4 = button(tab, "BitBtn4", QStringLiteral("Сертификат"));
    BillBackButton = button(tab, "BillBackButton", QStringLiteral("Назад"));
    // Each document button is placed under a caption that repeats its own text.
    for (QPushButton* b :
         {BitBtn2, BillExportButton, BillPrintButton, PricelistPrintButton, MarginPrintButton, BitBtn4, BillBackButton})
        documents->addWidget(captioned(tab, b, b->text()));
    documents->addStretch(1);
    layout->addLayout(documents);

    // The invoice grid has stretch 1 and fills the height below the two rows of controls.
    NakladnyeTableEh = grid(tab, "NakladnyeTableEh", QStringLiteral("Электронные накладные"));
    layout->addWidget(NakladnyeTableEh, 1);
    TabSheet3 = named(tab, "TabSheet3");
    return tab;
}

// Builds the rejections page: the document period and a back button in one row, above the
// rejections grid, which takes the spare height.
QWidget* RejectionsTab::build()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    RejectDateTimeStart = datePicker(tab, "RejectDateTimeStart");
    RejectDateTimeEnd = datePicker(tab, "RejectDateTimeEnd");
    row->addWidget(periodBox(tab, QStringLiteral("Период документов"), QStringLiteral("С"), RejectDateTimeStart,
                             RejectDateTimeEnd, QStringLiteral("отказов")));
    RejectBackButton = button(tab, "RejectBackButton", QStringLiteral("Назад"));
    row->addWidget(RejectBackButton);
    row->addStretch(1);
    layout->addLayout(row);
    RejectionTableEh = grid(tab, "RejectionTableEh", QStringLiteral("Отказы по заказам"));
    layout->addWidget(RejectionTableEh, 1);
    TabSheet6 = named(tab, "TabSheet6");
    return tab;
}

// Builds the announcements page. The period box is given an empty title. The grid is fixed at 300
// pixels high, and the text memo below it takes all remaining height through stretch 1.
QWidget* AnnouncementsTab::build()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    AnnouncementDateStart = datePicker(tab, "AnnouncementDateStart");
    AnnouncementDateEnd = datePicker(tab, "AnnouncementDateEnd");
    row->addWidget(periodBox(tab, QString(), QStringLiteral("C"), AnnouncementDateStart, AnnouncementDateEnd,
                             QStringLiteral("объявлений")));
    row->addStretch(1);
    layout->addLayout(row);
    announcementGridEh = grid(tab, "announcementGridEh", QStringLiteral("Объявления"));
    announcementGridEh->setFixedHeight(300);
    layout->addWidget(announcementGridEh);
    Memo1 = memo(tab, "Memo1", QStringLiteral("Текст объявления"), true);
    layout->addWidget(Memo1, 1);
    TabSheet5 = named(tab, "TabSheet5");
    return tab;
}

// Builds the service page as a grid of panels in two columns. Row 0 holds connection and client,
// row 1 the vital-drug caps and the markup bands, and row 2 the import format and the price font
// size. An empty stretched row 3 keeps the panels at the top of the page.
QWidget* ServiceTab::build()
{
    auto* tab = new QWidget;
    auto* layout = new QGridLayout(tab);

    // Connection panel
    auto* connection = new QGroupBox(QStringLiteral("Соединение"), tab);
    auto* c = new QGridLayout(connection);
    CheckBox1 = checkBox(connection, "CheckBox1", QStringLiteral("Использовать прямой сервер"), true);
    CheckBox2 = checkBox(connection, "CheckBox2", QStringLiteral("Проверка связи"));
    CheckBox3 = checkBox(connection, "CheckBox3", QStringLiteral("Активный режим"));
    SFTPCheckBox = checkBox(connection, "SFTPCheckBox", QStringLiteral("SFTP"), true);
    SFtpPortEdit = lineEdit(connection, "SFtpPortEdit", QStringLiteral("2222"));
    SFtpAddressEdit = lineEdit(connection, "SFtpAddressEdit");
    spoken(SFtpPortEdit, QStringLiteral("SFTP-порт"));
    spoken(SFtpAddressEdit, QStringLiteral("Адрес SFTP-сервера"));
    // The proxy type has seven choices and starts at index 0. The authentication combo has five
    // choices and starts at index 1, disabled.
    ProxyType =
        combo(connection, "ProxyType",
              {QStringLiteral("Прямое"), QStringLiteral("Proxy"), QStringLiteral("Socks4"), QStringLiteral("Socks4A"),
               QStringLiteral("Socks5"), QStringLiteral("HttpProxy"), QStringLiteral("Свой Сервер")},
              0);
    ProxyAuthType = combo(connection, "ProxyAuthType",
                          {QStringLiteral("Опреляется"), QStringLiteral("Нет"), QStringLiteral("Базовая"),
                           QStringLiteral("Цифровая"), QStringLiteral("NTLM")},
                          1);
    ProxyAuthType->setEnabled(false);
    spoken(ProxyType, QStringLiteral("Тип прокси-сервера"));
    spoken(ProxyAuthType, QStringLiteral("Авторизация на прокси-сервере"));
    ProxyServerEdit = lineEdit(connection, "ProxyServerEdit");
    ProxyPortEdit = lineEdit(connection, "ProxyPortEdit");
    ProxyLoginEdit = lineEdit(connection, "ProxyLoginEdit");
    ProxyPasswordEdit = lineEdit(connection, "ProxyPasswordEdit");
    // The proxy password edit masks what is typed. This edit and the other three proxy edits all
    // start disabled.
    ProxyPasswordEdit->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {ProxyServerEdit, ProxyPortEdit, ProxyLoginEdit, ProxyPasswordEdit})
        e->setEnabled(false);
    // The connection panel's left two columns hold the four checkboxes in rows 0 to 3 and the SFTP
    // port and address in rows 4 and 5. The right two columns hold the proxy controls.
    c->addWidget(CheckBox1, 0, 0, 1, 2);
    c->addWidget(CheckBox2, 1, 0, 1, 2);
    c->addWidget(CheckBox3, 2, 0, 1, 2);
    c->addWidget(SFTPCheckBox, 3, 0, 1, 2);
    c->addWidget(label(QStringLiteral("SFTP-порт"), connection), 4, 0);
    c->addWidget(SFtpPortEdit, 4, 1);
    c->addWidget(label(QStringLiteral("Адрес"), connection), 5, 0);
    c->addWidget(SFtpAddressEdit, 5, 1);
    c->addWidget(ProxyType, 0, 2, 1, 2);
    c->addWidget(ProxyAuthType, 1, 2, 1, 2);
    const struct {
        const char* caption;
        const char* spokenName;
        QLineEdit* edit;
    } proxyFields[] = {{"Сервер", "Прокси-сервер", ProxyServerEdit},
                       {"Порт", "Порт прокси-сервера", ProxyPortEdit},
                       {"Логин", "Логин прокси-сервера", ProxyLoginEdit},
                       {"Пароль", "Пароль прокси-сервера", ProxyPasswordEdit}};
    // The proxy fields start at row 2, under the two proxy combos in rows 0 and 1. With r++ after
    // each edit, they take rows 2 to 5: server, port, login, password, level with the SFTP rows on
    // the left.
    int r = 2;
    for (const auto& field : proxyFields) {
        c->addWidget(label(QString::fromUtf8(field.caption), connection), r, 2);
        c->addWidget(spoken(field.edit, QString::fromUtf8(field.spokenName)), r++, 3);
    }
    layout->addWidget(connection, 0, 0);

    // Client panel
    auto* client = new QGroupBox(tab);
    auto* cl = new QGridLayout(client);
    cl->addWidget(label(QStringLiteral("Клиент"), client), 0, 0);
    cl->addWidget(label(QStringLiteral("Филиал"), client), 0, 1);
    ProgrammUpdateButton = button(client, "ProgrammUpdateButton", QStringLiteral("Обновление"));
    HelpButton = button(client, "HelpButton", QStringLiteral("Помощь"));
    InstructionButton = button(client, "InstructionButton", QStringLiteral("Инструкция"));
    BitBtn1 = button(client, "BitBtn1", QStringLiteral("О клиенте"));
    BitBtn3 = button(client, "BitBtn3", QStringLiteral("База данных"));
    int column = 0;
    for (QPushButton* b : {ProgrammUpdateButton, HelpButton, InstructionButton, BitBtn1, BitBtn3})
        cl->addWidget(b, 1, column++);
    UpdateCheck = checkBox(client, "UpdateCheck", QStringLiteral("Автоматическое обновление"));
    HelpCheck = checkBox(client, "HelpCheck", QStringLiteral("Альтернативная помощь"));
    BillDeleteCheckBox = checkBox(client, "BillDeleteCheckBox", QStringLiteral("Удалять накладные филиалов"));
    cl->addWidget(UpdateCheck, 2, 0, 1, 5);
    cl->addWidget(HelpCheck, 3, 0, 1, 5);
    cl->addWidget(BillDeleteCheckBox, 4, 0, 1, 5);
    layout->addWidget(client, 0, 1);

    // Vital-drug caps panel
    auto* caps = new QGroupBox(QStringLiteral("Максимальные наценки на ЖНВЛС"), tab);
    auto* cp = new QGridLayout(caps);
    MarginJVBefore50Edit = lineEdit(caps, "MarginJVBefore50Edit");
    MarginJVOver50Before500Edit = lineEdit(caps, "MarginJVOver50Before500Edit");
    MarginJVOver500Edit = lineEdit(caps, "MarginJVOver500Edit");
    const std::pair<const char*, QLineEdit*> capFields[] = {{"До 50 рублей", MarginJVBefore50Edit},
                                                            {"От 50 до 500 рублей", MarginJVOver50Before500Edit},
                                                            {"Свыше 500 рублей", MarginJVOver500Edit}};
    // r is reused from the proxy loop and must be reset. The three cap rows take rows 0 to 2,
    // which is why the price-basis caption is placed at row 3.
    r = 0;
    for (const auto& [text, edit] : capFields) {
        cp->addWidget(label(QString::fromUtf8(text), caps), r, 0);
        // Each cap edit's spoken name joins the group's title and the row's text, for example
        // "Максимальные наценки на ЖНВЛС: До 50 рублей".
        cp->addWidget(spoken(edit, caps->title() + QStringLiteral(": ") + QString::fromUtf8(text)), r++, 1);
    }
    PriceTypeForJV =
        combo(caps, "PriceTypeForJV",
              {QStringLiteral("от цены производителя без НДС"), QStringLiteral("от цены производителя с НДС"),
               QStringLiteral("от цены поставщика без НДС"), QStringLiteral("от цены поставщика с НДС")},
              0);
    // The combo can be typed into, but NoInsert keeps typed text out of its item list, so the list
    // stays at its four entries.
    PriceTypeForJV->setEditable(true);
    PriceTypeForJV->setInsertPolicy(QComboBox::NoInsert);
    cp->addWidget(caption(QStringLiteral("Выбор расчета цены на ЖНВЛС"), PriceTypeForJV), 3, 0, 1, 2);
    cp->addWidget(PriceTypeForJV, 4, 0, 1, 2);
    JVControl = checkBox(caps, "JVControl", QStringLiteral("Автоматический контроль"), true);
    cp->addWidget(JVControl, 5, 0, 1, 2);
    // Region shows plain text and starts with only its caption, "Регион:".
    Region = named(label(QStringLiteral("Регион:"), caps), "Region");
    Region->setTextFormat(Qt::PlainText);
    cp->addWidget(Region, 6, 0, 1, 2);
    layout->addWidget(caps, 1, 0);

    // Markup panel
    auto* bands = new QGroupBox(QStringLiteral("Наценки товаров"), tab);
    auto* bl = new QGridLayout(bands);
    // The edits are created in the loop, so the table holds the addresses of the member pointers
    // to fill. bandNames is read by the same index r. The two arrays must list the six bands in
    // the same order and have the same length.
    const std::pair<const char*, QLineEdit**> bandFields[] = {
        {"До 50 рублей", &MarginBefore50Edit},
        {"От 50 до 500 рублей", &MarginOver50Before500Edit},
        {"От 500 до 1000 рублей", &MarginOver500Before1000Edit},
        {"От 1000 до 3000 рублей", &MarginOver1000Before3000Edit},
        {"От 3000 до 7000 рублей", &MarginOver3000Before7000Edit},
        {"Свыше 10000 рублей", &MarginOver10000Edit},
    };
    const char* bandNames[] = {"MarginBefore50Edit",           "MarginOver50Before500Edit",
                               "MarginOver500Before1000Edit",  "MarginOver1000Before3000Edit",
                               "MarginOver3000Before7000Edit", "MarginOver10000Edit"};
    r = 0;
    // The new edit is stored back into its member, and each band edit starts disabled.
    for (const auto& [caption, edit] : bandFields) {
        *edit = lineEdit(bands, bandNames[r], QStringLiteral("20"));
        (*edit)->setEnabled(false);
        bl->addWidget(label(QString::fromUtf8(caption), bands), r, 0);
        bl->addWidget(spoken(*edit, bands->title() + QStringLiteral(": ") + QString::fromUtf8(caption)), r, 1);
        ++r;
    }
    // After the six bands, r is 6. The checkbox takes row 6, and r++ moves the price-kind caption
    // and combo to row 7.
    MarginControl = checkBox(bands, "MarginControl", QStringLiteral("Включить"));
    bl->addWidget(MarginControl, r++, 0, 1, 2);
    // There are four price kinds, the combo starts at index 3, and it starts disabled like the
    // band edits.
    KindOfPrice = combo(bands, "KindOfPrice",
                        {QStringLiteral("ПроизводительБезНДС"), QStringLiteral("ПроизводительСНДС"),
                         QStringLiteral("ЦенаБезНДС"), QStringLiteral("ЦенаСНДС")},
                        3);
    bl->addWidget(caption(QStringLiteral("Тип контроля цены"), KindOfPrice), r, 0);
    KindOfPrice->setEnabled(false);
    bl->addWidget(KindOfPrice, r, 1);
    layout->addWidget(bands, 1, 1);

    // Import and font panels
    auto* import = new QGroupBox(QStringLiteral("Формат импорта заявок"), tab);
    auto* il = new QVBoxLayout(import);
    // There are three import formats, and the combo starts at index 0, the text format.
    ImportType = combo(import, "ImportType",
                       {QStringLiteral("Текстовый формат (*.txt)"), QStringLiteral("Табличный формат (*.dbf)"),
                        QStringLiteral("Таблица Excel (*.xls)")},
                       0);
    il->addWidget(ImportType);
    layout->addWidget(import, 2, 0);

    auto* font = new QGroupBox(QStringLiteral("Размер шрифта прайса"), tab);
    auto* fl = new QHBoxLayout(font);
    // The font slider runs from 4 to 18 and starts at 8. Label3 starts with "- 8", the same
    // starting value written in that form.
    FontSize = named(new QSlider(Qt::Horizontal, font), "FontSize");
    FontSize->setRange(4, 18);
    FontSize->setValue(8);
    Label3 = named(label(QStringLiteral("- 8"), font), "Label3");
    fl->addWidget(FontSize, 1);
    fl->addWidget(Label3);
    layout->addWidget(font, 2, 1);

    // Only row 3, which is empty, stretches, so the three rows of panels keep their natural
    // heights and the extra height gathers below them.
    layout->setRowStretch(3, 1);
    TabSheet4 = named(tab, "TabSheet4");
    return tab;
}
