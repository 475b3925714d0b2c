/*
 * Drives the main window opened through ClientFixture and checks what the operator and assistive
 * tools meet: controls and their captions, default values and timers, the tab-change handler that
 * writes proxy settings to the ini file, which way of closing saves size and font, the status
 * bar's drawing and accessibility, the price grid layout, caption fit, date pickers and quick
 * search. Controls are found by object name through control<T>, and ini() reads back what the
 * window wrote. errors and messages collect what the window showed the operator. The last two
 * tests set the application's name, locale and Russian translations directly.
 */
#include "ClientFixture.h"
#include "support/Controls.h"

#include "app/ClientSetup.h"
#include "app/MainPanels.h"
#include "app/shell/Order.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace
{

using MainWindowTest = ClientFixture;

// Collects a combo box's items in order so a whole list can be compared at once.
QStringList itemsOf(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

TEST_F(MainWindowTest, OutlineHasEveryNamedControl)
{
    auto form = start(false);
    QStringList tabs;
    for (int i = 0; i < control<QTabWidget>(*form, "PageControl1")->count(); ++i)
        tabs << control<QTabWidget>(*form, "PageControl1")->tabText(i);
    EXPECT_EQ(tabs,
              QStringList({"Прайс", "Заказы", "Электронные накладные", "Отказы по заказам", "Объявления", "Сервис"}));
    // Tab order and sheet names differ: the fourth tab is TabSheet6 and the sixth TabSheet4.
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->widget(3)->objectName(), "TabSheet6");
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->widget(5)->objectName(), "TabSheet4");
    EXPECT_EQ(control<QAction>(*form, "N2")->text(), "Выход");
    EXPECT_EQ(control<QAction>(*form, "N4")->text(), "Справка");

    const std::pair<const char*, const char*> buttons[] = {
        {"PriceUpdateButton", "Обновить прайс"},
        {"GetBillButton", "Получить накладные"},
        {"GetRejectionButton", "Отказы"},
        {"SendOrderButton", "Отправить заказ"},
        {"OrderNowButton", "Текущий заказ"},
        {"MarginButton", "Расценить"},
        {"BitBtn2", "Удалить"},
        {"BitBtn4", "Сертификат"},
        {"BillBackButton", "Назад"},
        {"PricelistPrintButton", "Ценники"},
        {"MarginPrintButton", "Расценки"},
        {"BitBtn1", "О клиенте"},
        {"CheckBox1", "Использовать прямой сервер"},
        {"CheckBox2", "Проверка связи"},
        {"CheckBox3", "Активный режим"},
        {"SFTPCheckBox", "SFTP"},
        {"UpdateCheck", "Автоматическое обновление"},
        {"HelpCheck", "Альтернативная помощь"},
        {"BillDeleteCheckBox", "Удалять накладные филиалов"},
        {"JVControl", "Автоматический контроль"},
        {"MarginControl", "Включить"},
    };
    // Check boxes are QAbstractButtons too, so one loop checks every caption.
    for (const auto& [name, text] : buttons) {
        const auto* b = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(text)) << name;
    }
    // These controls are only required to exist.
    for (const char* name :
         {"PriceExportButton", "LoadOrderBtn", "BackOrderButton", "DeleteOrderButton", "ChangeOrderButton",
          "ReSendOrderButton", "PrintOrderButton", "ImportOrderButton", "BillExportButton", "BillPrintButton",
          "RejectBackButton", "ProgrammUpdateButton", "HelpButton", "InstructionButton", "BitBtn3"})
        EXPECT_NE(form->findChild<QAbstractButton*>(name), nullptr) << name;
    for (const char* name :
         {"PriceTableEh", "ZakazyTableEh", "NakladnyeTableEh", "RejectionTableEh", "announcementGridEh"})
        EXPECT_NE(form->findChild<DataGrid*>(name), nullptr) << name;
    for (const char* name :
         {"OrdersDateTimeStart", "OrdersDateTimeEnd", "BillDateTimeStart", "BillDateTimeEnd", "RejectDateTimeStart",
          "RejectDateTimeEnd", "AnnouncementDateStart", "AnnouncementDateEnd"}) {
        const auto* picker = form->findChild<QDateEdit*>(name);
        ASSERT_NE(picker, nullptr) << name;
        // Every period picker shows dates as dd.MM.yyyy.
        EXPECT_EQ(picker->displayFormat(), "dd.MM.yyyy");
    }
    for (const char* name : {"FiltrEdit", "FiltrTuneEdit", "SFtpAddressEdit", "ProxyServerEdit", "ProxyPortEdit",
                             "ProxyLoginEdit", "MarginJVOver50Before500Edit", "MarginOver500Before1000Edit"})
        EXPECT_NE(form->findChild<QLineEdit*>(name), nullptr) << name;
    // The SFTP port edit starts at 2222 and the quick-search edit starts hidden.
    EXPECT_EQ(control<QLineEdit>(*form, "SFtpPortEdit")->text(), "2222");
    EXPECT_TRUE(control<QLineEdit>(*form, "FiltrTuneEdit")->isHidden());

    EXPECT_EQ(itemsOf(control<QComboBox>(*form, "ProxyType")),
              QStringList({"Прямое", "Proxy", "Socks4", "Socks4A", "Socks5", "HttpProxy", "Свой Сервер"}));
    EXPECT_EQ(itemsOf(control<QComboBox>(*form, "ProxyAuthType")),
              QStringList({"Опреляется", "Нет", "Базовая", "Цифровая", "NTLM"}));
    EXPECT_EQ(itemsOf(control<QComboBox>(*form, "KindOfPrice")),
              QStringList({"ПроизводительБезНДС", "ПроизводительСНДС", "ЦенаБезНДС", "ЦенаСНДС"}));
    EXPECT_EQ(itemsOf(control<QComboBox>(*form, "PriceTypeForJV")),
              QStringList({"от цены производителя без НДС", "от цены производителя с НДС", "от цены поставщика без НДС",
                           "от цены поставщика с НДС"}));
    EXPECT_EQ(itemsOf(control<QComboBox>(*form, "RoundTypeCombo")),
              QStringList({"До сотых рубля", "До десятичных рубля", "До одного рубля"}));
    // Ten price types; only the last one's text is checked.
    EXPECT_EQ(control<QComboBox>(*form, "PriceTypeCombo")->count(), 10);
    EXPECT_EQ(control<QComboBox>(*form, "PriceTypeCombo")->itemText(9), "Все - ПРОИЗбезНДС*НАЦ+ПОСТсНДС");
    EXPECT_EQ(itemsOf(control<QComboBox>(*form, "ImportType")),
              QStringList({"Текстовый формат (*.txt)", "Табличный формат (*.dbf)", "Таблица Excel (*.xls)"}));
    // Thirteen goods groups ending with ЖНВЛ, the first starting unchecked.
    ASSERT_EQ(control<QListWidget>(*form, "TypeOfGoodsList")->count(), 13);
    EXPECT_EQ(control<QListWidget>(*form, "TypeOfGoodsList")->item(12)->text(), "ЖНВЛ");
    EXPECT_EQ(control<QListWidget>(*form, "TypeOfGoodsList")->item(0)->checkState(), Qt::Unchecked);

    EXPECT_EQ(control<QSlider>(*form, "FontSize")->minimum(), 4);
    EXPECT_EQ(control<QSlider>(*form, "FontSize")->maximum(), 18);
    // Intervals are in milliseconds: the 1000 ms timer runs from the start, and the 2000 ms one
    // waits to be started.
    EXPECT_EQ(control<QTimer>(*form, "Timer1")->interval(), 1000);
    EXPECT_TRUE(control<QTimer>(*form, "Timer1")->isActive());
    EXPECT_EQ(control<QTimer>(*form, "Timer2")->interval(), 300000);
    EXPECT_EQ(control<QTimer>(*form, "Timer3")->interval(), 2000);
    EXPECT_FALSE(control<QTimer>(*form, "Timer3")->isActive());
    EXPECT_TRUE(control<CategoryPanel>(*form, "TypeGoodsPanel")->isCollapsed());
    EXPECT_FALSE(control<CategoryPanel>(*form, "ControlPanel")->isCollapsed());
}

