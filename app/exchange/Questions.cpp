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

bool askYesNo(QWidget* parent, const QString& text)
{
    if (sink())
        return sink()(text);
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace questions
