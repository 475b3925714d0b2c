/*
 * Tests the xls reader on workbook streams built byte by byte from the helpers below, wrapped into
 * compound files by xls::compoundFile or by a hand-laid mini-stream file, on a file from
 * xls::Writer, and on fixture files compared with xlrd. Book holds a workbook's parts;
 * workbookStream lays out the globals substream and one substream per sheet, fixing each sheet's
 * offset in a second pass. The tests cover the active sheet and each cell record kind, text
 * results of formulas, number formats, edge-of-sheet cells and the reasons given for unreadable
 * files.
 */
#include "platform/formats/XlsReader.h"
#include "platform/core/CodePage.h"
#include "platform/formats/CompoundFile.h"
#include "platform/formats/XlsWriter.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Hand-built BIFF8 records, for what our own writer never writes.
QByteArray u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}
QByteArray u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}
// memcpy takes the double's IEEE 754 bits without type punning; they are then written least
// significant byte first.
QByteArray f64(double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}
// Every record is its type, its body's length, then the body; the length is cut to 16 bits.
QByteArray record(quint16 type, const QByteArray& data)
{
    return u16(type) + u16(quint16(data.size())) + data;
}
// kind says which substream opens: the globals use 0x0005, sheets 0x0010, the embedded chart
// 0x0020; version 0x0500 is passed only to build an older workbook that must be refused.
QByteArray bof(quint16 kind, quint16 version = 0x0600)
{
    return record(0x0809, u16(version) + u16(kind) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6));
}
QByteArray eof()
{
    return record(0x000A, {});
}
// UTF-16 code units, little-endian, with no count or terminator.
QByteArray wide(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        out += u16(c.unicode());
    return out;
}
// A string with a two-byte count: UTF-16, or the given single bytes.
QByteArray utf16String(const QString& text)
{
    return u16(quint16(text.size())) + char(1) + wide(text);
}
// Count, flag byte 0 for one byte per character, then the bytes; utf16String uses flag 1 and
// counts UTF-16 units.
QByteArray narrowString(const QByteArray& bytes)
{
    return u16(quint16(bytes.size())) + char(0) + bytes;
}
// Row, column, then the cell format index, always 15 here.
QByteArray cellHead(int row, int column)
{
    return u16(quint16(row)) + u16(quint16(column)) + u16(15);
}
// The value shifted left two bits with low bits 10 marks an integer: 3 is stored as 14.
QByteArray rkInt(int v)
{
    return u32(quint32(v) << 2 | 0x02);
}
// Low bits 11 mark an integer in hundredths: 125 is stored as 503 and read as 1.25.
QByteArray rkHundredths(int v)
{
    return u32(quint32(v) << 2 | 0x03);
}

struct Book {
    // Written into the globals' code page record; orderOnTheSecondSheet sets 1251 for its narrow
    // strings.
    int codePage = 1200;
    // Zero-based index of the sheet the window record marks active; a refusal message counts from
    // one.
    int activeTab = 0;
    QByteArray sst;                                     // the SST record with its CONTINUE records
    std::vector<std::pair<QString, QByteArray>> sheets; // name, cell records
    // Records put between the window record and the sheet entries, such as formats, cell formats
    // or a password record.
    QByteArray extraGlobals;
    quint16 sheetKind = 0; // of the last sheet
};

