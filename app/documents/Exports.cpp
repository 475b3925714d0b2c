/*
 * Writes invoices and the price list to DBF or XLS files, optionally with texts recoded for DOS.
 * An invoice is exported in two steps that exportInvoice runs in order. First the matching Bills
 * lines are copied into a freshly created `export` table with one text column per file field,
 * recoded on the way. Then that table is written to the file and emptied. The plain price list
 * goes straight from a select to the file, except the DOS DBF, which is staged in Price_export in
 * the same way. A titled price list uses captions as column names and, for XLS, fits each value to
 * its field.
 */
#include "app/documents/Exports.h"

#include "app/documents/InvoiceKey.h"
#include "app/exchange/ServerNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/formats/DbfWriter.h"
#include "platform/formats/XlsWriter.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace exports
{

namespace
{

// The staging table of an invoice; its columns, in this order, are the fields of the file.
const char* const kCreateInvoiceExport =
    "CREATE TABLE export (NDOC VARCHAR(30),DATEDOC VARCHAR(10),CODEPST VARCHAR(20),NAME VARCHAR(250), "
    "QNT VARCHAR(20),NDS VARCHAR(20),PRICE1 VARCHAR(20),PRICE1N VARCHAR(20),PRICE2 VARCHAR(20),PRICE2N VARCHAR(20),"
    " GDATE VARCHAR(10),FIRM VARCHAR(250),EAN13 VARCHAR(20),SER VARCHAR(250),SERTIF VARCHAR(250),GNVLS VARCHAR(15),"
    "REGPRC VARCHAR(15), NUMGTD VARCHAR(50),SUMPAY VARCHAR(15),nds10 VARCHAR(20),nds18 VARCHAR(20),"
    "SumNDS10 VARCHAR(20),SumNDS18 VARCHAR(20),SUM0 VARCHAR(20),DAG VARCHAR(20))";

// How a value of the export table is obtained. Bills copies the column's text and Date reformats
// it with showIsoDate. Vital gives "1" for a true value and an empty text otherwise. Dag looks the
// line's code up in price.dag.
enum class Source { Bills, Date, Vital, Dag };

struct InvoiceColumn {
    const char* name;
    int width;
    const char* billsColumn; // the `Bills` column it comes from
    Source source;
    bool converted; // passes through ConvertWinToDos for the DOS entries
};

// The order must match kCreateInvoiceExport. The insert names its columns from this table, and
// writeInvoiceExport builds the file's fields from it and pairs them by position with SELECT * of
// export. All 25 entries are read from Bills, so a missing Bills column aborts the export.
const InvoiceColumn kInvoiceColumns[] = {
    {"NDOC", 30, "doc", Source::Bills, true},
    {"DATEDOC", 10, "data", Source::Date, false},
    {"CODEPST", 20, "code", Source::Bills, false},
    {"NAME", 250, "name", Source::Bills, true},
    {"QNT", 20, "quantity", Source::Bills, true},
    {"NDS", 20, "nds", Source::Bills, true},
    {"PRICE1", 20, "PriceManufacturerNDS", Source::Bills, true},
    {"PRICE1N", 20, "PriceManufacturer", Source::Bills, true},
    {"PRICE2", 20, "price", Source::Bills, true},
    {"PRICE2N", 20, "PriceProducer", Source::Bills, true},
    {"GDATE", 10, "ExpirationDate", Source::Bills, false},
    {"FIRM", 250, "manufacturer", Source::Bills, true},
    {"EAN13", 20, "ean", Source::Bills, true},
    {"SER", 250, "serial", Source::Bills, true},
    {"SERTIF", 250, "certificate", Source::Bills, true},
    {"GNVLS", 15, "jnvl", Source::Vital, false},
    {"REGPRC", 15, "gosprice", Source::Bills, true},
    {"NUMGTD", 50, "gtd", Source::Bills, true},
    {"SUMPAY", 15, "summ", Source::Bills, true},
    {"nds10", 20, "nds10", Source::Bills, true},
    {"nds18", 20, "nds18", Source::Bills, true},
    {"SumNDS10", 20, "SumWithNDS10", Source::Bills, true},
    {"SumNDS18", 20, "SumWithNDS18", Source::Bills, true},
    {"SUM0", 20, "summ0", Source::Bills, true},
    {"DAG", 20, "code", Source::Dag, true},
};

// The column order equals that of plainPriceFields and of the parameter list in exportPlainPrice;
// all three are paired by index.
const char* const kPlainPriceSelect = "SELECT code, name, producer, ExpirationDate, price, pack, balance, "
                                      "prepacking, prn, jv,\"limit\", gr, EAN, Cold, mnn, mark FROM price";

const char* const kTitledPriceSelect =
    "select name as \"Наименование\", producer as \"Производитель\", ExpirationDate as \"Срок годности\","
    "price as \"Цена\", balance as \"Остаток\", \"limit\" as \"Мин\\заказ\", EAN as \"Штрих-код\","
    "code as \"Код товара\",mark as \"Маркировка\" "
    "FROM price";

// Written with SELECT *, so the column order must equal priceExportFields. Columns the plain query
// lacks (pricebs, price_in_pharmacy, dag, dopinfo, stock, deficit) stay NULL.
const char* const kCreatePriceExport =
    "CREATE TABLE IF NOT EXISTS Price_export (code char(20), name char(250), producer char(250), price char(20), "
    "ExpirationDate char(15), pack char(5), balance char(5), prepacking char(20), prn char(5), jv boolean, "
    "\"limit\" integer, gr char(5),  pricebs float,price_in_pharmacy char(20), dag char(50),dopinfo char(255),"
    "stock CHAR(200),EAN CHAR(13),Cold CHAR(255),mnn char(250), mark integer,  deficit integer)";

using dbf::Field;

Field text(const char* name, int width)
{
    return {QString::fromUtf8(name), Field::Character, width};
}

// Integer fields are numeric with width 11.
Field integer(const char* name)
{
    return {QString::fromUtf8(name), Field::Numeric, 11};
}

// The plain price query's fields, with the widths and types of the price list's columns.
const QList<Field>& plainPriceFields()
{
    static const QList<Field> fields = {text("code", 20),      text("name", 250),
                                        text("producer", 250), text("ExpirationDate", 15),
                                        text("price", 20),     text("pack", 5),
                                        text("balance", 5),    text("prepacking", 20),
                                        text("prn", 5),        {QStringLiteral("jv"), Field::Logical, 1},
                                        integer("limit"),      text("gr", 5),
                                        text("EAN", 13),       text("Cold", 255),
                                        text("mnn", 250),      integer("mark")};
    return fields;
}

const QList<Field>& priceExportFields()
{
    static const QList<Field> fields = {text("code", 20),
                                        text("name", 250),
                                        text("producer", 250),
                                        text("price", 20),
                                        text("ExpirationDate", 15),
                                        text("pack", 5),
                                        text("balance", 5),
                                        text("prepacking", 20),
                                        text("prn", 5),
                                        {QStringLiteral("jv"), Field::Logical, 1},
                                        integer("limit"),
                                        text("gr", 5),
                                        {QStringLiteral("pricebs"), Field::Numeric, 20, 4},
                                        text("price_in_pharmacy", 20),
                                        text("dag", 50),
                                        text("dopinfo", 255),
                                        text("stock", 200),
                                        text("EAN", 13),
                                        text("Cold", 255),
                                        text("mnn", 250),
                                        integer("mark"),
                                        integer("deficit")};
    return fields;
}

const QList<Field>& titledPriceFields()
{
    // The names and order follow the aliases of kTitledPriceSelect.
    static const QList<Field> fields = {
        text("Наименование", 250), text("Производитель", 250), text("Срок годности", 15),
        text("Цена", 20),          text("Остаток", 5),         integer("Мин\\заказ"),
        text("Штрих-код", 13),     text("Код товара", 20),     integer("Маркировка")};
    return fields;
}

// The in-memory table of the titled workbook: its text fields and their sizes; "Цена" is a number.
struct TitledXlsField {
    const char* name;
    int size; // 0: floating point
};
const TitledXlsField kTitledXlsFields[] = {{"Наименование", 254}, {"Производитель", 254}, {"Срок годности", 30},
                                           {"Цена", 0},           {"Остаток", 20},        {"Мин\\заказ", 20},
                                           {"Штрих-код", 15},     {"Код товара", 30},     {"Маркировка", 11}};

// Null is false. A text counts as true only if, trimmed, it is "True" in any case or "1", so "yes"
// and "2" are false. Any other value is true when it converts to a nonzero number; a Boolean true
// gives 1.
bool isTrue(const QVariant& value)
{
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        return t.compare(u"True", Qt::CaseInsensitive) == 0 || t == u"1";
    }
    return value.toDouble() != 0;
}

// Column indexes of a statement by name, without regard to case.
QHash<QString, int> columnIndexes(const SQLite::Statement& query)
{
    QHash<QString, int> indexes;
    for (int i = 0; i < query.getColumnCount(); ++i)
        indexes.insert(QString::fromUtf8(query.getColumnName(i)).toLower(), i);
    return indexes;
}

QVariant columnValue(const SQLite::Statement& query, const QHash<QString, int>& indexes, const char* name)
{
    const int index = indexes.value(QString::fromUtf8(name).toLower(), -1);
    // A missing column aborts the whole export with an exception. Inside fillInvoiceExport this
    // leaves the transaction uncommitted, so its inserts are rolled back.
    if (index < 0)
        throw std::runtime_error(std::string("Bills: no column ") + name);
    return db::value(query, index);
}

QList<QVariantList> readRows(SQLite::Database& database, const char* sql)
{
    // Every row is held in memory before any is written.
    SQLite::Statement query(database, sql);
    QList<QVariantList> rows;
    while (query.executeStep()) {
        QVariantList row;
        row.reserve(query.getColumnCount());
        for (int i = 0; i < query.getColumnCount(); ++i)
            row.append(db::value(query, i));
        rows.append(std::move(row));
    }
    return rows;
}

QStringList columnNames(SQLite::Database& database, const char* sql)
{
    // The statement is only prepared to read its column names; no row is stepped.
    SQLite::Statement query(database, sql);
    QStringList names;
    for (int i = 0; i < query.getColumnCount(); ++i)
        names.append(QString::fromUtf8(query.getColumnName(i)));
    return names;
}

// The values of a row as the DBF writer gets them: the texts of a table filled for DOS hold the DOS bytes as
// Windows characters, so they go in as those bytes.
QVariantList dbfValues(QVariantList row, const QList<Field>& fields, bool dosBytes)
{
    // Only as many values as both the row and the field list hold are looked at, and a null stays
    // null in every field type.
    for (qsizetype i = 0; i < row.size() && i < fields.size(); ++i) {
        if (fields[i].type == Field::Logical && !row[i].isNull())
            row[i] = isTrue(row[i]);
        else if (fields[i].type == Field::Character && !row[i].isNull() && dosBytes)
            row[i] = codepage::toCp1251(num::valueText(row[i]));
    }
    return row;
}

QString writeDbf(SQLite::Database& database, const char* sql, const QList<Field>& fields, const QString& path, bool dos)
{
    // dos selects the 866 code page for the file and also makes dbfValues pass texts as bytes, so
    // with dos the table must already hold texts converted by ConvertWinToDos.
    dbf::Writer writer(path, fields, dos ? dbf::CodePage::Dos866 : dbf::CodePage::Windows1251);
    SQLite::Statement query(database, sql);
    while (query.executeStep()) {
        QVariantList row;
        for (int i = 0; i < query.getColumnCount(); ++i)
            row.append(db::value(query, i));
        writer.addRecord(dbfValues(std::move(row), fields, dos));
    }
    writer.close();
    return path;
}

QString writeXls(SQLite::Database& database, const char* sql, const QList<Field>& fields, const QString& path)
{
    // The workbook's header row is the query's own column names; `fields` decides only which
    // columns become Booleans.
    xls::Writer writer(columnNames(database, sql));
    SQLite::Statement query(database, sql);
    while (query.executeStep()) {
        QVariantList row;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            QVariant value = db::value(query, i);
            if (i < fields.size() && fields[i].type == Field::Logical && !value.isNull())
                value = isTrue(value);
            row.append(value);
        }
        writer.addRow(row);
    }
    writer.save(path);
    return path;
}

} // namespace

