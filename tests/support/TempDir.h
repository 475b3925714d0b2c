#pragma once

#include <QString>
#include <QTemporaryDir>

// A scratch directory per test; removed when the test ends.
class TempDir
{
  public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;

  private:
    QTemporaryDir dir_;
};
