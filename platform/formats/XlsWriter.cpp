/*
 * Builds a BIFF8 workbook stream in memory and wraps it in a compound file. Writer collects each
 * sheet's cell records as raw bytes as rows arrive. When a sheet is full it starts a new one,
 * opening with the captions row again. workbook() then writes the globals (fonts, formats, one
 * style and one sheet entry per sheet), followed by each sheet's stream, and every sheet entry
 * carries the byte offset of its stream. save writes through QSaveFile, so the target file is
 * replaced only on commit.
 */
#include "platform/formats/XlsWriter.h"

#include "platform/formats/CompoundFile.h"

#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace xls
{

namespace
{

constexpr int kMaxRowsPerSheet = 65536;
constexpr int kMaxCellText = 255;
constexpr quint16 kCellXf = 15; // the first cell format after the 15 style formats

using ole2::put16;
using ole2::put32;

// Keeps the double's IEEE bits and writes them little-endian, like every other value in the
// stream. memcpy takes the bits without an aliasing cast.
void putDouble(QByteArray& out, double v)
{
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// A record is a 2-byte type, a 2-byte length and the data. The length is cast to 16 bits, so data
// must stay under 65536 bytes. Cell texts are cut to 255 characters to stay well within that.
void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out.append(data);
}

// Character count (one or two bytes), then the characters: one byte each when every one is below U+0100,
// else UTF-16.
void putText(QByteArray& out, QStringView text, bool shortCount)
{
    // The count is in characters, not bytes. "Привет" counts 6, and six UTF-16 units follow,
    // because its letters are above U+00FF.
    if (shortCount)
        out.append(char(quint8(text.size())));
    else
        put16(out, quint16(text.size()));
    const bool narrow = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    // The flags byte is 0 for one-byte characters and 1 for UTF-16. No runs or extension are ever
    // written, so bits 0x04 and 0x08 stay clear.
    out.append(char(narrow ? 0 : 1));
    for (QChar c : text) {
        if (narrow)
            out.append(char(quint8(c.unicode())));
        else
            put16(out, c.unicode());
    }
}

// The data of a BOF record. The globals pass kind 0x0005 and each sheet stream passes 0x0010.
QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, kind);
    put16(d, 0x0DBB); // build
    put16(d, 0x07CC); // year
    put32(d, 0);
    put32(d, 0x00000006);
    return d;
}

QByteArray font()
{
    QByteArray d;
    put16(d, 200);       // 10 pt
    put16(d, 0);         // no attributes
    put16(d, 0x7FFF);    // automatic colour
    put16(d, 400);       // normal weight
    put16(d, 0);         // no super/subscript
    d.append(char(0));   // no underline
    d.append(char(0));   // family
    d.append(char(204)); // Cyrillic character set
    d.append(char(0));
    putText(d, u"Arial", true);
    return d;
}

// style chooses between the 15 style formats, which have no parent, and the one cell format that
// every cell record names.
QByteArray xf(bool style)
{
    QByteArray d;
    put16(d, 0);                       // font
    put16(d, 0);                       // General number format
    put16(d, style ? 0xFFF5 : 0x0001); // locked; a style format has no parent
    d.append(char(0x20));              // bottom aligned
    d.append(char(0));
    d.append(char(0));
    d.append(char(style ? 0xF4 : 0x00)); // attributes a style leaves to its cells
    put32(d, 0);                         // no borders
    put32(d, 0);
    put16(d, 0x20C0); // default pattern colours
    return d;
}

QByteArray globalsWithoutSheets()
{
    QByteArray out;
    record(out, 0x0809, bof(0x0005));
    QByteArray codePage;
    put16(codePage, 1200); // texts are Unicode
    record(out, 0x0042, codePage);
    QByteArray window;
    for (quint16 v : {quint16(0x0168), quint16(0x001E), quint16(0x1D1E), quint16(0x1860), quint16(0x0038), quint16(0),
                      quint16(0), quint16(1), quint16(0x0258)})
        put16(window, v);
    record(out, 0x003D, window);
    // Font 4 does not exist in this format; four records give 0..3, the fifth is font 5.
    for (int i = 0; i < 5; ++i)
        record(out, 0x0031, font());
    // The fifteen style formats are written first, so the cell format written after them lands at
    // index 15, the kCellXf of every cell.
    for (int i = 0; i < 15; ++i)
        record(out, 0x00E0, xf(true));
    record(out, 0x00E0, xf(false));
    QByteArray style;
    put16(style, 0x8000);  // built-in style on format 0
    style.append(char(0)); // "Normal"
    style.append(char(char(0xFF)));
    record(out, 0x0293, style);
    return out;
}

// offset is where the sheet's BOF lies in the Workbook stream, counted from the start of the
// globals.
QByteArray boundSheet(quint32 offset, const QString& name)
{
    QByteArray d;
    put32(d, offset);
    d.append(char(0)); // visible
    d.append(char(0)); // worksheet
    putText(d, name, true);
    return d;
}

