/*
 * Modal dialog that settles the quantity of the import window's selected product. On every show it
 * copies the selected code, name and quantity from the import form. "Ok", or Enter in the spin
 * box, writes the choice through stagedimport::choose, refreshes the import form's two tables and
 * accepts. Esc rejects without writing anything. Every handler runs inside runShowingErrors.
 */
#include "app/shell/ChangeQnt.h"

#include "app/shell/LoadOrder.h"
#include "app/shell/StagedImport.h"
#include "platform/gui/Application.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

TChangeQntForm::TChangeQntForm(QWidget* parent, TLoadOrderForm& importForm) : QDialog(parent), importForm_(importForm)
{
    setObjectName(QStringLiteral("ChangeQntForm"));
    setWindowTitle(QStringLiteral("Выбор количества"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {Label1, Label2}) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // Below 1 there is nothing to order: such a value becomes 1, as the change handler would make it.
    SpinEdit1->setRange(1, INT_MAX);
    // The filter catches Esc and Enter on the spin box before the box or the dialog can handle
    // them.
    SpinEdit1->installEventFilter(this);
    layout->addWidget(SpinEdit1);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    layout->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, [this] { runShowingErrors([this] { Button1Click(); }); });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { runShowingErrors([this] { SpinEdit1Change(); }); });
}

TChangeQntForm::~TChangeQntForm() = default;

void TChangeQntForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TChangeQntForm::FormShow()
{
    Label1->setText(importForm_.SelCode);
    Label2->setText(importForm_.SelName);
    // A stored quantity below 1 is raised by the spin box's range, so a SelQuantity of 0 shows as
    // 1.
    SpinEdit1->setValue(importForm_.SelQuantity);
    SpinEdit1Change();
    SpinEdit1->setFocus();
    // Selecting the whole text lets the first digit typed replace the old quantity.
    SpinEdit1->selectAll();
}

void TChangeQntForm::SpinEdit1Change()
{
    if (SpinEdit1->value() < 1)
        SpinEdit1->setValue(1);
}

void TChangeQntForm::SpinEdit1KeyDown(int key)
{
    if (key == 27)
        reject();
    else if (key == 13)
        Button1Click();
}

bool TChangeQntForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SpinEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad's Enter both map to 13. Returning true consumes the key, so the
        // dialog's own Esc and Enter handling does not also run.
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            runShowingErrors([&] { SpinEdit1KeyDown(key == Qt::Key_Escape ? 27 : 13); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TChangeQntForm::Button1Click()
{
    // Without a database nothing is written and the dialog stays open.
    if (!importForm_.database())
        return;
    // Commits any text still being typed, so value() matches what the operator sees.
    SpinEdit1->interpretText();
    stagedimport::choose(*importForm_.database(), importForm_.SelCode, importForm_.FileCode, SpinEdit1->value());
    // Both tables are refreshed only after choose() has written, so they show the new choice.
    importForm_.LoadOrderTableConfig();
    importForm_.ChoiceTableConfig();
    accept();
}
