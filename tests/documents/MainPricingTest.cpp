// The pricing controls of the main window and the pricing of the open invoice from its grid, on a real window
// over a real database in a temporary installation.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/CenCount.h"
#include "app/documents/InputCen.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"
#include "support/Rows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>

namespace
{

// A Bills line with its four prices. vital is stored as jnvl: 1 for a vital drug and 0 otherwise.
struct Line {
    const char* code;
    const char* name;
    double producerNoVat, producerVat, supplierNoVat, supplierVat;
    int quantity;
    QVariant vital;
};

class MainPricingTest : public ClientFixture
{
  protected:
    // Reads the column named by the caller from the first config row; an empty config gives a null
    // QVariant.
    static QVariant configValue(TMainForm& form, const char* column)
    {
        SQLite::Statement query(*form.DataBase, QStringLiteral("SELECT %1 FROM config").arg(column).toStdString());
        return query.executeStep() ? db::value(query, 0) : QVariant();
    }
    // The assignments are pasted into the SET clause as written.
    static void setConfig(TMainForm& form, const char* assignments)
    {
        db::exec(*form.DataBase, QStringLiteral("UPDATE config SET %1").arg(assignments));
    }

    // Puts an invoice dated today into the database and opens it in the invoices tab.
    void openInvoice(TMainForm& form, const std::vector<Line>& lines)
    {
        // The list row's quantity and sum are fixed at 1, whatever lines follow.
        SQLite::Database& database = *form.DataBase;
        insertRow(database, "BillList",
                  {{"producer", "Поставщик"},
                   {"doc", "Н-1"},
                   {"data", num::isoDate(QDate::currentDate())},
                   {"quantity", 1},
                   {"summ", 1}});
        // Every line gets three price tags and a margin row without values, so each line reads
        // "-|-|-|-|-" until it is priced.
        for (const Line& line : lines) {
            insertRow(database, "Bills",
                      {{"producer", QStringLiteral("Поставщик")},
                       {"doc", QStringLiteral("Н-1")},
                       {"data", QStringLiteral("2024-03-05")},
                       {"code", QString::fromUtf8(line.code)},
                       {"name", QString::fromUtf8(line.name)},
                       {"PriceManufacturer", line.producerNoVat},
                       {"PriceManufacturerNDS", line.producerVat},
                       {"PriceProducer", line.supplierNoVat},
                       {"price", line.supplierVat},
                       {"quantity", line.quantity},
                       {"jnvl", line.vital},
                       {"cennik_counts", 3}});
            insertRow(database, "margin",
                      {{"doc", QStringLiteral("Н-1")},
                       {"producer", QStringLiteral("Поставщик")},
                       {"code", QString::fromUtf8(line.code)}});
        }
        // Tab 2 holds the invoice list; row 0 is this invoice, opened through the double-click
        // handler.
        control<QTabWidget>(form, "PageControl1")->setCurrentIndex(2);
        control<DataGrid>(form, "NakladnyeTableEh")->setCurrentRow(0);
        form.invoicesTab().NakladnyeTableEhDblClick();
        // A failed assertion here ends only this helper, since it returns void; the caller carries
        // on.
        ASSERT_TRUE(form.BillOpened);
    }

    // percent, margin, price, profit, income of a line as "a|b|c|d|e"; null values as "-".
    static QString marginOf(TMainForm& form, const char* code)
    {
        // Matched by code alone, which is enough because each test holds one invoice with distinct
        // codes.
        SQLite::Statement query(*form.DataBase,
                                "SELECT percent, margin, price, profit, income FROM margin WHERE code = :code");
        db::bind(query, ":code", QString::fromUtf8(code));
        if (!query.executeStep())
            return QStringLiteral("no row");
        QStringList values;
        for (int i = 0; i < 5; ++i) {
            const QVariant v = db::value(query, i);
            // Numbers print with a decimal comma, as in 37,04.
            values << (v.isNull() ? QStringLiteral("-") : num::general(v.toDouble()));
        }
        return values.join(u'|');
    }