// Only the first sheet is selected and displayed: several selected sheets open grouped, and typing into one
// then changes them all.
QByteArray sheetStream(const QByteArray& cells, int rows, int columns, bool first)
{
    QByteArray out;
    record(out, 0x0809, bof(0x0010));
    // The used range from row 0 and column 0; rows and columns go in as one past the last, as the
    // reader expects.
    QByteArray dims;
    put32(dims, 0);
    put32(dims, quint32(rows));
    put16(dims, 0);
    put16(dims, quint16(columns));
    put16(dims, 0);
    record(out, 0x0200, dims);
    QByteArray window;
    constexpr quint16 kSelected = 0x0200, kDisplayed = 0x0400;
    // Only the first sheet gets the selected and displayed bits, added to the same base flags
    // every sheet has.
    put16(window, first ? 0x00B6 | kSelected | kDisplayed : 0x00B6);
    put16(window, 0);
    put16(window, 0);
    put32(window, 0x40);
    put16(window, 0);
    put16(window, 0);
    put32(window, 0);
    record(out, 0x023E, window);
    out.append(cells);
    record(out, 0x000A, {});
    return out;
}

QString cellText(const QVariant& value)
{
    QString text = value.toString();
    // Truncation counts UTF-16 units, so a text of 300 characters keeps its first 255.
    text.truncate(kMaxCellText);
    return text;
}

void cell(QByteArray& out, int row, int column, const QVariant& value)
{
    // A null value writes no record, so the cell is absent from the sheet.
    if (value.isNull())
        return;
    QByteArray d;
    put16(d, quint16(row));
    put16(d, quint16(column));
    put16(d, kCellXf);
    // Every numeric type goes in as a double: the integer 42 is written as 42.0 in a numeric cell
    // record.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        putDouble(d, value.toDouble());
        record(out, 0x0203, d);
        return;
    case QMetaType::Bool:
        // The Boolean's value, then 0, which marks the record as a Boolean rather than an error.
        d.append(char(value.toBool() ? 1 : 0));
        d.append(char(0));
        record(out, 0x0205, d);
        return;
    default: {
        const QString text = cellText(value);
        // An empty text writes no cell, just as null does.
        if (text.isEmpty())
            return;
        putText(d, text, false);
        record(out, 0x0204, d);
    }
    }
}

} // namespace

QByteArray compoundFile(const QByteArray& workbookStream)
{
    // The container holds this one stream under the name "Workbook".
    return ole2::write(QStringLiteral("Workbook"), workbookStream);
}

Writer::Writer(QStringList captions, QString sheetName)
    : captions_(std::move(captions)), sheetName_(std::move(sheetName))
{
    // The captions row is written at once, so even a Writer that gets no rows has a first sheet.
    startSheet();
}

void Writer::startSheet()
{
    sheets_.append(QByteArray());
    rowInSheet_ = 0;
    QVariantList titles;
    for (const QString& caption : captions_)
        titles.append(caption);
    QByteArray& cells = sheets_.last();
    for (qsizetype c = 0; c < titles.size(); ++c)
        cell(cells, rowInSheet_, int(c), titles[c]);
    ++rowInSheet_;
}

void Writer::addRow(const QVariantList& values)
{
    // Rows 0 to 65535 are used once rowInSheet_ reaches 65536. The next row opens a sheet whose
    // row 0 repeats the captions, so the data goes on at row 1.
    if (rowInSheet_ == kMaxRowsPerSheet)
        startSheet();
    QByteArray& cells = sheets_.last();
    // Values past the 256th are dropped, the same 256-column bound that workbook() gives the used
    // range.
    for (qsizetype c = 0; c < values.size() && c < 256; ++c)
        cell(cells, rowInSheet_, int(c), values[c]);
    ++rowInSheet_;
    // rows_ counts data rows only; the captions rows of each sheet are not counted.
    ++rows_;
}

QByteArray Writer::workbook() const
{
    // The first sheet keeps the given name; the others are named by index plus one: Sheet2, Sheet3
    // and so on.
    const auto nameOf = [this](qsizetype i) { return i == 0 ? sheetName_ : QStringLiteral("Sheet%1").arg(i + 1); };
    QByteArray globals = globalsWithoutSheets();
    // The size of the globals must be known before any sheet entry is written, because each entry
    // holds an absolute offset. boundSheet(0, name) is the same size as with the real offset, so
    // it serves to measure each entry.
    qsizetype globalsSize = globals.size() + 4; // the closing EOF
    for (qsizetype i = 0; i < sheets_.size(); ++i)
        globalsSize += 4 + boundSheet(0, nameOf(i)).size();

    QList<QByteArray> streams;
    quint32 offset = quint32(globalsSize);
    for (qsizetype i = 0; i < sheets_.size(); ++i) {
        const bool last = i + 1 == sheets_.size();
        // Every sheet but the last is full, so its range is 65536 rows. The last ends at
        // rowInSheet_, which includes its captions row.
        const int rows = last ? rowInSheet_ : kMaxRowsPerSheet;
        // The used range has as many columns as there are captions, capped at 256.
        streams.append(sheetStream(sheets_[i], rows, int(std::min<qsizetype>(captions_.size(), 256)), i == 0));
        record(globals, 0x0085, boundSheet(offset, nameOf(i)));
        // With 600 bytes of globals and sheets of 1000 and 400 bytes, the two entries point at 600
        // and 1600.
        offset += quint32(streams.last().size());
    }
    record(globals, 0x000A, {});
    for (const QByteArray& s : streams)
        globals.append(s);
    return compoundFile(globals);
}

void Writer::save(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw XlsError(QStringLiteral("Не удается создать файл %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray data = workbook();
    // After a short write or a failed commit, the file at path is left as it was, because the
    // QSaveFile discards its temporary file when it goes without a commit.
    if (file.write(data) != data.size() || !file.commit())
        throw XlsError(QStringLiteral("Ошибка записи файла %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace xls
