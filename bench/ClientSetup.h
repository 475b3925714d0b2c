#pragma once

// An installation of the client in a temporary directory for the window benchmarks: the program folder (its
// Config.ini is written by the start-up) and the working folder with "base.abs"; error boxes go to standard
// error, messages nowhere, so that nothing waits for a click.

#include "app/AppPaths.h"
#include "app/Main.h"
#include "platform/core/Secrets.h"
#include "platform/gui/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace bench
{

// The main window's control named `name` (its objectName), as a test finds it; raises when there is none.
template <typename T> T* control(const QWidget& window, const char* name)
{
    if (T* found = window.findChild<T*>(QString::fromLatin1(name)))
        return found;
    throw std::logic_error(std::string("the window has no control ") + name);
}

struct Installation {
    QTemporaryDir dir;
    AppPaths paths;

    Installation()
    {
        paths.exeDir = dir.filePath(QStringLiteral("exe"));
        paths.workDir = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(paths.exeDir);
        QDir().mkpath(paths.workDir);
        secrets::setKeyFile(dir.filePath(QStringLiteral("secret.key")));
        setErrorBoxSink([](const QString& text) { std::fprintf(stderr, "error box: %s\n", qUtf8Printable(text)); });
        setMessageSink([](const QString&) {});
    }
    QString database() const { return paths.inWorkDir(QStringLiteral("base.abs")); }
};

// The main window as the client's entry makes it: created (the start-up runs), its dialogs, shown, and the
// events that showing it posts handled.
inline std::unique_ptr<TMainForm> startClient(const AppPaths& paths)
{
    auto form = std::make_unique<TMainForm>(paths);
    form->createDialogs();
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// Makes the widgets run offscreen unless a platform is chosen.
inline void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace bench
