#pragma once

#include <QDir>
#include <QString>

// Where the client keeps its files: `Config.ini` and the updater's files beside the executable, the database,
// downloads and logs in the working directory. Given to the logic, never looked up by it, so tests run in
// temporary directories.
struct AppPaths {
    QString exeDir;  // ends without "/"
    QString workDir; // ends without "/"

    QString inExeDir(const QString& name) const { return QDir(exeDir).filePath(name); }
    QString inWorkDir(const QString& name) const { return QDir(workDir).filePath(name); }
};
