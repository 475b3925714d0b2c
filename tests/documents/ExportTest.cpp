// The invoice and price list exports: the staging tables, the files as independent readers (dbfread, xlrd)
// see them, and the two buttons of the main window with their save dialog.

#include "shell/ClientFixture.h"
#include "support/Controls.h"

#include "app/documents/Exports.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/Progress.h"
#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/DataGrid.h"
#include "support/Rows.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// A DBF file as {"encoding", "fields": [[name, type, length]], "records": [[...]]}; an XLS file as
// {"sheets": [{"name", "rows": [[[type, value]...]]}]} (type 0 empty, 1 text, 2 number, 4 Boolean).
QJsonObject readBack(const QString& path)
{
    // The files are read back by a separate Python process using dbfread and xlrd, so the checks
    // do not depend on the writer's own reading code. char_decode_errors='strict' makes any byte
    // that the header's declared code page cannot decode fail the run rather than be replaced.
    // ensure_ascii=False keeps Cyrillic as characters, so comparisons are made on text.
    const char* script = R"(
import sys, json
path = sys.argv[1]
if path.endswith('.dbf'):
    import dbfread
    t = dbfread.DBF(path, char_decode_errors='strict')
    out = {'encoding': t.encoding, 'fields': [[f.name, f.type, f.length] for f in t.fields],
           'records': [list(r.values()) for r in t]}
else:
    import xlrd
    b = xlrd.open_workbook(path)
    out = {'sheets': [{'name': s.name, 'rows': [[[c.ctype, c.value] for c in s.row(r)] for r in range(s.nrows)]}
                      for s in b.sheets()]}
print(json.dumps(out, ensure_ascii=False))
)";
    QProcess python;
    // The script goes inline through -c, and the file path arrives as sys.argv[1]. The interpreter
    // path is fixed, so the tests need /usr/bin/python3 with both modules installed.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A timeout of 30 s or a nonzero exit, such as a missing module or a strict decode error,
    // records a non-fatal failure carrying the script's stderr and returns an empty object instead
    // of the parsed output.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << path.toStdString() << ": " << python.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not a JSON object parses to an empty object.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

