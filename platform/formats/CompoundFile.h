#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <stdexcept>

// OLE2 compound files ("structured storage"), the container of legacy Office documents: one stream written,
// any stream of a file read. The reader checks every sector number, chain and size against the file it is
// given and never reads outside it.
namespace ole2
{

class FormatError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// Little-endian numbers, as both the container and the formats inside it store them.
inline void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A compound file (512-byte sectors) holding the one stream `name`.
QByteArray write(const QString& name, const QByteArray& stream);

// True when `file` starts with the compound file signature.
bool isCompoundFile(QByteArrayView file);
// True when the file has a stream `name` (compared without regard to case). Raises FormatError for a
// damaged container.
bool hasStream(QByteArrayView file, const QString& name);
// The stream `name` (compared without regard to case), exactly its recorded size. Raises FormatError when
// the container is damaged or has no such stream.
QByteArray readStream(QByteArrayView file, const QString& name);

} // namespace ole2
