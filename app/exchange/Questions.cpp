/*
 * Routes every Yes/No question either to the sink set by setQuestionSink or to a modal box. The
 * sink lives in a function-local static, so all callers share it until it is replaced.
 */
#include "app/exchange/Questions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace questions
{

namespace
{

QuestionSink& sink()
{
    static QuestionSink s;
    return s;
}

} // namespace

void setQuestionSink(QuestionSink s)
{
    sink() = std::move(s);
}

Look cautious(const QString& title)
{
    return Look{.questionIcon = true, .defaultYes = false, .title = title};
}

bool askYesNo(QWidget* parent, const QString& text, const Look& look)
{
    // A non-empty sink answers alone; `parent` and `look` are ignored and no box appears.
    if (sink())
        return sink()(text);
    QMessageBox box(look.questionIcon ? QMessageBox::Question : QMessageBox::NoIcon,
                    look.title.isEmpty() ? QApplication::applicationDisplayName() : look.title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(look.defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Esc maps to No, so dismissing the box returns false.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace questions