std::string compact(const QJsonValue& value)
{
    // QJsonDocument holds only an array or an object, so the value is wrapped in a one-element
    // array. This lets any value, whether string, number or cell, become a comparable compact
    // string: the cell [1,"NAME"] becomes [[1,"NAME"]], and a failing EXPECT_EQ prints readable
    // text.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

QJsonArray records(const QJsonObject& table)
{
    // A missing "records" key gives an empty array.
    return table[QStringLiteral("records")].toArray();
}

// Rows of the first sheet.
QJsonArray sheetRows(const QJsonObject& book)
{
    // Each row is a list of [ctype, value] pairs, one per cell, in the order written.
    return book[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("rows")].toArray();
}

QJsonArray fieldNames(const QJsonObject& table)
{
    // Takes element 0 of each [name, type, length] triple, so names can be compared apart from
    // types and widths.
    QJsonArray names;
    for (const QJsonValue& field : table[QStringLiteral("fields")].toArray())
        names.append(field.toArray()[0]);
    return names;
}

int count(SQLite::Database& database, const char* table)
{
    // The table name is concatenated into the SQL. The callers here pass only fixed literals.
    SQLite::Statement query(database, std::string("SELECT count(*) FROM ") + table);
    query.executeStep();
    return query.getColumn(0).getInt();
}

// Two lines of invoice "Н-7" (the first a vital drug whose product is in the price list, the second not), a
// line of another invoice, and three price products.
void fillFixture(SQLite::Database& database)
{
    // clang-format off
    insertRows(database, "Bills",
               {"producer", "doc", "data", "code", "name", "manufacturer", "price", "quantity", "summ",
                "ExpirationDate", "ean", "serial", "certificate", "gosprice", "jnvl", "PriceManufacturer",
                "PriceManufacturerNDS", "PriceProducer", "nds", "nds10", "SumWithNDS10", "nds18", "SumWithNDS18",
                "summ0", "gtd", "cennik_counts"},
               {{"Поставщик", "Н-7", "2026-03-15", "100", "Аспирин «УПСА» шипучие №10", "Упса Франция", 12.5, 10,
                 125, "01.02.2028", "4600000000017", "Ш123", "РОСС.RU.001", 11.25, 1, 10, 11, 11.36, 10, 11.36,
                 125, 0, 0, 0, "10130010/1", 1},
                {"Поставщик", "Н-7", "2026-03-15", "200", "Бинт стерильный", "Навтекс", 0.1, 3, 0.30000000000000004,
                 "01.01.2030", {}, {}, {}, {}, 0, {}, {}, {}, 20, 0, 0, 0.05, 0.3, 0, {}, 1},
                {"Другой", "Н-8", "2026-03-16", "300", "Чужая строка", "", 1, 1, 1, "", "", "", "", 0, 0, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, "", 1}});
    // Prices are stored as texts with a decimal comma ("95,00"). The third product is almost all
    // null, to show how nulls come out in each format. "limit" is quoted because LIMIT is an SQL
    // keyword.
    insertRows(database, "price",
               {"code", "name", "producer", "ExpirationDate", "price", "pack", "balance", "prepacking", "prn", "jv",
                "\"limit\"", "gr", "EAN", "Cold", "mnn", "mark", "dag"},
               {{"100", "Аспирин шипучий", "Упса", "01.02.2028", "95,00", "10", ">100", "1", " ", 1, 5, "1",
                 "4600000000017", " ", "Ацетилсалициловая кислота", 1, "Ш-склад"},
                {"101", "Йод 5%", "Ёлкин", "01.01.2027", "12,40", "1", "7", "1", " ", 0, 1, "2", "", "Холод", " ",
                 0, {}},
                {"102", "Вата", {}, {}, "", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}});
    // clang-format on
}

// Invoice "Н-7" in the invoice list, dated today.
void listInvoiceOfToday(SQLite::Database& database)
{
    // Only the list row is added. It carries the same producer and doc as the fixture's Н-7 lines,
    // and the date is taken at call time.
    insertRow(
        database, "BillList",
        {{"producer", QStringLiteral("Поставщик")}, {"doc", QStringLiteral("Н-7")}, {"data", QDate::currentDate()}});
}

class ExportTest : public ::testing::Test
{
  protected:
    // Members are built in declaration order, so dir exists before dir.file names the database
    // file. They are destroyed in reverse, so the database closes before the directory goes.
    ExportTest() : database(db::open(dir.file(QStringLiteral("base.abs"))))
    {
        // The startup tables must exist before fillFixture inserts into Bills and price.
        schema::createStartupTables(*database);
        fillFixture(*database);
    }
    // Resolves a UTF-8 name inside this test's temporary directory.
    QString file(const char* name) const { return dir.file(QString::fromUtf8(name)); }

    TempDir dir;
    std::unique_ptr<SQLite::Database> database;
};

// The column order of the export staging table. The same list is checked against the DBF field
// names.
const char* const kInvoiceFields = R"(["NDOC","DATEDOC","CODEPST","NAME","QNT","NDS","PRICE1","PRICE1N","PRICE2",
    "PRICE2N","GDATE","FIRM","EAN13","SER","SERTIF","GNVLS","REGPRC","NUMGTD","SUMPAY","nds10","nds18","SumNDS10",
    "SumNDS18","SUM0","DAG"])";

// The two lines as the Windows variant writes them.
const char* const kInvoiceRecords = R"([
    ["Н-7","15.03.2026","100","Аспирин «УПСА» шипучие №10","10","10","11","10","12,5","11,36","01.02.2028",
     "Упса Франция","4600000000017","Ш123","РОСС.RU.001","1","11,25","10130010/1","125","11,36","0","125","0","0",
     "Ш-склад"],
    ["Н-7","15.03.2026","200","Бинт стерильный","3","20","","","0,1","","01.01.2030","Навтекс","","","","","",
     "","0,3","0","0,05","0","0,3","0",""]])";

} // namespace

