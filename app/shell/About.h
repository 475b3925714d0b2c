#pragma once

#include "app/shell/SupportHelp.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

// The operator's ways out to the manual and the web site.
namespace about
{

// Opens a document with its registered program; false when there is none or the file is missing.
bool openDocument(const QString& path);
// Opens a web address (http or https only) in the default browser.
bool openWebAddress(const QString& address);

} // namespace about

// "О программе".
class TInformationForm : public QDialog
{
    Q_OBJECT
  public:
    // `installDir`: where the installation settings lie.
    TInformationForm(QWidget* parent, const QString& installDir);
    ~TInformationForm() override;

    void FormShow();
    void Button1Click();

    QLabel* Label1 = nullptr; // "Зельвано клиент"
    QLabel* Label2 = nullptr; // "Версия " + the program version
    QLabel* Label3 = nullptr; // "Разработчик " + DeveloperName
    QLabel* Label4 = nullptr; // "Техподдержка:"
    QLabel* Label5 = nullptr; // first telephone
    QLabel* Label6 = nullptr; // second telephone
    QLabel* Label7 = nullptr; // e-mail
    QPushButton* Button1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QString installDir_;
};
