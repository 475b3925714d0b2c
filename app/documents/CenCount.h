#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// "Количество ценников": how many price tags the current invoice line gets. Shown modally from the lines grid;
// "Ok" or Enter accepts the number in TagCount, closing the window otherwise leaves the line as it was.
class TCenCountForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TCenCountForm(QWidget* parent = nullptr);

    // The number in the spin box, never below 0.
    int TagCount = 1;

    // Shows the dialog starting at `count`; true when the operator accepted the number in TagCount.
    bool askCount(int count);

    void FormShow();
    void SpinEdit1Change();
    void Button1Click();

    QLabel* Label1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
