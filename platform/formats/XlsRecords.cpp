/*
 * Splits a BIFF8 substream into records and gathers each record's CONTINUE records as further
 * pieces of its data. Cursor reads through those pieces one byte at a time, so a number may
 * straddle two pieces. Records::next reads one header and then takes in every CONTINUE header that
 * follows it directly. header checks each declared length against the stream before slicing. Any
 * read past the last piece, or past the stream, ends in damaged(), which throws ReadError.
 */
#include "platform/formats/XlsRecords.h"

#include "platform/core/CodePage.h"
#include "platform/formats/XlsReader.h"

#include <QtEndian>
#include <algorithm>

namespace xls
{

namespace
{

constexpr quint16 kContinue = 0x003C;

} // namespace

void fail(const QString& why)
{
    throw ReadError(why.toStdString());
}

void damaged()
{
    fail(QStringLiteral("книга повреждена (запись выходит за пределы файла)"));
}

Records::Records(QByteArrayView stream, qsizetype offset) : stream_(stream), at_(offset)
{
    if (offset < 0 || offset > stream.size())
        damaged();
}

bool Records::next(Record& record)
{
    // Fewer than four bytes left cannot hold a header, so the stream ends there rather than
    // counting as damaged.
    if (at_ + 4 > stream_.size())
        return false;
    record.pieces.clear();
    record.type = header(at_, record);
    // This loop also stops when fewer than four bytes remain, so the record just read is kept even
    // if a few stray bytes follow it.
    while (at_ + 4 <= stream_.size() && qFromLittleEndian<quint16>(stream_.data() + at_) == kContinue)
        header(at_, record);
    return true;
}

quint16 Records::header(qsizetype& at, Record& record)
{
    const quint16 type = qFromLittleEndian<quint16>(stream_.data() + at);
    const quint16 length = qFromLittleEndian<quint16>(stream_.data() + at + 2);
    // The length is checked before sliced() is called. A header four bytes from the end that
    // claims 10 bytes throws instead of slicing past the stream.
    if (at + 4 + length > stream_.size())
        damaged();
    record.pieces.push_back(stream_.sliced(at + 4, length));
    at += 4 + length;
    return type;
}

quint8 Cursor::u8()
{
    settle();
    return quint8(pieces_[piece_][at_++]);
}

void Cursor::skip(quint64 bytes)
{
    while (bytes > 0) {
        settle();
        // Takes at most what is left of the current piece, and settle moves on or throws. Skipping
        // 10 bytes over pieces of 6 and 8, from the start, takes 6 and then 4.
        const quint64 here = std::min<quint64>(bytes, quint64(pieces_[piece_].size() - at_));
        at_ += qsizetype(here);
        bytes -= here;
    }
}

bool Cursor::atEnd()
{
    while (piece_ < pieces_.size() && at_ == pieces_[piece_].size()) {
        ++piece_;
        at_ = 0;
    }
    return piece_ >= pieces_.size();
}

QString Cursor::string(bool shortCount)
{
    const quint16 count = shortCount ? u8() : u16();
    quint8 flags = u8();
    // Bit 0x08 announces a run count and bit 0x04 an extension size. Both are read now, and their
    // data (four bytes per run) is skipped after the characters.
    const quint16 runs = (flags & 0x08) ? u16() : 0;
    const quint32 extension = (flags & 0x04) ? u32() : 0;
    QString text;
    text.reserve(count);
    QByteArray narrow;
    for (quint16 i = 0; i < count; ++i) {
        if (at_ == pieces_[piece_].size() && piece_ + 1 < pieces_.size()) {
            // The characters go on in the next piece, which starts with its own flags byte.
            text += decode(narrow);
            narrow.clear();
            ++piece_;
            at_ = 0;
            flags = u8();
        }
        if (flags & 0x01)
            text += QChar(u16());
        else
            narrow.append(char(u8()));
    }
    text += decode(narrow);
    skip(quint64(runs) * 4 + extension);
    return text;
}

void Cursor::settle()
{
    if (atEnd())
        damaged();
}

QString Cursor::decode(const QByteArray& bytes) const
{
    // Compressed characters are the low bytes of UTF-16; writers other than Excel put the bytes of the
    // workbook's code page there.
    switch (codePage_) {
    case 1251:
        return codepage::fromCp1251(bytes);
    case 866:
        return codepage::fromCp866(bytes);
    default:
        return QString::fromLatin1(bytes);
    }
}

} // namespace xls