TEST_F(MainWindowTest, TabChangeStoresTheProxyExceptOnTheAnnouncementsTab)
{
    auto form = start();
    control<QLineEdit>(*form, "ProxyServerEdit")->setText("proxy.local");
    control<QComboBox>(*form, "ProxyType")->setCurrentIndex(4);

    // Moving to tab 4, the announcements, stores nothing: the server key still reads empty, not
    // proxy.local.
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(4);
    EXPECT_EQ(ini().readString("Proxy", "server", "?"), "");

    // Moving to tab 3 stores the proxy with enable 1, type 4 and auth 1, and clears the warning
    // label.
    control<QLabel>(*form, "Label12")->setText("У Вас есть отказы по заказам!");
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(3);
    EXPECT_EQ(ini().readString("Proxy", "server", "?"), "proxy.local");
    EXPECT_EQ(ini().readInteger("Proxy", "enable", -1), 1);
    EXPECT_EQ(ini().readInteger("Proxy", "Type", -1), 4);
    EXPECT_EQ(ini().readInteger("Proxy", "auth", -1), 1);
    EXPECT_TRUE(control<QLabel>(*form, "Label12")->text().isEmpty());

    // A switch made by the program itself is no operator's choice.
    control<QLineEdit>(*form, "ProxyServerEdit")->setText("other.local");
    form->setActiveTab(0);
    // The tab does change, but the ini keeps proxy.local rather than other.local.
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentIndex(), 0);
    EXPECT_EQ(ini().readString("Proxy", "server", "?"), "proxy.local");
}

