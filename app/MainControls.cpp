// The main window's controls: the menu, the tabs with their controls, the control panel and the status bar, built
// once by the constructor.

#include "app/Main.h"
#include "app/MainPanels.h"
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

namespace
{

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    return named(new QPushButton(text, parent), name);
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* box = named(new QComboBox(parent), name);
    box->addItems(items);
    box->setCurrentIndex(index);
    return box;
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* edit = named(new QDateEdit(QDate::currentDate(), parent), name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return edit;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text = QString())
{
    return named(new QLineEdit(text, parent), name);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked = false)
{
    auto* box = named(new QCheckBox(text, parent), name);
    box->setChecked(checked);
    return box;
}

QLabel* label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// A pair of period pickers with their captions, as every list tab has one.
QWidget* periodBox(QWidget* parent, const QString& title, const QString& fromCaption, QDateEdit* start, QDateEdit* end)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(label(fromCaption, box));
    layout->addWidget(start);
    layout->addWidget(label(QStringLiteral("По"), box));
    layout->addWidget(end);
    return box;
}

QLabel* notice(QWidget* parent, const char* name, const QColor& color, bool bold, int pixelSize)
{
    auto* l = named(new QLabel(parent), name);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setBold(bold);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

} // namespace

void TMainForm::buildControls()
{
    auto* fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    fileMenu->setObjectName(QStringLiteral("N1"));
    N2 = fileMenu->addAction(QStringLiteral("Выход"));
    N2->setObjectName(QStringLiteral("N2"));
    auto* aboutMenu = menuBar()->addMenu(QStringLiteral("О программе"));
    aboutMenu->setObjectName(QStringLiteral("N3"));
    N4 = aboutMenu->addAction(QStringLiteral("Справка"));
    N4->setObjectName(QStringLiteral("N4"));
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    setCentralWidget(PageControl1);
    TabSheet1 = named(buildPriceTab(), "TabSheet1");
    TabSheet2 = named(buildOrdersTab(), "TabSheet2");
    TabSheet3 = named(buildBillsTab(), "TabSheet3");
    TabSheet6 = named(buildRejectionsTab(), "TabSheet6");
    TabSheet5 = named(buildAnnouncementsTab(), "TabSheet5");
    TabSheet4 = named(buildServiceTab(), "TabSheet4");
    PageControl1->addTab(TabSheet1, QStringLiteral("Прайс"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Заказы"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Электронные накладные"));
    PageControl1->addTab(TabSheet6, QStringLiteral("Отказы по заказам"));
    PageControl1->addTab(TabSheet5, QStringLiteral("Объявления"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Сервис"));

    StatusBar = named(new MainStatusBar(this), "StatusBar");
    setStatusBar(StatusBar);

    // The quick-search edit lies on the window itself, hidden; the price grid feeds it.
    FiltrTuneEdit = named(new QLineEdit(this), "FiltrTuneEdit");
    FiltrTuneEdit->hide();

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    Timer2 = named(new QTimer(this), "Timer2");
    Timer2->setInterval(300000);
    Timer3 = named(new QTimer(this), "Timer3");
    Timer3->setInterval(2000);

    resize(1044, 581 + menuBar()->sizeHint().height());
    setMinimumSize(1000, 560);
}

QWidget* TMainForm::buildPriceTab()
{
    auto* tab = new QWidget;
    auto* layout = new QHBoxLayout(tab);

    // Left column: the three category panels.
    CategoryPanelGroup1 = named(new CategoryPanelGroup(tab), "CategoryPanelGroup1");
    CategoryPanelGroup1->setFixedWidth(230);
    ControlPanel = named(new CategoryPanel(QStringLiteral("Управление"), CategoryPanelGroup1), "ControlPanel");
    PriceUpdateButton = button(ControlPanel->body(), "PriceUpdateButton", QStringLiteral("Обновить прайс"));
    GetBillButton = button(ControlPanel->body(), "GetBillButton", QStringLiteral("Получить накладные"));
    GetRejectionButton = button(ControlPanel->body(), "GetRejectionButton", QStringLiteral("Отказы"));
    SendOrderButton = button(ControlPanel->body(), "SendOrderButton", QStringLiteral("Отправить заказ"));
    OperationProgress = named(new QProgressBar(ControlPanel->body()), "OperationProgress");
    OperationProgress->setRange(0, 100);
    OperationProgress->setValue(0);
    for (QWidget* w : {static_cast<QWidget*>(PriceUpdateButton), static_cast<QWidget*>(GetBillButton),
                       static_cast<QWidget*>(GetRejectionButton), static_cast<QWidget*>(SendOrderButton)})
        ControlPanel->bodyLayout()->addWidget(w);
    ControlPanel->bodyLayout()->addWidget(label(QStringLiteral("Прогресс"), ControlPanel->body()));
    ControlPanel->bodyLayout()->addWidget(OperationProgress);

    TypeGoodsPanel = named(new CategoryPanel(QStringLiteral("Группы товаров"), CategoryPanelGroup1), "TypeGoodsPanel");
    TypeOfGoodsList = named(new QListWidget(TypeGoodsPanel->body()), "TypeOfGoodsList");
    for (const char* group :
         {"Медикаменты", "Сильнодействующие и уч. лек.ср-ва", "Лекарственные травы", "БАД", "Перевязочные средства",
          "Изделия мед. назначения", "Мед.техника", "Детские товары", "Средства гигиены",
          "Парафармацевтическая продукция", "Лечебная косметика Виши", "Парфюмерия и косметика", "ЖНВЛ"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(group), TypeOfGoodsList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    TypeGoodsPanel->bodyLayout()->addWidget(TypeOfGoodsList);
    TypeGoodsPanel->setCollapsed(true);

    DescriptionGoodsPanel =
        named(new CategoryPanel(QStringLiteral("Описание товара"), CategoryPanelGroup1), "DescriptionGoodsPanel");
    GoodsDescriptionMemo = named(new QPlainTextEdit(DescriptionGoodsPanel->body()), "GoodsDescriptionMemo");
    GoodsDescriptionMemo->setReadOnly(true);
    MoreDescriptionMemo = named(new QPlainTextEdit(DescriptionGoodsPanel->body()), "MoreDescriptionMemo");
    MoreDescriptionMemo->setReadOnly(true);
    Label1 = named(label(QStringLiteral("Перейти на наш сайт"), DescriptionGoodsPanel->body()), "Label1");
    Label2 = named(new QLabel(DescriptionGoodsPanel->body()), "Label2");
    Label2->setTextFormat(Qt::PlainText);
    Label2->setCursor(Qt::PointingHandCursor);
    DescriptionGoodsPanel->bodyLayout()->addWidget(GoodsDescriptionMemo);
    DescriptionGoodsPanel->bodyLayout()->addWidget(MoreDescriptionMemo);
    DescriptionGoodsPanel->bodyLayout()->addWidget(Label1);
    DescriptionGoodsPanel->bodyLayout()->addWidget(Label2);

    CategoryPanelGroup1->addPanel(ControlPanel);
    CategoryPanelGroup1->addPanel(TypeGoodsPanel);
    CategoryPanelGroup1->addPanel(DescriptionGoodsPanel);
    layout->addWidget(CategoryPanelGroup1);

    // Right part: order panel, export and import, filter, notices, the price grid.
    auto* right = new QWidget(tab);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* orderPanel = new QGroupBox(QStringLiteral("Дополнительная информация о заказе"), right);
    auto* orderLayout = new QHBoxLayout(orderPanel);
    MoreInfoMemo = named(new QPlainTextEdit(orderPanel), "MoreInfoMemo");
    MoreInfoMemo->setFixedHeight(48);
    OrderNowButton = button(orderPanel, "OrderNowButton", QStringLiteral("Текущий заказ"));
    orderLayout->addWidget(MoreInfoMemo, 1);
    orderLayout->addWidget(OrderNowButton);
    top->addWidget(orderPanel, 1);

    const auto captioned = [right](QPushButton* b, const QString& caption) {
        auto* box = new QWidget(right);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(2, 0, 2, 0);
        l->addWidget(b);
        auto* c = label(caption, box);
        c->setAlignment(Qt::AlignHCenter);
        l->addWidget(c);
        return box;
    };
    PriceExportButton = button(right, "PriceExportButton", QStringLiteral("Экспорт"));
    LoadOrderBtn = button(right, "LoadOrderBtn", QStringLiteral("Импорт"));
    top->addWidget(captioned(PriceExportButton, QStringLiteral("Экспорт Прайса")));
    top->addWidget(captioned(LoadOrderBtn, QStringLiteral("Импорт заказа")));
    auto* filterBox = new QGroupBox(QStringLiteral("Фильтр прайса"), right);
    auto* filterLayout = new QVBoxLayout(filterBox);
    FiltrEdit = lineEdit(filterBox, "FiltrEdit");
    FiltrEdit->setFixedWidth(180);
    filterLayout->addWidget(FiltrEdit);
    top->addWidget(filterBox);
    rightLayout->addLayout(top);

    auto* notices = new QHBoxLayout;
    Label7 = notice(right, "Label7", Qt::red, true, 16);
    Label12 = notice(right, "Label12", Qt::red, true, 16);
    StockLabel = notice(right, "StockLabel", Qt::blue, false, 0);
    notices->addWidget(Label7);
    notices->addWidget(Label12);
    notices->addWidget(StockLabel, 1);
    rightLayout->addLayout(notices);

    PriceTableEh = named(new DataGrid(right), "PriceTableEh");
    rightLayout->addWidget(PriceTableEh, 1);
    layout->addWidget(right, 1);
    return tab;
}

QWidget* TMainForm::buildOrdersTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    OrdersDateTimeStart = datePicker(tab, "OrdersDateTimeStart");
    OrdersDateTimeEnd = datePicker(tab, "OrdersDateTimeEnd");
    row->addWidget(
        periodBox(tab, QStringLiteral("Период заказов"), QStringLiteral("С"), OrdersDateTimeStart, OrdersDateTimeEnd));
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
    ZakazyTableEh = named(new DataGrid(tab), "ZakazyTableEh");
    layout->addWidget(ZakazyTableEh, 1);
    return tab;
}

QWidget* TMainForm::buildBillsTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;

    BillDateTimeStart = datePicker(tab, "BillDateTimeStart");
    BillDateTimeEnd = datePicker(tab, "BillDateTimeEnd");
    row->addWidget(
        periodBox(tab, QStringLiteral("Период заказов"), QStringLiteral("С"), BillDateTimeStart, BillDateTimeEnd));

    auto* pricing = new QGroupBox(QStringLiteral("Ценообразование"), tab);
    auto* pricingLayout = new QGridLayout(pricing);
    RoundTypeCombo = combo(
        pricing, "RoundTypeCombo",
        {QStringLiteral("До сотых рубля"), QStringLiteral("До десятичных рубля"), QStringLiteral("До одного рубля")},
        0);
    PriceTypeCombo =
        combo(pricing, "PriceTypeCombo",
              {QStringLiteral("ЖВ - ПРОИЗсНДС*НАЦ+ПОСТсНДС"), QStringLiteral("ЖВ - ПРОИЗбезНДС*НАЦ+ПОСТбезНДС"),
               QStringLiteral("ЖВ - ПРОИЗсНДС*НАЦ+ПОСТбезНДС"), QStringLiteral("ЖВ - ПРОИЗбезНДС*НАЦ+ПОСТсНДС"),
               QStringLiteral("Все - ПОСТсНДС*НАЦ"), QStringLiteral("Все - ПОСТбезНДС*НАЦ"),
               QStringLiteral("Все - ПРОИЗсНДС*НАЦ+ПОСТсНДС"), QStringLiteral("Все - ПРОИЗбезНДС*НАЦ+ПОСТбезНДС"),
               QStringLiteral("Все - ПРОИЗсНДС*НАЦ+ПОСТбезНДС"), QStringLiteral("Все - ПРОИЗбезНДС*НАЦ+ПОСТсНДС")},
              3);
    pricingLayout->addWidget(label(QStringLiteral("Округление"), pricing), 0, 0);
    pricingLayout->addWidget(label(QStringLiteral("Расчет цены"), pricing), 0, 1);
    pricingLayout->addWidget(RoundTypeCombo, 1, 0);
    pricingLayout->addWidget(PriceTypeCombo, 1, 1);
    row->addWidget(pricing);

    auto* margin = new QGroupBox(QStringLiteral("Расценка"), tab);
    auto* marginLayout = new QGridLayout(margin);
    MarginPercentSpin = named(new QSpinBox(margin), "MarginPercentSpin");
    MarginPercentSpin->setRange(INT_MIN, INT_MAX);
    MarginPercentSpin->setValue(20);
    MarginButton = button(margin, "MarginButton", QStringLiteral("Расценить"));
    MarginButton->setEnabled(false);
    marginLayout->addWidget(label(QStringLiteral("% наценки"), margin), 0, 0);
    marginLayout->addWidget(MarginPercentSpin, 1, 0);
    marginLayout->addWidget(MarginButton, 1, 1);
    row->addWidget(margin);

    const auto captioned = [tab](QPushButton* b, const QString& caption) {
        auto* box = new QWidget(tab);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(2, 0, 2, 0);
        l->addWidget(b);
        auto* c = label(caption, box);
        c->setAlignment(Qt::AlignHCenter);
        l->addWidget(c);
        return box;
    };
    BitBtn2 = button(tab, "BitBtn2", QStringLiteral("Удалить"));
    BillExportButton = button(tab, "BillExportButton", QStringLiteral("Экспорт"));
    BillPrintButton = button(tab, "BillPrintButton", QStringLiteral("Печать"));
    PricelistPrintButton = button(tab, "PricelistPrintButton", QStringLiteral("Ценники"));
    MarginPrintButton = button(tab, "MarginPrintButton", QStringLiteral("Расценки"));
    BitBtn4 = button(tab, "BitBtn4", QStringLiteral("Сертификат"));
    BillBackButton = button(tab, "BillBackButton", QStringLiteral("Назад"));
    for (QPushButton* b :
         {BitBtn2, BillExportButton, BillPrintButton, PricelistPrintButton, MarginPrintButton, BitBtn4, BillBackButton})
        row->addWidget(captioned(b, b->text()));
    row->addStretch(1);
    layout->addLayout(row);

    NakladnyeTableEh = named(new DataGrid(tab), "NakladnyeTableEh");
    layout->addWidget(NakladnyeTableEh, 1);
    return tab;
}

QWidget* TMainForm::buildRejectionsTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    RejectDateTimeStart = datePicker(tab, "RejectDateTimeStart");
    RejectDateTimeEnd = datePicker(tab, "RejectDateTimeEnd");
    row->addWidget(periodBox(tab, QStringLiteral("Период документов"), QStringLiteral("С"), RejectDateTimeStart,
                             RejectDateTimeEnd));
    RejectBackButton = button(tab, "RejectBackButton", QStringLiteral("Назад"));
    row->addWidget(RejectBackButton);
    row->addStretch(1);
    layout->addLayout(row);
    RejectionTableEh = named(new DataGrid(tab), "RejectionTableEh");
    layout->addWidget(RejectionTableEh, 1);
    return tab;
}

QWidget* TMainForm::buildAnnouncementsTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    AnnouncementDateStart = datePicker(tab, "AnnouncementDateStart");
    AnnouncementDateEnd = datePicker(tab, "AnnouncementDateEnd");
    row->addWidget(periodBox(tab, QString(), QStringLiteral("C"), AnnouncementDateStart, AnnouncementDateEnd));
    row->addStretch(1);
    layout->addLayout(row);
    announcementGridEh = named(new DataGrid(tab), "announcementGridEh");
    announcementGridEh->setFixedHeight(300);
    layout->addWidget(announcementGridEh);
    Memo1 = named(new QPlainTextEdit(tab), "Memo1");
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1, 1);
    return tab;
}