QByteArray workbookStream(const Book& book)
{
    const auto globals = [&](const std::vector<quint32>& offsets) {
        QByteArray out = bof(0x0005) + record(0x0042, u16(quint16(book.codePage)));
        // The window record; its sixth 16-bit field holds the active sheet.
        out += record(0x003D, u16(0) + u16(0) + u16(0x4000) + u16(0x2000) + u16(0x38) + u16(quint16(book.activeTab)) +
                                  u16(0) + u16(1) + u16(0x258));
        out += book.extraGlobals;
        for (std::size_t i = 0; i < book.sheets.size(); ++i) {
            const QString& name = book.sheets[i].first;
            // Only the last sheet gets sheetKind; every other sheet entry has kind 0.
            const quint8 kind = i + 1 == book.sheets.size() ? quint8(book.sheetKind) : 0;
            out += record(0x0085,
                          u32(offsets[i]) + char(0) + char(kind) + char(quint8(name.size())) + char(1) + wide(name));
        }
        // The shared strings close the globals, after every sheet entry.
        return out + book.sst + eof();
    };
    // Offsets are unknown until the globals are laid out, so they are built once with zeros to
    // learn their size and again with real offsets; offsets are fixed four bytes, so both passes
    // have the same length.
    std::vector<quint32> offsets(book.sheets.size(), 0);
    quint32 at = quint32(globals(offsets).size());
    QByteArray sheets;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        // Example: with globals of G bytes, the first sheet starts at G and the second at G plus
        // the first sheet's size.
        offsets[i] = at;
        const QByteArray sheet = bof(0x0010) + book.sheets[i].second + eof();
        sheets += sheet;
        at += quint32(sheet.size());
    }
    return globals(offsets) + sheets;
}

QByteArray workbookFile(const Book& book)
{
    return xls::compoundFile(workbookStream(book));
}

// The texts of a sheet as rows (row/column of each cell), for comparing in one go.
std::map<std::pair<int, int>, QString> cellsOf(const xls::Sheet& sheet)
{
    // Keyed by row and column, so a later cell at the same place replaces an earlier one and whole
    // sheets compare in one expression.
    std::map<std::pair<int, int>, QString> cells;
    for (const xls::Cell& cell : sheet.cells)
        cells[{cell.row, cell.column}] = cell.text;
    return cells;
}

// Every row of a sheet's used range with as many texts as it has columns.
std::vector<QStringList> grid(const xls::Sheet& sheet)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < sheet.rows; ++r)
        rows.push_back(sheet.rowTexts(r));
    return rows;
}

// A compound file whose small stream lives in the mini stream, as Excel keeps workbooks under 4096 bytes.
QByteArray miniStreamFile(const QString& name, const QByteArray& stream)
{
    // Laid out for a stream shorter than the 4096-byte cutoff written in the header, with one FAT
    // sector of 128 entries: the three fixed sectors leave room for 125 container sectors.
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    QByteArray mini = stream;
    // Pads to a multiple of 64: (64 - size % 64) % 64 is 0 when already aligned and 20 for 300
    // bytes.
    mini.append(QByteArray((64 - mini.size() % 64) % 64, '\0'));
    const quint32 miniSectors = quint32(mini.size() / 64);
    QByteArray container = mini;
    container.append(QByteArray((512 - container.size() % 512) % 512, '\0'));
    const quint32 containerSectors = quint32(container.size() / 512);
    // Sectors: 0 FAT, 1 directory, 2 mini FAT, 3.. the mini stream's container.
    QByteArray fat = u32(0xFFFFFFFD) + u32(kEnd) + u32(kEnd);
    // Container sectors start at sector 3; each entry points to the next and the last ends the
    // chain.
    for (quint32 i = 0; i < containerSectors; ++i)
        fat += u32(i + 1 < containerSectors ? 3 + i + 1 : kEnd);
    while (fat.size() < 512)
        fat += u32(kFree);
    // The mini FAT chains the stream's 64-byte sectors from mini sector 0.
    QByteArray miniFat;
    for (quint32 i = 0; i < miniSectors; ++i)
        miniFat += u32(i + 1 < miniSectors ? i + 1 : kEnd);
    while (miniFat.size() < 512)
        miniFat += u32(kFree);
    // Each entry is 128 bytes: a 64-byte UTF-16 name with terminator, its length in bytes, type,
    // colour, two free sibling links, the child, 36 zero bytes, start sector, size and a zero high
    // size; four entries fill the directory sector.
    const auto entry = [](const QString& n, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray d = n.isEmpty() ? QByteArray() : wide(n) + u16(0);
        d.append(QByteArray(64 - d.size(), '\0'));
        d += u16(n.isEmpty() ? 0 : quint16((n.size() + 1) * 2)) + char(type) + char(1) + u32(kFree) + u32(kFree) +
             u32(child) + QByteArray(36, '\0') + u32(start) + u32(size) + u32(0);
        return d;
    };
    // The root entry's child is entry 1 and its data, the mini stream container, starts at sector
    // 3; the named stream starts at mini sector 0.
    QByteArray directory = entry("Root Entry", 5, 1, 3, quint32(mini.size())) +
                           entry(name, 2, kFree, 0, quint32(stream.size())) + entry({}, 0, kFree, 0, 0) +
                           entry({}, 0, kFree, 0, 0);
    // After the signature and version fields the header gives one FAT sector, the directory at
    // sector 1, cutoff 4096, the mini FAT at sector 2, no extra FAT list, and FAT sector 0 as the
    // first of 109 list entries, which ends the header at 512 bytes.
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0') + u16(0x3E) + u16(3) +
                        u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0') + u32(0) + u32(1) + u32(1) + u32(0) +
                        u32(4096) + u32(2) + u32(1) + u32(kEnd) + u32(0) + u32(0);
    for (int i = 1; i < 109; ++i)
        header += u32(kFree);
    // Sector n starts at byte (n + 1) * 512, so joining in this order matches the sector numbers
    // used above.
    return header + fat + directory + miniFat + container;
}

