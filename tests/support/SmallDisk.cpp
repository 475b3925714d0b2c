/*
 * Mounts a tmpfs of the given size over a temporary directory, detaches it on destruction, reports
 * free space through statvfs, and pads a filler file until the free space drops to a target.
 */
#include "support/SmallDisk.h"

#include <QFile>
#include <sys/mount.h>
#include <sys/statvfs.h>

SmallDisk::SmallDisk(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::available() const
{
    struct statvfs fs {
    };
    if (::statvfs(QFile::encodeName(dir_.path()).constData(), &fs) != 0)
        return 0;
    // Free space is the blocks available to unprivileged users times the fragment size.
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

void SmallDisk::fill(qint64 leave) const
{
    QFile filler(file(QStringLiteral("filler")));
    if (!filler.open(QIODevice::Append))
        return;
    const QByteArray block(4096, '\0');
    // Each write is capped to the free space above leave, and a write returning zero or an error
    // ends the loop, so a disk that is already full stops it.
    while (available() > leave && filler.write(block.left(int(std::min<qint64>(4096, available() - leave)))) > 0)
        filler.flush();
}
