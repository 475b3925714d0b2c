/*
 * Drives the main window's ordering screens through Qt's real event loop. The fixture seeds five
 * products into work/base.abs before the window starts; each test opens the window with open(),
 * acts through slots, key presses or modal helpers, then checks grids, the ordernow table, and the
 * collected messages and errors. A modal window blocks its caller inside exec(), so onNextModal,
 * answer and closeNextModal must be called before the action that opens the modal: they arm a
 * polling timer that acts on the modal from inside its loop. The member now is the clock handed to
 * the order window, so tests can advance time between key presses.
 */
#include "ClientFixture.h"
#include "support/Controls.h"

#include "app/shell/Attention.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/Order.h"
#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "support/ModalDialogs.h"
#include "support/Rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace
{

// Runs `act` on the next modal window that opens (a question or the order window), then lets the caller go on.
void onNextModal(std::function<void(QWidget*)> act)
{
    // The timer is parented to qApp rather than the caller, so it lives on after onNextModal
    // returns and while the modal's own loop runs.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // Polls every 10 ms; tries counts only empty polls, so with no modal it gives up after 300 ×
    // 10 ms = 3 s instead of hanging the test.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries = 0]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        // On giving up, act is never called and the test goes on, failing on its later
        // expectations.
        if (!modal && ++tries < 300)
            return;
        timer->stop();
        // deleteLater rather than delete, because this code runs inside the timer's own timeout
        // slot.
        timer->deleteLater();
        // act runs inside the modal's event loop, so clicking or closing here is what lets the
        // caller's blocked exec() return.
        if (modal)
            act(modal);
    });
    timer->start();
}

// Clicks the given standard button on the next modal if it is a QMessageBox; any other modal is
// left open.
void answer(QMessageBox::StandardButton button)
{
    onNextModal([button](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->button(button)->click();
    });
}

void closeNextModal()
{
    // Used to dismiss the order window that a double click or "Редактировать" opens, without
    // touching its lines.
    onNextModal([](QWidget* w) { w->close(); });
}

class OrderingWindowTest : public ClientFixture
{
  protected:
    // The order window's clock reads this value; adding 500 between two digit keys still joins
    // them into one quantity, as the first ordering test shows.
    qint64 now = 1'000'000;

    OrderingWindowTest()
    {
        // An exit() made while no loop ran (the "Выход" menu in another test) makes every later local loop
        // return at once, modal windows included; one short run of the application's loop clears that.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // exec() returns as soon as the queued exit() runs, so this costs one pass of the loop.
        QCoreApplication::exec();
        // The database exists before the start, as after earlier runs.
        auto database = db::open(dir.file("work/base.abs"));
        schema::createStartupTables(*database);
        // The tests rely on this set: codes 12 and 123 in group 1, 7 and 8 in group 5, 9 in group
        // 12; by price, 8 (3,00) < 123 (5,50) < 9 (7,25) < 12 (10,00) < 7 (20,00).
        const char* rows[][6] = {
            // code, name, price, gr, Cold, dopinfo
            {"12", "Аспирин", "10,00", "1", " ", " "},        {"123", "аскорбинка", "5,50", "1", " ", " "},
            {"7", "Бинт", "20,00", "5", "+2", " "},           {"8", "Вата", "3,00", "5", " ", "Хранить"},
            {"9", "Ёлочный бальзам", "7,25", "12", " ", " "},
        };
        // Unlike OrderingFixture::addPrice, pack and prn are not set here.
        for (const auto& r : rows) {
            insertRow(*database, "price",
                      {{"code", QString::fromUtf8(r[0])},
                       {"name", QString::fromUtf8(r[1])},
                       {"producer", QStringLiteral("Завод")},
                       {"price", QString::fromUtf8(r[2])},
                       {"ExpirationDate", QStringLiteral("01.01.2030")},
                       {"balance", QStringLiteral("5")},
                       {"prepacking", QStringLiteral("10")},
                       {"jv", 0},
                       {"\"limit\"", 0},
                       {"gr", QString::fromUtf8(r[3])},
                       {"Cold", QString::fromUtf8(r[4])},
                       {"dopinfo", QString::fromUtf8(r[5])},
                       {"stock", QStringLiteral(" ")},
                       {"EAN", QStringLiteral("460")},
                       {"mnn", QStringLiteral(" ")},
                       {"mark", 0},
                       {"deficit", 0}});
        }
    }

