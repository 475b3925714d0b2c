#pragma once

#include "app/AppPaths.h"
#include "app/Main.h"
#include "platform/core/Ini.h"
#include "platform/core/Secrets.h"
#include "platform/gui/Application.h"
#include "platform/gui/DesktopHabits.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Waits until `window` is the application's active window, as it is by the time the operator types into it.
inline bool becomesActive(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// An installation in a temporary directory: the program folder "exe" (Config.ini) and the working folder
// "work" (base.abs). Error boxes and messages are collected instead of shown. The windows get the font and the
// Enter key that the client's application object gives them.
class ClientFixture : public ::testing::Test
{
  protected:
    ClientFixture()
    {
        QDir().mkpath(dir.file("exe"));
        QDir().mkpath(dir.file("work"));
        paths.exeDir = dir.file("exe");
        paths.workDir = dir.file("work");
        secrets::setKeyFile(dir.file("secret.key"));
        setErrorBoxSink([this](const QString& text) { errors << text; });
        setMessageSink([this](const QString& text) { messages << text; });
        registerTahoma();
        installEnterPressesButtons();
    }
    ~ClientFixture() override
    {
        setErrorBoxSink({});
        setMessageSink({});
        secrets::setKeyFile({});
    }

    // Creates the main window (its start-up runs) and, unless told otherwise, shows it.
    std::unique_ptr<TMainForm> start(bool show = true)
    {
        auto form = std::make_unique<TMainForm>(paths);
        if (show)
            form->show();
        return form;
    }
    // One whole run: start, show, close by the close box.
    void run()
    {
        auto form = start();
        form->close();
    }

    QString configPath() const { return dir.file("exe/Config.ini"); }
    IniFile ini() const { return IniFile(configPath()); }
    QByteArray configBytes() const { return dir.read("exe/Config.ini"); }
    void writeConfig(const QByteArray& text) const { dir.write("exe/Config.ini", text); }

    TempDir dir;
    AppPaths paths;
    QStringList errors;
    QStringList messages;
};
