#include "platform/formats/XlsWriter.h"
#include "platform/formats/XlsReader.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

// The workbook as xlrd (an independent reader) sees it: per sheet its name and rows of [type, value]
// (type 0 empty, 1 text, 2 number, 4 Boolean).
QJsonArray readBack(const QString& path)
{
    const char* script = R"(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1])
print(json.dumps([{'name': s.name, 'rows': s.nrows, 'cols': s.ncols,
                   'selected': s.sheet_selected, 'shown': s.sheet_visible,
                   'cells': [[[c.ctype, c.value] for c in s.row(r)] for r in range(min(s.nrows, 3))],
                   'last': [[c.ctype, c.value] for c in s.row(s.nrows - 1)] if s.nrows else []}
                  for s in book.sheets()], ensure_ascii=False))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

std::string compact(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

TEST(XlsWriter, CaptionsThenCellsByType)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("out.xls"));
    xls::Writer writer(
        {QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("ЖВ"), QStringLiteral("Code")});
    writer.addRow({QStringLiteral("Аспирин «Ёж» №5"), 95.5, true, QStringLiteral("A-1")});
    writer.addRow({QVariant(), qlonglong(7), false, QString()});
    writer.addRow({QString(300, u'ж')});
    writer.save(path);

    const QJsonArray book = readBack(path);
    ASSERT_EQ(book.size(), 1);
    const QJsonObject sheet = book[0].toObject();
    EXPECT_EQ(sheet[QStringLiteral("name")].toString(), QStringLiteral("Sheet1"));
    EXPECT_EQ(sheet[QStringLiteral("rows")].toInt(), 4);
    EXPECT_EQ(sheet[QStringLiteral("cols")].toInt(), 4);
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        [[1,"Наименование"],[1,"Цена"],[1,"ЖВ"],[1,"Code"]],
        [[1,"Аспирин «Ёж» №5"],[2,95.5],[4,1],[1,"A-1"]],
        [[0,""],[2,7.0],[4,0],[0,""]]])")
                                    .array();
    EXPECT_EQ(compact(sheet[QStringLiteral("cells")]), compact(expected));
    // A cell holds at most 255 characters.
    EXPECT_EQ(sheet[QStringLiteral("last")].toArray()[0].toArray()[1].toString(), QString(255, u'ж'));
}

TEST(XlsWriter, LongTablesGoOnInFurtherSheets)
{
    // More rows than one sheet takes, and a stream large enough for a compound file with a FAT over more
    // than the header's 109 sectors.
    TempDir dir;
    const QString path = dir.file(QStringLiteral("big.xls"));
    xls::Writer writer({QStringLiteral("code"), QStringLiteral("name")});
    const int rows = 70000;
    for (int i = 1; i <= rows; ++i)
        writer.addRow({i, QStringLiteral("Товар номер %1 с длинным названием для объёма файла").arg(i)});
    writer.save(path);
    EXPECT_GT(QFileInfo(path).size(), 109LL * 128 * 512);

    const QJsonArray book = readBack(path);
    ASSERT_EQ(book.size(), 2);
    const QJsonObject first = book[0].toObject();
    const QJsonObject second = book[1].toObject();
    EXPECT_EQ(first[QStringLiteral("rows")].toInt(), 65536);
    EXPECT_EQ(second[QStringLiteral("name")].toString(), QStringLiteral("Sheet2"));
    EXPECT_EQ(second[QStringLiteral("rows")].toInt(), rows - 65535 + 1);
    EXPECT_EQ(compact(second[QStringLiteral("cells")].toArray()[0]),
              compact(QJsonArray{QJsonArray{1, QStringLiteral("code")}, QJsonArray{1, QStringLiteral("name")}}));
    EXPECT_EQ(second[QStringLiteral("cells")].toArray()[1].toArray()[0].toArray()[1].toDouble(), 65536.0);
    EXPECT_EQ(second[QStringLiteral("last")].toArray()[0].toArray()[1].toDouble(), double(rows));
    // Only the first sheet is selected and shown: several selected sheets would open grouped.
    EXPECT_EQ(first[QStringLiteral("selected")].toInt(), 1);
    EXPECT_EQ(first[QStringLiteral("shown")].toInt(), 1);
    EXPECT_EQ(second[QStringLiteral("selected")].toInt(), 0);
    EXPECT_EQ(second[QStringLiteral("shown")].toInt(), 0);

    // Our reader reads the active first sheet of it.
    const xls::Sheet active = xls::readActiveSheet(dir.read(QStringLiteral("big.xls")));
    EXPECT_EQ(active.name, QStringLiteral("Sheet1"));
    EXPECT_EQ(active.rows, 65536);
}

// A workbook of some 19 MB needs more FAT sectors than the header and one DIFAT sector list (109 + 127): the
// DIFAT goes on in a chain of sectors, which our writer links and our reader follows to the last cell.
TEST(XlsWriter, AWorkbookWhoseFatIsListedInTwoDifatSectorsReadsBackWhole)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("huge.xls"));
    xls::Writer writer({QStringLiteral("code"), QStringLiteral("name")});
    const auto nameOf = [](int row) { return QStringLiteral("Товар %1 ").arg(row).leftJustified(200, u'ж'); };
    const int rows = 45000;
    for (int i = 1; i <= rows; ++i)
        writer.addRow({i, nameOf(i)});
    writer.save(path);
    const QByteArray file = dir.read(QStringLiteral("huge.xls"));
    const auto header32 = [&](int at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    ASSERT_GT(header32(44), 109u + 127u) << "FAT sectors";
    ASSERT_EQ(header32(72), 2u) << "DIFAT sectors";

    const xls::Sheet sheet = xls::readActiveSheet(file);
    ASSERT_EQ(sheet.rows, rows + 1);
    ASSERT_EQ(sheet.cells.size(), size_t(2 * (rows + 1)));
    int wrong = 0;
    for (int row = 1; row <= rows; ++row) {
        const QStringList texts = sheet.rowTexts(row);
        if (texts != QStringList{QString::number(row), nameOf(row)} && ++wrong <= 3)
            ADD_FAILURE() << "row " << row << ": " << texts.join(u'|').left(40).toStdString();
    }
    EXPECT_EQ(wrong, 0);

    // An independent reader reads it to its last row too.
    const QJsonArray book = readBack(path);
    ASSERT_EQ(book.size(), 1);
    EXPECT_EQ(book[0].toObject()[QStringLiteral("rows")].toInt(), rows + 1);
    EXPECT_EQ(compact(book[0].toObject()[QStringLiteral("last")]),
              compact(QJsonArray{QJsonArray{2, double(rows)}, QJsonArray{1, nameOf(rows)}}));
}

TEST(XlsWriter, UnwritablePathRaises)
{
    TempDir dir;
    xls::Writer writer({QStringLiteral("a")});
    EXPECT_THROW(writer.save(dir.file(QStringLiteral("missing/out.xls"))), xls::XlsError);
}