    // The order form gets its clock before show(), and the attention form is attached so warnings
    // have a dialog to use.
    std::unique_ptr<TMainForm> open()
    {
        auto form = start(false);
        form->createOrderForm([this] { return now; });
        form->dialogs.AttentionForm = new TAttentionForm(form.get());
        form->show();
        return form;
    }
    // Values in the grid's current row order, so the result reflects any sort and filter in force.
    static QStringList column(DataGrid* grid, const QString& name)
    {
        QStringList values;
        for (int r = 0; r < grid->rowCount(); ++r)
            values << grid->model()->text(r, name);
        return values;
    }
    static QString current(DataGrid* grid, const QString& name)
    {
        // An empty string when the grid has no current row, so checks on an empty grid fail
        // cleanly instead of reading row -1.
        return grid->currentRow() < 0 ? QString() : grid->model()->text(grid->currentRow(), name);
    }
    // One "code:quantity" entry per ordernow row in insertion order; summ is left out, unlike the
    // fixture helper.
    static QStringList orderRows(SQLite::Database& database)
    {
        SQLite::Statement query(database, "SELECT code, quantity FROM ordernow ORDER BY rowid");
        QStringList rows;
        while (query.executeStep())
            rows << db::text(query, 0) + ':' + db::text(query, 1);
        return rows;
    }
};

