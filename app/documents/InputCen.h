#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Ввод цены": the retail price the operator wants for the current invoice line. Shown modally from the lines
// grid; the accepted text is in EnteredPrice afterwards, empty when the dialog was closed without a price.
class TInputForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TInputForm(QWidget* parent = nullptr);

    // The price accepted in the current showing, exactly as typed; emptied each time the dialog is shown.
    QString EnteredPrice;

    void FormShow();
    // Accepts a typed number; an empty edit keeps the dialog open, a text that is no number is refused.
    void Button1Click();
    // Enter accepts as "OK" does; Esc closes without a price. True when the key was used.
    bool Edit1KeyDown(int key);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;

    inline static const QString kNotANumber = QStringLiteral("Введено не верное число!");

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