    static int storageRows(TMainForm& form)
    {
        SQLite::Statement query(*form.DataBase, "SELECT count(*) FROM storage");
        query.executeStep();
        return query.getColumn(0).getInt();
    }

    // Returns the grid row whose Код is the given code, or -1. Rows are looked up because the grid
    // orders them itself.
    static int rowOf(TMainForm& form, const char* code)
    {
        const GridModel* model = control<DataGrid>(form, "NakladnyeTableEh")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->text(row, QStringLiteral("Код")) == QString::fromUtf8(code))
                return row;
        return -1;
    }

    // Typed key by key; QTest's own typing knows Latin letters only.
    static void typeText(QWidget* widget, const QString& text)
    {
        // Each character goes as a press and a release carrying the character as text with an
        // unknown key, so Cyrillic text reaches the edit.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &release);
        }
    }

    // The operator's choice of an item (arrow keys on the closed list run the box's handler).
    static void choose(QComboBox* box, int index)
    {
        // Focus comes first so the arrow keys reach the box. Each step moves one item and runs the
        // same handling as the operator's own choice.
        box->setFocus();
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }

    // Runs `act` on the modal dialog that `open` shows; a dialog still open after 5 s is closed.
    static void withModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act)
    {
        bool acted = false;
        // A zero timeout fires in the dialog's event loop once open() has shown it, so act sees
        // the dialog while open() is still blocked.
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                acted = true;
                act(dialog);
            }
        });
        // The guard rejects a dialog left open for 5 s so the test cannot hang; being local, it
        // stops when withModal returns.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        guard.start(5000);
        open();
        // Fails when act never ran, that is, when open() returned without showing a modal dialog.
        EXPECT_TRUE(acted) << "no dialog was shown";
    }

    static void clickCell(TMainForm& form, int row, const char* column)
    {
        QTableView* view = control<DataGrid>(form, "NakladnyeTableEh")->view();
        const int c = control<DataGrid>(form, "NakladnyeTableEh")->model()->column(QString::fromUtf8(column));
        ASSERT_GE(c, 0) << column;
        // The cell must be laid out and visible; the click goes to its centre on the viewport.
        const QRect rect = view->visualRect(control<DataGrid>(form, "NakladnyeTableEh")->model()->index(row, c));
        ASSERT_TRUE(rect.isValid()) << column;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // plain costs 123,45 with VAT from the supplier, two units; vital costs 10,03, one unit,
    // marked vital.
    const Line plain{"100", "Аспирин", 90, 100, 110, 123.45, 2, 0};
    const Line vital{"200", "Бинт", 9, 9.5, 9.8, 10.03, 1, 1};
};

