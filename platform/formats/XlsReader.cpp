#include "platform/formats/XlsReader.h"

#include "platform/core/CodePage.h"
#include "platform/core/Numbers.h"
#include "platform/formats/CompoundFile.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <map>

namespace xls
{

namespace
{

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kRString = 0x00D6;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;
constexpr quint16 kBlank = 0x0201;
constexpr quint16 kMulBlank = 0x00BE;

constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kGlobals = 0x0005;
constexpr quint16 kWorksheet = 0x0010;
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

[[noreturn]] void fail(const QString& why)
{
    throw ReadError(why.toStdString());
}

[[noreturn]] void damaged()
{
    fail(QStringLiteral("книга повреждена (запись выходит за пределы файла)"));
}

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
    Records(QByteArrayView stream, qsizetype offset) : stream_(stream), at_(offset)
    {
        if (offset < 0 || offset > stream.size())
            damaged();
    }

    // False at the end of the stream.
    bool next(Record& record)
    {
        if (at_ + 4 > stream_.size())
            return false;
        record.pieces.clear();
        record.type = header(at_, record);
        while (at_ + 4 <= stream_.size() && qFromLittleEndian<quint16>(stream_.data() + at_) == kContinue)
            header(at_, record);
        return true;
    }

  private:
    quint16 header(qsizetype& at, Record& record)
    {
        const quint16 type = qFromLittleEndian<quint16>(stream_.data() + at);
        const quint16 length = qFromLittleEndian<quint16>(stream_.data() + at + 2);
        if (at + 4 + length > stream_.size())
            damaged();
        record.pieces.push_back(stream_.sliced(at + 4, length));
        at += 4 + length;
        return type;
    }

    QByteArrayView stream_;
    qsizetype at_;
};

// Reads the data of a record across its CONTINUE pieces. A string's characters that run on into the next piece
// start it with a new flags byte (compressed or UTF-16), as the format has it.
class Cursor
{
  public:
    explicit Cursor(const Record& record, int codePage) : pieces_(record.pieces), codePage_(codePage) {}

    quint8 u8()
    {
        settle();
        return quint8(pieces_[piece_][at_++]);
    }
    quint16 u16() { return quint16(u8() | (u8() << 8)); }
    quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
    void skip(quint64 bytes)
    {
        while (bytes > 0) {
            settle();
            const quint64 here = std::min<quint64>(bytes, quint64(pieces_[piece_].size() - at_));
            at_ += qsizetype(here);
            bytes -= here;
        }
    }
    bool atEnd()
    {
        while (piece_ < pieces_.size() && at_ == pieces_[piece_].size()) {
            ++piece_;
            at_ = 0;
        }
        return piece_ >= pieces_.size();
    }