TEST_F(OrderingWindowTest, StartAppliesTheWaitingLineAndBuildsTheCaption)
{
    dir.write("work/config.inf",
              codepage::toCp1251(QString::fromUtf8("ZK01;2;Юг;10;20;30;Аптека;3;Центр;0;ООО;;;;;;-1;")) + "\r\n");
    auto form = open();
    EXPECT_EQ(form->windowTitle(),
              "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека Филиал: Центр Регион: Юг");
    EXPECT_EQ(form->MainCaption, form->windowTitle());
    // Applying the line consumes the file.
    EXPECT_FALSE(QFile::exists(dir.file("work/config.inf")));
    // Pharmacy margin -1: the plain variant, without the pharmacy price.
    EXPECT_EQ(control<DataGrid>(*form, "PriceTableEh")->model()->column("Аптечная_цена"), -1);
    form->close();

    // A first field that looks like a path is refused with exactly one message; the file is still
    // removed and the caption is unchanged.
    dir.write("work/config.inf", "../../x;2;Юг;10;20;30;Аптека;3;Центр;0;ООО\r\n");
    auto again = open();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.file("work/config.inf")));
    EXPECT_EQ(again->windowTitle(),
              "Зельвано-Клиент: " + configline::ProgramVersion + " Клиент: Аптека Филиал: Центр Регион: Юг");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OrderingWindowTest, TitleClicksGroupsFilterAndQuickSearch)
{
    auto form = open();
    DataGrid* grid = control<DataGrid>(*form, "PriceTableEh");
    // All five seeded products show; "Код" is hidden on screen but still readable through the
    // model.
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_TRUE(grid->isColumnHidden(grid->model()->column("Код")));

    grid->setCurrentRow(grid->model()->findText(0, "12"));
    const int name = grid->model()->column("Наименование");
    // Three clicks go ascending, descending (" V" marker), ascending; the current row stays on
    // code 12 and the title stays bold each time.
    for (const char* expected : {"Наименование", "Наименование V", "Наименование"}) {
        form->priceTab().PriceTableEhTitleClick(name);
        EXPECT_EQ(current(grid, "Код"), "12");
        EXPECT_EQ(grid->model()->shownTitle(name), expected);
        EXPECT_TRUE(grid->model()->isTitleBold(name));
    }
    // "аскорбинка" before "Аспирин" shows case is ignored, and "Ёлочный" after "Вата" shows Ё
    // sorts as a letter, which plain code-point order (Ё below А) would not give.
    EXPECT_EQ(column(grid, "Код"), QStringList({"123", "12", "7", "8", "9"}));

    // Item 4 leaves only the group-5 goods, 7 and 8, and the rebuilt grid drops the bold sort
    // title.
    control<QListWidget>(*form, "TypeOfGoodsList")->item(4)->setCheckState(Qt::Checked);
    EXPECT_EQ(column(grid, "Код"), QStringList({"7", "8"}));
    EXPECT_FALSE(grid->model()->isTitleBold(name));
    control<QListWidget>(*form, "TypeOfGoodsList")->item(4)->setCheckState(Qt::Unchecked);

    // Matching ignores case: "АСКОР" finds "аскорбинка".
    control<QLineEdit>(*form, "FiltrEdit")->setText("АСКОР");
    EXPECT_EQ(column(grid, "Код"), QStringList({"123"}));
    control<QLineEdit>(*form, "FiltrEdit")->setText("");
    EXPECT_EQ(grid->rowCount(), 5);

    grid->setCurrentRow(4);
    // Quick search collects typed letters into FiltrTuneEdit and jumps to the first name starting
    // with them: from row 4, "аС" lands on "Аспирин", code 12, ignoring case, and starts Timer3.
    form->priceTab().PriceTableEhKeyPress(QChar(u'а'));
    form->priceTab().PriceTableEhKeyPress(QChar(u'С'));
    EXPECT_EQ(current(grid, "Код"), "12");
    EXPECT_TRUE(control<QLineEdit>(*form, "FiltrTuneEdit")->isVisible());
    EXPECT_TRUE(control<QTimer>(*form, "Timer3")->isActive());
    // Space is not added to the prefix.
    form->priceTab().PriceTableEhKeyPress(QChar(u' '));
    EXPECT_EQ(control<QLineEdit>(*form, "FiltrTuneEdit")->text(), "аС");
    // Character 8 (backspace) drops the last letter, "аС" becoming "а".
    form->priceTab().PriceTableEhKeyPress(QChar(8));
    EXPECT_EQ(control<QLineEdit>(*form, "FiltrTuneEdit")->text(), "а");
    // Timer3's tick ends quick search, hiding and clearing the edit.
    form->priceTab().Timer3Timer();
    EXPECT_FALSE(control<QLineEdit>(*form, "FiltrTuneEdit")->isVisible());
    EXPECT_EQ(control<QLineEdit>(*form, "FiltrTuneEdit")->text(), "");

    grid->setCurrentRow(grid->model()->findText(0, "8"));
    // Key release refreshes both memos from the current row; product 8's dopinfo "Хранить" fills
    // the second memo.
    form->priceTab().PriceTableEhKeyUp();
    EXPECT_TRUE(control<QPlainTextEdit>(*form, "GoodsDescriptionMemo")
                    ->toPlainText()
                    .startsWith("Код: 8\nПроизводитель: Завод"));
    EXPECT_EQ(control<QPlainTextEdit>(*form, "MoreDescriptionMemo")->toPlainText(),
              "Дополнительная информация:\nХранить");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A title click sorts the rows in memory while nothing was written since they were loaded, and reloads them
// after any write, by this window or by another connection (the background pass); either way the grid shows
// what a reload followed by the sort shows.
TEST_F(OrderingWindowTest, TitleClickReloadsOnlyRowsThatMayHaveChanged)
{
    auto form = open();
    DataGrid* grid = control<DataGrid>(*form, "PriceTableEh");
    const int price = grid->model()->column("Цена");
    // priceLoads counts reloads from the database, so an unchanged value proves an in-memory sort.
    const quint64 loads = form->priceTab().priceLoads;
    form->priceTab().PriceTableEhTitleClick(price);
    form->priceTab().PriceTableEhTitleClick(price);
    EXPECT_EQ(form->priceTab().priceLoads, loads) << "unchanged rows are sorted where they are";
    // Descending by value, not text: 20,00 > 10,00 > 7,25 > 5,50 > 3,00.
    EXPECT_EQ(column(grid, "Код"), QStringList({"7", "12", "9", "123", "8"}));
    EXPECT_EQ(grid->model()->shownTitle(price), "Цена V");

    // A write through the window's own connection forces the next click to reload; that click
    // flips to ascending, so product 50 (15,00) lands between 12 and 7.
    insertRow(*form->DataBase, "price", {{"code", "50"}, {"name", "Новый"}, {"price", "15,00"}});
    form->priceTab().PriceTableEhTitleClick(price);
    EXPECT_EQ(form->priceTab().priceLoads, loads + 1);
    EXPECT_EQ(column(grid, "Код"), QStringList({"8", "123", "9", "12", "50", "7"}));

    {
        // The scoped block closes the second connection before the click; after it sets 7 to 1,00,
        // descending order puts 7 last.
        auto other = db::open(dir.file("work/base.abs"));
        db::exec(*other, "UPDATE price SET price = '1,00' WHERE code = '7'");
    }
    form->priceTab().PriceTableEhTitleClick(price);
    EXPECT_EQ(form->priceTab().priceLoads, loads + 2);
    EXPECT_EQ(column(grid, "Код"), QStringList({"50", "12", "9", "123", "8", "7"}));
    EXPECT_EQ(grid->model()->shownTitle(price), "Цена V");

    // A change of goods groups always reloads; the sort marker goes with it.
    control<QListWidget>(*form, "TypeOfGoodsList")->item(0)->setCheckState(Qt::Checked);
    // Checking item 0 leaves the group-1 goods, 12 and 123, in reload order with no sort applied.
    EXPECT_EQ(form->priceTab().priceLoads, loads + 3);
    EXPECT_EQ(column(grid, "Код"), QStringList({"12", "123"}));
    control<QListWidget>(*form, "TypeOfGoodsList")->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(form->priceTab().priceLoads, loads + 4);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Writes beside the price list leave its rows as they were: after a product put into the current order, an order
// in the archive, a setting, or another connection's write to another table (the background pass), a title
// click sorts the rows in memory, under the name filter that was typed.
TEST_F(OrderingWindowTest, TitleClickAfterWritesBesideThePriceListSortsWhereTheRowsAre)
{
    auto form = open();
    DataGrid* grid = control<DataGrid>(*form, "PriceTableEh");
    const int name = grid->model()->column("Наименование");
    // "и" keeps "аскорбинка", "Аспирин" and "Бинт"; the click before the loop leaves them
    // ascending.
    control<QLineEdit>(*form, "FiltrEdit")->setText("и");
    form->priceTab().PriceTableEhTitleClick(name);
    ASSERT_EQ(column(grid, "Код"), QStringList({"123", "12", "7"}));
    // Baseline taken after the filter and first sort, so every write below must leave it
    // unchanged.
    const quint64 loads = form->priceTab().priceLoads;
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"a product put into the order",
         [&] {
             grid->setCurrentRow(grid->model()->findText(0, "7"));
             closeNextModal();
             // The double click adds product 7 to ordernow with quantity 0 and opens the order
             // window, which closeNextModal dismisses.
             form->priceTab().PriceTableEhDblClick();
         }},
        {"an order in the archive",
         [&] {
             insertRow(*form->DataBase, "orderlist", {{"id", 1}, {"quantity", 2}, {"summ", 40.0}});
             insertRow(*form->DataBase, "orders", {{"id", 1}, {"Code", "7"}, {"quantity", 2}});
         }},
        {"a setting", [&] { db::exec(*form->DataBase, "UPDATE config SET Maneger = 'Петров'"); }},
        {"another connection's announcement",
         [&] {
             auto other = db::open(dir.file("work/base.abs"));
             insertRow(*other, "announcement", {{"id", 1}, {"Message", "Новость"}});
         }},
    };
    // Each click in the loop flips the direction, starting from the ascending order above.
    bool descending = true;
    for (const auto& [what, write] : writes) {
        write();
        form->priceTab().PriceTableEhTitleClick(name);
        EXPECT_EQ(form->priceTab().priceLoads, loads) << what;
        EXPECT_EQ(column(grid, "Код"), descending ? QStringList({"7", "12", "123"}) : QStringList({"123", "12", "7"}))
            << what;
        EXPECT_EQ(grid->model()->shownTitle(name), descending ? "Наименование V" : "Наименование") << what;
        descending = !descending;
    }
    // Only the double click wrote to ordernow, and no quantity was typed.
    EXPECT_EQ(orderRows(*form->DataBase), QStringList({"7:0"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OrderingWindowTest, AFailedPriceQueryStartsThePriceUpdateOnceThenShowsTheError)
{
    auto form = open();
    // Without the table, the next price query fails.
    db::exec(*form->DataBase, "DROP TABLE price");
    // The price update itself stands in for the real one, which would go to the server.
    QObject::disconnect(control<QPushButton>(*form, "PriceUpdateButton"), &QPushButton::clicked, nullptr, nullptr);
    int clicks = 0;
    auto connection = QObject::connect(control<QPushButton>(*form, "PriceUpdateButton"), &QPushButton::clicked, [&] {
        ++clicks;
        // The nested GeneratePrice fails too, but starts no second update; runShowingErrors
        // records its error, so the totals are one click, one message and one error.
        runShowingErrors([&] { form->priceTab().GeneratePrice(QString()); });
    });
    form->priceTab().GeneratePrice(QString());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(messages, QStringList({"Поменялась структура базы данных необходимо обновить прайс лист"}));
    EXPECT_EQ(errors, QStringList({"no such table: price"}));

    // An update that loads nothing: the failure is shown by the caller's guard.
    QObject::disconnect(connection);
    connection =
        QObject::connect(control<QPushButton>(*form, "PriceUpdateButton"), &QPushButton::clicked, [&] { ++clicks; });
    // An update that rebuilds nothing leaves the table missing, so the outer call throws to its
    // caller after one more click.
    EXPECT_THROW(form->priceTab().GeneratePrice(QString()), SQLite::Exception);
    EXPECT_EQ(clicks, 2);

    QObject::disconnect(connection);
    connection = QObject::connect(control<QPushButton>(*form, "PriceUpdateButton"), &QPushButton::clicked, [&] {
        ++clicks;
        // The update recreates the table and regenerates, so the outer call succeeds with no new
        // error and a 20-column grid.
        schema::createPriceTable(*form->DataBase);
        form->priceTab().GeneratePrice(QString());
    });
    form->priceTab().GeneratePrice(QString());
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(control<DataGrid>(*form, "PriceTableEh")->model()->columnCount(), 20);
}

TEST_F(OrderingWindowTest, PuttingAProductInOpensTheOrderWhereDigitsAreTyped)
{
    auto form = open();
    DataGrid* grid = control<DataGrid>(*form, "PriceTableEh");
    // Product 7 costs 20,00, so the quantity 12 typed below gives the sum 240.
    grid->setCurrentRow(grid->model()->findText(0, "7"));
    onNextModal([&](QWidget* w) {
        EXPECT_EQ(w, form->dialogs.OrderForm);
        EXPECT_EQ(current(form->dialogs.OrderForm->ZakazNowEh, "Код"), "7");
        QTableView* view = form->dialogs.OrderForm->ZakazNowEh->view();
        // The digits go to the order grid's view; 500 clock units apart, "1" and "2" still build
        // one quantity, 12.
        QTest::keyClick(view, Qt::Key_1);
        now += 500;
        QTest::keyClick(view, Qt::Key_2);
        EXPECT_EQ(form->dialogs.OrderForm->ZakazNowEh->model()->text(0, "Колво"), "12");
        EXPECT_EQ(form->dialogs.OrderForm->ZakazNowEh->model()->text(0, "Сумма"), "240");
        // Timer1 is running after typing.
        EXPECT_TRUE(form->dialogs.OrderForm->Timer1->isActive());
        QTest::keyClick(view, Qt::Key_Escape);
    });
    form->priceTab().PriceTableEhDblClick();
    EXPECT_FALSE(form->dialogs.OrderForm->isVisible());
    EXPECT_EQ(orderRows(*form->DataBase), QStringList({"7:12"}));
    // PriceRecNo records the price grid row the order was opened from.
    EXPECT_EQ(form->PriceRecNo, grid->currentRow());

    // A product already in the order keeps its quantity.
    closeNextModal();
    form->priceTab().PriceTableEhDblClick();
    EXPECT_EQ(orderRows(*form->DataBase), QStringList({"7:12"}));

    // A line whose product left the price list is not listed; "Очистить все" removes it with the others.
    insertRow(*form->DataBase, "ordernow", {{"code", "gone"}, {"quantity", 0}});
    onNextModal([&](QWidget*) {
        DataGrid* order = form->dialogs.OrderForm->ZakazNowEh;
        EXPECT_EQ(column(order, "Код"), QStringList({"7"}));
        EXPECT_EQ(orderRows(*form->DataBase), QStringList({"7:12", "gone:0"}));
        // The answer is armed before each click: No keeps the listed line, and Yes clears every
        // ordernow row, the unlisted one too.
        answer(QMessageBox::No);
        form->dialogs.OrderForm->Button1Click();
        EXPECT_EQ(order->rowCount(), 1);
        answer(QMessageBox::Yes);
        form->dialogs.OrderForm->Button1Click();
        EXPECT_EQ(order->rowCount(), 0);
        form->dialogs.OrderForm->close();
    });
    // Opened from tab 1, the order window sends the main window back to tab 0 on closing.
    form->setActiveTab(1);
    form->priceTab().OrderNowButtonClick();
    EXPECT_TRUE(orderRows(*form->DataBase).isEmpty());
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentIndex(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The order window takes the keyboard as it opens, whichever way it is opened: digits typed at once set the
// current line's quantity, and the arrows move between the lines.
TEST_F(OrderingWindowTest, TheOrderWindowTakesTheKeyboardAsItOpens)
{
    // Each way opens the same order window by a different route and names the line current on
    // opening and after one arrow.
    const struct {
        const char* what;
        std::function<void(TMainForm&)> open;
        QString current;    // the line current as the window opens
        Qt::Key arrow;      // then pressed
        QString afterArrow; // the line current after it
        bool asksFirst = false;
    } ways[] = {
        {"Enter on a price row",
         [](TMainForm& form) {
             DataGrid* grid = control<DataGrid>(form, "PriceTableEh");
             grid->setCurrentRow(grid->model()->findText(0, "7"));
             ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(grid->view()));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         "7", Qt::Key_Up, "12"},
        {"Enter on \"Текущий заказ\"",
         [](TMainForm& form) {
             control<QPushButton>(form, "OrderNowButton")->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         "12", Qt::Key_Down, "9"},
        {"\"Редактировать\" in the archive",
         [](TMainForm& form) {
             insertRow(*form.DataBase, "orderlist",
                       {{"id", 1}, {"OrderDate", QDate::currentDate()}, {"quantity", 3}, {"summ", 9.0}});
             insertRow(*form.DataBase, "orders",
                       {{"id", 1}, {"Code", "8"}, {"Name", "Вата"}, {"Price", "3,00"}, {"quantity", 3}, {"summ", 9.0}});
             control<QTabWidget>(form, "PageControl1")->setCurrentIndex(1);
             control<QPushButton>(form, "ChangeOrderButton")->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         "12", Qt::Key_Down, "8", true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        auto form = open();
        ASSERT_TRUE(becomesActive(form.get()));
        // Each way starts from the same order (the database outlives the window).
        for (const char* table : {"ordernow", "orders", "orderlist"})
            db::exec(*form->DataBase, QStringLiteral("DELETE FROM ") + table);
        insertRows(*form->DataBase, "ordernow", {"code", "quantity", "summ"}, {{"12", 1, 10.0}, {"9", 1, 7.25}});
        bool typed = false;
        const auto inOrderWindow = [&](QWidget* w) {
            DataGrid* order = form->dialogs.OrderForm->ZakazNowEh;
            EXPECT_EQ(w, form->dialogs.OrderForm);
            // The operator types once the window is there.
            EXPECT_TRUE(becomesActive(w));
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(order->view()))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
                << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
            EXPECT_EQ(current(order, "Код"), way.current);
            // Typing only happens when some widget has focus; otherwise the focus expectation
            // above has already reported the failure.
            if (QApplication::focusWidget()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
                EXPECT_EQ(current(order, "Колво"), "12");
                QTest::keyClick(QApplication::focusWidget(), way.arrow);
                EXPECT_EQ(current(order, "Код"), way.afterArrow);
                typed = true;
            }
            w->close();
        };
        ModalDialogs dialogs;
        // The question's handler is queued before the order window's, the order in which the two
        // modals open.
        if (way.asksFirst)
            dialogs.then([](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    box->button(QMessageBox::Yes)->click();
            });
        dialogs.then(inOrderWindow);
        way.open(*form);
        // typed shows the order window really opened and took keys, not merely that no expectation
        // failed.
        EXPECT_TRUE(typed);
        EXPECT_FALSE(form->dialogs.OrderForm->isVisible());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
}

// Tab goes through every control of the price tab and out of the order comment again, which stays as typed;
// Enter still breaks its lines.
TEST_F(OrderingWindowTest, TabThroughThePriceTabLeavesTheCommentEmpty)
{
    auto form = open();
    ASSERT_TRUE(becomesActive(form.get()));
    QPlainTextEdit* comment = control<QPlainTextEdit>(*form, "MoreInfoMemo");
    control<QPushButton>(*form, "PriceUpdateButton")->setFocus();
    QList<QWidget*> visited;
    // Stops when focus comes round to the update button again; the cap of 100 presses ends the
    // loop if the cycle never closes.
    for (int i = 0; i < 100 && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
        if (QApplication::focusWidget() == control<QPushButton>(*form, "PriceUpdateButton"))
            break;
    }
    EXPECT_EQ(visited.last(), control<QPushButton>(*form, "PriceUpdateButton")) << "Tab came round again";
    EXPECT_TRUE(visited.contains(comment));
    EXPECT_TRUE(visited.contains(control<QPushButton>(*form, "OrderNowButton")));
    EXPECT_TRUE(visited.contains(control<QLineEdit>(*form, "FiltrEdit")));
    // Passing through the comment with Tab inserted nothing into it.
    EXPECT_EQ(comment->toPlainText(), "");

    comment->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "a");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "b");
    EXPECT_EQ(comment->toPlainText(), "a\nb");
    // Tab moves focus out of the comment and leaves the text as typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(comment->toPlainText(), "a\nb");
    EXPECT_NE(QApplication::focusWidget(), comment);
}

// The box "Фильтр прайса" and the grid's own filter row are two filters, both in force: the row's name cell
// narrows within the box's filter, and clearing either leaves the other.
TEST_F(OrderingWindowTest, TheFilterBoxAndTheFilterRowBothApply)
{
    auto form = open();
    ASSERT_TRUE(becomesActive(form.get()));
    DataGrid* grid = control<DataGrid>(*form, "PriceTableEh");
    QLineEdit* cell = grid->filterEdit(grid->model()->column("Наименование"));
    ASSERT_NE(cell, nullptr);
    // Each character is sent as event text with Key_unknown, so Cyrillic letters reach the focused
    // edit as typed.
    const auto typeInto = [](QWidget* edit, const QString& text) {
        edit->setFocus();
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    // Removes text with Backspace key presses rather than clear(), so the filter reacts as to a
    // user's edits.
    const auto erase = [](QLineEdit* edit) {
        edit->setFocus();
        while (!edit->text().isEmpty())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    };

    // "ас" matches "Аспирин" and "аскорбинка", ignoring case.
    typeInto(control<QLineEdit>(*form, "FiltrEdit"), "ас");
    EXPECT_EQ(column(grid, "Код"), QStringList({"12", "123"}));
    EXPECT_EQ(cell->text(), "") << "the row's cell is not the box";
    typeInto(cell, "кор");
    EXPECT_EQ(column(grid, "Код"), QStringList({"123"}));
    EXPECT_EQ(control<QLineEdit>(*form, "FiltrEdit")->text(), "ас");
    erase(cell);
    EXPECT_EQ(column(grid, "Код"), QStringList({"12", "123"})) << "the box's filter stays in force";

    // "н" matches all of 12, 123, 7 and 9, so only the box's "ас" narrows the result until the box
    // is erased.
    typeInto(cell, "н");
    EXPECT_EQ(column(grid, "Код"), QStringList({"12", "123"}));
    erase(control<QLineEdit>(*form, "FiltrEdit"));
    EXPECT_EQ(column(grid, "Код"), QStringList({"12", "123", "7", "9"})) << "the row's filter stays in force";
    // Both survive the rebuild of a goods-group change.
    typeInto(control<QLineEdit>(*form, "FiltrEdit"), "б");
    // Box "б" with row "н": "аскорбинка", "Бинт" and "Ёлочный бальзам"; group 5 then leaves only
    // 7, since "Вата" has no "н".
    EXPECT_EQ(column(grid, "Код"), QStringList({"123", "7", "9"}));
    control<QListWidget>(*form, "TypeOfGoodsList")->item(4)->setCheckState(Qt::Checked);
    EXPECT_EQ(column(grid, "Код"), QStringList({"7"}));
    EXPECT_EQ(cell->text(), "н");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The footer counts the lines the window shows, which are the lines printed and sent: a line whose product has
// left the price list is in none of them.
TEST_F(OrderingWindowTest, TheOrderWindowCountsWhatItShowsAndPrints)
{
    auto form = open();
    // Line "gone" has no product, so it is neither listed nor counted: footers are 2 + 1 = 3 and
    // 40 + 10 = 50, and 12 (Аспирин) lists before 7 (Бинт).
    insertRows(*form->DataBase, "ordernow", {"code", "quantity", "summ"},
               {{"7", 2, 40.0}, {"gone", 4, 100.0}, {"12", 1, 10.0}});
    form->priceTab().Order("0");
    GridModel* model = form->dialogs.OrderForm->ZakazNowEh->model();
    EXPECT_EQ(column(form->dialogs.OrderForm->ZakazNowEh, "Код"), QStringList({"12", "7"}));
    EXPECT_EQ(model->footerText(model->column("Колво")), "3");
    EXPECT_EQ(model->footerText(model->column("Сумма")), "50");
    std::vector<ReportDocument> shown;
    // The interceptor collects the report instead of showing it; it is cleared right after, so
    // later tests show reports normally.
    ReportPreview::setInterceptor([&](const ReportDocument& d) { shown.push_back(d); });
    form->dialogs.OrderForm->OrderNowPrintButtonClick();
    ReportPreview::setInterceptor({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].page(0).textAt(660, 310)->text, "3");
    EXPECT_EQ(shown[0].page(0).textAt(720, 310)->text, "50");
    // Printing leaves ordernow as it was, line "gone" included.
    EXPECT_EQ(orderRows(*form->DataBase), QStringList({"7:2", "gone:4", "12:1"}));
}

TEST_F(OrderingWindowTest, PrintoutListsThePricedLines)
{
    auto form = open();
    insertRows(*form->DataBase, "ordernow", {"code", "quantity", "summ"}, {{"7", 2, 40.0}, {"12", 1, 10.0}});
    std::vector<ReportDocument> shown;
    ReportPreview::setInterceptor([&](const ReportDocument& d) { shown.push_back(d); });
    form->priceTab().Order("0");
    form->dialogs.OrderForm->OrderNowPrintButtonClick();
    ReportPreview::setInterceptor({});
    ASSERT_EQ(shown.size(), 1u);
    const ReportPage& page = shown[0].page(0);
    // Lines print in name order, "Аспирин" above "Бинт", with the same totals as the footer.
    EXPECT_EQ(page.textAt(60, 250)->text, "Аспирин");
    EXPECT_EQ(page.textAt(60, 280)->text, "Бинт");
    EXPECT_EQ(page.textAt(660, 310)->text, "3");
    EXPECT_EQ(page.textAt(720, 310)->text, "50");
}

TEST_F(OrderingWindowTest, ArchiveListsOpensDeletesAndMovesOrders)
{
    auto form = open();
    SQLite::Database& database = *form->DataBase;
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    // Order 3 is dated the day before the month starts, so the default range, from the month's
    // first day, shows only orders 1 and 2; their sums give the footer 10 + 30 = 40.
    insertRows(database, "orderlist", {"id", "OrderDate", "OrderTime", "quantity", "summ"},
               {{1, monthStart, "09:00:00", 1, 10.0},
                {2, today, "10:00:00", 2, 30.0},
                {3, monthStart.addDays(-1), "10:00:00", 1, 1.0}});
    insertRows(database, "orders", {"id", "Code", "Name", "Price", "quantity", "summ"},
               {{1, "12", "Аспирин", "9,00", 1, 9.0},
                {2, "7", "Бинт", "19,00", 2, 38.0},
                {2, "gone", "Старое", "1,50", 2, 3.0}});
    DataGrid* grid = control<DataGrid>(*form, "ZakazyTableEh");
    form->setActiveTab(1);
    EXPECT_EQ(column(grid, "№"), QStringList({"1", "2"}));
    EXPECT_EQ(grid->model()->displayText(0, grid->model()->column("Дата")), monthStart.toString("dd.MM.yyyy"));
    EXPECT_EQ(grid->model()->footerText(grid->model()->column("Сумма")), "40");

    grid->setCurrentRow(1);
    // Opening an order lists its archived lines, "gone" included, which the current order window
    // would hide.
    form->ordersTab().ZakazyTableEhDblClick();
    EXPECT_TRUE(form->OrderOpened);
    EXPECT_EQ(column(grid, "Код"), QStringList({"7", "gone"}));
    form->ordersTab().BackOrderButtonClick();
    EXPECT_FALSE(form->OrderOpened);
    EXPECT_EQ(column(grid, "№"), QStringList({"1", "2"}));

    grid->setCurrentRow(0);
    // The Yes is armed before the delete click, which asks for confirmation.
    answer(QMessageBox::Yes);
    form->ordersTab().DeleteOrderButtonClick();
    EXPECT_EQ(column(grid, "№"), QStringList({"2"}));

    grid->setCurrentRow(0);
    form->ordersTab().ZakazyTableEhDblClick();
    answer(QMessageBox::Yes);
    closeNextModal();
    // The question is answered Yes and the order window then closed; ordernow receives order 2's
    // lines, 7 at 2 × 20,00 = 40.0 from the current price rather than the archived 19,00, and
    // "gone" keeping its archived 3.0.
    form->ordersTab().ChangeOrderButtonClick();
    EXPECT_EQ(orderRows(database), QStringList({"7:2", "gone:2"}));
    SQLite::Statement sums(database, "SELECT group_concat(summ, ';') FROM ordernow");
    sums.executeStep();
    EXPECT_EQ(db::text(sums, 0), "40.0;3.0");
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentIndex(), 0);
    form->setActiveTab(1);
    // Order 2 no longer appears in the archive list after editing, and order 1 was deleted.
    EXPECT_EQ(grid->rowCount(), 0);

    // Moving the start a month back brings in order 3, the only order still archived.
    control<QDateEdit>(*form, "OrdersDateTimeStart")->setDate(monthStart.addMonths(-1));
    EXPECT_EQ(column(grid, "№"), QStringList({"3"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OrderingWindowTest, WarningDialogReportsTheOperatorsChoice)
{
    auto form = open();
    TAttentionForm* dialog = form->dialogs.AttentionForm;
    EXPECT_EQ(dialog->size(), QSize(492, 414));
    dialog->Accepted = 0;
    dialog->Label1->setText("Внимание!!!");
    // Button2 leaves Accepted at 0 and Button1 sets it to 1; closing the window keeps whatever
    // value was set before exec().
    onNextModal([](QWidget* w) { static_cast<TAttentionForm*>(w)->Button2->click(); });
    dialog->exec();
    EXPECT_EQ(dialog->Accepted, 0);
    onNextModal([](QWidget* w) { static_cast<TAttentionForm*>(w)->Button1->click(); });
    dialog->exec();
    EXPECT_EQ(dialog->Accepted, 1);
    dialog->Accepted = 0;
    closeNextModal();
    dialog->exec();
    EXPECT_EQ(dialog->Accepted, 0);
    // Plain text, so the warning's text is shown literally and never read as markup.
    EXPECT_EQ(dialog->Label1->textFormat(), Qt::PlainText);
}

// Enter presses the warning dialog's focused button, as Space does.
TEST_F(OrderingWindowTest, WarningDialogButtonsTakeEnter)
{
    auto form = open();
    TAttentionForm* dialog = form->dialogs.AttentionForm;
    for (QPushButton* chosen : {dialog->Button1, dialog->Button2, dialog->Button1}) {
        SCOPED_TRACE(chosen->text().toStdString());
        // Accepted is preset to the opposite of the expected outcome, so the check proves Enter
        // pressed the chosen button.
        dialog->Accepted = chosen == dialog->Button1 ? 0 : 1;
        // A dialog that Enter leaves open fails the test and is closed.
        ModalDialogs dialogs{[&](QWidget* w) {
            EXPECT_TRUE(becomesActive(w));
            // At most five Tabs bring focus to the chosen button; with no focused widget, the key
            // goes to the dialog itself.
            for (int i = 0; i < 5 && QApplication::focusWidget() != chosen; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), chosen);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }};
        dialog->exec();
        EXPECT_EQ(dialog->Accepted, chosen == dialog->Button1 ? 1 : 0);
    }
}

} // namespace