// A workbook whose order lies on its active second sheet, behind a memo sheet, with every cell record an order
// sheet holds, strings in Windows-1251 and UTF-16, and a shared string split over a CONTINUE record.
Book orderOnTheSecondSheet()
{
    Book book;
    book.codePage = 1251;
    book.activeTab = 1;
    // Shared strings: "Код", then "Аспирин Кардио" starting compressed (Windows-1251) and going on in UTF-16
    // in the CONTINUE record, then a rich string with one run.
    const QByteArray first = codepage::toCp1251(u"Аспирин ");
    // The SST body begins with the total and unique string counts, 3 and 3.
    QByteArray sst = u32(3) + u32(3) + narrowString(codepage::toCp1251(u"Код"));
    // "Аспирин Кардио" has 14 characters, but only the 8 narrow bytes of "Аспирин " are in this
    // record.
    sst += u16(14) + char(0) + first;
    QByteArray rich = u16(5) + char(0x09) + u16(1) + wide("D-100") + u16(0) + u16(1);
    // The CONTINUE body opens with flag 1, so the remaining 6 characters are read as UTF-16; the
    // rich string's one four-byte run follows its text and must be skipped.
    book.sst = record(0x00FC, sst) + record(0x003C, char(1) + wide("Кардио") + rich);
    book.sheets.push_back({"Памятка", record(0x0204, cellHead(0, 0) + utf16String("Заказ на втором листе"))});
    QByteArray cells;
    cells += record(0x00FD, cellHead(0, 0) + u32(0));                                          // "Код"
    cells += record(0x0204, cellHead(0, 2) + narrowString(codepage::toCp1251(u"Количество"))); // 1251
    cells += record(0x00FD, cellHead(1, 0) + u32(2));                                          // "D-100"
    // Index 1, the string split over the CONTINUE record.
    cells += record(0x00FD, cellHead(1, 1) + u32(1));
    cells += record(0x027E, cellHead(1, 2) + rkInt(3));
    cells += record(0x0204, cellHead(2, 0) + utf16String("D-200"));
    cells += record(0x0203, cellHead(2, 2) + f64(2.5));
    // A formula with a cached number, a formula with a cached text (in the STRING record after it).
    const QByteArray formulaTail = u16(0) + u32(0) + u16(0);
    cells += record(0x0006, cellHead(3, 0) + f64(12) + formulaTail);
    // Unlike the cached 12 above, these eight result bytes start with 0 and end in 0xFFFF, and the
    // text comes from the STRING record next.
    cells += record(0x0006, cellHead(3, 2) + char(0) + char(0) + QByteArray(4, '\0') + u16(0xFFFF) + formulaTail);
    cells += record(0x0207, utf16String("семь"));
    // Numbers in one MULRK: 7, 1.25, -4.
    cells += record(0x00BD,
                    u16(4) + u16(0) + u16(15) + rkInt(7) + u16(15) + rkHundredths(125) + u16(15) + rkInt(-4) + u16(2));
    cells += record(0x0205, cellHead(5, 0) + char(1) + char(0));    // TRUE
    // The error value gives an empty text, as the expected (5, 1) shows.
    cells += record(0x0205, cellHead(5, 1) + char(0x07) + char(1)); // #DIV/0!
    cells += record(0x0201, cellHead(6, 3));
    // Row 7, columns 0 through 1: two blank cells in the last row in use.
    cells += record(0x00BE, u16(7) + u16(0) + u16(15) + u16(15) + u16(1));
    // An embedded chart's substream: its records are not cells of the sheet.
    cells += bof(0x0020) + record(0x0203, cellHead(40, 40) + f64(1)) + eof();
    book.sheets.push_back({"Заказ", cells});
    return book;
}

} // namespace

