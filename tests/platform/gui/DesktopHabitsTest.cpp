/*
 * Checks two application-wide habits. The first is registerTahoma, which makes a Tahoma family
 * available from font folders where the system has none. The second is installEnterPressesButtons,
 * after which Return or keypad Enter presses only a focused push or tool button. The font test is
 * skipped where Tahoma already exists, since registering proves nothing there. The Enter test
 * walks a table of focus, key and expected clicks through one shown window.
 */
#include "platform/gui/DesktopHabits.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

TEST(DesktopHabits, TahomaIsRegisteredWhereTheSystemHasNone)
{
    // The only test of this program that registers it.
    if (QFontDatabase::families().contains("Tahoma"))
        GTEST_SKIP() << "the system has a Tahoma of its own";
    TempDir empty;
    // registerTahoma's result tells whether Tahoma is available after the call. It searches the
    // folders it is given, and with no argument it searches its own defaults.
    EXPECT_FALSE(registerTahoma({empty.path()})) << "no folder holds it: the fall-back stays";
    ASSERT_TRUE(registerTahoma()) << "Debian's fonts-wine is not installed (scripts/install-deps)";
    EXPECT_TRUE(registerTahoma()) << "a second call changes nothing";

    const QFont regular(QStringLiteral("Tahoma"), 8);
    QFont bold = regular;
    bold.setBold(true);
    EXPECT_EQ(QFontInfo(regular).family(), "Tahoma");
    EXPECT_EQ(QFontInfo(bold).family(), "Tahoma");
    EXPECT_TRUE(QFontDatabase::styles("Tahoma").contains("Bold")) << "the bold face is its own, not emboldened";
    // Tahoma's own metrics, which the windows' widths were drawn for: narrower than the DejaVu fall-back.
    const QString text = QStringLiteral("Расценить 12345,67 Электронные накладные");
    // Same text at the same point size: the narrower advance shows that the registered face, not a
    // substitute, does the measuring.
    EXPECT_LT(QFontMetrics(regular).horizontalAdvance(text),
              QFontMetrics(QFont(QStringLiteral("DejaVu Sans"), 8)).horizontalAdvance(text));
}

TEST(DesktopHabits, EnterPressesTheFocusedButtonOnly)
{
    installEnterPressesButtons();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* push = new QPushButton("Отправить заказ", &window);
    auto* tool = new QToolButton(&window);
    tool->setFocusPolicy(Qt::StrongFocus);
    auto* check = new QCheckBox("Проверка связи", &window);
    auto* edit = new QLineEdit(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{push, tool, check, edit})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy pushed(push, &QPushButton::clicked);
    QSignalSpy tooled(tool, &QToolButton::clicked);

    // Ctrl+Return is left to shortcuts, a check box is not toggled by Return, and an edit keeps
    // Return for itself, so none of these presses a button.
    const struct {
        const char* what;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int pushes;
        int tools;
    } cases[] = {
        {"Return on the push button", push, Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"keypad Enter on the push button", push, Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"Return on a tool button", tool, Qt::Key_Return, Qt::NoModifier, 0, 1},
        {"Ctrl+Return is a shortcut", push, Qt::Key_Return, Qt::ControlModifier, 0, 0},
        {"Return on a check box", check, Qt::Key_Return, Qt::NoModifier, 0, 0},
        {"Return in an edit", edit, Qt::Key_Return, Qt::NoModifier, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The spies are cleared for each case, so each row's expected counts stand alone.
        pushed.clear();
        tooled.clear();
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(pushed.count(), c.pushes);
        EXPECT_EQ(tooled.count(), c.tools);
    }
    EXPECT_FALSE(check->isChecked());
    push->setEnabled(false);
    push->setFocus();
    QTest::keyClick(push, Qt::Key_Return);
    EXPECT_EQ(pushed.count(), 0) << "a disabled button stays unpressed";
}

} // namespace
