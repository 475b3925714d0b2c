#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;
class TLoadOrderForm;

// "Выбор количества": how much of the chosen product settles the staged line of the import window.
class TChangeQntForm : public QDialog
{
    Q_OBJECT
  public:
    // `importForm`: the import window whose chosen candidate it settles.
    TChangeQntForm(QWidget* parent, TLoadOrderForm& importForm);
    ~TChangeQntForm() override;

    void FormShow();
    void Button1Click();
    void SpinEdit1Change();
    // Esc (27) closes without change, Enter (13) acts as "Ok".
    void SpinEdit1KeyDown(int key);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TLoadOrderForm& importForm_;
};