TEST(XlsReader, TheActiveSheetWithEveryCellRecordAnOrderSheetHolds)
{
    const xls::Sheet sheet = xls::readActiveSheet(workbookFile(orderOnTheSecondSheet()));
    EXPECT_EQ(sheet.name, "Заказ");
    // Rows run to 7 and columns to 3, both from zero; the chart's cell at (40, 40) would have made
    // 41 rows, so its substream is skipped.
    EXPECT_EQ(sheet.rows, 8);
    EXPECT_EQ(sheet.columns, 4);
    const std::map<std::pair<int, int>, QString> expected = {
        {{0, 0}, "Код"},  {{0, 2}, "Количество"}, {{1, 0}, "D-100"}, {{1, 1}, "Аспирин Кардио"},
        {{1, 2}, "3"},    {{2, 0}, "D-200"},      {{2, 2}, "2,5"},   {{3, 0}, "12"},
        {{3, 2}, "семь"}, {{4, 0}, "7"},          {{4, 1}, "1,25"},  {{4, 2}, "-4"},
        {{5, 0}, "1"},    {{5, 1}, ""},           {{6, 3}, ""},      {{7, 0}, ""},
        {{7, 1}, ""}};
    EXPECT_EQ(cellsOf(sheet), expected);

    // The same workbook with the memo sheet active reads the memo.
    Book memo = orderOnTheSecondSheet();
    memo.activeTab = 0;
    const xls::Sheet first = xls::readActiveSheet(workbookFile(memo));
    EXPECT_EQ(first.name, "Памятка");
    EXPECT_EQ(cellsOf(first), (std::map<std::pair<int, int>, QString>{{{0, 0}, "Заказ на втором листе"}}));
}

TEST(XlsReader, RowsOfTheUsedRangeFromAFileOfOurWriterAndFromTheMiniStream)
{
    TempDir dir;
    xls::Writer writer({"Код", "Наименование", "Кол"});
    writer.addRow({"D-1", "Бинт «Ёж»", 3});
    writer.addRow({QVariant(), QString(), 2.5});
    writer.addRow({"D-3", true, false});
    writer.save(dir.file("ours.xls"));
    // A null and an empty string both read as empty; true and false read as 1 and 0.
    const std::vector<QStringList> expected = {
        {"Код", "Наименование", "Кол"}, {"D-1", "Бинт «Ёж»", "3"}, {"", "", "2,5"}, {"D-3", "1", "0"}};
    EXPECT_EQ(grid(xls::readSheet(dir.file("ours.xls"))), expected);

    Book small;
    small.sheets.push_back(
        {"Лист1", record(0x0204, cellHead(0, 0) + utf16String("мини")) + record(0x027E, cellHead(1, 1) + rkInt(42))});
    // The workbook stream is well under the 4096-byte cutoff, so it lives in the mini stream.
    dir.write("mini.xls", miniStreamFile("Workbook", workbookStream(small)));
    // Missing cells inside the used range read as empty texts.
    EXPECT_EQ(grid(xls::readSheet(dir.file("mini.xls"))), (std::vector<QStringList>{{"мини", ""}, {"", "42"}}));
}