TEST_F(MainPricingTest, SwitchingCapsAndBandsKeepsTheTypedValues)
{
    auto form = start();
    setConfig(*form, "m50 = 30, o50d500 = 25, o500 = 15");
    // The caps start ticked, so the cap edits start disabled.
    ASSERT_TRUE(control<QCheckBox>(*form, "JVControl")->isChecked());

    control<QCheckBox>(*form, "JVControl")->setChecked(false);
    EXPECT_TRUE(control<QLineEdit>(*form, "MarginJVBefore50Edit")->isEnabled());
    EXPECT_TRUE(control<QComboBox>(*form, "PriceTypeForJV")->isEnabled());
    // Unticking shows the operator's own caps, empty on a fresh installation.
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVBefore50Edit")->text(), "");
    control<QLineEdit>(*form, "MarginJVBefore50Edit")->setText("35");
    control<QLineEdit>(*form, "MarginJVOver50Before500Edit")->setText("28");
    control<QLineEdit>(*form, "MarginJVOver500Edit")->setText("12,5");

    control<QCheckBox>(*form, "JVControl")->setChecked(true);
    // Ticking saves the typed caps to the Calculate section as typed, comma included. It then
    // shows the config values 30 and 15 set above.
    EXPECT_EQ(ini().readString("Calculate", "max_b50", "?"), "35");
    EXPECT_EQ(ini().readString("Calculate", "max_f500", "?"), "12,5");
    EXPECT_FALSE(control<QLineEdit>(*form, "MarginJVOver500Edit")->isEnabled());
    EXPECT_FALSE(control<QComboBox>(*form, "PriceTypeForJV")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVBefore50Edit")->text(), "30");
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVOver500Edit")->text(), "15");

    control<QCheckBox>(*form, "JVControl")->setChecked(false);
    // Unticking brings the typed caps back from the file.
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVBefore50Edit")->text(), "35");
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVOver50Before500Edit")->text(), "28");
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVOver500Edit")->text(), "12,5");

    // While the program starts, the edits hold what the file holds: ticking writes nothing.
    control<QLineEdit>(*form, "MarginJVBefore50Edit")->setText("99");
    form->StartingUp = true;
    control<QCheckBox>(*form, "JVControl")->setChecked(true);
    form->StartingUp = false;
    // The file still holds 35, not the 99 typed during start-up.
    EXPECT_EQ(ini().readString("Calculate", "max_b50", "?"), "35");

    ASSERT_FALSE(control<QCheckBox>(*form, "MarginControl")->isChecked());
    control<QCheckBox>(*form, "MarginControl")->setChecked(true);
    // Ticking the bands is saved at once as rascen 1. It enables the band edits and the kind of
    // price, and disables the single percent.
    EXPECT_EQ(ini().readString("Calculate", "rascen", "?"), "1");
    EXPECT_TRUE(control<QLineEdit>(*form, "MarginBefore50Edit")->isEnabled());
    EXPECT_TRUE(control<QComboBox>(*form, "KindOfPrice")->isEnabled());
    EXPECT_FALSE(control<QSpinBox>(*form, "MarginPercentSpin")->isEnabled());
    control<QLineEdit>(*form, "MarginBefore50Edit")->setText("7");
    control<QLineEdit>(*form, "MarginOver10000Edit")->setText("3,5");

    control<QCheckBox>(*form, "MarginControl")->setChecked(false);
    // Unticking saves the band values along with rascen 0 and enables the single percent again.
    EXPECT_EQ(ini().readString("Calculate", "rascen", "?"), "0");
    EXPECT_EQ(ini().readString("Calculate", "b50", "?"), "7");
    EXPECT_EQ(ini().readString("Calculate", "f10000", "?"), "3,5");
    EXPECT_FALSE(control<QLineEdit>(*form, "MarginBefore50Edit")->isEnabled());
    EXPECT_FALSE(control<QComboBox>(*form, "KindOfPrice")->isEnabled());
    EXPECT_TRUE(control<QSpinBox>(*form, "MarginPercentSpin")->isEnabled());

    control<QLineEdit>(*form, "MarginBefore50Edit")->setText("");
    control<QCheckBox>(*form, "MarginControl")->setChecked(true);
    // The bands shown on ticking come from the file, so the emptied edit gets 7 back.
    EXPECT_EQ(control<QLineEdit>(*form, "MarginBefore50Edit")->text(), "7");
    EXPECT_EQ(control<QLineEdit>(*form, "MarginOver10000Edit")->text(), "3,5");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Each control as the operator changes it: what it stores at once, and what the next start shows.
TEST_F(MainPricingTest, EverySettingSurvivesARestart)
{
    {
        // The first window lives in this block and is closed before the second starts, so
        // everything the second shows was read back from storage.
        auto form = start();
        // A negative percent is accepted and stored in config as it is.
        control<QSpinBox>(*form, "MarginPercentSpin")->setValue(-7);
        EXPECT_EQ(configValue(*form, "percent").toInt(), -7);
        // choose goes through the keyboard, so the box's own handler stores the index.
        choose(control<QComboBox>(*form, "RoundTypeCombo"), 2);
        EXPECT_EQ(configValue(*form, "rounding").toInt(), 2);
        choose(control<QComboBox>(*form, "PriceTypeCombo"), 7);
        EXPECT_EQ(configValue(*form, "rprice").toInt(), 7);

        control<QCheckBox>(*form, "JVControl")->setChecked(false);
        control<QLineEdit>(*form, "MarginJVOver50Before500Edit")->setText("21");
        QLineEdit* capColumn = control<QComboBox>(*form, "PriceTypeForJV")->lineEdit();
        choose(control<QComboBox>(*form, "PriceTypeForJV"), 1);
        EXPECT_EQ(configValue(*form, "jvtype").toInt(), 1);
        capColumn->selectAll();
        // Text that matches no item is stored as -1.
        typeText(capColumn, "своя цена");
        EXPECT_EQ(configValue(*form, "jvtype").toInt(), -1);
        capColumn->selectAll();
        // Typing an item's full text selects that item, here index 2.
        typeText(capColumn, "от цены поставщика без НДС");
        EXPECT_EQ(configValue(*form, "jvtype").toInt(), 2);

        control<QCheckBox>(*form, "MarginControl")->setChecked(true);
        control<QLineEdit>(*form, "MarginOver500Before1000Edit")->setText("14");
        form->close();
    }
    auto form = start();
    EXPECT_EQ(control<QSpinBox>(*form, "MarginPercentSpin")->value(), -7);
    EXPECT_EQ(control<QComboBox>(*form, "RoundTypeCombo")->currentIndex(), 2);
    EXPECT_EQ(control<QComboBox>(*form, "PriceTypeCombo")->currentIndex(), 7);
    // The last typed choice, index 2, is what survives the restart.
    EXPECT_EQ(control<QComboBox>(*form, "PriceTypeForJV")->currentIndex(), 2);
    EXPECT_FALSE(control<QCheckBox>(*form, "JVControl")->isChecked());
    EXPECT_TRUE(control<QLineEdit>(*form, "MarginJVOver50Before500Edit")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(*form, "MarginJVOver50Before500Edit")->text(), "21");
    EXPECT_TRUE(control<QCheckBox>(*form, "MarginControl")->isChecked());
    EXPECT_TRUE(control<QLineEdit>(*form, "MarginOver500Before1000Edit")->isEnabled());
    // With the bands ticked at restart, the single percent stays disabled.
    EXPECT_FALSE(control<QSpinBox>(*form, "MarginPercentSpin")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(*form, "MarginOver500Before1000Edit")->text(), "14");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainPricingTest, PricingTheInvoiceStoresEveryLine)
{
    auto form = start();
    // jvtype 3 with m50 25 caps the vital line at 25.
    setConfig(*form, "jvtype = 3, m50 = 25");
    openInvoice(*form, {plain, vital});
    // Formula index 4 prices from the supplier price with VAT. For the plain line, 30 % of 123,45
    // is 37,035, shown as 37,04, and the price 160,485 is shown as 160,49.
    choose(control<QComboBox>(*form, "PriceTypeCombo"), 4);
    choose(control<QComboBox>(*form, "RoundTypeCombo"), 0);
    control<QSpinBox>(*form, "MarginPercentSpin")->setValue(30);

    // Enter in the percent box prices the open invoice.
    control<QSpinBox>(*form, "MarginPercentSpin")->setFocus();
    ASSERT_NE(form->focusWidget(), nullptr);
    // Enter goes to whichever child of the spin box holds focus.
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    // Profit and income are for two units; income is twice the rounded price, 2 × 160,49 = 320,98.
    EXPECT_EQ(marginOf(*form, "100"), "30|37,04|160,49|74,07|320,98");
    // The vital drug is held at its cap of 25 and its price is cut: 10,03 + 2,5075.
    EXPECT_EQ(marginOf(*form, "200"), "25|2,51|12,53|2,51|12,53");
    // Pricing writes one storage row per line.
    EXPECT_EQ(storageRows(*form), 2);
    EXPECT_TRUE(form->BillOpened);
    const GridModel* model = control<DataGrid>(*form, "NakladnyeTableEh")->model();
    // After pricing, the view is reopened without the tag count column: 25 columns instead of 26.
    EXPECT_EQ(model->columnCount(), 25);
    EXPECT_EQ(model->column("КолЦенников"), -1);
    EXPECT_DOUBLE_EQ(model->value(rowOf(*form, "200"), "Розница").toDouble(), 12.53);
    const int width = control<DataGrid>(*form, "NakladnyeTableEh")->layoutWidth();
    // The profit column takes 5 % of the grid's layout width.
    EXPECT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->columnWidth(model->column("Прибль")),
              layoutPixels(0.05, width));
    EXPECT_EQ(model->footerText(model->column("Наименование")), "Итого:");

    // Bands: 20 under 50 roubles; pricing again adds no second storage row.
    control<QCheckBox>(*form, "MarginControl")->setChecked(true);
    control<QLineEdit>(*form, "MarginBefore50Edit")->setText("20");
    control<QLineEdit>(*form, "MarginOver50Before500Edit")->setText("20");
    // Both lines fall in bands set to 20: 123,45 × 0,2 = 24,69 and 10,03 × 0,2 ≈ 2,01. The button
    // reprices, and the storage rows are reused, not added.
    control<QPushButton>(*form, "MarginButton")->click();
    EXPECT_EQ(marginOf(*form, "100"), "20|24,69|148,14|49,38|296,28");
    EXPECT_EQ(marginOf(*form, "200"), "20|2,01|12,04|2,01|12,04");
    EXPECT_EQ(storageRows(*form), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainPricingTest, AFailingValueLeavesTheInvoiceUnpriced)
{
    auto form = start();
    openInvoice(*form, {plain, vital});
    control<QCheckBox>(*form, "MarginControl")->setChecked(true);
    // A band value that is not a number.
    control<QLineEdit>(*form, "MarginOver50Before500Edit")->setText("двадцать");
    control<QPushButton>(*form, "MarginButton")->click();
    // It raises one error naming the bad text, and no line gets a value or a storage row.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("двадцать")) << errors[0].toStdString();
    EXPECT_EQ(marginOf(*form, "100"), "-|-|-|-|-");
    EXPECT_EQ(marginOf(*form, "200"), "-|-|-|-|-");
    EXPECT_EQ(storageRows(*form), 0);
    // The view was not reopened: it still has the tag count column.
    EXPECT_GE(control<DataGrid>(*form, "NakladnyeTableEh")->model()->column("КолЦенников"), 0);

    control<QLineEdit>(*form, "MarginOver50Before500Edit")->setText("20");
    // With no formula chosen, the button only shows a message and adds no error.
    control<QComboBox>(*form, "PriceTypeCombo")->setCurrentIndex(-1);
    control<QPushButton>(*form, "MarginButton")->click();
    EXPECT_EQ(messages, QStringList{"Необходимо выбрать тип округления и наценки"});
    EXPECT_EQ(marginOf(*form, "100"), "-|-|-|-|-");
    EXPECT_EQ(errors.size(), 1);

    // Enter in the percent box does nothing while no invoice is open.
    control<QPushButton>(*form, "BillBackButton")->click();
    // Back on the list pricing is disabled, and Enter in the percent box prices nothing even with
    // a formula chosen.
    ASSERT_FALSE(control<QPushButton>(*form, "MarginButton")->isEnabled());
    control<QComboBox>(*form, "PriceTypeCombo")->setCurrentIndex(4);
    control<QCheckBox>(*form, "MarginControl")->setChecked(false);
    QTest::keyClick(control<QSpinBox>(*form, "MarginPercentSpin"), Qt::Key_Return);
    EXPECT_EQ(marginOf(*form, "100"), "-|-|-|-|-");
}

TEST_F(MainPricingTest, TypingAPercentPricesTheCurrentLine)
{
    auto form = start();
    setConfig(*form, "jvtype = 3, m50 = 25");
    openInvoice(*form, {plain, vital});
    choose(control<QComboBox>(*form, "PriceTypeCombo"), 4);
    choose(control<QComboBox>(*form, "RoundTypeCombo"), 0);
    DataGrid* grid = control<DataGrid>(*form, "NakladnyeTableEh");
    QTableView* view = grid->view();
    grid->setCurrentRow(rowOf(*form, "100"));
    view->setFocus();

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* stored;
    } steps[] = {
        {Qt::Key_1, {}, "1|1,23|124,68|2,47|249,36"},
        {Qt::Key_Delete, {}, "-|-|-|-|-"},
        {Qt::Key_2, {}, "2|2,47|125,92|4,94|251,84"},
        {Qt::Key_5, Qt::KeypadModifier, "25|30,86|154,31|61,73|308,62"},
        {Qt::Key_Comma, Qt::KeypadModifier, "25|30,86|154,31|61,73|308,62"},
        {Qt::Key_5, {}, "25,5|31,48|154,93|62,96|309,86"},
        {Qt::Key_Down, {}, "25,5|31,48|154,93|62,96|309,86"},
    };
    // Digits build the current line's percent. 1 gives 1 %, Delete clears it, and 2 then keypad 5
    // gives 25. A keypad comma waits for the fraction, and 5 makes 25,5: 123,45 × 0,255 ≈ 31,48.
    // Down moves on without changing the line.
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.key));
        QTest::keyClick(view, step.key, step.modifiers);
        EXPECT_EQ(marginOf(*form, "100"), step.stored);
        EXPECT_EQ(marginOf(*form, "200"), "-|-|-|-|-");
        EXPECT_GE(grid->model()->column("КолЦенников"), 0);
    }
    // The last key moved on to the vital drug; 3 and 0 there stop at its cap, and the price is cut.
    EXPECT_EQ(grid->currentRow(), rowOf(*form, "200"));
    QTest::keyClick(view, Qt::Key_3);
    QTest::keyClick(view, Qt::Key_0);
    // 3 then 0 asks for 30, which is above the cap of 25.
    EXPECT_EQ(marginOf(*form, "200"), "25|2,51|12,53|2,51|12,53");

    // Without a formula keys change nothing, Delete included.
    control<QComboBox>(*form, "PriceTypeCombo")->setCurrentIndex(-1);
    // Backspace and a digit both change nothing while no formula is chosen.
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_7);
    EXPECT_EQ(marginOf(*form, "200"), "25|2,51|12,53|2,51|12,53");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A lone comma is no number: an error, and the line keeps its values.
    control<QComboBox>(*form, "PriceTypeCombo")->setCurrentIndex(4);
    // Delete clears the line first; the lone comma then raises the single error.
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Comma, Qt::KeypadModifier);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(marginOf(*form, "200"), "-|-|-|-|-");
}