TEST_F(MainWindowTest, ExitSavesNothingButTheCloseBoxDoes)
{
    // After run() the ini holds a width to compare against.
    run();
    const int savedWidth = ini().readInteger("Form info", "Width", -1);
    {
        auto form = start();
        form->resize(savedWidth + 40, form->height());
        control<QSlider>(*form, "FontSize")->setValue(12);
        // N2 is the Exit action; closing after it keeps the saved width and font size 8.
        form->N2Click();
        form->close();
    }
    EXPECT_EQ(ini().readInteger("Form info", "Width", -1), savedWidth);
    EXPECT_EQ(ini().readInteger("Font", "FontSize", -1), 8);
    {
        auto form = start();
        EXPECT_EQ(form->width(), savedWidth);
        form->resize(savedWidth + 40, form->height());
        control<QSlider>(*form, "FontSize")->setValue(12);
        // Closing with no Exit before it saves the width 40 pixels wider and font size 12.
        form->close();
    }
    EXPECT_EQ(ini().readInteger("Form info", "Width", -1), savedWidth + 40);
    EXPECT_EQ(ini().readInteger("Font", "FontSize", -1), 12);
}

// Counts strongly red pixels, red above 180 with green and blue under 80, over the rectangle
// including its right and bottom edges.
int redPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    return count;
}