TEST(XlsReader, WorkbooksItCannotReadAreRefusedWithTheReason)
{
    const QByteArray good = workbookFile(orderOnTheSecondSheet());
    const auto changed = [](const std::function<void(Book&)>& change) {
        Book book = orderOnTheSecondSheet();
        change(book);
        return workbookFile(book);
    };
    const auto cutSst = [] {
        // The SST claims more characters than its records hold.
        Book book = orderOnTheSecondSheet();
        // The string claims 50 one-byte characters but three follow.
        book.sst = record(0x00FC, u32(1) + u32(1) + u16(50) + char(0) + "abc");
        return workbookFile(book);
    }();
    QByteArray loop = good;
    // The stream's first sector points to itself in the FAT.
    const qsizetype fat = (qsizetype(qFromLittleEndian<quint32>(loop.constData() + 76)) + 1) * 512;
    qToLittleEndian<quint32>(0, loop.data() + fat);
    QByteArray longRecord = workbookStream(orderOnTheSecondSheet());
    // Offset 2 is the length field of the stream's first record.
    qToLittleEndian<quint16>(0xFFF0, longRecord.data() + 2); // the BOF runs past the stream
    const struct {
        const char* what;
        QByteArray file;
        const char* reason;
    } cases[] = {
        {"text", "просто текст", "не является книгой"},
        {"empty", QByteArray(), "не является книгой"},
        {"Excel 5", ole2::write("Book", workbookStream(orderOnTheSecondSheet())), "Excel 5/95"},
        {"no workbook", ole2::write("Data", "x"), "нет книги"},
        {"BIFF5 globals", xls::compoundFile(bof(0x0005, 0x0500) + eof()), "старше Excel 97"},
        {"password", changed([](Book& b) { b.extraGlobals = record(0x002F, u16(1)); }), "паролем"},
        {"active tab beyond", changed([](Book& b) { b.activeTab = 5; }), "нет активного листа 6"},
        {"chart active", changed([](Book& b) { b.sheetKind = 2; }), "диаграмма"},
        {"string index", changed([](Book& b) { b.sheets[1].second += record(0x00FD, cellHead(9, 0) + u32(99)); }),
         "нет строки 99"},
        {"short cell", changed([](Book& b) { b.sheets[1].second += record(0x0203, cellHead(9, 0)); }),
         "короткая запись"},
        {"cut string", cutSst, "повреждена"},
        {"record past the stream", xls::compoundFile(longRecord), "повреждена"},
        {"sector loop", loop, "повреждён"},
        {"cut file", good.left(1024), "повреждён"},
        {"header only", good.left(512), "повреждён"},
    };
    // Each case must throw ReadError whose text contains the case's reason.
    for (const auto& c : cases) {
        try {
            xls::readActiveSheet(c.file);
            ADD_FAILURE() << c.what << ": read";
        } catch (const xls::ReadError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.reason)))
                << c.what << ": " << e.what();
        }
    }
    TempDir dir;
    // readSheet reads a file by path and must put that path into its message.
    dir.write("bad.xls", good.left(1024));
    try {
        xls::readSheet(dir.file("bad.xls"));
        ADD_FAILURE() << "read";
    } catch (const xls::ReadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(dir.file("bad.xls"))) << e.what();
    }
}

namespace
{

QByteArray formulaWithText(int row, int column)
{
    // The same text-result formula as in orderOnTheSecondSheet: its STRING record has to follow.
    return record(0x0006, cellHead(row, column) + char(0) + char(0) + QByteArray(4, '\0') + u16(0xFFFF) + u16(0) +
                              u32(0) + u16(0));
}

// The body of a SHRFMLA, ARRAY or TABLE record over the cells of rows first..last of one column.
QByteArray rangeHead(int first, int last, int column)
{
    // Rows as 16-bit values, the one column twice as single bytes, first and last.
    return u16(quint16(first)) + u16(quint16(last)) + char(column) + char(column);
}

} // namespace

