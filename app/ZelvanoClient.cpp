// The client's entry: one instance per user, the main window (whose creation runs the start-up), the dialogs,
// the event loop.

#include "app/AppPaths.h"
#include "app/Main.h"
#include "platform/core/SingleInstance.h"
#include "platform/gui/Application.h"

#include <QDir>
#include <QLocale>

int main(int argc, char** argv)
{
    // A second start leaves the running client alone and ends without a word.
    const SingleInstance guard(QStringLiteral("zelvano_mutex"));
    if (!guard.acquired())
        return 0;

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Зельвано"));
    QApplication::setApplicationDisplayName(QStringLiteral("Зельвано"));
    // Widgets show "," as decimal separator; our own texts go through the num:: helpers whatever the locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    const AppPaths paths{QCoreApplication::applicationDirPath(), QDir::currentPath()};
    TMainForm mainForm(paths);
    if (mainForm.settingsUnreadable())
        return 1;
    mainForm.createDialogs();
    mainForm.show();
    return app.exec();
}
