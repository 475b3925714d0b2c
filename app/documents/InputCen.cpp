/*
 * A modal dialog that asks for one price. Key presses on the edit are caught by the event filter
 * and passed to Edit1KeyDown, so Enter runs the same check as a click on OK, and Esc rejects the
 * dialog. Each showing that the program starts clears EnteredPrice and puts the focus in the edit.
 * A price that parses as a number is kept exactly as typed and the dialog is accepted.
 */
#include "app/documents/InputCen.h"

#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TInputForm::TInputForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("Ввод цены"));
    setFixedSize(344, 45);

    Label1 = new QLabel(QStringLiteral("Розница, руб"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 14, 80, 16);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(92, 11, 161, 22);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(261, 9, 75, 25);
    // Enter is the edit's own key (Edit1KeyDown); as a default button it would accept a second time.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);

    // The click handler runs inside runShowingErrors rather than being connected to the slot
    // directly.
    connect(Button1, &QPushButton::clicked, this, [this] { runShowingErrors([this] { Button1Click(); }); });
    Edit1->installEventFilter(this);
}

void TInputForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show requested by the program resets the price and the focus.
    if (!event->spontaneous())
        FormShow();
}

void TInputForm::FormShow()
{
    EnteredPrice.clear();
    Edit1->setFocus();
}

void TInputForm::Button1Click()
{
    const QString text = Edit1->text();
    if (text.isEmpty())
        return;
    // An empty optional from num::parse means the text is no number. The edit is cleared so the
    // operator types again, and the dialog stays open.
    if (!num::parse(text)) {
        showMessage(kNotANumber);
        Edit1->clear();
        return;
    }
    EnteredPrice = text;
    Edit1->clear();
    accept();
}

bool TInputForm::Edit1KeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The same check as "OK": a price that is no number never reaches the pricing.
        Button1Click();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

bool TInputForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes Enter and Esc before the QLineEdit sees them. Every other key
    // returns false and reaches the edit as usual.
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        return Edit1KeyDown(static_cast<QKeyEvent*>(event)->key());
    return QDialog::eventFilter(watched, event);
}
