// The retail price dialog and the price-tag count dialog on their own, driven by the keys an operator presses.

#include "app/documents/CenCount.h"
#include "app/documents/InputCen.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Collects every message the dialogs would show into `messages`, so the tests check the messages
// instead of an operator seeing a box.
class PricingDialogsTest : public ::testing::Test
{
  protected:
    PricingDialogsTest()
    {
        setMessageSink([this](const QString& text) { messages << text; });
    }
    // The sink's lambda holds `this`; clearing it here stops a message raised after this fixture
    // is gone from writing into a destroyed list.
    ~PricingDialogsTest() override { setMessageSink({}); }

    // Runs `act` while `dialog` is shown modally; a dialog still open after 5 s is closed.
    static int execWith(QDialog& dialog, const std::function<void()>& act)
    {
        // A zero timer fires only once `exec` below runs its event loop, so `act` works on the
        // dialog while it is shown modally.
        QTimer::singleShot(0, &dialog, act);
        // Without this guard, a dialog that `act` never closes would block `exec` for good. It
        // ends with -1, which none of the expected results match.
        QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); });
        return dialog.exec();
    }
    // Keys go where the operator's keys go: to the widget of the shown dialog that has the focus.
    static QWidget* focused()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        // This is null when no modal dialog is up; `press` and `type` then fail their assertion
        // and send nothing.
        return dialog ? dialog->focusWidget() : nullptr;
    }
    static void press(Qt::Key key)
    {
        QWidget* focus = focused();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
    }
    static void type(const char* text)
    {
        QWidget* focus = focused();
        ASSERT_NE(focus, nullptr);
        for (const QChar ch : QString::fromUtf8(text)) {
            // Each character reaches the widget as typed input through a key event that carries
            // only text and no key code.
            QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(focus, &event);
        }
    }

    QStringList messages;
};

TEST_F(PricingDialogsTest, PriceDialogAcceptsOnlyNumbers)
{
    TInputForm form;
    EXPECT_EQ(form.windowTitle(), "Ввод цены");
    EXPECT_EQ(form.size(), QSize(344, 45));
    EXPECT_EQ(form.Label1->text(), "Розница, руб");
    EXPECT_EQ(form.Button1->text(), "OK");

    // "OK" on an empty edit and on a text that is no number keeps the dialog open; Enter checks the same way.
    bool stillOpen = false;
    // Three rejected attempts come before the accepted one, yet only two messages are expected, so
    // one rejection shows no message. After a rejection, the next typed text still ends up alone
    // in the price.
    int result = execWith(form, [&] {
        form.Button1->click();
        type("12.5");
        press(Qt::Key_Return);
        EXPECT_TRUE(form.Edit1->text().isEmpty());
        type("абв");
        form.Button1->click();
        // This is read before the last click, because after the accept the dialog is hidden
        // whatever happened earlier.
        stillOpen = form.isVisible();
        type("118,40");
        form.Button1->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.EnteredPrice, "118,40");
    // The accepted dialog clears its edit, so reusing `form` below starts from a blank field.
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_EQ(messages, QStringList({"Введено не верное число!", "Введено не верное число!"}));

    result = execWith(form, [&] {
        type(" 99,5");
        press(Qt::Key_Enter);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The leading space survives because the price is kept as typed, not trimmed; keypad Enter
    // accepts just like Return.
    EXPECT_EQ(form.EnteredPrice, " 99,5");

    // Esc, or closing the window, leaves no price, also after an earlier accepted one.
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Esc" : "closed");
        result = execWith(form, [&] {
            type("150");
            if (byEscape)
                press(Qt::Key_Escape);
            else
                form.close();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        // The price accepted just before is dropped on a rejected run.
        EXPECT_TRUE(form.EnteredPrice.isEmpty());
    }
    // Neither Esc nor closing adds a message to the two from the rejected numbers.
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(PricingDialogsTest, TagCountDialogKeepsCountsAtZeroOrAbove)
{
    TCenCountForm form;
    EXPECT_EQ(form.windowTitle(), "Количество ценников");
    EXPECT_EQ(form.Label1->text(), "Кол.ценников на печать");
    EXPECT_EQ(form.Button1->text(), "Ok");
    EXPECT_EQ(form.SpinEdit1->value(), 1);
    EXPECT_EQ(form.SpinEdit1->maximum(), INT_MAX);

    const struct {
        const char* name;
        int start;
        std::function<void()> act;
        bool accepted;
        int count;
    } cases[] = {
        {"Enter takes the typed number", 3,
         [] {
             press(Qt::Key_Backspace);
             type("12");
             press(Qt::Key_Return);
         },
         true, 12},
        {"a negative number becomes 0", 3,
         [] {
             press(Qt::Key_Backspace);
             type("-3");
             press(Qt::Key_Enter);
         },
         true, 0},
        {"Ok keeps the starting count", 4, [&form] { form.Button1->click(); }, true, 4},
        {"Esc stores nothing", 2, [] { press(Qt::Key_Escape); }, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool accepted = false;
        // `askCount` runs the modal loop itself, so both timers are set before it is called. The
        // zero timer fires inside that loop, after the starting value is already in the spin box.
        QTimer::singleShot(5000, &form, [&form] { form.done(-1); });
        QTimer::singleShot(0, &form, [&] {
            EXPECT_EQ(form.SpinEdit1->value(), c.start);
            // Selecting all makes the Backspace that follows remove the whole starting value, so
            // only the typed digits remain.
            form.SpinEdit1->selectAll();
            c.act();
        });
        accepted = form.askCount(c.start);
        EXPECT_EQ(accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(form.TagCount, c.count);
        }
    }
}

} // namespace
