#pragma once

#include <QString>
#include <functional>

class QWidget;

// The exchange's Yes/No questions to the operator: a message box without icon with the buttons "Да" and "Нет".
namespace questions
{

// True when the operator answers Yes; closing the box counts as No.
bool askYesNo(QWidget* parent, const QString& text);

// Where questions go instead of the screen (tests, headless runs): the sink gets the text and gives the answer.
// An empty function restores the box.
using QuestionSink = std::function<bool(const QString& text)>;
void setQuestionSink(QuestionSink sink);

} // namespace questions
