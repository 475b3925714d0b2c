/*
 * Turns the installation's contact setting into the About box's telephone and e-mail fields, and
 * plans and starts the remote-support program. planHelp only decides: it fills a HelpLaunch with
 * program, arguments and working folder, or with an error text and an empty program. startProgram
 * then launches whatever plan it is given, so a plan holding an error starts nothing.
 */
#include "app/shell/SupportHelp.h"

#include "platform/core/Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace about
{

namespace
{

// A host name or an IPv4 address; it becomes one argument of the support program, so nothing that could
// read as an option or carry a port of its own.
bool isPlainHost(const QString& host)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return plain.match(host).hasMatch();
}

} // namespace

Contacts parseContacts(const QString& text)
{
    Contacts contacts;
    QStringList phones;
    for (const QString& item : text.split(QLatin1Char(';'))) {
        const QString value = item.trimmed();
        if (value.isEmpty())
            continue;
        // Only the first item with "@" becomes the e-mail; "111; a@b; 222; c@d" gives a@b, 111 and
        // 222, and c@d is dropped as a third phone.
        if (value.contains(QLatin1Char('@')) && contacts.email.isEmpty())
            contacts.email = value;
        else
            phones << value;
    }
    // value() yields "" when fewer than two phones were given.
    contacts.phone1 = phones.value(0);
    contacts.phone2 = phones.value(1);
    return contacts;
}

HelpLaunch planHelp(bool alternative, const QString& installDir, const QString& workDir, const QString& clientCode,
                    const QString& repeaterHost)
{
    HelpLaunch launch;
    // The installer gets no arguments or message; if it is not found, program stays "" and
    // startProgram returns false.
    if (!alternative) {
        launch.program = shell::findIgnoringCase(workDir, kInstallerName);
        launch.workDir = workDir;
        return launch;
    }
    const QString program = shell::findIgnoringCase(installDir, kAlternativeName);
    if (program.isEmpty()) {
        launch.error = QStringLiteral("Ошибка: программа удалённой помощи ") + kAlternativeName +
                       QStringLiteral(" не установлена в папке программы ") + installDir;
        return launch;
    }
    const QString host = repeaterHost.trimmed();
    if (!isPlainHost(host)) {
        launch.error = QStringLiteral("Ошибка: адрес сервера удалённой помощи не задан при установке");
        return launch;
    }
    launch.program = program;
    launch.workDir = QFileInfo(program).absolutePath();
    // The port 5500 is appended here, which is why isPlainHost rejects hosts carrying their own.
    launch.arguments = {QStringLiteral("-sc_prompt"),        QStringLiteral("-sc_exit"),
                        QStringLiteral("-id:") + clientCode, QStringLiteral("-connect"),
                        host + QStringLiteral(":5500"),      QStringLiteral("-run")};
    launch.message = QStringLiteral("Сообщите оператору код сеанса: id:") + clientCode;
    return launch;
}

bool startProgram(const HelpLaunch& launch)
{
    if (launch.program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(launch.workDir);
    // Standard input comes from the null device, so the child reads nothing from this process.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace about