TEST(XlsReader, AFormulasTextIsReadWhateverRecordsStandBeforeIt)
{
    // Shared, array and table records over rows 1 to 3 of column 1; each goes between a text
    // formula and its STRING record.
    const QByteArray shared = record(0x04BC, rangeHead(1, 3, 1) + char(0) + char(3) + u16(3) + QByteArray(3, '\0'));
    const QByteArray array = record(0x0221, rangeHead(1, 3, 1) + u16(0) + u32(0) + u16(3) + QByteArray(3, '\0'));
    const QByteArray table = record(0x0236, rangeHead(1, 3, 1) + u16(0) + u16(0) + u16(0) + u16(0) + u16(0));
    const struct {
        const char* what;
        QByteArray cells;
        std::map<std::pair<int, int>, QString> expected;
    } cases[] = {
        {"right after it", formulaWithText(1, 1) + record(0x0207, utf16String("D-100")), {{{1, 1}, "D-100"}}},
        {"a shared formula (filled down)",
         formulaWithText(1, 1) + shared + record(0x0207, utf16String("D-100")),
         {{{1, 1}, "D-100"}}},
        {"an array formula",
         formulaWithText(1, 1) + array + record(0x0207, utf16String("Аспирин!")),
         {{{1, 1}, "Аспирин!"}}},
        {"a table of what-if results",
         formulaWithText(1, 1) + table + record(0x0207, utf16String("итог")),
         {{{1, 1}, "итог"}}},
        {"a cell before the text: the text is no longer the formula's",
         formulaWithText(1, 1) + record(0x0204, cellHead(2, 1) + utf16String("другая")) +
             record(0x0207, utf16String("чужой")),
         {{{1, 1}, ""}, {{2, 1}, "другая"}}},
        {"a number formula's shared record and the next text formula",
         record(0x0006, cellHead(1, 0) + f64(6) + u16(0) + u32(0) + u16(0)) + shared + formulaWithText(2, 0) + shared +
             record(0x0207, utf16String("семь")),
         {{{1, 0}, "6"}, {{2, 0}, "семь"}}},
    };
    // Each case is a single-sheet workbook; only the listed cells may be read.
    for (const auto& c : cases) {
        Book book;
        book.sheets.push_back({"Заказ", c.cells});
        EXPECT_EQ(cellsOf(xls::readActiveSheet(workbookFile(book))), c.expected) << c.what;
    }
}

