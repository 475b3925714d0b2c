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

  private:
    int fd_ = -1;
};
