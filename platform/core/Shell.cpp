/*
 * Finds program files by name regardless of case and starts them detached through QProcess with no
 * arguments, so no shell ever parses a command. startProgram() only launches. startProven()
 * launches, then polls every 20 ms through /proc and SingleInstance::heldBy() until the child
 * holds its lock, outlives the patience, or ends.
 */
#include "platform/core/Shell.h"

#include "platform/core/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <signal.h>

namespace shell
{

QString findIgnoringCase(const QString& dir, const QString& name)
{
    const QDir d(dir);
    // The exact name is tried first so that it wins over other spellings that differ only in case.
    if (QFileInfo(d.filePath(name)).isFile())
        return QFileInfo(d.filePath(name)).absoluteFilePath();
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QFileInfo(d.filePath(entry)).absoluteFilePath();
    }
    return {};
}

namespace
{

// Starts the program detached; its process id in `pid`.
bool launch(const QString& absolutePath, const QString& workDir, qint64& pid, QString* error)
{
    const QFileInfo info(absolutePath);
    if (!info.isFile() || !info.isExecutable()) {
        if (error)
            *error = QStringLiteral("Не удалось запустить ") + absolutePath;
        return false;
    }
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments({});
    process.setWorkingDirectory(workDir);
    // Standard input from the null device keeps the detached program from reading the caller's
    // terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached(&pid)) {
        if (error)
            *error =
                QStringLiteral("Не удалось запустить ") + absolutePath + QStringLiteral(": ") + process.errorString();
        return false;
    }
    return true;
}

// Whether the process runs: it exists and has not ended (a detached process that ended may stay a zombie until
// the system reaps it).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid_t(pid), 0) == 0;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    // The state letter sits two characters after the last ')' because the program name in
    // parentheses may itself contain ')'; Z is a zombie, X is dead, and a line too short gives
    // '?', which counts as running.
    const char state = end >= 0 && end + 2 < text.size() ? text.at(end + 2) : '?';
    return state != 'Z' && state != 'X';
}

} // namespace

bool startProgram(const QString& absolutePath, const QString& workDir, QString* error)
{
    qint64 pid = 0;
    return launch(absolutePath, workDir, pid, error);
}

bool startProven(const QString& absolutePath, const QString& workDir, const QString& lockName, int patienceMs,
                 QString* error)
{
    qint64 pid = 0;
    if (!launch(absolutePath, workDir, pid, error))
        return false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Checked before the lock and the clock, so a program that ends at once is reported even
        // when patienceMs is 0.
        if (!running(pid)) {
            if (error)
                *error = QStringLiteral("Не удалось запустить ") + absolutePath +
                         QStringLiteral(": программа завершилась сразу после запуска");
            return false;
        }
        if (SingleInstance::heldBy(pid, lockName) || waited.elapsed() >= patienceMs)
            return true;
        QThread::msleep(20);
    }
}

} // namespace shell
