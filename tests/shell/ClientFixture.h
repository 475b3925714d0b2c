#pragma once

#include "app/AppPaths.h"
#include "app/Main.h"
#include "platform/core/Ini.h"
#include "platform/core/Secrets.h"
#include "platform/gui/Application.h"
#include "support/TempDir.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// An installation in a temporary directory: the program folder "exe" (Config.ini) and the working folder
// "work" (base.abs). Error boxes and messages are collected instead of shown.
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
