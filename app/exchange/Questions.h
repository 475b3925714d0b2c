#pragma once

#include <QString>
#include <functional>

class QWidget;

// The program's Yes/No questions to the operator: a modal message box with the buttons "Да" and "Нет"; Esc and
// closing the box answer No. Every question goes through askYesNo, so that tests and headless runs answer it
// through the sink.
namespace questions
{

// How the box looks: its icon and the button that Enter presses.
struct Look {
    bool questionIcon = false; // false: no icon
    bool defaultYes = true;    // false: "Нет" is the default button
    QString title;             // empty: the application's display name
};

// The order windows' confirmations: the question icon, "Нет" as the default button.
Look cautious(const QString& title = QString());

// True when the operator answers Yes.
bool askYesNo(QWidget* parent, const QString& text, const Look& look = Look());

// Where questions go instead of the screen (tests, headless runs): the sink gets the text and gives the answer.
// An empty function restores the box.
using QuestionSink = std::function<bool(const QString& text)>;
void setQuestionSink(QuestionSink sink);

} // namespace questions
