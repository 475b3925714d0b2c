/*
 * Writes rows as a BIFF8 workbook in memory and wraps it in a compound file. Writer gathers cell
 * records for each sheet: the constructor writes the caption row, and addRow appends data rows.
 * When a sheet reaches 65536 rows, addRow opens a new sheet that repeats the captions. workbook()
 * puts the global records first, then each sheet's stream, points a BOUNDSHEET record at each
 * stream's byte offset, and hands the result to compoundFile. save writes that through QSaveFile.
 */
#include "platform/gui/XlsWriter.h"

#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <algorithm>

namespace xls
{

namespace
{

// This count includes the caption row, so a full sheet holds 65535 data rows.
constexpr int kMaxRowsPerSheet = 65536;
constexpr int kMaxCellText = 255;
// Index 15 is the sixteenth XF record written by globalsWithoutSheets: fifteen style formats come
// first, then the one cell format.
constexpr quint16 kCellXf = 15; // the first cell format after the 15 style formats

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray& out, double v)
{
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// The length is stored in 16 bits, so data must stay below 65536 bytes. A cell record stays far
// below that, since its text is at most 255 characters.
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
    // The one-byte count is used for font and sheet names, so those must be at most 255 units
    // long. "Arial" takes 7 bytes: count 5, flag 0, and five single bytes.
    if (shortCount)
        out.append(char(quint8(text.size())));
    else
        put16(out, quint16(text.size()));
    // The width is chosen once for the whole text: a single character at or above U+0100 makes
    // every character two bytes.
    const bool narrow = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    out.append(char(narrow ? 0 : 1));
    for (QChar c : text) {
        if (narrow)
            out.append(char(quint8(c.unicode())));
        else
            put16(out, c.unicode());
    }
}

// kind is 0x0005 for the workbook globals and 0x0010 for a worksheet, as the callers below pass.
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

// The fifteen style formats pass true and the single cell format passes false. The cell format
// keeps only the locked bit, so its parent is format 0.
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

// Record order matters: fonts and XFs are numbered by their position. BOUNDSHEET records and the
// closing EOF are added by workbook().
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
    // These fill XF indices 0 to 14, so the next record lands at kCellXf.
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

// offset is the byte position of the sheet's BOF within the workbook stream. The record's size
// does not depend on it, so workbook() can measure it with offset 0.
QByteArray boundSheet(quint32 offset, const QString& name)
{
    QByteArray d;
    put32(d, offset);
    d.append(char(0)); // visible
    d.append(char(0)); // worksheet
    putText(d, name, true);
    return d;
}

// Holds the sheet's BOF, dimensions and window records, then its cells, then EOF. rows is one past
// the last row used.
QByteArray sheetStream(const QByteArray& cells, int rows, int columns)
{
    QByteArray out;
    record(out, 0x0809, bof(0x0010));
    QByteArray dims;
    put32(dims, 0);
    put32(dims, quint32(rows));
    put16(dims, 0);
    put16(dims, quint16(columns));
    put16(dims, 0);
    record(out, 0x0200, dims);
    QByteArray window;
    put16(window, 0x06B6);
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
    text.truncate(kMaxCellText);
    return text;
}

// A null value writes no record, which leaves the cell blank. Numbers become 0x0203 records
// holding a double. Booleans become 0x0205 records with a zero error flag. Everything else becomes
// 0x0204 text, cut to 255 units, and is skipped when empty.
void cell(QByteArray& out, int row, int column, const QVariant& value)
{
    if (value.isNull())
        return;
    QByteArray d;
    // row fits 16 bits, since addRow starts a new sheet before rowInSheet_ would pass 65535.
    put16(d, quint16(row));
    put16(d, quint16(column));
    put16(d, kCellXf);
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
        d.append(char(value.toBool() ? 1 : 0));
        d.append(char(0));
        record(out, 0x0205, d);
        return;
    default: {
        const QString text = cellText(value);
        if (text.isEmpty())
            return;
        putText(d, text, false);
        record(out, 0x0204, d);
    }
    }
}

// ------------------------------------------------------------------ compound file

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr int kSector = 512;
// Each sector holds 128 sector ids.
constexpr int kIdsPerSector = kSector / 4;
// The header itself lists the first 109 FAT sectors. Any further ones are listed in DIFAT sectors.
constexpr int kHeaderDifat = 109;
// Streams shorter than this would be stored in the mini stream.
constexpr int kMiniStreamCutoff = 4096;

// Builds a 128-byte entry. The name takes 64 bytes, including its terminator, and its length is
// given in bytes: "Workbook" gives (8 + 1) * 2 = 18. An empty name yields an unused entry of type
// 0.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray d;
    if (!name.isEmpty()) {
        for (QChar c : name)
            put16(d, c.unicode());
        put16(d, 0);
    }
    d.append(QByteArray(64 - d.size(), '\0'));
    put16(d, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    d.append(char(type));
    d.append(char(type == 0 ? 0 : 1)); // black
    put32(d, kFree);                   // left sibling
    put32(d, kFree);                   // right sibling
    put32(d, child);
    d.append(QByteArray(16 + 4 + 8 + 8, '\0')); // class, state, times
    put32(d, start);
    put32(d, size);
    put32(d, 0);
    return d;
}

} // namespace