TEST(XlsReader, NumbersAreShownAsTheirCellFormatShowsThem)
{
    // Cell formats: 15 plain ones, then one per number format below (built-in or written out).
    const struct {
        const char* what;
        int format;       // the XF's number format index
        const char* code; // written out as a FORMAT record, or nullptr for a built-in one
        double value;
        // The text the reader must give for the value under that format; a comma is the decimal
        // mark.
        const char* shown;
    } cases[] = {
        {"general", 0, nullptr, 2.5, "2,5"},
        {"two decimals", 2, nullptr, 7, "7"},
        {"built-in date", 14, nullptr, 45413, "01.05.2024"},
        {"built-in percent", 9, nullptr, 0.5, "50%"},
        {"built-in time", 20, nullptr, 0.5208333333333334, "12:30:00"},
        {"built-in date and time", 22, nullptr, 45413.427083333336, "01.05.2024 10:15:00"},
        {"elapsed time", 46, nullptr, 1.5, "12:00:00"},
        {"a Russian date", 164, "DD.MM.YYYY", 45413.9, "01.05.2024"},
        {"months only", 165, "MMMM\\ YYYY", 45413, "01.05.2024"},
        {"minutes and seconds", 166, "mm:ss", 0.001, "00:01:26"},
        {"elapsed hours", 167, "[h]:mm", 2.25, "06:00:00"},
        {"percent with decimals", 168, "0.00%", 0.125, "12,5%"},
        {"a currency in brackets", 169, "#,##0.00\\ [$руб.-419];[RED]\\-#,##0.00\\ [$руб.-419]", 12, "12"},
        {"quoted letters", 170, "0\\ \"дней, шт. %\"", 3, "3"},
        {"scientific", 171, "0.00E+00", 1234, "1234"},
        {"a date before 1 March 1900", 14, nullptr, 59, "28.02.1900"},
        {"the day that never was", 14, nullptr, 60, "29.02.1900"},
        {"a negative date", 14, nullptr, -1, "########"},
    };
    QByteArray formats, xfs;
    // Fifteen cell formats with number format 0 take indexes 0 to 14, so case i uses cell format
    // 15 + i.
    const QByteArray plainXf = record(0x00E0, u16(0) + u16(0) + QByteArray(16, '\0'));
    for (int i = 0; i < 15; ++i)
        xfs += plainXf;
    QByteArray cells;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // FORMAT records only for codes written out; built-in format numbers need none.
        if (cases[i].code)
            formats += record(0x041E, u16(quint16(cases[i].format)) + utf16String(QString::fromUtf8(cases[i].code)));
        xfs += record(0x00E0, u16(0) + u16(quint16(cases[i].format)) + QByteArray(16, '\0'));
        const auto head = [&](int column) { return u16(quint16(i)) + u16(quint16(column)) + u16(quint16(15 + i)); };
        // Each value four ways: NUMBER, RK (where it fits), in a MULRK, and as a formula's cached number.
        cells += record(0x0203, head(0) + f64(cases[i].value));
        // Column 1 holds 0 under the case's cell format; only row 2's is checked, at the end.
        cells += record(0x00BD, u16(quint16(i)) + u16(1) + u16(quint16(15 + i)) + rkInt(0) + u16(1));
        cells += record(0x0006, head(2) + f64(cases[i].value) + u16(0) + u32(0) + u16(0));
    }
    Book book;
    // The FORMAT records go before the cell formats, and both before the sheet entries.
    book.extraGlobals = formats + xfs;
    book.sheets.push_back({"Заказ", cells});
    const xls::Sheet sheet = xls::readActiveSheet(workbookFile(book));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QStringList row = sheet.rowTexts(int(i));
        EXPECT_EQ(row.value(0), QString::fromUtf8(cases[i].shown)) << cases[i].what;
        EXPECT_EQ(row.value(2), QString::fromUtf8(cases[i].shown)) << cases[i].what << " (formula)";
    }
    EXPECT_EQ(sheet.rowTexts(2).value(1), "00.01.1900"); // 0 under the date format, from the MULRK

    // The 1904 date system counts from 1 January 1904.
    book.extraGlobals = record(0x0022, u16(1)) + formats + xfs;
    // Under the 1904 system, 45413, shown as 01.05.2024 above, shows as 02.05.2028.
    EXPECT_EQ(xls::readActiveSheet(workbookFile(book)).rowTexts(2).value(0), "02.05.2028");
}

TEST(XlsReader, OnlyTheCellsTheFileHoldsAreKept)
{
    // One cell at the last row and column of a sheet, and two records for one cell: the later one counts.
    Book book;
    // The farthest cell makes the used range 65536 rows by 256 columns.
    book.sheets.push_back({"Заказ", record(0x0204, cellHead(65535, 255) + utf16String("край")) +
                                        record(0x0204, cellHead(1, 2) + utf16String("первая")) +
                                        record(0x027E, cellHead(1, 0) + rkInt(5)) +
                                        record(0x027E, cellHead(1, 2) + rkInt(3))});
    const QByteArray file = workbookFile(book);
    const xls::Sheet sheet = xls::readActiveSheet(file);
    EXPECT_EQ(sheet.rows, 65536);
    EXPECT_EQ(sheet.columns, 256);
    EXPECT_EQ(cellsOf(sheet),
              (std::map<std::pair<int, int>, QString>{{{1, 0}, "5"}, {{1, 2}, "3"}, {{65535, 255}, "край"}}));
    EXPECT_EQ(sheet.rowTexts(65535).size(), 256);
    EXPECT_EQ(sheet.rowTexts(65535).last(), "край");
    // A row with no cells still gives 256 empty texts.
    EXPECT_EQ(sheet.rowTexts(7), QStringList(256));

    // The columns asked for, and the used range of every column.
    TempDir dir;
    dir.write("edge.xls", file);
    // Only cells of columns 0 and 2 are kept; the used range still covers the whole sheet.
    const xls::Sheet two = xls::readSheet(dir.file("edge.xls"), {0, 2});
    EXPECT_EQ(two.rows, 65536);
    EXPECT_EQ(two.columns, 256);
    EXPECT_EQ(cellsOf(two), (std::map<std::pair<int, int>, QString>{{{1, 0}, "5"}, {{1, 2}, "3"}}));
}

