#pragma once

#include <QString>
#include <QTemporaryDir>

// A file system of its own, of a given size (tmpfs), mounted on a temporary directory while the test runs: a
// disk that fills up as a real one does. Mounting needs the right to (root, as the tests run on their
// machines); without it mounted() is false and the test says it is skipped.
class SmallDisk
{
  public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Fills the disk with a file "filler" until `leave` bytes are free (or fewer).
    void fill(qint64 leave) const;
    qint64 available() const;

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};
