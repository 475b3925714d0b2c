/*
 * Reads the active worksheet of an Excel 97-2003 (BIFF8) workbook. readSheet loads the file, and
 * readActiveSheet checks the compound-file container and takes its "Workbook" stream. readGlobals
 * walks the globals substream for the code page, date system, number formats, cell formats, sheet
 * list and shared strings. readWorksheet then walks the active sheet's substream from its recorded
 * offset and passes cell texts to SheetBuilder, which keeps only the wanted columns and orders the
 * cells. A number becomes text through its cell's XF index, which selects the kind of its number
 * format.
 */
#include "platform/formats/XlsReader.h"

#include "platform/formats/CompoundFile.h"
#include "platform/formats/XlsFormats.h"
#include "platform/formats/XlsRecords.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>

namespace xls
{

namespace
{

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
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

// The BIFF version in a BOF record, and the two substream kinds this reader accepts.
constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kGlobals = 0x0005;
constexpr quint16 kWorksheet = 0x0010;
// The BIFF8 sheet limits. SheetBuilder drops cells that fall outside them.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

double rkValue(quint32 rk)
{
    double value = 0;
    // Bit 1 set means an integer in the upper 30 bits. Otherwise those 30 bits are the top of a
    // double whose low 32 bits are zero. Bit 0 divides by 100. Example: 0x1F7 gives 503 >> 2 =
    // 125, then 1.25. Example: 0x3FF00000 gives the double 1.0.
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
    // Reads 8 little-endian bytes at `at`. Callers check the length first with need.
    const quint64 bits = qFromLittleEndian<quint64>(data.data() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct SheetEntry {
    // The position of the sheet's BOF record within the Workbook stream.
    quint32 offset = 0;
    quint8 kind = 0; // 0 worksheet, 2 chart, 6 Visual Basic module
    QString name;
};

struct Globals {
    // The value used when the workbook has no CODEPAGE record.
    int codePage = 1200;
    // The sheet index from WINDOW1, which selects the sheet that is read.
    int activeTab = 0;
    bool date1904 = false;
    std::vector<SheetEntry> sheets;
    std::vector<QString> strings;
    std::vector<Shown> xfShown; // of each cell format (XF record), what its number format shows

    // A number of a cell with the format `xf` as the cell shows it; a format the workbook lacks is general.
    QString shown(double value, quint16 xf) const
    {
        return shownNumber(value, xf < xfShown.size() ? xfShown[xf] : Shown::Number, date1904);
    }
};

void checkBof(const Record& record, quint16 kind)
{
    const QByteArrayView data = record.data();
    // A BOF record starts with the BIFF version, followed by the substream kind.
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
    // When a FORMAT index repeats, the later record wins.
    std::map<int, Shown> formats; // the number formats the workbook writes out, by index
    std::vector<quint16> xfFormats;
    // The globals substream starts the stream.
    Records records(stream, 0);
    Record record;
    if (!records.next(record))
        fail(QStringLiteral("книга пуста"));
    checkBof(record, kGlobals);
    while (records.next(record) && record.type != kEof) {
        const QByteArrayView data = record.data();
        switch (record.type) {
        case kFilePass:
            // fail throws, so the missing break is never reached.
            fail(QStringLiteral("книга защищена паролем"));
        case kCodePage:
            if (data.size() >= 2)
                globals.codePage = qFromLittleEndian<quint16>(data.data());
            break;
        case kWindow1:
            if (data.size() >= 12)
                globals.activeTab = qFromLittleEndian<quint16>(data.data() + 10);
            break;
        case kDateMode:
            if (data.size() >= 2)
                globals.date1904 = qFromLittleEndian<quint16>(data.data()) == 1;
            break;
        case kFormat: {
            Cursor cursor(record, globals.codePage);
            const int index = cursor.u16();
            formats[index] = formatKind(cursor.string(false));
            break;
        }
        case kXf:
            if (data.size() >= 4)
                xfFormats.push_back(qFromLittleEndian<quint16>(data.data() + 2));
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
            // Reading stops at the stated count or at the end of the record, whichever comes
            // first. readWorksheet checks each LABELSST index against the strings actually read.
            for (quint32 i = 0; i < unique && !cursor.atEnd(); ++i)
                globals.strings.push_back(cursor.string(false));
            break;
        }
        default:
            break;
        }
    }
    globals.xfShown.reserve(xfFormats.size());
    // Each XF gets the kind of the format the workbook writes out, or else the built-in kind for
    // that index. Example: format index 14 with no FORMAT record gives Date.
    for (const quint16 index : xfFormats) {
        const auto written = formats.find(index);
        globals.xfShown.push_back(written != formats.end() ? written->second : builtinFormatKind(index));
    }
    return globals;
}

// The cells as the records give them, only those of the wanted columns; sorted once at the end.
class SheetBuilder
{
  public:
    // Keeps a reference, so `columns` must outlive the builder, as readWorksheet's parameter does.
    // An empty list keeps every column.
    explicit SheetBuilder(const Columns& columns) : columns_(columns) {}

    // The cell's text, or a function that makes it: called only for a column that is kept.
    template <typename Text> void set(int row, int column, Text&& text)
    {
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
            return;
        // The size counts every cell in range, including cells of columns that are not kept.
        // Example: a cell at row 4, column 7 with only column 0 wanted gives 5 rows and 8 columns
        // and stores no cell.
        rows_ = std::max(rows_, row + 1);
        usedColumns_ = std::max(usedColumns_, column + 1);
        if (!columns_.empty() && std::find(columns_.begin(), columns_.end(), column) == columns_.end())
            return;
        // A callable is invoked only here, after the column check, so decoding and formatting are
        // skipped for dropped cells. Callers' lambdas capture by reference, which holds because
        // they run during this call.
        if constexpr (std::is_invocable_v<Text>)
            cells_.push_back({row, column, text()});
        else
            cells_.push_back({row, column, QString(std::forward<Text>(text))});
    }
    Sheet take(QString name)
    {
        Sheet sheet;
        sheet.name = std::move(name);
        sheet.rows = rows_;
        sheet.columns = usedColumns_;
        // Stable, so that of several records for one cell the last one comes last. Writers keep the order.
        const auto before = [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // Cells usually arrive in order, so the sort is skipped then.
        if (!std::is_sorted(cells_.begin(), cells_.end(), before))
            std::stable_sort(cells_.begin(), cells_.end(), before);
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            // Of a run with the same row and column, only the last cell is kept. Example: a
            // formula's empty placeholder followed by its STRING text keeps the text.
            const bool replaced =
                i + 1 < cells_.size() && cells_[i + 1].row == cells_[i].row && cells_[i + 1].column == cells_[i].column;
            if (!replaced)
                sheet.cells.push_back(std::move(cells_[i]));
        }
        return sheet;
    }

  private:
    const Columns& columns_;
    std::vector<Cell> cells_;
    int rows_ = 0;
    int usedColumns_ = 0;
};

// The records that hold a cell's value. A formula's text result stands in the STRING record after it, with
// only records of other kinds between (those of a shared, array or table formula: SHRFMLA, ARRAY, TABLE).
bool isCellRecord(quint16 type)
{
    switch (type) {
    case kLabelSst:
    case kLabel:
    case kRString:
    case kNumber:
    case kRk:
    case kMulRk:
    case kBoolErr:
    case kFormula:
    case kBlank:
    case kMulBlank:
        return true;
    default:
        return false;
    }
}

Sheet readWorksheet(QByteArrayView stream, const Globals& globals, const SheetEntry& entry, const Columns& columns)
{
    Records records(stream, qsizetype(entry.offset));
    Record record;
    if (!records.next(record))
        damaged();
    checkBof(record, kWorksheet);
    SheetBuilder sheet(columns);
    // A BOF inside the sheet opens a nested substream. Records there are skipped until its EOF,
    // and an EOF at depth 0 ends the sheet.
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
        // The row, column and XF header at offsets 0, 2 and 4. These are read only after need has
        // checked the length.
        const auto row = [&] { return int(qFromLittleEndian<quint16>(data.data())); };
        const auto column = [&] { return int(qFromLittleEndian<quint16>(data.data() + 2)); };
        const auto xf = [&] { return qFromLittleEndian<quint16>(data.data() + 4); };
        const auto need = [&](qsizetype size) {
            if (data.size() < size)
                fail(QStringLiteral("книга повреждена (короткая запись ячейки)"));
        };
        // Any cell record cancels a pending formula text, so a STRING record is used only when it
        // follows its own formula, with only records of other kinds in between.
        if (isCellRecord(record.type))
            stringPending = false;
        switch (record.type) {
        case kLabelSst: {
            need(10);
            const quint32 index = qFromLittleEndian<quint32>(data.data() + 6);
            // The index is checked against the strings actually read, not against the count the
            // SST record states.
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
            sheet.set(row(), column(), [&] { return cursor.string(false); });
            break;
        }
        case kNumber:
            need(14);
            sheet.set(row(), column(), [&] { return globals.shown(doubleAt(data, 6), xf()); });
            break;
        case kRk:
            need(10);
            sheet.set(row(), column(),
                      [&] { return globals.shown(rkValue(qFromLittleEndian<quint32>(data.data() + 6)), xf()); });
            break;
        case kMulRk: {
            need(6);
            const int first = column();
            // After the row and first column come 6-byte items (2-byte XF, 4-byte RK), and the
            // last 2 bytes hold the last column. Example: 18 bytes give (18 - 6) / 6 = 2 cells.
            const qsizetype count = (data.size() - 6) / 6;
            for (qsizetype i = 0; i < count; ++i) {
                const char* item = data.data() + 4 + 6 * i;
                sheet.set(row(), first + int(i), [&] {
                    return globals.shown(rkValue(qFromLittleEndian<quint32>(item + 2)),
                                         qFromLittleEndian<quint16>(item));
                });
            }
            break;
        }
        case kBoolErr:
            need(8);
            // A nonzero byte 7 marks an error, which shows as empty. Otherwise byte 6 is the
            // Boolean, shown as 1 or 0.
            sheet.set(row(), column(), data[7] ? QString() : QString::number(quint8(data[6]) ? 1 : 0));
            break;
        case kFormula: {
            need(20);
            // Bytes 12 and 13 equal to 0xFFFF mark a result that is not a number, whose type is in
            // byte 6. Any other value means bytes 6 to 13 hold a double.
            if (qFromLittleEndian<quint16>(data.data() + 12) != 0xFFFF) {
                sheet.set(row(), column(), [&] { return globals.shown(doubleAt(data, 6), xf()); });
                break;
            }
            switch (quint8(data[6])) {
            case 0: // a text, in the STRING record that follows
                stringPending = true;
                pendingRow = row();
                pendingColumn = column();
                // The empty placeholder makes the cell exist even when no STRING record follows. A
                // later STRING text replaces it in take.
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
                sheet.set(pendingRow, pendingColumn, [&] { return cursor.string(false); });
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
            // Each blank has a 2-byte XF, and the last 2 bytes hold the last column. Example: 10
            // bytes give 2 cells.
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

QStringList Sheet::rowTexts(int row) const
{
    // Starts with `columns` empty texts. Every stored column is below that count, because
    // usedColumns_ covers every cell that was set.
    QStringList texts(columns);
    // The cells are sorted by row, so a binary search finds the first cell of the row.
    auto cell = std::lower_bound(cells.begin(), cells.end(), row, [](const Cell& c, int r) { return c.row < r; });
    for (; cell != cells.end() && cell->row == row; ++cell)
        texts[cell->column] = cell->text;
    return texts;
}

Sheet readActiveSheet(QByteArrayView file, const Columns& columns)
{
    try {
        // These checks run in order so that each kind of file gets its own message. A "Book"
        // stream without a "Workbook" stream marks an Excel 5/95 file.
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
        // Only kind 0, a worksheet, holds cells.
        if (entry.kind != 0)
            fail(QStringLiteral("активный лист «%1» не содержит ячеек (диаграмма или модуль)").arg(entry.name));
        return readWorksheet(stream, globals, entry, columns);
    } catch (const ole2::FormatError&) {
        fail(QStringLiteral("файл повреждён или не является книгой Excel"));
    }
}

Sheet readSheet(const QString& path, const Columns& columns)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(
            QStringLiteral("Не удается открыть книгу Excel %1: %2").arg(path, file.errorString()).toStdString());
    // The whole file is read into memory and parsed from there.
    const QByteArray bytes = file.readAll();
    try {
        return readActiveSheet(bytes, columns);
    } catch (const ReadError& e) {
        throw ReadError(QStringLiteral("Не удается прочитать книгу Excel %1: %2")
                            .arg(path, QString::fromStdString(e.what()))
                            .toStdString());
    }
}

} // namespace xls
