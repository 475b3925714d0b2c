#pragma once

#include <QString>

// A process-wide named lock: an exclusive flock on a file named after the lock in the user's runtime
// directory. The kernel releases it when the process ends, however it ends.
class SingleInstance
{
  public:
    // `dir` empty: $XDG_RUNTIME_DIR, else the temporary directory.
    explicit SingleInstance(const QString& name, const QString& dir = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another process holds the lock.
    bool acquired() const { return fd_ >= 0; }
    // The lock file of `name` (`dir` as for the constructor).
    static QString lockFile(const QString& name, const QString& dir = {});
    // Whether process `pid` (or a process it started) holds the lock of `name` now, as the kernel's table of locks
    // tells; false when it cannot tell. Never takes the lock itself, so that a process starting meanwhile is not
    // disturbed.
    static bool heldBy(qint64 pid, const QString& name, const QString& dir = {});

  private:
    int fd_ = -1;
};
