#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

// The About box's texts from the installation settings, and what the operator's ways out to support, the
// manual and the web site start.
namespace about
{

// The installation setting SupportContacts: items separated by ";", the one holding "@" the e-mail address,
// the others the two telephone numbers in their order.
struct Contacts {
    QString phone1;
    QString phone2;
    QString email;
};
Contacts parseContacts(const QString& text);

// What the remote-support button starts. Remote-support programs are taken only from the installation
// directory, never fetched from a server.
struct HelpLaunch {
    QString program; // absolute path; "" when nothing is started
    QStringList arguments;
    QString workDir;
    QString message; // shown after starting
    QString error;   // shown instead of starting
};

inline const QString kInstallerName = QStringLiteral("TeamViewer_Setup_ru.exe");
inline const QString kAlternativeName = QStringLiteral("winvnc.exe");
inline const QString kManualName = QStringLiteral("instruction.doc");

// `alternative`: "Альтернативная помощь" is ticked. The installer is looked up in `workDir`, the alternative
// program in `installDir`, names compared without regard to case. `repeaterHost`: SupportRepeaterHost.
HelpLaunch planHelp(bool alternative, const QString& installDir, const QString& workDir, const QString& clientCode,
                    const QString& repeaterHost);

// Starts the program detached with its argument list (no shell); false when it cannot be started.
bool startProgram(const HelpLaunch& launch);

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

extern TInformationForm* InformationForm;
