#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The warning dialog: a title, three lines of explanation and a list of goods; "OK" goes on, "Отмена" stops.
// The caller sets Accepted to 0, fills the texts, shows the dialog modally and reads Accepted afterwards.
class TAttentionForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TAttentionForm(QWidget* parent = nullptr);
    ~TAttentionForm() override;

    void Button1Click();
    void Button2Click();

    int Accepted = 0; // 1 go on, 0 stop; changed only by the two buttons

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr; // "OK"
    QPushButton* Button2 = nullptr; // "Отмена"
};
