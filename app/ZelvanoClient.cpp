// The client's entry: one instance per user, the main window (whose creation runs the start-up), the dialogs,
// the event loop.

#include "app/AppPaths.h"
#include "app/ClientSetup.h"
#include "app/Main.h"
#include "platform/core/SingleInstance.h"
#include "platform/gui/Application.h"

#include <QDir>

int main(int argc, char** argv)
{
    // A second start leaves the running client alone and ends without a word.
    const SingleInstance guard(QStringLiteral("zelvano_mutex"));
    if (!guard.acquired())
        return 0;

    Application app(argc, argv);
    setUpClientApplication();

    const AppPaths paths{QCoreApplication::applicationDirPath(), QDir::currentPath()};
    TMainForm mainForm(paths);
    if (mainForm.settingsUnreadable())
        return 1;
    mainForm.createDialogs();
    mainForm.show();
    return app.exec();
}