TEST_F(ExportTest, InvoiceTableHoldsTheLinesAsTexts)
{
    QList<int> steps;
    int total = -1;
    // The first callback receives the record total once, and the second receives each record
    // number counting from 1. With two lines the expected values are total 2 and steps {1, 2}.
    exports::Progress progress{[&](int n) { total = n; }, [&](int record) { steps << record; }};
    // The count is 2 because the third Bills line belongs to "Н-8" of another producer.
    EXPECT_EQ(
        exports::fillInvoiceExport(*database, {QStringLiteral("Н-7"), QStringLiteral("Поставщик")}, false, progress),
        2);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(steps, (QList<int>{1, 2}));

    // rowid order follows insertion, so rows come out in the order of the invoice lines.
    SQLite::Statement query(*database, "SELECT * FROM export ORDER BY rowid");
    QJsonArray rows;
    QJsonArray names;
    for (int i = 0; i < query.getColumnCount(); ++i)
        names.append(QString::fromUtf8(query.getColumnName(i)));
    while (query.executeStep()) {
        QJsonArray row;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            // Every column must be TEXT, including quantities and flags. ASSERT inside the nested
            // loop ends the whole test at the first non-text cell.
            ASSERT_TRUE(query.getColumn(i).isText()) << i;
            row.append(db::text(query, i));
        }
        rows.append(row);
    }
    EXPECT_EQ(compact(names), compact(QJsonDocument::fromJson(kInvoiceFields).array()));
    // Numbers become comma texts in their shortest form: 12.5 becomes "12,5", and the stored
    // 0.30000000000000004 becomes "0,3". Nulls become "". The Bills column jnvl 1 becomes GNVLS
    // "1", and DAG comes from the matching price product, so only the first line has one.
    EXPECT_EQ(compact(rows), compact(QJsonDocument::fromJson(kInvoiceRecords).array()));

    // The DOS variant converts the texts marked for it, and leaves dates, codes and the vital mark.
    exports::fillInvoiceExport(*database, {QStringLiteral("Н-7"), QStringLiteral("Поставщик")}, true);
    // The first row by rowid is expected to hold DOS text, so the second fill must leave only its
    // own rows in front and not keep the Windows ones.
    SQLite::Statement dos(*database, "SELECT NAME, DATEDOC, CODEPST, GNVLS, DAG FROM export ORDER BY rowid LIMIT 1");
    ASSERT_TRUE(dos.executeStep());
    // Pins the conversion to the composition of codepage::toCp866 and codepage::fromCp1251, and
    // the next line pins ConvertWinToDos to the same text.
    EXPECT_EQ(db::text(dos, 0), codepage::fromCp1251(codepage::toCp866(u"Аспирин «УПСА» шипучие №10")));
    EXPECT_EQ(db::text(dos, 0), exports::ConvertWinToDos(QStringLiteral("Аспирин «УПСА» шипучие №10")));
    EXPECT_EQ(db::text(dos, 1), QStringLiteral("15.03.2026"));
    EXPECT_EQ(db::text(dos, 2), QStringLiteral("100"));
    EXPECT_EQ(db::text(dos, 3), QStringLiteral("1"));
    // DAG, taken from the price list, is converted like the names.
    EXPECT_EQ(db::text(dos, 4), exports::ConvertWinToDos(QStringLiteral("Ш-склад")));
}

TEST_F(ExportTest, InvoiceFilesInEachEntry)
{
    const QJsonArray winRecords = QJsonDocument::fromJson(kInvoiceRecords).array();
    // The booleans give the entry meanings: 1 is a DOS DBF, 2 a DOS workbook, 3 a Windows DBF and
    // 4 a Windows workbook.
    for (int entry = 1; entry <= 4; ++entry) {
        SCOPED_TRACE(entry);
        const bool xls = entry == 2 || entry == 4;
        const bool dos = entry <= 2;
        // A typed extension stays, and the export's own follows it.
        const QString path = exports::exportInvoice(*database, {QStringLiteral("Н-7"), QStringLiteral("Поставщик")},
                                                    entry, file(xls ? "invoice.xls" : "invoice.dbf"));
        // "invoice.xls" becomes "invoice.xls.xls", because the export appends its extension even
        // when the typed name already ends with it.
        EXPECT_EQ(path, file(xls ? "invoice.xls.xls" : "invoice.dbf.dbf"));
        // The staging table is emptied after each export, whatever the entry.
        EXPECT_EQ(count(*database, "export"), 0);
        const QJsonObject back = readBack(path);
        if (!xls) {
            // The DOS file holds the DOS bytes under a header that names the DOS code page.
            EXPECT_EQ(back[QStringLiteral("encoding")].toString(),
                      dos ? QStringLiteral("cp866") : QStringLiteral("cp1251"));
            EXPECT_EQ(compact(fieldNames(back)), compact(QJsonDocument::fromJson(kInvoiceFields).array()));
            QJsonArray widths;
            for (const QJsonValue& field : back[QStringLiteral("fields")].toArray()) {
                // Every invoice field is a character field, even numeric ones such as QNT and
                // SUMPAY.
                EXPECT_EQ(field.toArray()[1].toString(), QStringLiteral("C"));
                widths.append(field.toArray()[2]);
            }
            // The widths appear in the same order as kInvoiceFields, for example NDOC 30, DATEDOC
            // 10 and NAME 250.
            EXPECT_EQ(compact(widths), compact(QJsonDocument::fromJson(
                                                   "[30,10,20,250,20,20,20,20,20,20,10,250,20,250,250,15,15,50,15,20,"
                                                   "20,20,20,20,20]")
                                                   .array()));
            // The DOS code page lacks the quotation marks «»; they become "?".
            std::string expected = compact(winRecords);
            if (dos)
                expected = QString::fromStdString(expected).replace(u'«', u'?').replace(u'»', u'?').toStdString();
            EXPECT_EQ(compact(records(back)), expected);
        } else {
            const QJsonArray rows = sheetRows(back);
            // One header row plus the two lines of the invoice.
            ASSERT_EQ(rows.size(), 3);
            // Row 0 holds the field names as text cells (ctype 1); column 3 is NAME.
            EXPECT_EQ(compact(rows[0].toArray()[3]), compact(QJsonArray{1, QStringLiteral("NAME")}));
            // The workbook receives the DOS bytes read as Windows characters.
            const QString name = QStringLiteral("Аспирин «УПСА» шипучие №10");
            EXPECT_EQ(rows[1].toArray()[3].toArray()[1].toString(), dos ? exports::ConvertWinToDos(name) : name);
            // PRICE2 (column 8) stays the text "12,5" (ctype 1), not a number.
            EXPECT_EQ(compact(rows[1].toArray()[8]), compact(QJsonArray{1, QStringLiteral("12,5")}));
            // The second line has no DAG, and its empty text reads back as an empty cell (ctype
            // 0).
            EXPECT_EQ(rows[2].toArray()[24].toArray()[0].toInt(), 0); // no DAG
        }
    }
}

