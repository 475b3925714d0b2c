// The updater: one window that replaces the installed client with the server's newer one and starts it.
#include "platform/gui/Application.h"
#include "updater/Unit2.h"

#include <QDir>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    // It works in its own directory, which is also where it is started.
    const QString dir = QCoreApplication::applicationDirPath();
    QDir::setCurrent(dir);
    TForm2 form(dir);
    QObject::connect(&form, &TForm2::updated, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