TEST_F(MainWindowTest, StatusBarDrawsTheStaleListWarningInRed)
{
    auto form = start();
    control<MainStatusBar>(*form, "StatusBar")
        ->resize(800, control<MainStatusBar>(*form, "StatusBar")->sizeHint().height());
    const QRect panel1 = control<MainStatusBar>(*form, "StatusBar")->panelRect(1);
    const QRect panel0 = control<MainStatusBar>(*form, "StatusBar")->panelRect(0);

    // The clock reads the date as dd.MM.yyyy and the time as hh:mm:ss, two spaces apart.
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d:\\d\\d$").match(form->clockText()).hasMatch())
        << form->clockText().toStdString();

    // Only the warning with four exclamation marks, alone or followed by more text, is drawn red;
    // three marks or a price date are not, and the clock panel never is.
    const struct {
        const char* text;
        bool red;
    } cases[] = {
        {"Ваш прайс не обновлялся!!!!", true},
        {"Ваш прайс не обновлялся!!!! уже неделю", true},
        {"Ваш прайс не обновлялся!!!", false},
        {"Дата Вашего прайса 01.02.2024 10:00:00", false},
    };
    for (const auto& c : cases) {
        form->setStatusText(QString::fromUtf8(c.text));
        const QImage image = control<MainStatusBar>(*form, "StatusBar")->grab().toImage();
        EXPECT_EQ(redPixels(image, panel1) > 0, c.red) << c.text;
        EXPECT_EQ(redPixels(image, panel0), 0) << c.text;
    }
}

TEST_F(MainWindowTest, WindowWideHandlers)
{
    auto form = start();

    // collapse() does nothing to the control panel, which stays open, while the goods panel does
    // open.
    control<CategoryPanel>(*form, "ControlPanel")->collapse();
    EXPECT_FALSE(control<CategoryPanel>(*form, "ControlPanel")->isCollapsed());
    control<CategoryPanel>(*form, "TypeGoodsPanel")->expand();
    EXPECT_FALSE(control<CategoryPanel>(*form, "TypeGoodsPanel")->isCollapsed());

    control<QSlider>(*form, "FontSize")->setValue(14);
    // The font slider shows its value negated in Label3 and sets the price grid's point size.
    EXPECT_EQ(control<QLabel>(*form, "Label3")->text(), "-14");
    EXPECT_EQ(control<DataGrid>(*form, "PriceTableEh")->fontPointSize(), 14);

    form->resize(form->width(), form->height() + 50);
    // The resize is handled on the event loop, so events are processed before the quick-search
    // edit's place is read; its top sits 113 pixels above the window's bottom.
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QLineEdit>(*form, "FiltrTuneEdit")->y(), form->height() - 113);

    // Versions compare part by part as numbers, 10 above 9, though as text 1.9.10 sorts before
    // 1.9.9.
    EXPECT_EQ(form->CompareVersion("1.9.10", "1.9.9"), 1);
}

TEST_F(MainWindowTest, StatusPanelsAreReadThroughAccessibility)
{
    auto form = start();
    control<MainStatusBar>(*form, "StatusBar")
        ->resize(800, control<MainStatusBar>(*form, "StatusBar")->sizeHint().height());
    // The bar's accessible interface has the clock and the status text as its first two children,
    // each read-only static text.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(control<MainStatusBar>(*form, "StatusBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    ASSERT_GE(bar->childCount(), 2);
    QAccessibleInterface* clock = bar->child(0);
    QAccessibleInterface* status = bar->child(1);
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(status, nullptr);
    for (QAccessibleInterface* panel : {clock, status}) {
        EXPECT_EQ(panel->role(), QAccessible::StaticText);
        EXPECT_TRUE(panel->state().readOnly);
        EXPECT_EQ(panel->parent(), bar);
    }
    EXPECT_EQ(bar->indexOfChild(clock), 0);
    EXPECT_EQ(bar->indexOfChild(status), 1);
    EXPECT_EQ(clock->text(QAccessible::Name), form->clockText());
    const QRect statusRect = control<MainStatusBar>(*form, "StatusBar")->panelRect(1);
    // The status panel's rectangle is reported in screen coordinates, and a hit test at its centre
    // finds that panel.
    EXPECT_EQ(status->rect(),
              QRect(control<MainStatusBar>(*form, "StatusBar")->mapToGlobal(statusRect.topLeft()), statusRect.size()));
    EXPECT_EQ(bar->childAt(status->rect().center().x(), status->rect().center().y()), status);

    // Each change is read back at once, as a tool does on the name change the bar announces. (Under the
    // offscreen platform no accessibility bridge is active, so Qt delivers no event to listen to.)
    for (const char* text : {"Ваш прайс не обновлялся!!!!", "Ваш прайс обновлен на 16.12.2026 10:00:00"}) {
        form->setStatusText(QString::fromUtf8(text));
        EXPECT_EQ(status->text(QAccessible::Name), QString::fromUtf8(text));
    }
    // Setting the clock panel directly is read back the same way.
    control<MainStatusBar>(*form, "StatusBar")->setPanelText(0, QStringLiteral("16.12.2026  10:00:00"));
    EXPECT_EQ(clock->text(QAccessible::Name), "16.12.2026  10:00:00");
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name), form->statusText());
}