TEST_F(ExportTest, PlainPriceList)
{
    // The name "price" has no extension, so ".dbf" is appended.
    const QString dbfPath = exports::exportPrice(*database, exports::PriceDbf, file("price"), false);
    EXPECT_EQ(dbfPath, file("price.dbf"));
    const QJsonObject dbf = readBack(dbfPath);
    EXPECT_EQ(dbf[QStringLiteral("encoding")].toString(), QStringLiteral("cp1251"));
    // DBF field names are limited to 10 characters, so ExpirationDate appears as "Expiration". jv
    // is logical (L), while limit and mark are numeric (N, width 11). Every other field is
    // character.
    EXPECT_EQ(compact(dbf[QStringLiteral("fields")]), compact(QJsonDocument::fromJson(R"([["code","C",20],
        ["name","C",250],["producer","C",250],["Expiration","C",15],["price","C",20],["pack","C",5],
        ["balance","C",5],["prepacking","C",20],["prn","C",5],["jv","L",1],["limit","N",11],["gr","C",5],
        ["EAN","C",13],["Cold","C",255],["mnn","C",250],["mark","N",11]])")
                                                                  .array()));
    // The single space in prn and Cold reads back as "", because the reader strips the padding of
    // character fields. The all-null third product gives "" for character fields and null for the
    // L and N fields.
    EXPECT_EQ(compact(records(dbf)), compact(QJsonDocument::fromJson(R"([
        ["100","Аспирин шипучий","Упса","01.02.2028","95,00","10",">100","1","",true,5,"1","4600000000017","",
         "Ацетилсалициловая кислота",1],
        ["101","Йод 5%","Ёлкин","01.01.2027","12,40","1","7","1","",false,1,"2","","Холод","",0],
        ["102","Вата","","","","","","","",null,null,"","","","",null]])")
                                                 .array()));

    // The workbook for the same products, with the same base name and ".xls".
    const QJsonArray xlsRows =
        sheetRows(readBack(exports::exportPrice(*database, exports::PriceXls, file("price"), false)));
    // One header row plus three products.
    ASSERT_EQ(xlsRows.size(), 4);
    EXPECT_EQ(compact(xlsRows[0].toArray()[10]), compact(QJsonArray{1, QStringLiteral("limit")}));
    // Unlike the DBF, the workbook keeps " " as text. jv becomes a Boolean cell (ctype 4, value
    // 1), and limit and mark become number cells (ctype 2).
    EXPECT_EQ(compact(xlsRows[1].toArray()), compact(QJsonDocument::fromJson(R"([[1,"100"],[1,"Аспирин шипучий"],
        [1,"Упса"],[1,"01.02.2028"],[1,"95,00"],[1,"10"],[1,">100"],[1,"1"],[1," "],[4,1],[2,5.0],[1,"1"],
        [1,"4600000000017"],[1," "],[1,"Ацетилсалициловая кислота"],[2,1.0]])")
                                                         .array()));

    // The DOS variant goes through its staging table, which is emptied afterwards.
    const QJsonObject dos = readBack(exports::exportPrice(*database, exports::PriceDosDbf, file("dos"), false));
    // The header names cp866, and the reader decodes through it.
    EXPECT_EQ(dos[QStringLiteral("encoding")].toString(), QStringLiteral("cp866"));
    // The DOS layout has its own field set and order, including pricebs, price_in_p, dopinfo,
    // stock and deficit, which the plain layout lacks.
    EXPECT_EQ(compact(fieldNames(dos)), compact(QJsonDocument::fromJson(R"(["code","name","producer","price",
        "Expiration","pack","balance","prepacking","prn","jv","limit","gr","pricebs","price_in_p","dag","dopinfo",
        "stock","EAN","Cold","mnn","mark","deficit"])")
                                                    .array()));
    const QJsonArray first = records(dos)[0].toArray();
    // Decoded through cp866, the name reads back as the original Cyrillic text.
    EXPECT_EQ(first[1].toString(), QStringLiteral("Аспирин шипучий"));
    EXPECT_EQ(first[9].toBool(), true);
    EXPECT_EQ(first[10].toInt(), 5);
    // dag is empty here although the first product has "Ш-склад" in the price table.
    EXPECT_TRUE(first[14].isString() && first[14].toString().isEmpty()); // dag stays empty
    // "Ё" round-trips through the DOS code page.
    EXPECT_EQ(records(dos)[1].toArray()[2].toString(), QStringLiteral("Ёлкин"));
    // The staging table Price_export is left empty after the export.
    EXPECT_EQ(count(*database, "Price_export"), 0);
}