namespace
{

const QString kFixtures = QStringLiteral(ZELVANO_PEERS_DIR "/../platform/formats/fixtures/");

// The sheet `name` of a workbook as xlrd reads it (fixtures/xlrd_cells.py).
xls::Sheet readByXlrd(const QString& path, const QString& name)
{
    QProcess python;
    // The script prints a JSON array with one object per sheet: name, rows, columns and cells as
    // row, column, text triples.
    python.start(QStringLiteral("/usr/bin/python3"), {kFixtures + "xlrd_cells.py", path});
    // A script that fails or runs over a minute throws with its stderr.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        throw std::runtime_error("xlrd: " + python.readAllStandardError().toStdString());
    for (const QJsonValue& value : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonObject object = value.toObject();
        if (object["name"].toString() != name)
            continue;
        xls::Sheet sheet;
        sheet.name = name;
        sheet.rows = object["rows"].toInt();
        sheet.columns = object["columns"].toInt();
        for (const QJsonValue& cell : object["cells"].toArray())
            sheet.cells.push_back({cell[0].toInt(), cell[1].toInt(), cell[2].toString()});
        return sheet;
    }
    throw std::runtime_error("xlrd finds no sheet " + name.toStdString());
}

} // namespace

// Workbooks written by LibreOffice, gnumeric and xlwt (fixtures/make_workbooks.py): filled-down (shared) and
// array formulas with text results, numbers formatted as dates, times and percentages, hidden and active
// sheets, shared strings over CONTINUE records.
TEST(XlsReader, WorkbooksOfOtherProgramsReadAsAnIndependentReaderReadsThem)
{
    const struct {
        const char* file;
        const char* active;
        std::map<std::pair<int, int>, QString> notable; // cells that show what the case is about
    } cases[] = {
        {"lo_order.xls",
         "Заказ",
         {{{1, 3}, "D-100"},
          {{2, 3}, " 12345"},
          {{3, 2}, "01.05.2024"},
          {{4, 2}, "50%"},
          {{5, 2}, "12:30:00"},
          {{6, 2}, "01.05.2024 10:15:00"},
          {{7, 2}, "7"},
          {{1, 6}, ""}}},
        {"gnumeric_order.xls",
         "Заказ",
         {{{1, 3}, "D-100"}, {{1, 4}, "Аспирин!"}, {{2, 4}, "Бинт «Ёж»!"}, {{3, 2}, "01.05.2024"}, {{4, 2}, "50%"}}},
        {"xlwt_order.xls", "Заказ", {{{3, 2}, "01.05.2024"}, {{4, 2}, "50%"}, {{5, 2}, "12:30:00"}, {{8, 2}, "12"}}},
        {"lo_strings.xls", "Товары", {{{399, 0}, "Товар 0399 «г»"}}},
        {"gnumeric_strings.xls", "Товары", {{{399, 0}, "Товар 0399 «г»"}}},
    };
    for (const auto& c : cases) {
        const QString path = kFixtures + c.file;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        // Our reader gets the file's bytes, xlrd the path; both must agree on name, used range and
        // every cell.
        const xls::Sheet ours = xls::readActiveSheet(file.readAll());
        const xls::Sheet theirs = readByXlrd(path, QString::fromUtf8(c.active));
        EXPECT_EQ(ours.name, theirs.name) << c.file;
        EXPECT_EQ(ours.rows, theirs.rows) << c.file;
        EXPECT_EQ(ours.columns, theirs.columns) << c.file;
        const auto cells = cellsOf(ours);
        EXPECT_EQ(cells, cellsOf(theirs)) << c.file;
        // Notable cells are checked on their own so a mismatch names the case's point; a missing
        // cell shows as (no cell).
        for (const auto& [at, text] : c.notable)
            EXPECT_EQ(cells.count(at) ? cells.at(at) : QStringLiteral("(no cell)"), text)
                << c.file << " row " << at.first << " column " << at.second;
    }
}
