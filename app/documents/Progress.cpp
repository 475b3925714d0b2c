/*
 * A small non-modal progress window with a caption, a plain-text label and a bar without
 * percentage text. begin sets the texts and range, centres the window on its parent and shows it,
 * and step then moves the bar, forcing repaints only every few positions on long ranges.
 */
#include "app/documents/Progress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    layout->addWidget(Label1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    setFixedSize(379, 43);
}

TProgressForm::~TProgressForm() = default;

void TProgressForm::begin(const QString& caption, const QString& text, int maximum)
{
    setWindowTitle(caption);
    Label1->setText(text);
    // A range of 0 to 0 would show a busy bar.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    ProgressBar1->setValue(0);
    // Centred on the parent's geometry; without a parent the window keeps its position.
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    show();
    // repaint draws at once instead of waiting for the event loop.
    repaint();
}

void TProgressForm::step(int position)
{
    const int maximum = ProgressBar1->maximum();
    // A bar of thousands of rows needs no repaint per row.
    const int visibleStep = maximum > 400 ? maximum / 400 : 1;
    ProgressBar1->setValue(position);
    if (position == maximum || position % visibleStep == 0)
        ProgressBar1->repaint();
}
