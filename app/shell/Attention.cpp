/*
 * Builds a fixed-size modal warning dialog with a standard warning icon, four plain-text labels, a
 * read-only list and two buttons. Each button writes its choice into Accepted and then closes the
 * dialog. The texts are left empty here, and the caller fills them before showing it.
 */
#include "app/shell/Attention.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace
{

// Sizes are given in pixels, the same unit as the fixed geometry of the dialog.
QFont tahoma(int pixels)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    return font;
}

QLabel* label(QWidget* parent, const char* name, int x, int y, int pixels)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // The texts name goods from the server: never interpreted as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(tahoma(pixels));
    l->move(x, y);
    // Each label ends 8 pixels short of the parent's right edge, so the parent needs its final
    // size first. For example, Label1 at x 192 gets 492 - 192 - 8 = 292 pixels wide and 20 + 10 =
    // 30 high.
    l->resize(parent->width() - x - 8, pixels + 10);
    return l;
}

} // namespace

TAttentionForm::TAttentionForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttentionForm"));
    setWindowTitle(QString());
    setFont(tahoma(11));
    // The size is fixed before any label is made, because label() sizes each one from this width.
    setFixedSize(492, 414);
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 121, 121);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(true);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(121, 121));

    Label1 = label(this, "Label1", 192, 8, 20);
    Label2 = label(this, "Label2", 144, 48, 13);
    Label3 = label(this, "Label3", 144, 79, 13);
    Label4 = label(this, "Label4", 144, 108, 13);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 160, 476, 185);
    Memo1->setFont(tahoma(13));
    Memo1->setReadOnly(true);
    Memo1->setTabChangesFocus(true);
    Memo1->setAccessibleName(QStringLiteral("Список позиций"));

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->move(64, 368);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->move(265, 368);
    // With auto-default off, neither button becomes the default just by taking focus.
    for (QPushButton* b : {Button1, Button2}) {
        b->resize(150, 30);
        b->setAutoDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, guardHandler(this, &TAttentionForm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardHandler(this, &TAttentionForm::Button2Click));
}

TAttentionForm::~TAttentionForm() = default;

void TAttentionForm::Button1Click()
{
    // Accepted is set before close(), so it already holds the choice when the caller's modal wait
    // returns.
    Accepted = 1;
    close();
}

void TAttentionForm::Button2Click()
{
    Accepted = 0;
    close();
}
