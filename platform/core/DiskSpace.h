#pragma once

#include <QFileDevice>
#include <QString>
#include <cerrno>
#include <cstring>

// A full disk, told in the operator's words wherever a write of a download or of the database fails for want of
// space ("No space left on device" and SQLite's "database or disk is full" are no texts for the operator).
namespace diskspace
{

inline const QString kFull = QStringLiteral("Недостаточно места на диске");

// Whether the write that just failed on `file` failed because the disk (or the user's quota) is full; `error`
// is the errno taken right after the failure.
inline bool full(const QFileDevice& file, int error)
{
    return error == ENOSPC || error == EDQUOT || file.errorString() == QString::fromLocal8Bit(std::strerror(ENOSPC));
}

// kFull when the write failed for want of space, otherwise `prefix` + the file's own error text.
inline QString writeError(const QFileDevice& file, int error, const QString& prefix)
{
    return full(file, error) ? kFull : prefix + file.errorString();
}

} // namespace diskspace