TEST_F(MainWindowTest, ASettingThatCannotBeWrittenIsShownNotThrownThroughTheSignal)
{
    auto form = start();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    // The program folder becomes a plain file: no file can be written in it, not even by root.
    ASSERT_TRUE(QDir().rename(dir.file("exe"), dir.file("exe.away")));
    dir.write("exe", "not a folder");

    QCheckBox* const boxes[] = {control<QCheckBox>(*form, "SFTPCheckBox"), control<QCheckBox>(*form, "CheckBox1"),
                                control<QCheckBox>(*form, "CheckBox2"), control<QCheckBox>(*form, "CheckBox3"),
                                control<QCheckBox>(*form, "BillDeleteCheckBox")};
    for (QCheckBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        errors.clear();
        // As the original toolkit does, a change from code runs the handler too.
        EXPECT_NO_THROW(box->setChecked(!box->isChecked()));
        // Each toggle shows exactly one error, starting with Cannot write, instead of throwing out
        // of the signal.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Cannot write")) << errors[0].toStdString();
    }
    for (QComboBox* combo : {control<QComboBox>(*form, "ProxyType"), control<QComboBox>(*form, "ProxyAuthType")}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        errors.clear();
        // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the
        // test emits it itself.
        combo->setCurrentIndex(1);
        EXPECT_NO_THROW(emit combo->activated(1));
        EXPECT_EQ(errors.size(), 1);
    }
}

TEST_F(MainWindowTest, PriceGridLayoutFollowsThePharmacyMargin)
{
    auto form = start();
    GridModel* model = control<DataGrid>(*form, "PriceTableEh")->model();
    // One row with the four columns the layout addresses by position: 0 code, 1 name, 2 pack, 3
    // deficit.
    const auto fill = [&] {
        model->setRows({"Код", "Наименование", "pack", "deficit"},
                       {{QVariant("1"), QVariant("Аспирин"), QVariant("10"), QVariant(0)}});
    };
    // A 10-pixel resize makes the window lay the grid out again for the current margin.
    const auto relayout = [&] {
        form->resize(form->width() + 10, form->height());
        QCoreApplication::processEvents();
    };

    // Null counts as a margin: the pharmacy-price layout.
    fill();
    relayout();
    // With a null margin the code and pack columns hide and the name takes 36% of the layout
    // width, within a pixel.
    EXPECT_TRUE(control<DataGrid>(*form, "PriceTableEh")->isColumnHidden(0));
    EXPECT_TRUE(control<DataGrid>(*form, "PriceTableEh")->isColumnHidden(2));
    EXPECT_NEAR(control<DataGrid>(*form, "PriceTableEh")->columnWidth(1),
                0.36 * control<DataGrid>(*form, "PriceTableEh")->layoutWidth(), 1.0);

    // A margin of -1 hides deficit instead of pack and widens the name to 40%.
    db::exec(*form->DataBase, "UPDATE config SET Pharmacy_margin = -1");
    fill();
    relayout();
    EXPECT_TRUE(control<DataGrid>(*form, "PriceTableEh")->isColumnHidden(0));
    EXPECT_TRUE(control<DataGrid>(*form, "PriceTableEh")->isColumnHidden(3));
    EXPECT_NEAR(control<DataGrid>(*form, "PriceTableEh")->columnWidth(1),
                0.40 * control<DataGrid>(*form, "PriceTableEh")->layoutWidth(), 1.0);
}