QWidget* TMainForm::buildServiceTab()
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
    ProxyServerEdit = lineEdit(connection, "ProxyServerEdit");
    ProxyPortEdit = lineEdit(connection, "ProxyPortEdit");
    ProxyLoginEdit = lineEdit(connection, "ProxyLoginEdit");
    ProxyPasswordEdit = lineEdit(connection, "ProxyPasswordEdit");
    ProxyPasswordEdit->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {ProxyServerEdit, ProxyPortEdit, ProxyLoginEdit, ProxyPasswordEdit})
        e->setEnabled(false);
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
    const std::pair<const char*, QLineEdit*> proxyFields[] = {
        {"Сервер", ProxyServerEdit}, {"Порт", ProxyPortEdit}, {"Логин", ProxyLoginEdit}, {"Пароль", ProxyPasswordEdit}};
    int r = 2;
    for (const auto& [caption, edit] : proxyFields) {
        c->addWidget(label(QString::fromUtf8(caption), connection), r, 2);
        c->addWidget(edit, r++, 3);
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
    cp->addWidget(label(QStringLiteral("До 50 рублей"), caps), 0, 0);
    cp->addWidget(MarginJVBefore50Edit, 0, 1);
    cp->addWidget(label(QStringLiteral("От 50 до 500 рублей"), caps), 1, 0);
    cp->addWidget(MarginJVOver50Before500Edit, 1, 1);
    cp->addWidget(label(QStringLiteral("Свыше 500 рублей"), caps), 2, 0);
    cp->addWidget(MarginJVOver500Edit, 2, 1);
    cp->addWidget(label(QStringLiteral("Выбор расчета цены на ЖНВЛС"), caps), 3, 0, 1, 2);
    PriceTypeForJV =
        combo(caps, "PriceTypeForJV",
              {QStringLiteral("от цены производителя без НДС"), QStringLiteral("от цены производителя с НДС"),
               QStringLiteral("от цены поставщика без НДС"), QStringLiteral("от цены поставщика с НДС")},
              0);
    PriceTypeForJV->setEditable(true);
    PriceTypeForJV->setInsertPolicy(QComboBox::NoInsert);
    cp->addWidget(PriceTypeForJV, 4, 0, 1, 2);
    JVControl = checkBox(caps, "JVControl", QStringLiteral("Автоматический контроль"), true);
    cp->addWidget(JVControl, 5, 0, 1, 2);
    Region = named(label(QStringLiteral("Регион:"), caps), "Region");
    Region->setTextFormat(Qt::PlainText);
    cp->addWidget(Region, 6, 0, 1, 2);
    layout->addWidget(caps, 1, 0);

    // Markup panel
    auto* bands = new QGroupBox(QStringLiteral("Наценки товаров"), tab);
    auto* bl = new QGridLayout(bands);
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
    for (const auto& [caption, edit] : bandFields) {
        *edit = lineEdit(bands, bandNames[r], QStringLiteral("20"));
        (*edit)->setEnabled(false);
        bl->addWidget(label(QString::fromUtf8(caption), bands), r, 0);
        bl->addWidget(*edit, r, 1);
        ++r;
    }
    MarginControl = checkBox(bands, "MarginControl", QStringLiteral("Включить"));
    bl->addWidget(MarginControl, r++, 0, 1, 2);
    bl->addWidget(label(QStringLiteral("Тип контроля цены"), bands), r, 0);
    KindOfPrice = combo(bands, "KindOfPrice",
                        {QStringLiteral("ПроизводительБезНДС"), QStringLiteral("ПроизводительСНДС"),
                         QStringLiteral("ЦенаБезНДС"), QStringLiteral("ЦенаСНДС")},
                        3);
    KindOfPrice->setEnabled(false);
    bl->addWidget(KindOfPrice, r, 1);
    layout->addWidget(bands, 1, 1);

    // Import and font panels
    auto* import = new QGroupBox(QStringLiteral("Формат импорта заявок"), tab);
    auto* il = new QVBoxLayout(import);
    ImportType = combo(import, "ImportType",
                       {QStringLiteral("Текстовый формат (*.txt)"), QStringLiteral("Табличный формат (*.dbf)"),
                        QStringLiteral("Таблица Excel (*.xls)")},
                       0);
    il->addWidget(ImportType);
    layout->addWidget(import, 2, 0);

    auto* font = new QGroupBox(QStringLiteral("Размер шрифта прайса"), tab);
    auto* fl = new QHBoxLayout(font);
    FontSize = named(new QSlider(Qt::Horizontal, font), "FontSize");
    FontSize->setRange(4, 18);
    FontSize->setValue(8);
    Label3 = named(label(QStringLiteral("- 8"), font), "Label3");
    fl->addWidget(FontSize, 1);
    fl->addWidget(Label3);
    layout->addWidget(font, 2, 1);

    layout->setRowStretch(3, 1);
    return tab;
}