TEST_F(ExportTest, TitledPriceList)
{
    // With no config row and an empty code the client is not titled. After the insert, only the
    // matching registration code counts.
    EXPECT_FALSE(exports::isTitledPriceClient(*database, QString()));
    db::exec(*database, QStringLiteral("INSERT INTO config (RegistrationCode) VALUES ('777')"));
    EXPECT_FALSE(exports::isTitledPriceClient(*database, QStringLiteral("778")));
    EXPECT_TRUE(exports::isTitledPriceClient(*database, QStringLiteral("777")));

    const QJsonObject dbf = readBack(exports::exportPrice(*database, exports::PriceDbf, file("titled"), true));
    // These field names are the workbook's column titles cut to 10 characters, so "Наименование"
    // appears as "Наименован". "Мин\заказ" holds a backslash, written "\\" in the JSON.
    EXPECT_EQ(compact(fieldNames(dbf)), compact(QJsonDocument::fromJson(R"(["Наименован","Производит","Срок годно",
        "Цена","Остаток","Мин\\заказ","Штрих-код","Код товара","Маркировка"])")
                                                    .array()));
    // The minimum order comes from limit as the number 5, and the mark as the number 1. The price
    // stays the text "95,00".
    EXPECT_EQ(compact(records(dbf)[0]), compact(QJsonDocument::fromJson(R"(["Аспирин шипучий","Упса","01.02.2028",
        "95,00",">100",5,"4600000000017","100",1])")
                                                    .array()));

    const QJsonArray rows =
        sheetRows(readBack(exports::exportPrice(*database, exports::PriceXls, file("titled"), true)));
    ASSERT_EQ(rows.size(), 4);
    // The workbook headers are the full titles, with no 10-character limit.
    EXPECT_EQ(compact(rows[0]), compact(QJsonDocument::fromJson(R"([[1,"Наименование"],[1,"Производитель"],
        [1,"Срок годности"],[1,"Цена"],[1,"Остаток"],[1,"Мин\\заказ"],[1,"Штрих-код"],[1,"Код товара"],
        [1,"Маркировка"]])")
                                            .array()));
    // In the workbook the price "95,00" becomes the number 95.0. The minimum order is the text
    // "5", and mark 1 becomes the text "Маркирован".
    EXPECT_EQ(compact(rows[1]), compact(QJsonDocument::fromJson(R"([[1,"Аспирин шипучий"],[1,"Упса"],
        [1,"01.02.2028"],[2,95.0],[1,">100"],[1,"5"],[1,"4600000000017"],[1,"100"],[1,"Маркирован"]])")
                                            .array()));
    // The second product has mark 0, which gives an empty cell rather than text. The third
    // product's empty price also gives an empty cell.
    EXPECT_EQ(compact(rows[2].toArray()[8]), compact(QJsonArray{0, QString()}));
    EXPECT_EQ(compact(rows[3].toArray()[3]), compact(QJsonArray{0, QString()}));

    // The titled layout has no DOS DBF. That call returns an empty path and writes nothing, so
    // only the two earlier files match "titled*".
    EXPECT_TRUE(exports::exportPrice(*database, exports::PriceDosDbf, file("titled"), true).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("titled*")}, QDir::Files),
              (QStringList{QStringLiteral("titled.dbf"), QStringLiteral("titled.xls")}));
}

