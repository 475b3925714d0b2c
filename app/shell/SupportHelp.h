#pragma once

#include <QString>
#include <QStringList>

// The About box's texts from the installation settings, and what the remote-support button starts.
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

} // namespace about
