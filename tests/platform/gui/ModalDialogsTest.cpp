/*
 * Checks that ModalDialogs hands each modal window that opens to the next queued action in turn,
 * counts them, and turns a window that never opens, stays open or was not expected into a test
 * failure instead of a hang.
 */
#include "support/ModalDialogs.h"

#include <QDialog>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(ModalDialogs, EachWindowGetsItsActionInTurn)
{
    QDialog first;
    QDialog second;
    ModalDialogs dialogs{[&](QWidget* w) {
        EXPECT_EQ(w, &first);
        first.accept();
    }};
    // then queues a second action for the next window to open, so the order of exec calls must
    // match the order of actions.
    dialogs.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(first.exec(), QDialog::Accepted);
    EXPECT_EQ(second.exec(), QDialog::Rejected);
    // handled counts windows already given an action and pending those still waiting, so 2 and 0
    // once both ran.
    EXPECT_EQ(dialogs.handled(), 2);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST(ModalDialogs, FailsInsteadOfHanging)
{
    // A window that does not come.
    EXPECT_NONFATAL_FAILURE({ ModalDialogs dialogs{[](QWidget*) {}}; }, "did not open");
    // A window its action leaves open is closed.
    EXPECT_NONFATAL_FAILURE(
        {
            QDialog dialog;
            ModalDialogs dialogs{[](QWidget*) {}};
            EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        },
        "stayed open");
    // A window nobody expected is closed.
    EXPECT_NONFATAL_FAILURE(
        {
            QDialog dialog;
            dialog.setObjectName("Surprise");
            ModalDialogs dialogs;
            EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        },
        "unexpected modal window Surprise");
}