namespace
{

class ExportWindowTest : public ClientFixture
{
  protected:
    // Answers the save dialog once it shows: `act` looks at it and chooses; it is cancelled when it does not
    // show within a few seconds or `act` leaves it open.
    void answerSaveDialog(TMainForm& form, std::function<void(QFileDialog&)> act)
    {
        // The timer and the poll live in shared pointers, because the queued lambdas outlive this
        // call. The poll captures its own pointer, a cycle that is broken by setting *poll to
        // nullptr once it finishes.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&form, act, timer, poll] {
            QFileDialog* dialog = form.dialogs.SaveDialog1;
            if (dialog && dialog->isVisible()) {
                act(*dialog);
                // When act leaves the dialog open, it is rejected so the button's click can
                // finish.
                if (dialog->isVisible())
                    dialog->reject();
                *poll = nullptr;
                return;
            }
            // Polling every 10 ms, the search gives up after 5000 ms with a non-fatal failure.
            if (timer->elapsed() > 5000) {
                ADD_FAILURE() << "no save dialog";
                *poll = nullptr;
                return;
            }
            // The form is the timer's context, so a pending retry is dropped with the form. The
            // null check skips a retry whose poll has already finished.
            QTimer::singleShot(10, &form, [poll] {
                if (*poll)
                    (*poll)();
            });
        };
        // The first check is queued with delay 0, so it runs once the event loop turns, after the
        // button click has begun.
        QTimer::singleShot(0, &form, [poll] { (*poll)(); });
    }

    static int selectedEntry(const QFileDialog& dialog)
    {
        // Gives the 1-based position of the selected filter, matching the stored FilterIndex. A
        // filter not in the list gives 0.
        return int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    }

    // The dialog leaves a name alone while its name field has the focus, as while the operator types.
    static void selectFile(QFileDialog& dialog, const QString& path)
    {
        // Focus is cleared from whichever widget holds it, not just the dialog's name field.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        dialog.selectFile(path);
    }

    // Presses the export button and confirms its dialog at the entry it offers; returns that entry.
    int confirmAsOffered(TMainForm& form, QAbstractButton* button, const QString& path)
    {
        // offered is captured by reference. This is valid because the answer runs during
        // button->click(), before the return.
        int offered = 0;
        answerSaveDialog(form, [&](QFileDialog& dialog) {
            offered = selectedEntry(dialog);
            selectFile(dialog, path);
            // The cast calls accept through QDialog's public declaration; virtual dispatch still
            // runs the file dialog's own accept.
            static_cast<QDialog&>(dialog).accept();
        });
        button->click();
        // errors belongs to ClientFixture and must stay empty after the export.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        return offered;
    }

    static void choose(QFileDialog& dialog, int entry, const QString& path)
    {
        // entry counts from 1. An entry past the list gives an empty filter name through value().
        dialog.selectNameFilter(dialog.nameFilters().value(entry - 1));
        selectFile(dialog, path);
        static_cast<QDialog&>(dialog).accept();
    }
};

} // namespace