QString ConvertWinToDos(const QString& text)
{
    // The text is encoded as code page 866 and those bytes are read back as Windows-1251
    // characters, so the result can sit in an ordinary text column until a writer turns it back
    // into bytes.
    return codepage::fromCp1251(codepage::toCp866(text));
}

QString exportFileName(const QString& chosen, bool xls)
{
    // The extension is appended even when `chosen` already ends in one.
    return chosen + (xls ? QStringLiteral(".xls") : QStringLiteral(".dbf"));
}

int fillInvoiceExport(SQLite::Database& database, const InvoiceKey& invoice, bool dos, const Progress& progress)
{
    // Dropping and recreating the table each time keeps its columns equal to kInvoiceColumns.
    db::exec(database, QStringLiteral("DROP TABLE IF EXISTS export"));
    db::exec(database, QString::fromUtf8(kCreateInvoiceExport));

    int total = 0;
    {
        SQLite::Statement count(database, std::string("SELECT count(*) FROM Bills WHERE ") + invoicekey::kCondition);
        invoicekey::bind(count, invoice);
        // The count is taken before the lines are read, so progress.started gets a total;
        // progress.advanced then gets the running record number 1, 2, ….
        if (count.executeStep())
            total = count.getColumn(0).getInt();
    }
    if (progress.started)
        progress.started(total);

    QStringList names;
    QStringList parameters;
    for (const InvoiceColumn& column : kInvoiceColumns) {
        names.append(QString::fromLatin1(column.name));
        // The names are :c0, :c1, … taken from the list's size before appending, so the i-th
        // column binds to :ci; with 25 columns they run to :c24.
        parameters.append(QStringLiteral(":c%1").arg(parameters.size()));
    }
    const QString insertSql =
        QStringLiteral("INSERT INTO export (%1) VALUES (%2)").arg(names.join(u','), parameters.join(u','));
    // Latin-1 byte arrays that live through the whole loop, because binding takes a C string.
    const QList<QByteArray> parameterNames = [&] {
        QList<QByteArray> list;
        for (const QString& p : parameters)
            list.append(p.toLatin1());
        return list;
    }();

    // One transaction covers all inserts. The table itself is created before it begins, so an
    // exception in the loop leaves export existing but empty.
    SQLite::Transaction transaction(database);
    SQLite::Statement lines(database,
                            std::string("SELECT * FROM Bills WHERE ") + invoicekey::kCondition + " ORDER BY rowid");
    invoicekey::bind(lines, invoice);
    const QHash<QString, int> indexes = columnIndexes(lines);
    // Prepared once and reset for each line; a code with no price row gives an empty DAG.
    SQLite::Statement dagQuery(database, "SELECT dag FROM price WHERE code=:code");
    SQLite::Statement insert(database, insertSql.toStdString());
    int record = 0;
    while (lines.executeStep()) {
        ++record;
        // Resetting and clearing the bindings makes each line start with no values left over from
        // the previous one.
        insert.reset();
        insert.clearBindings();
        int i = 0;
        for (const InvoiceColumn& column : kInvoiceColumns) {
            const QVariant value = columnValue(lines, indexes, column.billsColumn);
            QString text;
            switch (column.source) {
            case Source::Bills:
                text = num::valueText(value);
                break;
            case Source::Date:
                text = num::showIsoDate(num::valueText(value));
                break;
            case Source::Vital:
                text = isTrue(value) ? QStringLiteral("1") : QString();
                break;
            case Source::Dag:
                dagQuery.reset();
                db::bind(dagQuery, ":code", num::valueText(value));
                text = dagQuery.executeStep() ? db::text(dagQuery, 0) : QString();
                break;
            }
            // Only columns marked converted are recoded; DATEDOC, CODEPST, GDATE and GNVLS keep
            // their text.
            if (dos && column.converted)
                text = ConvertWinToDos(text);
            db::bind(insert, parameterNames[i].constData(), text);
            ++i;
        }
        insert.exec();
        if (progress.advanced)
            progress.advanced(record);
    }
    transaction.commit();
    // The number of lines copied.
    return record;
}