TEST_F(MainPricingTest, RetailPriceDialogPricesTheClickedLine)
{
    auto form = start();
    // jvtype 2 with the two bands at 25 caps the vital line at 25.
    setConfig(*form, "jvtype = 2, m50 = 25, o50d500 = 25");
    // The vital line here has a supplier price without VAT of 100 and two units.
    openInvoice(*form, {plain, {"200", "Бинт", 90, 95, 100, 118, 2, 1}});
    choose(control<QComboBox>(*form, "PriceTypeCombo"), 5);
    // Builds a dialog action that replaces the edit's text with text and presses key: Return to
    // accept, Escape to cancel.
    const auto typePrice = [](const char* text, Qt::Key key) {
        return [text, key](QWidget* dialog) {
            auto* input = qobject_cast<TInputForm*>(dialog);
            ASSERT_NE(input, nullptr);
            // A cancelled showing leaves its text in the edit.
            input->Edit1->selectAll();
            QTest::keyClicks(input->Edit1, text);
            QTest::keyClick(input->Edit1, key);
        };
    };

    // Formula 5 on the vital drug: 120 over 100 is 20 percent, under its cap of 25.
    withModal([&] { clickCell(*form, rowOf(*form, "200"), "Розница"); }, typePrice("120", Qt::Key_Return));
    // 20 of margin on 100, for two units, gives profit 40 and income 240. The view is reopened
    // without the tag column and stays on the line.
    EXPECT_EQ(marginOf(*form, "200"), "20|20|120|40|240");
    EXPECT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->model()->column("КолЦенников"), -1);
    EXPECT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->currentRow(), rowOf(*form, "200"));

    // Above the cap the line takes the cap; cancelling afterwards changes nothing.
    withModal([&] { clickCell(*form, rowOf(*form, "200"), "Розница"); }, typePrice("140,99", Qt::Key_Return));
    // 140,99 is above the cap, so the price becomes 100 × 1,25 = 125.
    EXPECT_EQ(marginOf(*form, "200"), "25|25|125|50|250");
    withModal([&] { clickCell(*form, rowOf(*form, "200"), "Розница"); }, typePrice("150", Qt::Key_Escape));
    EXPECT_EQ(marginOf(*form, "200"), "25|25|125|50|250");

    // A price below the added base gives a negative percent on an ordinary line.
    withModal([&] { clickCell(*form, rowOf(*form, "100"), "Розница"); }, typePrice("99", Qt::Key_Return));
    // 99 against the plain line's 110 is -10 %, a margin of -11, doubled for two units.
    EXPECT_EQ(marginOf(*form, "100"), "-10|-11|99|-22|198");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainPricingTest, TagCountDialogStartsAtTheLineCount)
{
    auto form = start();
    openInvoice(*form, {plain, vital});
    // Reads a line's tag count from Bills by code.
    const auto tagCount = [&](const char* code) {
        SQLite::Statement query(*form->DataBase, "SELECT cennik_counts FROM Bills WHERE code = :code");
        db::bind(query, ":code", QString::fromUtf8(code));
        query.executeStep();
        return query.getColumn(0).getInt();
    };

    int shown = -1;
    withModal([&] { clickCell(*form, rowOf(*form, "200"), "КолЦенников"); },
              [&](QWidget* dialog) {
                  auto* count = qobject_cast<TCenCountForm*>(dialog);
                  ASSERT_NE(count, nullptr);
                  // The dialog opens at the line's own count, the 3 that openInvoice stored.
                  shown = count->SpinEdit1->value();
                  count->SpinEdit1->setValue(5);
                  QTest::keyClick(count->SpinEdit1, Qt::Key_Enter);
              });
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(tagCount("200"), 5);
    EXPECT_EQ(tagCount("100"), 3);
    EXPECT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->currentRow(), 0);
    EXPECT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->model()->text(rowOf(*form, "200"), "КолЦенников"), "5");

    // Closed without "Ok": the line keeps its count.
    withModal([&] { clickCell(*form, rowOf(*form, "200"), "КолЦенников"); },
              [&](QWidget* dialog) {
                  auto* count = qobject_cast<TCenCountForm*>(dialog);
                  shown = count->SpinEdit1->value();
                  count->SpinEdit1->setValue(9);
                  // Closing without accepting keeps 5.
                  count->close();
              });
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(tagCount("200"), 5);

    // No dialog without a rounding chosen.
    control<QComboBox>(*form, "RoundTypeCombo")->setCurrentIndex(-1);
    bool opened = false;
    // Checks for a dialog after the click. A dialog found here is rejected, so the test goes on.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    clickCell(*form, rowOf(*form, "200"), "КолЦенников");
    // Runs the pending check before the result is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
