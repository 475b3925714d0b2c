#include "platform/core/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace shell
{

QString findIgnoringCase(const QString& dir, const QString& name)
{
    const QDir d(dir);
    if (QFileInfo(d.filePath(name)).isFile())
        return QFileInfo(d.filePath(name)).absoluteFilePath();
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QFileInfo(d.filePath(entry)).absoluteFilePath();
    }
    return {};
}

bool startProgram(const QString& absolutePath, const QString& workDir, QString* error)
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
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        if (error)
            *error =
                QStringLiteral("Не удалось запустить ") + absolutePath + QStringLiteral(": ") + process.errorString();
        return false;
    }
    return true;
}

} // namespace shell
