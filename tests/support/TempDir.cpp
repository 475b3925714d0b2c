/*
 * Wraps a QTemporaryDir whose creation must succeed, writes files after creating their parent
 * folders, and reads them back.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory");
}

void TempDir::write(const QString& name, const QByteArray& content) const
{
    const QString path = file(name);
    // Creating the parent path first lets a name with subfolders be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray TempDir::read(const QString& name) const
{
    QFile f(file(name));
    // A missing or unreadable file reads as empty instead of throwing, unlike write.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
