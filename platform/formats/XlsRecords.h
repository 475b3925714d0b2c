#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// The record layer of a BIFF8 workbook stream, for the reader: records with their CONTINUE pieces, and a
// cursor that reads numbers and Unicode strings across those pieces. Nothing is read beyond a piece's end: a
// record that claims more raises xls::ReadError ("книга повреждена").
namespace xls
{

[[noreturn]] void fail(const QString& why);
[[noreturn]] void damaged();

// One record with the CONTINUE records that follow it: the pieces of its data, each within the stream.
struct Record {
    quint16 type = 0;
    std::vector<QByteArrayView> pieces;
    QByteArrayView data() const { return pieces.front(); }
};

// The records of a substream from `offset`, one at a time.
class Records
{
  public:
    Records(QByteArrayView stream, qsizetype offset);
    // False at the end of the stream.
    bool next(Record& record);

  private:
    quint16 header(qsizetype& at, Record& record);
    QByteArrayView stream_;
    qsizetype at_;
};

// Reads the data of a record across its CONTINUE pieces. A string's characters that run on into the next piece
// start it with a new flags byte (compressed or UTF-16), as the format has it. Compressed characters are
// decoded in the workbook's code page.
class Cursor
{
  public:
    Cursor(const Record& record, int codePage) : pieces_(record.pieces), codePage_(codePage) {}

    quint8 u8();
    quint16 u16() { return quint16(u8() | (u8() << 8)); }
    quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
    void skip(quint64 bytes);
    bool atEnd();
    // A Unicode string of the format: the character count (one or two bytes), flags, optional run and
    // extension counts, the characters, then the runs and extension data (skipped).
    QString string(bool shortCount);

  private:
    void settle();
    QString decode(const QByteArray& bytes) const;

    const std::vector<QByteArrayView>& pieces_;
    int codePage_;
    std::size_t piece_ = 0;
    qsizetype at_ = 0;
};

} // namespace xls