// Every control of every tab, at the window's default size in the window's Tahoma 8, shows its whole text; the
// goods groups, unfolded, show every group whole.
TEST_F(MainWindowTest, EveryControlShowsItsWholeCaptionAtTheDefaultSize)
{
    auto form = start();
    // The window's font must be Tahoma at 8 points, the size the captions are checked against.
    EXPECT_EQ(QFontInfo(form->font()).family(), "Tahoma");
    EXPECT_EQ(form->font().pointSize(), 8);
    for (int tab = 0; tab < control<QTabWidget>(*form, "PageControl1")->count(); ++tab) {
        // Each tab is made current so its controls are visible and laid out.
        form->setActiveTab(tab);
        QCoreApplication::processEvents();
        for (QWidget* w : control<QTabWidget>(*form, "PageControl1")->widget(tab)->findChildren<QWidget*>()) {
            const bool captioned = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                                   qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w);
            // Only visible buttons, labels, spin boxes and combo boxes are checked; the text only
            // names the control in a failure.
            if (!captioned || !w->isVisible())
                continue;
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            const QString text = label ? label->text() : button ? button->text() : w->objectName();
            // A control fits when it is at least as wide as its size hint and as tall as its
            // minimum size hint.
            EXPECT_GE(w->width(), w->sizeHint().width()) << tab << " " << text.toStdString();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << tab << " " << text.toStdString();
        }
    }

    form->setActiveTab(0);
    control<CategoryPanel>(*form, "TypeGoodsPanel")->expand();
    QCoreApplication::processEvents();
    QListWidget* groups = control<QListWidget>(*form, "TypeOfGoodsList");
    // The last group's rectangle must end inside the viewport, and the widest group's text must
    // fit its width.
    const QRect last = groups->visualItemRect(groups->item(groups->count() - 1));
    EXPECT_LE(last.bottom(), groups->viewport()->rect().bottom()) << "every group is in sight";
    EXPECT_LE(groups->sizeHintForColumn(0), groups->viewport()->width()) << "the longest group is whole";
}

// What assistive tools call each control: a name on every one, and no two controls of a tab called alike.
TEST_F(MainWindowTest, EveryControlHasANameOfItsOwn)
{
    auto form = start();
    // createDialogs is needed for the order dialog's grid checked at the end.
    form->createDialogs();
    // Marks widgets nested in a spin box or combo box; these are skipped and the outer control is
    // checked.
    const auto inner = [](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p))
                return true;
        return false;
    };
    for (int tab = 0; tab < control<QTabWidget>(*form, "PageControl1")->count(); ++tab) {
        form->setActiveTab(tab);
        QCoreApplication::processEvents();
        QMap<QString, QString> named; // name -> control
        for (QWidget* w : control<QTabWidget>(*form, "PageControl1")->widget(tab)->findChildren<QWidget*>()) {
            // Also skipped: hidden widgets, those that take no focus, and those that pass focus to
            // another.
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || w->focusProxy() || inner(w))
                continue;
            const QString control = w->objectName() + " (" + w->metaObject()->className() + ")";
            const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << tab << " " << control.toStdString();
            // A name already taken on this tab fails, naming both controls.
            EXPECT_FALSE(named.contains(name)) << tab << " " << control.toStdString() << " and "
                                               << named.value(name).toStdString() << ": " << name.toStdString();
            named.insert(name, control);
        }
    }
    // The order dialog's current-order grid is named through its view, Текущий заказ.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(form->dialogs.OrderForm->ZakazNowEh->view())->text(QAccessible::Name),
        "Текущий заказ");
}

