/*
 * Each factory makes its control under the given parent, names it through controls::named and,
 * where a caption alone does not identify it, through controls::spoken, then sets the one or two
 * properties the caller passes. The main window's code then only places the controls. periodBox
 * and captioned put controls they are given into a new group box or plain widget with a layout.
 * GroupList, private to this file, sizes the goods-group list to all its rows with no scroll bars.
 * setPeriod is the only helper here that changes existing controls.
 */
#include "app/ControlMakers.h"

#include "platform/gui/DataGrid.h"
#include "platform/gui/DatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{

// The goods groups, every one of them in sight: as high as all its rows, which its panel's width shows whole.
class GroupList : public QListWidget
{
  public:
    explicit GroupList(QWidget* parent) : QListWidget(parent)
    {
        // The Fixed vertical policy makes a layout give the list exactly its hint, rowsHeight(),
        // neither stretching it nor squeezing it below its rows.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // With both scroll bars off, a row wider than the panel is cut rather than scrolled; the
        // height already holds every row.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override { return {QListWidget::sizeHint().width(), rowsHeight()}; }
    QSize minimumSizeHint() const override { return {QListWidget::minimumSizeHint().width(), rowsHeight()}; }

  private:
    // Adds the frame on both sides to each row's hint: a 1 px frame and three 18 px rows give 2 +
    // 54 = 56. An empty list is just the two frame widths.
    int rowsHeight() const
    {
        int height = 2 * frameWidth();
        for (int row = 0; row < count(); ++row)
            height += sizeHintForRow(row);
        return height;
    }
};

} // namespace

namespace controls
{

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    return named(new QPushButton(text, parent), name);
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* box = named(new QComboBox(parent), name);
    // The items go in before the index is set, because the index refers to them.
    box->addItems(items);
    box->setCurrentIndex(index);
    return box;
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    return named(new DatePicker(parent), name);
}

QPlainTextEdit* memo(QWidget* parent, const char* name, const QString& spokenName, bool readOnly)
{
    auto* edit = spoken(named(new QPlainTextEdit(parent), name), spokenName);
    // Tab moves the focus instead of typing a tab character, so the memo does not trap keyboard
    // navigation.
    edit->setTabChangesFocus(true);
    edit->setReadOnly(readOnly);
    return edit;
}

DataGrid* grid(QWidget* parent, const char* name, const QString& spokenName)
{
    auto* g = named(new DataGrid(parent), name);
    // The grid takes its spoken name as its table name rather than through controls::spoken.
    g->setTableName(spokenName);
    return g;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text)
{
    return named(new QLineEdit(text, parent), name);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked)
{
    auto* box = named(new QCheckBox(text, parent), name);
    box->setChecked(checked);
    return box;
}

QLabel* label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

QLabel* caption(const QString& text, QWidget* control)
{
    // The label is made in the control's parent, so `control` should already have one. The caption
    // text also becomes the control's accessible name, so callers need not call spoken for it.
    auto* l = label(text, control->parentWidget());
    l->setBuddy(control);
    control->setAccessibleName(text);
    return l;
}

QWidget* periodBox(QWidget* parent, const QString& title, const QString& fromCaption, QDateEdit* start, QDateEdit* end,
                   const QString& period)
{
    // The accessible names join a fixed prefix and `period`, e.g. "Начало периода заказов", which
    // tells the pickers of different tabs apart.
    spoken(start, QStringLiteral("Начало периода ") + period);
    spoken(end, QStringLiteral("Конец периода ") + period);
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(label(fromCaption, box));
    // Adding the pickers to the box's layout reparents them into the box.
    layout->addWidget(start);
    layout->addWidget(label(QStringLiteral("По"), box));
    layout->addWidget(end);
    return box;
}

QWidget* captioned(QWidget* parent, QPushButton* button, const QString& caption)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    // Two pixels left and right and none above or below keep neighbouring buttons apart while the
    // caption sits right under its button.
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(button);
    auto* text = label(caption, box);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    return box;
}

QListWidget* groupList(QWidget* parent, const char* name)
{
    return named(new GroupList(parent), name);
}

QLabel* notice(QWidget* parent, const char* name, const QColor& color, bool bold, int pixelSize)
{
    auto* l = named(new QLabel(parent), name);
    // Plain text keeps any markup-like characters in a notice literal.
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setBold(bold);
    // A pixelSize of 0 or less keeps the font size the label inherited.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    l->setFont(font);
    QPalette palette = l->palette();
    // Only WindowText is changed, in a copy of the palette, so every other role stays as
    // inherited.
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

void setPeriod(QDateEdit* start, QDateEdit* end, const QDate& from, const QDate& to)
{
    // Both blockers last until return, so neither picker's date-change signal reaches a handler,
    // even while start and end briefly disagree.
    const QSignalBlocker b1(start), b2(end);
    start->setDate(from);
    end->setDate(to);
}

} // namespace controls
