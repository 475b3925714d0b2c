/*
 * Clicks on each part of a dd.MM.yyyy DatePicker set to 01.03.2026 and types digits, checking that
 * they replace only the part clicked. xOf turns a character index into an x inside the line edit:
 * left margin, plus two pixels, plus the width of the text before it, plus half a digit, so the
 * click lands mid-character. Focus is cleared before each click so that the click is what gives
 * focus, and focus goes to the picker, not its inner edit.
 */
#include "platform/gui/DatePicker.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Digits typed after a click replace the part of the date under the pointer, as on a focus by Tab.
TEST(DatePicker, DigitsTypedIntoADatePickerReplaceThePartClicked)
{
    DatePicker picker;
    picker.resize(120, picker.sizeHint().height());
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    auto* edit = picker.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(picker.displayFormat(), "dd.MM.yyyy");
    EXPECT_TRUE(picker.calendarPopup());

    const QFontMetrics metrics(edit->font());
    const auto xOf = [&](int character) {
        return edit->contentsMargins().left() + 2 + metrics.horizontalAdvance(edit->text().left(character)) +
               metrics.horizontalAdvance(u'0') / 2;
    };
    // Characters 3 and 4 both hit the month and 7 lies inside the year, so typing 11 at the month
    // makes 01.11.2026.
    const struct {
        int character; // a character of "dd.MM.yyyy" clicked
        const char* typed;
        QDate expected;
    } cases[] = {
        {0, "15", QDate(2026, 3, 15)}, {1, "7", QDate(2026, 3, 7)},    {3, "11", QDate(2026, 11, 1)},
        {4, "9", QDate(2026, 9, 1)},   {7, "2031", QDate(2031, 3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.character));
        picker.setDate(QDate(2026, 3, 1));
        picker.clearFocus();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(xOf(c.character), edit->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), &picker);
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(picker.date(), c.expected) << picker.text().toStdString();
    }
}

} // namespace
