#include "platform/core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// Whether `process` is `ancestor` or one of its descendants (the kernel may name the child that holds a lock
// taken by its parent).
bool descendsFrom(qint64 process, qint64 ancestor)
{
    for (int depth = 0; depth < 16 && process > 1; ++depth) {
        if (process == ancestor)
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        process = rest.size() > 1 ? rest[1].toLongLong() : 0;
    }
    return false;
}

} // namespace

QString SingleInstance::lockFile(const QString& name, const QString& dir)
{
    QString base = dir;
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(name);
}

bool SingleInstance::heldBy(qint64 pid, const QString& name, const QString& dir)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(lockFile(name, dir)).constData(), &info) != 0)
        return false;
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234567 0 EOF": the holder and the file's
    // device (major:minor, hexadecimal) and inode.
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(quint64(info.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray& raw : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(raw).simplified().split(QLatin1Char(' '));
        if (f.size() >= 6 && f[1] == QLatin1String("FLOCK") && f[5].compare(file, Qt::CaseInsensitive) == 0 &&
            descendsFrom(f[4].toLongLong(), pid))
            return true;
    }
    return false;
}

SingleInstance::SingleInstance(const QString& name, const QString& dir)
{
    const QByteArray path = QFile::encodeName(lockFile(name, dir));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // flock is atomic: of two processes started at the same moment exactly one gets it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
}