    // A Unicode string of the format: the character count (one or two bytes), flags, optional run and
    // extension counts, the characters, then the runs and extension data (skipped).
    QString string(bool shortCount)
    {
        const quint16 count = shortCount ? u8() : u16();
        quint8 flags = u8();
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

  private:
    void settle()
    {
        if (atEnd())
            damaged();
    }
    QString decode(const QByteArray& bytes) const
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

    const std::vector<QByteArrayView>& pieces_;
    int codePage_;
    std::size_t piece_ = 0;
    qsizetype at_ = 0;
};

double rkValue(quint32 rk)
{
    double value = 0;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

double doubleAt(QByteArrayView data, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(data.data() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString numberText(double value)
{
    return num::general(value);
}

struct SheetEntry {
    quint32 offset = 0;
    quint8 kind = 0; // 0 worksheet, 2 chart, 6 Visual Basic module
    QString name;
};

struct Globals {
    int codePage = 1200;
    int activeTab = 0;
    std::vector<SheetEntry> sheets;
    std::vector<QString> strings;
};

void checkBof(const Record& record, quint16 kind)
{
    const QByteArrayView data = record.data();
    if (record.type != kBof || data.size() < 4)
        fail(QStringLiteral("файл не является книгой Excel 97-2003"));
    if (qFromLittleEndian<quint16>(data.data()) != kBiff8)
        fail(QStringLiteral("книга записана в формате старше Excel 97; сохраните её в формате Excel 97-2003"));
    if (qFromLittleEndian<quint16>(data.data() + 2) != kind)
        fail(QStringLiteral("книга повреждена (неожиданный раздел)"));
}

Globals readGlobals(QByteArrayView stream)
{
    Globals globals;
    Records records(stream, 0);
    Record record;
    if (!records.next(record))
        fail(QStringLiteral("книга пуста"));
    checkBof(record, kGlobals);
    while (records.next(record) && record.type != kEof) {
        const QByteArrayView data = record.data();
        switch (record.type) {
        case kFilePass:
            fail(QStringLiteral("книга защищена паролем"));
        case kCodePage:
            if (data.size() >= 2)
                globals.codePage = qFromLittleEndian<quint16>(data.data());
            break;
        case kWindow1:
            if (data.size() >= 12)
                globals.activeTab = qFromLittleEndian<quint16>(data.data() + 10);
            break;
        case kBoundSheet: {
            Cursor cursor(record, globals.codePage);
            SheetEntry sheet;
            sheet.offset = cursor.u32();
            cursor.u8(); // visibility
            sheet.kind = cursor.u8();
            sheet.name = cursor.string(true);
            globals.sheets.push_back(sheet);
            break;
        }
        case kSst: {
            Cursor cursor(record, globals.codePage);
            cursor.u32(); // references
            const quint32 unique = cursor.u32();
            for (quint32 i = 0; i < unique && !cursor.atEnd(); ++i)
                globals.strings.push_back(cursor.string(false));
            break;
        }
        default:
            break;
        }
    }
    return globals;
}

class SheetBuilder
{
  public:
    void set(int row, int column, QString text)
    {
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
            return;
        rows_ = std::max(rows_, row + 1);
        columns_ = std::max(columns_, column + 1);
        cells_[{row, column}] = std::move(text);
    }
    Sheet take(QString name)
    {
        Sheet sheet;
        sheet.name = std::move(name);
        sheet.rows = rows_;
        sheet.columns = columns_;
        sheet.cells.reserve(cells_.size());
        for (auto& [at, text] : cells_)
            sheet.cells.push_back({at.first, at.second, std::move(text)});
        return sheet;
    }

  private:
    std::map<std::pair<int, int>, QString> cells_;
    int rows_ = 0;
    int columns_ = 0;
};

Sheet readWorksheet(QByteArrayView stream, const Globals& globals, const SheetEntry& entry)
{
    Records records(stream, qsizetype(entry.offset));
    Record record;
    if (!records.next(record))
        damaged();
    checkBof(record, kWorksheet);
    SheetBuilder sheet;
    int depth = 0; // embedded charts bring substreams of their own
    bool stringPending = false;
    int pendingRow = 0;
    int pendingColumn = 0;
    while (records.next(record)) {
        if (record.type == kBof) {
            ++depth;
            continue;
        }
        if (record.type == kEof) {
            if (depth-- == 0)
                break;
            continue;
        }
        if (depth > 0)
            continue;
        const QByteArrayView data = record.data();
        const auto row = [&] { return int(qFromLittleEndian<quint16>(data.data())); };
        const auto column = [&] { return int(qFromLittleEndian<quint16>(data.data() + 2)); };
        const auto need = [&](qsizetype size) {
            if (data.size() < size)
                fail(QStringLiteral("книга повреждена (короткая запись ячейки)"));
        };
        if (record.type != kString)
            stringPending = false;
        switch (record.type) {
        case kLabelSst: {
            need(10);
            const quint32 index = qFromLittleEndian<quint32>(data.data() + 6);
            if (index >= globals.strings.size())
                fail(QStringLiteral("книга повреждена (нет строки %1 в общей таблице строк)").arg(index));
            sheet.set(row(), column(), globals.strings[index]);
            break;
        }
        case kLabel:
        case kRString: {
            need(6);
            Cursor cursor(record, globals.codePage);
            cursor.skip(6);
            sheet.set(row(), column(), cursor.string(false));
            break;
        }
        case kNumber:
            need(14);
            sheet.set(row(), column(), numberText(doubleAt(data, 6)));
            break;
        case kRk:
            need(10);
            sheet.set(row(), column(), numberText(rkValue(qFromLittleEndian<quint32>(data.data() + 6))));
            break;
        case kMulRk: {
            need(6);
            const int first = column();
            const qsizetype count = (data.size() - 6) / 6;
            for (qsizetype i = 0; i < count; ++i)
                sheet.set(row(), first + int(i),
                          numberText(rkValue(qFromLittleEndian<quint32>(data.data() + 4 + 6 * i + 2))));
            break;
        }
        case kBoolErr:
            need(8);
            sheet.set(row(), column(), data[7] ? QString() : QString::number(quint8(data[6]) ? 1 : 0));
            break;
        case kFormula: {
            need(20);
            if (qFromLittleEndian<quint16>(data.data() + 12) != 0xFFFF) {
                sheet.set(row(), column(), numberText(doubleAt(data, 6)));
                break;
            }
            switch (quint8(data[6])) {
            case 0: // a text, in the STRING record that follows
                stringPending = true;
                pendingRow = row();
                pendingColumn = column();
                sheet.set(row(), column(), QString());
                break;
            case 1:
                sheet.set(row(), column(), QString::number(quint8(data[8]) ? 1 : 0));
                break;
            default: // an error, or an empty text
                sheet.set(row(), column(), QString());
                break;
            }
            break;
        }
        case kString:
            if (stringPending) {
                Cursor cursor(record, globals.codePage);
                sheet.set(pendingRow, pendingColumn, cursor.string(false));
                stringPending = false;
            }
            break;
        case kBlank:
            need(6);
            sheet.set(row(), column(), QString());
            break;
        case kMulBlank: {
            need(6);
            const int first = column();
            const qsizetype count = (data.size() - 6) / 2;
            for (qsizetype i = 0; i < count; ++i)
                sheet.set(row(), first + int(i), QString());
            break;
        }
        default:
            break;
        }
    }
    return sheet.take(entry.name);
}

} // namespace

Sheet readActiveSheet(QByteArrayView file)
{
    try {
        if (!ole2::isCompoundFile(file))
            fail(QStringLiteral("файл не является книгой Excel 97-2003"));
        if (!ole2::hasStream(file, QStringLiteral("Workbook"))) {
            if (ole2::hasStream(file, QStringLiteral("Book")))
                fail(QStringLiteral("книга записана в формате Excel 5/95; сохраните её в формате Excel 97-2003"));
            fail(QStringLiteral("в файле нет книги Excel"));
        }
        const QByteArray stream = ole2::readStream(file, QStringLiteral("Workbook"));
        const Globals globals = readGlobals(stream);
        if (globals.sheets.empty())
            fail(QStringLiteral("в книге нет листов"));
        const std::size_t active = std::size_t(globals.activeTab);
        if (active >= globals.sheets.size())
            fail(QStringLiteral("книга повреждена (нет активного листа %1)").arg(active + 1));
        const SheetEntry& entry = globals.sheets[active];
        if (entry.kind != 0)
            fail(QStringLiteral("активный лист «%1» не содержит ячеек (диаграмма или модуль)").arg(entry.name));
        return readWorksheet(stream, globals, entry);
    } catch (const ole2::FormatError&) {
        fail(QStringLiteral("файл повреждён или не является книгой Excel"));
    }
}

std::vector<QStringList> readSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(
            QStringLiteral("Не удается открыть книгу Excel %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    Sheet sheet;
    try {
        sheet = readActiveSheet(bytes);
    } catch (const ReadError& e) {
        throw ReadError(QStringLiteral("Не удается прочитать книгу Excel %1: %2")
                            .arg(path, QString::fromStdString(e.what()))
                            .toStdString());
    }
    std::vector<QStringList> rows(std::size_t(sheet.rows));
    for (QStringList& row : rows)
        row.resize(sheet.columns);
    for (Cell& cell : sheet.cells)
        rows[std::size_t(cell.row)][cell.column] = std::move(cell.text);
    return rows;
}

} // namespace xls
