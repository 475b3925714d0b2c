#pragma once

#include <QString>
#include <QStringList>

class DataGrid;
class QCheckBox;
class QColor;
class QComboBox;
class QDate;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// How the main window makes its controls: each named as the other code finds it (its objectName), and, where
// its caption does not say what it is, named for assistive tools too.
namespace controls
{

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// What assistive tools call a control whose caption does not name it alone.
template <typename T> T* spoken(T* widget, const QString& name)
{
    widget->setAccessibleName(name);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text);
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, int index);
// A date picker (dd.MM.yyyy, drop-down calendar) set to today.
QDateEdit* datePicker(QWidget* parent, const char* name);
// A memo that Tab leaves, as every other control.
QPlainTextEdit* memo(QWidget* parent, const char* name, const QString& spokenName, bool readOnly);
DataGrid* grid(QWidget* parent, const char* name, const QString& spokenName);
QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text = QString());
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked = false);
QLabel* label(const QString& text, QWidget* parent);
// The label that names `control` beside it, also for assistive tools (which on some systems read a combo box's
// name from its label alone).
QLabel* caption(const QString& text, QWidget* control);
// A pair of period pickers with their captions, as every list tab has one; `period` ("заказов") names the two
// pickers apart for assistive tools.
QWidget* periodBox(QWidget* parent, const QString& title, const QString& fromCaption, QDateEdit* start, QDateEdit* end,
                   const QString& period);
// Sets a period's pickers without running their change handlers.
void setPeriod(QDateEdit* start, QDateEdit* end, const QDate& from, const QDate& to);
// A button with its caption under it, as the tabs' buttons stand.
QWidget* captioned(QWidget* parent, QPushButton* button, const QString& caption);
// The goods groups' check list, every group in sight: as high as all its rows.
QListWidget* groupList(QWidget* parent, const char* name);
// A notice label: plain text in `color`, bold or not, of `pixelSize` (0: the window's size).
QLabel* notice(QWidget* parent, const char* name, const QColor& color, bool bold, int pixelSize);

} // namespace controls
