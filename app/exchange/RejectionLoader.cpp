#include "app/exchange/RejectionLoader.h"

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFileInfo>
#include <QHash>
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

constexpr int kFieldCount = 9;

struct Row {
    QString doc, code, name, manufacturer, serial;
    QVariant data;
    double price = 0;
    int quantityReject = 0;
    int quantity = 0;
    double summReject = 0;
    double summ = 0;

    // Identifies a row among the rows already loaded; the computed columns follow from these.
    QString key() const
    {
        return QStringList{doc,
                           code,
                           data.isNull() ? QStringLiteral("\x01") : data.toString(),
                           name,
                           manufacturer,
                           serial,
                           QString::number(price, 'g', 17),
                           QString::number(quantityReject),
                           QString::number(quantity)}
            .join(u'\x1f');
    }
};

QString orEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A product as its general text form would read back, as the column stores it.
double generalValue(double value)
{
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
    row.data = f[2].trimmed().isEmpty() ? QVariant() : QVariant(num::toDate(f[2]));
    row.name = orEmpty(f[3]);
    row.manufacturer = orEmpty(QString(f[4]).remove(u'\''));
    row.serial = orEmpty(f[5]);
    row.price = num::toDouble(QString(f[6]).replace(u'.', u','));
    row.quantityReject = num::toInt(f[7]);
    row.quantity = num::toInt(f[8]);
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

bool allLoadedBefore(SQLite::Database& database, const std::vector<Row>& rows)
{
    QHash<QString, std::pair<const Row*, int>> distinct;
    for (const Row& row : rows) {
        auto& entry = distinct[row.key()];
        entry.first = &row;
        ++entry.second;
    }
    SQLite::Statement count(database, "SELECT count(*) FROM Rejection WHERE doc IS :doc AND code IS :code AND "
                                      "data IS :data AND name IS :name AND manufacturer IS :manufacturer AND "
                                      "serial IS :serial AND price IS :price AND quantity_reject IS "
                                      ":quantity_reject AND quantity IS :quantity");
    for (const auto& [row, times] : std::as_const(distinct)) {
        count.reset();
        count.clearBindings();
        bindRow(count, *row);
        if (!count.executeStep() || count.getColumn(0).getInt() < times)
            return false;
    }
    return true;
}

} // namespace

RejectionLoad LoadRejection(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress)
{
    schema::createRejectionTable(database);

    const QStringList texts = servernames::readLines(FileName);
    const int maximum = int(texts.size()) - 1;
    std::vector<Row> rows;
    rows.reserve(size_t(texts.size()));
    for (int i = 0; i < int(texts.size()); ++i) {
        if (progress)
            progress(i, maximum);
        rows.push_back(parseRow(texts[i], i, FileName));
    }

    SQLite::Transaction transaction(database);
    if (!rows.empty() && allLoadedBefore(database, rows)) {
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
        insert.reset();
        insert.clearBindings();
        bindRow(insert, row);
        db::bind(insert, ":producer", producer);
        db::bind(insert, ":summ_reject", row.summReject);
        db::bind(insert, ":summ", row.summ);
        insert.exec();
    }
    transaction.commit();
    if (progress)
        progress(0, maximum);
    return {RejectionStatus::Loaded, int(rows.size())};
}

} // namespace rejections