QString writeInvoiceExport(SQLite::Database& database, int entry, const QString& fileName)
{
    // The entry decides both encoding and format. The two DOS entries recode, the two Xls entries
    // write a workbook, and any other value writes a Windows DBF.
    const bool dos = entry == InvoiceDosDbf || entry == InvoiceDosXls;
    const bool xls = entry == InvoiceDosXls || entry == InvoiceWinXls;
    QList<Field> fields;
    for (const InvoiceColumn& column : kInvoiceColumns)
        fields.append(text(column.name, column.width));
    const char* select = "SELECT * FROM export ORDER BY rowid";
    QString path = exportFileName(fileName, xls);
    if (xls)
        writeXls(database, select, fields, path);
    else
        writeDbf(database, select, fields, path, dos);
    // The table is emptied but kept; the next fill drops and recreates it anyway.
    db::exec(database, QStringLiteral("DELETE FROM export"));
    return path;
}

QString exportInvoice(SQLite::Database& database, const InvoiceKey& invoice, int entry, const QString& fileName,
                      const Progress& progress)
{
    fillInvoiceExport(database, invoice, entry == InvoiceDosDbf || entry == InvoiceDosXls, progress);
    return writeInvoiceExport(database, entry, fileName);
}

bool isTitledPriceClient(SQLite::Database& database, const QString& titledClient)
{
    // An empty titledClient never matches, whatever registration code is stored.
    if (titledClient.isEmpty())
        return false;
    return servernames::readClientCodes(database).registrationCode == titledClient;
}

