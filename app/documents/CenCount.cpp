/*
 * Asks for a number of price tags in a small fixed-size modal dialog and keeps the accepted value
 * in TagCount. askCount puts the starting number in the spin box, brings TagCount in line with it
 * and runs the dialog with exec. Every value change, the Ok button and Enter in the spin box all
 * pass through SpinEdit1Change, which raises a negative value to 0 before copying it. Enter is
 * caught by an event filter on the spin box and handled like Ok.
 */
#include "app/documents/CenCount.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <climits>

TCenCountForm::TCenCountForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CenCountForm"));
    setWindowTitle(QStringLiteral("Количество ценников"));
    setFixedSize(236, 87);

    Label1 = new QLabel(QStringLiteral("Кол.ценников на печать"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 8, 204, 16);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // A typed negative number is let in and then brought to 0, as the operator sees it happen.
    SpinEdit1->setRange(INT_MIN, INT_MAX);
    SpinEdit1->setValue(1);
    SpinEdit1->setGeometry(16, 28, 204, 22);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(80, 56, 75, 25);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);

    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    SpinEdit1->installEventFilter(this);
}

bool TCenCountForm::askCount(int count)
{
    // When count equals the value already in the spin box, setValue emits no valueChanged, so the
    // explicit SpinEdit1Change call below is what refreshes TagCount; a count of -3 ends up as 0
    // either way.
    SpinEdit1->setValue(count);
    SpinEdit1Change();
    return exec() == QDialog::Accepted;
}

void TCenCountForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only showings the program asks for, not ones the window system sends, move the focus and
    // select the text.
    if (!event->spontaneous())
        FormShow();
}

void TCenCountForm::FormShow()
{
    SpinEdit1->setFocus();
    SpinEdit1->selectAll();
}

void TCenCountForm::SpinEdit1Change()
{
    // setValue(0) re-enters this method through valueChanged; the nested call stores 0, and the
    // outer call then stores 0 again.
    if (SpinEdit1->value() < 0)
        SpinEdit1->setValue(0);
    TagCount = SpinEdit1->value();
}

void TCenCountForm::Button1Click()
{
    // A number still being typed counts as shown.
    SpinEdit1->interpretText();
    SpinEdit1Change();
    accept();
}

bool TCenCountForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SpinEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            // Returning true keeps the key away from the spin box and the dialog, so one Enter
            // accepts exactly once.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
