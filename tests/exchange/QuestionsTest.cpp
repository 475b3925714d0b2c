// The one Yes/No question of the program: Russian buttons, Esc as No, and the look each caller asks for.

#include "app/exchange/Questions.h"

#include "support/ModalDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// The box's texts and icon are copied out inside the handler, because the box no longer exists
// once askYesNo returns.
struct Seen {
    QString title, text, yes, no, defaultText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Asks `text` with `look`, records the box and answers it with `answer` (Esc when null).
bool askAndAnswer(const questions::Look& look, Seen& seen, std::optional<QMessageBox::StandardButton> answer)
{
    // The lambda receives the modal window. An ASSERT_NE failure inside it leaves only the lambda,
    // so seen stays empty and the later expectations fail.
    ModalDialogs dialogs{[&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.yes = box->button(QMessageBox::Yes)->text();
        seen.no = box->button(QMessageBox::No)->text();
        // A box without a default button gives an empty string, which no case expects.
        seen.defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.icon = box->icon();
        if (answer)
            box->button(*answer)->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    }};
    return questions::askYesNo(nullptr, QStringLiteral("Продолжить?"), look);
}

} // namespace

TEST(Questions, TheBoxSpeaksRussianAndShowsTheLookItsCallerAsks)
{
    const QString displayName = QApplication::applicationDisplayName();
    QApplication::setApplicationDisplayName(QStringLiteral("Клиент"));
    struct Case {
        const char* name;
        questions::Look look;
        QString title, defaultText;
        QMessageBox::Icon icon;
    };
    // The plain look defaults to Да with no icon. The cautious look defaults to Нет and shows the
    // Question icon. A title passed to cautious replaces the application name.
    const Case cases[] = {
        {"plain", questions::Look(), QStringLiteral("Клиент"), QStringLiteral("Да"), QMessageBox::NoIcon},
        {"cautious", questions::cautious(), QStringLiteral("Клиент"), QStringLiteral("Нет"), QMessageBox::Question},
        {"cautious, own title", questions::cautious(QStringLiteral("Заказ")), QStringLiteral("Заказ"),
         QStringLiteral("Нет"), QMessageBox::Question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        EXPECT_TRUE(askAndAnswer(c.look, seen, QMessageBox::Yes));
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.text, QStringLiteral("Продолжить?"));
        EXPECT_EQ(seen.yes, QStringLiteral("Да"));
        EXPECT_EQ(seen.no, QStringLiteral("Нет"));
        EXPECT_EQ(seen.defaultText, c.defaultText);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_FALSE(askAndAnswer(c.look, seen, QMessageBox::No));
        EXPECT_FALSE(askAndAnswer(c.look, seen, std::nullopt));
    }
    QApplication::setApplicationDisplayName(displayName);
}

TEST(Questions, TheSinkAnswersInsteadOfTheBox)
{
    QStringList asked;
    // The sink answers true only for "да?", and it records every text it is asked, whatever look
    // the caller passed.
    questions::setQuestionSink([&](const QString& text) {
        asked << text;
        return text == QStringLiteral("да?");
    });
    EXPECT_TRUE(questions::askYesNo(nullptr, QStringLiteral("да?"), questions::cautious()));
    EXPECT_FALSE(questions::askYesNo(nullptr, QStringLiteral("нет?")));
    // An empty function removes the sink, so later questions go to the box again.
    questions::setQuestionSink({});
    EXPECT_EQ(asked, (QStringList{QStringLiteral("да?"), QStringLiteral("нет?")}));
}
