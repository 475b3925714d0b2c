#pragma once

#include <QDateEdit>

// A date picker as the desktop's own: a drop-down calendar, dd.MM.yyyy, and the part of the date under the
// pointer chosen by a click, so that digits typed next replace that part (the day, the month, the year)
// rather than being added to it, which the date cannot take and Qt then drops.
class DatePicker : public QDateEdit
{
    Q_OBJECT
  public:
    explicit DatePicker(QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