// Digits typed into a period picker after a click on its day set the day, on every tab.
TEST_F(MainWindowTest, PeriodPickersTakeTheDayTypedAfterAClick)
{
    auto form = start();
    // The window must be active for the click to give the picker focus.
    ASSERT_TRUE(becomesActive(form.get()));
    const std::pair<int, QDateEdit*> pickers[] = {
        {1, control<QDateEdit>(*form, "OrdersDateTimeStart")},   {1, control<QDateEdit>(*form, "OrdersDateTimeEnd")},
        {2, control<QDateEdit>(*form, "BillDateTimeStart")},     {2, control<QDateEdit>(*form, "BillDateTimeEnd")},
        {3, control<QDateEdit>(*form, "RejectDateTimeStart")},   {3, control<QDateEdit>(*form, "RejectDateTimeEnd")},
        {4, control<QDateEdit>(*form, "AnnouncementDateStart")}, {4, control<QDateEdit>(*form, "AnnouncementDateEnd")}};
    for (const auto& [tab, picker] : pickers) {
        SCOPED_TRACE(picker->objectName().toStdString());
        form->setActiveTab(tab);
        // Starting on March 1, the day reads 15 once both digits are typed.
        picker->setDate(QDate(2026, 3, 1));
        auto* edit = picker->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The click lands 4 pixels into the text, on the day, the first section of dd.MM.yyyy.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->contentsMargins().left() + 4, edit->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), picker);
        QTest::keyClicks(QApplication::focusWidget(), "15");
        EXPECT_EQ(picker->date(), QDate(2026, 3, 15)) << picker->text().toStdString();
    }
    // No error was shown along the way.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The quick-search edit shows under the price grid, at its left edge, not over the left column.
TEST_F(MainWindowTest, QuickSearchShowsBelowThePriceGrid)
{
    auto form = start();
    ASSERT_TRUE(becomesActive(form.get()));
    control<DataGrid>(*form, "PriceTableEh")
        ->model()
        ->setRows({"Код", "Наименование"}, {{QVariant("1"), QVariant("Аспирин")}});
    // The price grid's view has focus on start, so a typed letter goes to it and opens the quick
    // search.
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(control<DataGrid>(*form, "PriceTableEh")->view()));
    QTest::keyClicks(QApplication::focusWidget(), "a");
    ASSERT_TRUE(control<QLineEdit>(*form, "FiltrTuneEdit")->isVisible());
    // Maps a widget's origin into the window's coordinates.
    const auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()); };
    const QRect edit = control<QLineEdit>(*form, "FiltrTuneEdit")->geometry();
    const QRect grid = inWindow(control<DataGrid>(*form, "PriceTableEh"));
    // The edit must lie under the grid, within its left and right edges, clear of the category
    // panels and above the status bar.
    EXPECT_GE(edit.top(), grid.bottom()) << "below the grid";
    EXPECT_GE(edit.left(), grid.left());
    EXPECT_LE(edit.right(), grid.right());
    EXPECT_FALSE(edit.intersects(inWindow(control<CategoryPanelGroup>(*form, "CategoryPanelGroup1"))));
    EXPECT_LE(edit.bottom(), inWindow(control<MainStatusBar>(*form, "StatusBar")).top());
}

// The entry names the application (message boxes carry the name as their title) but gives it no display name,
// which the window system would append to every window's caption.
TEST(ClientSetupTest, WindowCaptionsGetNoDisplayName)
{
    // The name and default locale are kept so that the process-wide values changed by
    // setUpClientApplication can be put back.
    const QString name = QCoreApplication::applicationName();
    const QLocale locale;
    setUpClientApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), "Зельвано");
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    QCoreApplication::setApplicationName("другое имя");
    // Qt's display name follows the application name while none is set, so the change shows that
    // no display name was fixed.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "другое имя") << "a display name of its own was set";
    QCoreApplication::setApplicationName(name);
    QLocale::setDefault(locale);
}

TEST(ApplicationTest, StandardButtonsSpeakRussian)
{
    // The translator is owned here and removed from the application before it is destroyed.
    std::unique_ptr<QTranslator> translator(installRussianTranslations());
    ASSERT_NE(translator, nullptr);
    // Qt's own Cancel button text comes out in Russian.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
    QCoreApplication::removeTranslator(translator.get());
}

} // namespace
