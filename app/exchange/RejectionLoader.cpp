/*
 * Parses rejection files and appends them to `Rejection`. LoadRejection creates the table, then
 * reads and parses every line before any insert, so a bad line raises with nothing appended. Next
 * it opens one transaction, skips a file already recorded by name and bytes, inserts each row with
 * the producer and computed sums, and records the file before committing. The masks and the name
 * check delegate to servernames with the client's codes.
 */
#include "app/exchange/RejectionLoader.h"

#include "app/exchange/LoadedFiles.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFileInfo>
#include <QVariant>
#include <vector>

namespace rejections
{

using servernames::ClientCodes;

QString rejectionMask(const ClientCodes& client)
{
    return servernames::listMask(QStringLiteral("OT"), client);
}

QString backgroundRejectionMask(const ClientCodes& client)
{
    return servernames::listMask(QStringLiteral("От"), client);
}

bool takesRejection(QStringView name, const ClientCodes& client)
{
    return servernames::matchesClient(name, client);
}

namespace
{

// The nine fields, in order, are doc, code, date, name, manufacturer, serial, price, rejected
// quantity and ordered quantity; fields beyond the ninth are ignored.
constexpr int kFieldCount = 9;

struct Row {
    QString doc, code, name, manufacturer, serial;
    QVariant data;
    double price = 0;
    int quantityReject = 0;
    int quantity = 0;
    double summReject = 0;
    double summ = 0;
};

QString orEmpty(const QString& text)
{
    // A null QString becomes an empty one before binding.
    return text.isNull() ? QStringLiteral("") : text;
}

// A product as its general text form would read back, as the column stores it.
double generalValue(double value)
{
    // The product is rounded through its general text form, so the stored sum equals what that
    // text reads back as.
    return num::toDouble(num::general(value));
}

Row parseRow(const QString& text, int index, const QString& fileName)
{
    const QStringList f = text.split(u'\t', Qt::KeepEmptyParts);
    if (f.size() < kFieldCount)
        throw servernames::FileError(QStringLiteral("Неверная строка %1 в файле отказов %2: полей %3 вместо %4")
                                         .arg(index + 1)
                                         .arg(QFileInfo(fileName).fileName())
                                         .arg(f.size())
                                         .arg(kFieldCount)
                                         .toStdString());
    Row row;
    row.doc = orEmpty(f[0]);
    row.code = orEmpty(f[1]);
    // A blank date field binds as an empty QVariant; any other text must parse as a date or
    // num::toDate raises.
    row.data = f[2].trimmed().isEmpty() ? QVariant() : QVariant(num::toDate(f[2]));
    row.name = orEmpty(f[3]);
    // Apostrophes are stripped from the manufacturer.
    row.manufacturer = orEmpty(QString(f[4]).remove(u'\''));
    row.serial = orEmpty(f[5]);
    // A decimal point becomes a comma before conversion, so "12.50" is read as "12,50".
    row.price = num::toDouble(QString(f[6]).replace(u'.', u','));
    row.quantityReject = num::toInt(f[7]);
    row.quantity = num::toInt(f[8]);
    // Example: price 12.5, rejected 4 and ordered 10 give summ_reject 50 and summ 125.
    row.summReject = generalValue(row.price * row.quantityReject);
    row.summ = generalValue(row.price * row.quantity);
    return row;
}

void bindRow(SQLite::Statement& statement, const Row& row)
{
    db::bind(statement, ":doc", row.doc);
    db::bind(statement, ":code", row.code);
    db::bind(statement, ":data", row.data);
    db::bind(statement, ":name", row.name);
    db::bind(statement, ":manufacturer", row.manufacturer);
    db::bind(statement, ":serial", row.serial);
    db::bind(statement, ":price", row.price);
    db::bind(statement, ":quantity_reject", row.quantityReject);
    db::bind(statement, ":quantity", row.quantity);
}

} // namespace

RejectionLoad LoadRejection(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress)
{
    schema::createRejectionTable(database);

    const QStringList texts = servernames::readLines(FileName);
    const loadedfiles::ServerFile file =
        loadedfiles::ServerFile::of(QStringLiteral("rejections/") + QFileInfo(FileName).fileName(), FileName);
    // The progress bound is the last line index; an empty file gives -1 and only the final
    // progress call.
    const int maximum = int(texts.size()) - 1;
    std::vector<Row> rows;
    rows.reserve(size_t(texts.size()));
    for (int i = 0; i < int(texts.size()); ++i) {
        if (progress)
            progress(i, maximum);
        rows.push_back(parseRow(texts[i], i, FileName));
    }

    // The duplicate check, the inserts and the record share one transaction. Returning
    // AlreadyLoaded leaves it uncommitted.
    SQLite::Transaction transaction(database);
    if (loadedfiles::loadedBefore(database, file)) {
        if (progress)
            progress(0, maximum);
        return {RejectionStatus::AlreadyLoaded, 0};
    }

    SQLite::Statement insert(database, "INSERT INTO Rejection (doc, code, data, name, manufacturer, serial, price, "
                                       "quantity_reject, quantity, producer, summ_reject, summ) VALUES (:doc, "
                                       ":code, :data, :name, :manufacturer, :serial, :price, :quantity_reject, "
                                       ":quantity, :producer, :summ_reject, :summ)");
    const QString producer = QString::fromUtf16(kProducer);
    for (const Row& row : rows) {
        // Resetting and clearing the bindings keeps values from the previous row from carrying
        // over.
        insert.reset();
        insert.clearBindings();
        bindRow(insert, row);
        db::bind(insert, ":producer", producer);
        db::bind(insert, ":summ_reject", row.summReject);
        db::bind(insert, ":summ", row.summ);
        insert.exec();
    }
    // The file is recorded inside the same transaction, so its rows and its record commit together
    // or not at all.
    loadedfiles::record(database, file);
    transaction.commit();
    if (progress)
        progress(0, maximum);
    return {RejectionStatus::Loaded, int(rows.size())};
}

} // namespace rejections