TEST_F(ExportWindowTest, InvoiceFromTheListThroughTheDialog)
{
    auto form = start();
    fillFixture(*form->DataBase);
    listInvoiceOfToday(*form->DataBase);
    // Tab index 2 holds the invoice grid, which must show the single listed invoice before a row
    // is chosen.
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    ASSERT_EQ(control<DataGrid>(*form, "NakladnyeTableEh")->rowCount(), 1);
    control<DataGrid>(*form, "NakladnyeTableEh")->setCurrentRow(0);

    QStringList filters;
    QString offeredName;
    QString progressText;
    QString progressCaption;
    const QString chosen = dir.file("work/накладная");
    answerSaveDialog(*form, [&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        // The name the dialog offers is read before choose replaces it.
        offeredName = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        // Entry 3 is the Windows DBF, and the typed name "накладная" receives ".dbf".
        choose(dialog, 3, chosen);
    });
    control<QPushButton>(*form, "BillExportButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(filters.size(), 4);
    // The offered file name is the invoice's document number.
    EXPECT_EQ(offeredName, QStringLiteral("Н-7"));
    ASSERT_TRUE(form->dialogs.ProgressForm);
    progressText = form->dialogs.ProgressForm->Label1->text();
    progressCaption = form->dialogs.ProgressForm->windowTitle();
    // The progress form announces the total of 2 records, ends with its bar at 2 and is hidden
    // after the export.
    EXPECT_EQ(progressText, QStringLiteral("Экспортируем данные, всего 2 записей"));
    EXPECT_EQ(progressCaption, QStringLiteral("Экспорт данных"));
    EXPECT_EQ(form->dialogs.ProgressForm->ProgressBar1->value(), 2);
    EXPECT_FALSE(form->dialogs.ProgressForm->isVisible());
    const QJsonObject back = readBack(chosen + ".dbf");
    EXPECT_EQ(back[QStringLiteral("encoding")].toString(), QStringLiteral("cp1251"));
    EXPECT_EQ(records(back).size(), 2);

    // Cancelling writes nothing.
    answerSaveDialog(*form, [&](QFileDialog& dialog) {
        dialog.selectFile(dir.file("work/другая"));
        dialog.reject();
    });
    control<QPushButton>(*form, "BillExportButton")->click();
    EXPECT_FALSE(QFileInfo::exists(dir.file("work/другая.dbf")));

    // From the open invoice the document is the one of its lines.
    insertRows(*form->DataBase, "margin", {"doc", "producer", "code"},
               {{"Н-7", "Поставщик", "100"}, {"Н-7", "Поставщик", "200"}});
    // The double-click opens the listed invoice. The margin rows inserted just before give the
    // opened invoice its lines, and its doc and producer decide the export.
    form->invoicesTab().NakladnyeTableEhDblClick();
    ASSERT_TRUE(form->BillOpened);
    answerSaveDialog(*form, [&](QFileDialog& dialog) {
        offeredName = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        choose(dialog, 4, dir.file("work/открытая"));
    });
    control<QPushButton>(*form, "BillExportButton")->click();
    EXPECT_EQ(offeredName, QStringLiteral("Н-7"));
    // Entry 4 is the Windows workbook: one header row plus the two lines.
    EXPECT_EQ(sheetRows(readBack(dir.file("work/открытая.xls"))).size(), 3);
}

TEST_F(ExportWindowTest, PriceListKeepsTheDialogChoiceInTheSettings)
{
    auto form = start();
    fillFixture(*form->DataBase);
    IniFile config = ini();
    // Stored choices are FilterIndex 1 and a previous file name without extension.
    config.writeInteger(QStringLiteral("SaveDialog"), QStringLiteral("FilterIndex"), 1);
    config.writeString(QStringLiteral("SaveDialog"), QStringLiteral("FileName"), dir.file("work/старый"));

    // Cancelled: no file, the settings as they were.
    int offeredEntry = 0;
    QString offeredName;
    answerSaveDialog(*form, [&](QFileDialog& dialog) {
        offeredEntry = selectedEntry(dialog);
        offeredName = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        // The price dialog offers three entries, one fewer than the invoice dialog.
        EXPECT_EQ(dialog.nameFilters().size(), 3);
        // The third filter is selected and then the dialog is rejected. The assertions below
        // require that a cancelled choice is not stored.
        dialog.selectNameFilter(dialog.nameFilters().value(2));
        dialog.reject();
    });
    control<QPushButton>(*form, "PriceExportButton")->click();
    EXPECT_EQ(offeredEntry, 1);
    EXPECT_EQ(offeredName, QStringLiteral("старый"));
    EXPECT_EQ(config.readInteger(QStringLiteral("SaveDialog"), QStringLiteral("FilterIndex"), 0), 1);
    EXPECT_EQ(config.readString(QStringLiteral("SaveDialog"), QStringLiteral("FileName"), {}), dir.file("work/старый"));
    EXPECT_TRUE(QDir(dir.file("work")).entryList({QStringLiteral("старый*")}).isEmpty());

    // Confirmed: the DOS table, and the choice kept.
    const QString chosen = dir.file("work/прайс");
    // For the price list, entry 3 is the DOS DBF, so the header names cp866.
    answerSaveDialog(*form, [&](QFileDialog& dialog) { choose(dialog, 3, chosen); });
    control<QPushButton>(*form, "PriceExportButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(readBack(chosen + ".dbf")[QStringLiteral("encoding")].toString(), QStringLiteral("cp866"));
    // Confirming stores both the entry and the typed name, without the appended extension.
    EXPECT_EQ(config.readInteger(QStringLiteral("SaveDialog"), QStringLiteral("FilterIndex"), 0), 3);
    EXPECT_EQ(config.readString(QStringLiteral("SaveDialog"), QStringLiteral("FileName"), {}), chosen);

    // The invoice export shows its own four entries again and starts at the entry chosen last.
    listInvoiceOfToday(*form->DataBase);
    // The same stored index 3 now means the invoice dialog's third entry, "*.dbf (WIN)", so a
    // Windows DBF is written.
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    control<DataGrid>(*form, "NakladnyeTableEh")->setCurrentRow(0);
    QStringList filters;
    answerSaveDialog(*form, [&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        offeredEntry = selectedEntry(dialog);
        selectFile(dialog, dir.file("work/н7"));
        static_cast<QDialog&>(dialog).accept();
    });
    control<QPushButton>(*form, "BillExportButton")->click();
    EXPECT_EQ(filters.size(), 4);
    EXPECT_TRUE(filters.value(2).startsWith(QStringLiteral("*.dbf (WIN)"))) << filters.value(2).toStdString();
    EXPECT_EQ(offeredEntry, 3);
    EXPECT_EQ(readBack(dir.file("work/н7.dbf"))[QStringLiteral("encoding")].toString(), QStringLiteral("cp1251"));
}

TEST_F(ExportWindowTest, TitledClientGetsTheTitledWorkbook)
{
    // The titled client is set in the install settings before start(), and the registration code
    // set below must match it.
    InstallSettings(paths.exeDir).setValue(installini::kTitledPriceExportClient, QStringLiteral("777"));
    auto form = start();
    fillFixture(*form->DataBase);
    db::exec(*form->DataBase, QStringLiteral("UPDATE config SET RegistrationCode = '777'"));
    const QString chosen = dir.file("work/прайс");
    // Entry 2 is the workbook. For the titled client it carries the full titles and the
    // "Маркирован" mark.
    answerSaveDialog(*form, [&](QFileDialog& dialog) { choose(dialog, 2, chosen); });
    control<QPushButton>(*form, "PriceExportButton")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QJsonArray rows = sheetRows(readBack(chosen + ".xls"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(compact(rows[0].toArray()[0]), compact(QJsonArray{1, QStringLiteral("Наименование")}));
    EXPECT_EQ(compact(rows[1].toArray()[8]), compact(QJsonArray{1, QStringLiteral("Маркирован")}));
}

TEST_F(ExportWindowTest, EachDialogStartsAtTheEntryLeftLastAndWritesItsType)
{
    auto form = start();
    fillFixture(*form->DataBase);
    IniFile config = ini();

    // The price export starts at the stored entry and writes that entry's type when simply confirmed.
    for (int entry = 1; entry <= 3; ++entry) {
        SCOPED_TRACE(entry);
        // Each round first stores its entry, then checks that the dialog offers it and that a
        // plain confirm writes that entry's type and nothing of the other type.
        config.writeInteger(QStringLiteral("SaveDialog"), QStringLiteral("FilterIndex"), entry);
        const QString chosen = dir.file(QStringLiteral("work/прайс%1").arg(entry));
        EXPECT_EQ(confirmAsOffered(*form, control<QPushButton>(*form, "PriceExportButton"), chosen), entry);
        EXPECT_EQ(config.readInteger(QStringLiteral("SaveDialog"), QStringLiteral("FilterIndex"), 0), entry);
        if (entry == 2) {
            EXPECT_EQ(sheetRows(readBack(chosen + ".xls")).size(), 4);
            EXPECT_FALSE(QFileInfo::exists(chosen + ".dbf"));
        } else {
            // Entry 1 is the Windows DBF (cp1251) and entry 3 the DOS DBF (cp866); entry 2 is
            // handled above as the workbook.
            EXPECT_EQ(readBack(chosen + ".dbf")[QStringLiteral("encoding")].toString(),
                      entry == 1 ? QStringLiteral("cp1251") : QStringLiteral("cp866"));
            EXPECT_FALSE(QFileInfo::exists(chosen + ".xls"));
        }
    }

    // The invoice export starts at the entry chosen in it last, and writes that entry's type.
    listInvoiceOfToday(*form->DataBase);
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(2);
    control<DataGrid>(*form, "NakladnyeTableEh")->setCurrentRow(0);
    const QString name = QStringLiteral("Аспирин «УПСА» шипучие №10");
    for (int entry = 1; entry <= 4; ++entry) {
        SCOPED_TRACE(entry);
        // The first export chooses the entry explicitly. The second is then confirmed as offered,
        // to show the dialog reopens at the entry chosen last.
        answerSaveDialog(*form, [&](QFileDialog& dialog) { choose(dialog, entry, dir.file("work/выбор")); });
        control<QPushButton>(*form, "BillExportButton")->click();
        const QString again = dir.file(QStringLiteral("work/накладная%1").arg(entry));
        EXPECT_EQ(confirmAsOffered(*form, control<QPushButton>(*form, "BillExportButton"), again), entry);
        const bool dos = entry <= 2;
        // Entries 2 and 4 are workbooks. A DOS workbook holds the converted name read as Windows
        // characters.
        if (entry == 2 || entry == 4) {
            const QJsonArray rows = sheetRows(readBack(again + ".xls"));
            ASSERT_EQ(rows.size(), 3);
            EXPECT_EQ(rows[1].toArray()[3].toArray()[1].toString(), dos ? exports::ConvertWinToDos(name) : name);
        } else {
            EXPECT_EQ(readBack(again + ".dbf")[QStringLiteral("encoding")].toString(),
                      dos ? QStringLiteral("cp866") : QStringLiteral("cp1251"));
        }
    }
}