namespace
{

QString exportPlainPrice(SQLite::Database& database, int entry, const QString& fileName)
{
    // Only PriceDbf, PriceXls and PriceDosDbf produce a file; any other entry returns an empty
    // path without touching the database.
    switch (entry) {
    case PriceDbf:
        return writeDbf(database, kPlainPriceSelect, plainPriceFields(), exportFileName(fileName, false), false);
    case PriceXls:
        return writeXls(database, kPlainPriceSelect, plainPriceFields(), exportFileName(fileName, true));
    case PriceDosDbf: {
        // For DOS, the rows are staged with recoded texts and then written with the wider
        // priceExportFields layout and dos on.
        db::exec(database, QStringLiteral("DROP TABLE IF EXISTS Price_export"));
        db::exec(database, QString::fromUtf8(kCreatePriceExport));
        {
            SQLite::Transaction transaction(database);
            SQLite::Statement insert(database, "INSERT INTO Price_export (code, name, producer, price, "
                                               "ExpirationDate, pack, balance, prepacking, prn, jv, \"limit\", gr, "
                                               "EAN, Cold, mnn, mark) VALUES (:code, :name, :producer, :price, "
                                               ":ExpirationDate, :pack, :balance, :prepacking, :prn, :jv, :limit, "
                                               ":gr, :EAN, :Cold, :mnn, :mark)");
            SQLite::Statement query(database, kPlainPriceSelect);
            static const char* const parameters[] = {":code",  ":name", ":producer", ":ExpirationDate",
                                                     ":price", ":pack", ":balance",  ":prepacking",
                                                     ":prn",   ":jv",   ":limit",    ":gr",
                                                     ":EAN",   ":Cold", ":mnn",      ":mark"};
            const QList<Field>& fields = plainPriceFields();
            while (query.executeStep()) {
                insert.reset();
                insert.clearBindings();
                // parameters[i] and fields[i] follow the select's column order, so adding a column
                // to kPlainPriceSelect requires growing both lists at the same index.
                for (int i = 0; i < query.getColumnCount(); ++i) {
                    const QVariant value = db::value(query, i);
                    // Numbers and Booleans keep their values; only texts change their code page.
                    if (fields[i].type == Field::Character && !value.isNull())
                        db::bind(insert, parameters[i], ConvertWinToDos(num::valueText(value)));
                    else if (fields[i].type == Field::Logical && !value.isNull())
                        db::bind(insert, parameters[i], isTrue(value) ? 1 : 0);
                    else
                        db::bind(insert, parameters[i], value);
                }
                insert.exec();
            }
            transaction.commit();
        }
        QString path = writeDbf(database, "SELECT * FROM Price_export ORDER BY rowid", priceExportFields(),
                                exportFileName(fileName, false), true);
        db::exec(database, QStringLiteral("DELETE FROM Price_export"));
        return path;
    }
    default:
        return {};
    }
}

QString exportTitledPrice(SQLite::Database& database, int entry, const QString& fileName)
{
    // The DBF goes straight from the aliased select. The XLS reads every row into memory and
    // reshapes each value by kTitledXlsFields. Other entries give an empty path.
    if (entry == PriceDbf)
        return writeDbf(database, kTitledPriceSelect, titledPriceFields(), exportFileName(fileName, false), false);
    if (entry != PriceXls)
        return {};
    QStringList captions;
    for (const TitledXlsField& field : kTitledXlsFields)
        captions.append(QString::fromUtf8(field.name));
    xls::Writer writer(captions);
    const QList<QVariantList> rows = readRows(database, kTitledPriceSelect);
    // The last field, Маркировка, prints "Маркирован" for a mark of exactly 1 and stays empty
    // otherwise.
    const int markColumn = int(std::size(kTitledXlsFields)) - 1;
    for (const QVariantList& source : rows) {
        QVariantList row;
        for (int i = 0; i < int(std::size(kTitledXlsFields)); ++i) {
            const QVariant& value = source.value(i);
            const TitledXlsField& field = kTitledXlsFields[i];
            if (i == markColumn) {
                row.append(!value.isNull() && value.toDouble() == 1 ? QStringLiteral("Маркирован") : QString());
            } else if (field.size == 0) {
                const QString t = num::valueText(value).trimmed();
                // The price becomes a number in the sheet; an empty or blank price leaves an empty
                // cell rather than 0.
                row.append(t.isEmpty() ? QVariant() : QVariant(num::toDouble(t)));
            } else {
                // Texts are cut to the field's size; a 300-character name keeps its first 254.
                row.append(num::valueText(value).left(field.size));
            }
        }
        writer.addRow(row);
    }
    QString path = exportFileName(fileName, true);
    writer.save(path);
    return path;
}

} // namespace

QString exportPrice(SQLite::Database& database, int entry, const QString& fileName, bool titled)
{
    // titled chooses the captioned columns; entry then chooses the format inside each branch.
    return titled ? exportTitledPrice(database, entry, fileName) : exportPlainPrice(database, entry, fileName);
}

} // namespace exports
