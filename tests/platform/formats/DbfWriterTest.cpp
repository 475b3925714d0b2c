/*
 * Tests dbf::Writer by writing tables in both code pages, reading them back through the dbfread
 * Python library in a child process and inspecting raw header and record bytes. Further tests
 * cover text already in the DOS code page, ten-byte field names, failures that leave no file, and
 * replacing an older file without touching its neighbours.
 */
#include "platform/formats/DbfWriter.h"
#include "platform/core/CodePage.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

// The table as dbfread (an independent reader) sees it: fields, the encoding it takes from the header, records.
QJsonObject readBack(const QString& path)
{
    // Strict decoding makes any byte invalid in the header's encoding fail the script, which
    // readBack reports as a test failure and an empty object.
    const char* script = R"(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
print(json.dumps({'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
                  'encoding': t.encoding,
                  'records': [list(r.values()) for r in t]}, ensure_ascii=False))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

std::string compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// After the one byte each record starts with, NAME takes bytes 1 to 12, QNT 13 to 23, PRICE 24 to
// 35 and JV byte 36, 37 bytes per record.
const QList<dbf::Field> kFields = {
    {QStringLiteral("NAME"), dbf::Field::Character, 12},
    {QStringLiteral("QNT"), dbf::Field::Numeric, 11},
    {QStringLiteral("PRICE"), dbf::Field::Numeric, 12, 2},
    {QStringLiteral("JV"), dbf::Field::Logical, 1},
};

} // namespace

TEST(DbfWriter, FieldsAndValuesInEitherCodePage)
{
    struct Case {
        dbf::CodePage page;
        int driver;
        const char* encoding;
    };
    // Each page comes with the byte expected at header offset 29 and the encoding dbfread must
    // take from it.
    for (const Case& c :
         {Case{dbf::CodePage::Windows1251, 0xC9, "cp1251"}, Case{dbf::CodePage::Dos866, 0x65, "cp866"}}) {
        SCOPED_TRACE(c.encoding);
        TempDir dir;
        const QString path = dir.file(QStringLiteral("out.dbf"));
        dbf::Writer writer(path, kFields, c.page);
        // The price goes in as text with a comma and reads back as 12.5.
        writer.addRecord({QStringLiteral("Аспирин Ёж ш"), 10, QStringLiteral("12,5"), true});
        // Too long a text is cut at the field's width; null leaves a field unset.
        writer.addRecord({QStringLiteral("Парацетамол таблетки"), QVariant(), 3.25, false});
        writer.addRecord({QVariant(), QString(), QVariant(), QVariant()});
        writer.close();

        const QByteArray bytes = fileBytes(path);
        ASSERT_GT(bytes.size(), 32);
        EXPECT_EQ(quint8(bytes[0]), 0x03);
        EXPECT_EQ(quint8(bytes[29]), c.driver);
        // An empty number is blanks, not the overflow mark "*".
        const int header = qFromLittleEndian<quint16>(bytes.constData() + 8);
        const int length = qFromLittleEndian<quint16>(bytes.constData() + 10);
        // Example: record 1 starts at header + length; +1 skips its first byte and +12 skips NAME,
        // leaving the 11 bytes of QNT, null in records 1 and 2.
        for (int record : {1, 2})
            EXPECT_EQ(bytes.mid(header + record * length + 1 + 12, 11), QByteArray(11, ' ')) << record;
        // Record 2's PRICE, null, starts after NAME and QNT at +1+12+11.
        EXPECT_EQ(bytes.mid(header + 2 * length + 1 + 12 + 11, 12), QByteArray(12, ' '));
        // No temporary file is left beside the table.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.dbf")});

        const QJsonObject table = readBack(path);
        EXPECT_EQ(table[QStringLiteral("encoding")].toString(), QLatin1String(c.encoding));
        const QJsonArray expectedFields = QJsonDocument::fromJson(R"([["NAME","C",12,0],["QNT","N",11,0],
            ["PRICE","N",12,2],["JV","L",1,0]])")
                                              .array();
        EXPECT_EQ(compact(table[QStringLiteral("fields")].toArray()), compact(expectedFields));
        // The second name is cut to 12 characters, "Парацетамол " with its blank, which dbfread
        // drops; the all-null record reads as an empty string and nulls.
        const QJsonArray expectedRecords =
            QJsonDocument::fromJson(R"([["Аспирин Ёж ш",10,12.5,true],["Парацетамол",null,3.25,false],
                                         ["",null,null,null]])")
                .array();
        EXPECT_EQ(compact(table[QStringLiteral("records")].toArray()), compact(expectedRecords));
    }
}

TEST(DbfWriter, BytesPassThroughAndNamesAreCutToTenBytes)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("titled.dbf"));
    // Texts already in the DOS code page go in as they are, under a header that names that page.
    dbf::Writer writer(path,
                       {{QStringLiteral("Наименование"), dbf::Field::Character, 20},
                        {QStringLiteral("Наименование товара"), dbf::Field::Character, 5}},
                       dbf::CodePage::Dos866);
    // The bytes from toCp866 go in unchanged and decode as the original text under the cp866
    // header.
    writer.addRecord({codepage::toCp866(u"Шприц №5"), QStringLiteral("Да")});
    writer.close();
    const QJsonObject table = readBack(path);
    const QJsonArray fields = table[QStringLiteral("fields")].toArray();
    ASSERT_EQ(fields.size(), 2);
    // Cut to ten bytes, one per letter in cp866, both names would read Наименован, so the second
    // is cut to nine and numbered.
    EXPECT_EQ(fields[0].toArray()[0].toString(), QStringLiteral("Наименован"));
    EXPECT_EQ(fields[1].toArray()[0].toString(), QStringLiteral("Наименова1"));
    EXPECT_EQ(table[QStringLiteral("records")].toArray()[0].toArray(),
              (QJsonArray{QStringLiteral("Шприц №5"), QStringLiteral("Да")}));
}

TEST(DbfWriter, FailuresRaiseAndLeaveNoFile)
{
    TempDir dir;
    // A missing directory makes the constructor throw.
    EXPECT_THROW(dbf::Writer(dir.file(QStringLiteral("missing/out.dbf")), kFields, dbf::CodePage::Windows1251),
                 dbf::DbfError);

    const QString path = dir.file(QStringLiteral("bad.dbf"));
    {
        // Destroyed after a failed addRecord without close, the writer must leave nothing in the
        // directory.
        dbf::Writer writer(path, kFields, dbf::CodePage::Windows1251);
        EXPECT_THROW(writer.addRecord({QStringLiteral("x"), QStringLiteral("двенадцать")}), dbf::DbfError);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(DbfWriter, ReplacesAnOlderFileAndLeavesItsNeighboursAlone)
{
    TempDir dir;
    dir.write(QStringLiteral("out.dbf"), "old");
    // A neighbouring file with the same stem must stay as written.
    dir.write(QStringLiteral("out.cpg"), "1251");
    const QString path = dir.file(QStringLiteral("out.dbf"));
    dbf::Writer writer(path, kFields, dbf::CodePage::Windows1251);
    writer.addRecord({QStringLiteral("a"), 1, 1.0, true});
    writer.close();
    // The three-byte old file is replaced by a valid one-record table.
    EXPECT_EQ(readBack(path)[QStringLiteral("records")].toArray().size(), 1);
    EXPECT_EQ(dir.read(QStringLiteral("out.cpg")), QByteArray("1251"));
}