// Sectors follow the header in this order: the stream from sector 0, then one directory sector,
// then the FAT sectors, then any DIFAT sectors.
QByteArray compoundFile(const QByteArray& workbookStream)
{
    // A stream below the cutoff would belong in the mini stream; padding it keeps one kind of sector.
    QByteArray stream = workbookStream;
    if (stream.size() < kMiniStreamCutoff)
        stream.append(QByteArray(kMiniStreamCutoff - stream.size(), '\0'));
    // The recorded size includes the padding up to the cutoff, but not the rounding up to whole
    // sectors. A stream of 10000 bytes records 10000 and takes 20 sectors.
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % kSector)
        stream.append(QByteArray(kSector - stream.size() % kSector, '\0'));
    const quint32 streamSectors = quint32(stream.size() / kSector);

    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // The FAT must also map the FAT and DIFAT sectors themselves. With 200 stream sectors, the
    // total is 202 and needs 2 FAT sectors; the new total of 203 still needs 2, so the loop stops.
    // Counts only grow, so the loop ends.
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
        // Each DIFAT sector lists 127 FAT sectors and keeps its last id for the next DIFAT sector.
        const quint32 needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    const quint32 directorySector = streamSectors;
    const quint32 firstFat = directorySector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    // Entries past the last sector used stay free.
    QList<quint32> fat(qsizetype(fatSectors) * kIdsPerSector, kFree);
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[directorySector] = kEndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifatSector;

    QByteArray out;
    out.reserve(kSector * (1 + streamSectors + 1 + fatSectors + difatSectors));
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(QByteArray(16, '\0'));
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9); // 512-byte sectors
    put16(out, 6); // 64-byte mini sectors
    out.append(QByteArray(6, '\0'));
    put32(out, 0); // directory sectors (not counted in version 3)
    put32(out, fatSectors);
    put32(out, directorySector);
    put32(out, 0);
    put32(out, kMiniStreamCutoff);
    put32(out, kEndOfChain); // no mini FAT
    put32(out, 0);
    // Points to the first DIFAT sector, or to end-of-chain when there is none.
    put32(out, difatSectors ? firstDifat : kEndOfChain);
    put32(out, difatSectors);
    for (quint32 i = 0; i < kHeaderDifat; ++i)
        put32(out, i < fatSectors ? firstFat + i : kFree);

    // The stream starts right after the 512-byte header, so its first sector is 0.
    out.append(stream);

    QByteArray directory;
    // The root's child, entry 1, is the Workbook stream. The root has no mini stream, so it takes
    // end-of-chain and size 0. The two empty entries fill the directory sector to 4 × 128 bytes.
    directory.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    directory.append(directoryEntry(QStringLiteral("Workbook"), 2, kFree, 0, streamSize));
    directory.append(directoryEntry(QString(), 0, kFree, 0, 0));
    directory.append(directoryEntry(QString(), 0, kFree, 0, 0));
    out.append(directory);

    // The FAT is written after the directory, which matches firstFat = directorySector + 1.
    for (quint32 id : fat)
        put32(out, id);

    for (quint32 s = 0; s < difatSectors; ++s) {
        for (quint32 i = 0; i < kIdsPerSector - 1; ++i) {
            // The ids carry on from the 109 already listed in the header.
            const quint32 index = kHeaderDifat + s * (kIdsPerSector - 1) + i;
            put32(out, index < fatSectors ? firstFat + index : kFree);
        }
        put32(out, s + 1 < difatSectors ? firstDifat + s + 1 : kEndOfChain);
    }
    return out;
}

Writer::Writer(QStringList captions, QString sheetName)
    : captions_(std::move(captions)), sheetName_(std::move(sheetName))
{
    startSheet();
}

// Every sheet starts with the captions as row 0. An empty caption writes no cell.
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
    // The check runs before writing, so the row that would be row 65536 becomes row 1 of a new
    // sheet. rows_ counts data rows only.
    if (rowInSheet_ == kMaxRowsPerSheet)
        startSheet();
    QByteArray& cells = sheets_.last();
    // Values past the 256th column are dropped.
    for (qsizetype c = 0; c < values.size() && c < 256; ++c)
        cell(cells, rowInSheet_, int(c), values[c]);
    ++rowInSheet_;
    ++rows_;
}

QByteArray Writer::workbook() const
{
    // The first sheet takes sheetName_; later ones are named "Sheet2", "Sheet3", and so on.
    const auto nameOf = [this](qsizetype i) { return i == 0 ? sheetName_ : QStringLiteral("Sheet%1").arg(i + 1); };
    QByteArray globals = globalsWithoutSheets();
    // The sizes are measured first, because each BOUNDSHEET record needs the offset of its sheet,
    // which follows every global record. Each record adds a 4-byte header, and EOF is a header
    // with no data.
    qsizetype globalsSize = globals.size() + 4; // the closing EOF
    for (qsizetype i = 0; i < sheets_.size(); ++i)
        globalsSize += 4 + boundSheet(0, nameOf(i)).size();

    QList<QByteArray> streams;
    quint32 offset = quint32(globalsSize);
    for (qsizetype i = 0; i < sheets_.size(); ++i) {
        const bool last = i + 1 == sheets_.size();
        // Every sheet but the last is full.
        const int rows = last ? rowInSheet_ : kMaxRowsPerSheet;
        streams.append(sheetStream(sheets_[i], rows, int(std::min<qsizetype>(captions_.size(), 256))));
        record(globals, 0x0085, boundSheet(offset, nameOf(i)));
        offset += quint32(streams.last().size());
    }
    record(globals, 0x000A, {});
    for (const QByteArray& s : streams)
        globals.append(s);
    return compoundFile(globals);
}

// The workbook is built only after the file opens. On any failure nothing is committed, so the
// file at path is left as it was.
void Writer::save(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw XlsError(QStringLiteral("Не удается создать файл %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray data = workbook();
    if (file.write(data) != data.size() || !file.commit())
        throw XlsError(QStringLiteral("Ошибка записи файла %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace xls
