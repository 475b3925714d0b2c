/*
 * Turns the current order into a file for the server and archives it once sent. currentOrderLines
 * reads `ordernow` joined with `price`. buildOrderFile writes those lines as semicolon-separated
 * CP1251 text and renames the file to a name carrying its byte size. commitSentOrder takes that
 * SentOrder and, in one transaction, copies its lines to `orders`, adds one `orderlist` row, and
 * deletes from `ordernow` only the lines the operator has not changed since. buildResendFile and
 * markRepeated rebuild an archived order's file and restamp its archive status.
 */
#include "app/exchange/OrderFile.h"

#include "app/exchange/ServerNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <SQLiteCpp/SQLiteCpp.h>

namespace orderfile
{

namespace
{

// Every error in this file leaves through this throw, as an OrderFileError holding the text as
// std::string.
[[noreturn]] void fail(const QString& text)
{
    throw OrderFileError(text.toStdString());
}

double asNumber(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    if (value.typeId() == QMetaType::QString)
        return num::toDouble(value.toString());
    return value.toDouble();
}

// One line of the order file.
struct FileLine {
    // The field order here is the column order of each file line.
    QString code, price, quantity, summ, pricebs;
};

// Each line gets nine fields, each followed by ';', so a line ends "…;note;guid;\r\n". The note
// has already passed through orderComment, so a ';' or line break typed by the operator cannot
// split a line. The whole text is then encoded as CP1251.
QByteArray fileBytes(const std::vector<FileLine>& lines, const QDateTime& moment, const QString& comment,
                     const QString& guid)
{
    const QString date = moment.toString(QStringLiteral("dd.MM.yyyy"));
    const QString time = moment.toString(QStringLiteral("HH.mm.ss"));
    const QString note = orderComment(comment);
    QString text;
    for (const FileLine& l : lines) {
        for (const QString* field : {&l.code, &l.price, &l.quantity, &l.summ, &l.pricebs, &date, &time, &note, &guid}) {
            text += *field;
            text += u';';
        }
        text += QStringLiteral("\r\n");
    }
    return codepage::toCp1251(text);
}

// A failed open throws with nothing to clean up. A short write or failed flush removes the partial
// file before throwing.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Не удается создать файл заказа %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        file.remove();
        fail(QStringLiteral("Не удается записать файл заказа %1: %2").arg(path, error));
    }
}

// Turns servernames' UnsafeNameError into an OrderFileError, so callers see a single error type.
QString checkedPath(const QString& workDir, const QString& name)
{
    try {
        return servernames::localPath(workDir, name);
    } catch (const servernames::UnsafeNameError&) {
        fail(QStringLiteral("Код клиента \"%1\" не годится для имени файла заказа").arg(name));
    }
}

// The highest id the current order has handed out, also to a line deleted since.
qint64 lastLineId(SQLite::Database& database)
{
    // sqlite_sequence holds the highest AUTOINCREMENT id ever handed out, so an id of a deleted
    // line still counts. Taking the max with max(id) also covers a table without a sequence row.
    // For example, seq 12 and max(id) 9 give 12.
    return database
        .execAndGet("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'ordernow'), 0), "
                    "coalesce((SELECT max(id) FROM ordernow), 0))")
        .getInt64();
}

// Collects column 0 of each row; a query with no rows gives an empty list.
QStringList names(SQLite::Database& database, const char* sql)
{
    QStringList out;
    SQLite::Statement query(database, sql);
    while (query.executeStep())
        out << db::text(query, 0);
    return out;
}

} // namespace

std::vector<OrderLine> currentOrderLines(SQLite::Database& database)
{
    // The inner join leaves out order lines whose code is no longer in `price`. Sorting by code
    // and id after the name keeps the order fixed between equal names.
    SQLite::Statement query(database, "SELECT z.id, z.code, p.name, p.producer, p.ExpirationDate, p.balance, p.price, "
                                      "z.quantity, z.summ, p.\"limit\", p.prepacking, p.pricebs FROM ordernow z "
                                      "JOIN price p ON z.code = p.code ORDER BY p.name COLLATE RU, z.code, z.id");
    std::vector<OrderLine> lines;
    while (query.executeStep()) {
        OrderLine l;
        l.lineId = query.getColumn(0).getInt64();
        l.code = db::text(query, 1);
        l.name = db::text(query, 2);
        l.producer = db::text(query, 3);
        l.expirationDate = db::text(query, 4);
        l.balance = db::text(query, 5);
        l.price = db::text(query, 6);
        // These four columns stay QVariants, so a NULL survives to the archive and to asNumber.
        l.quantity = db::value(query, 7);
        l.summ = db::value(query, 8);
        l.limit = db::value(query, 9);
        l.prepacking = db::text(query, 10);
        l.pricebs = db::value(query, 11);
        lines.push_back(std::move(l));
    }
    return lines;
}

QStringList specialItemNames(SQLite::Database& database)
{
    return names(database, "SELECT DISTINCT p.name FROM ordernow z JOIN price p ON z.code = p.code "
                           "WHERE p.deficit = 1 ORDER BY p.name COLLATE RU");
}

// A NULL quantity counts as 0 and is listed. A quantity below the item's limit is listed too, e.g.
// 3 against a limit of 5. A NULL limit makes the second test NULL, so it never lists.
QStringList badQuantityNames(SQLite::Database& database)
{
    return names(database, "SELECT DISTINCT p.name FROM ordernow z JOIN price p ON z.code = p.code "
                           "WHERE coalesce(z.quantity, 0) < 1 OR z.quantity < p.\"limit\" ORDER BY p.name COLLATE RU");
}

// A CR LF pair becomes one space; a lone CR, LF, ';' or tab becomes one space; all else is kept.
// For example, "a;b\r\nc" becomes "a b c", so the result is never longer than the input.
QString orderComment(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u' ';
        } else if (c == u'\n' || c == u';' || c == u'\t') {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

QString createOrderGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Client file id "77" gives "77_" followed by the moment as yyyy.MM.dd_HH.mm.ss.
QString sendingName(const QString& clientFileId, const QDateTime& moment)
{
    return clientFileId + u'_' + moment.toString(QStringLiteral("yyyy.MM.dd_HH.mm.ss"));
}

QString finalName(const QString& writtenName, qint64 size)
{
    return writtenName + u'@' + QString::number(size) + QStringLiteral(".zak");
}

// Only the day goes into the name, so a second re-send of the same client on the same day reuses
// the name, and writeFile truncates the earlier local file.
QString resendName(const QString& clientFileId, const QDate& day)
{
    return clientFileId + u'_' + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".zak");
}

QString repeatStamp(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy.MM.dd.HH.mm.ss"));
}

// A NULL or empty archived message gives just the repeat mark and stamp; otherwise the message is
// kept, followed by a space and the mark.
QString repeatComment(const QVariant& message, const QDateTime& moment)
{
    const QString text = message.isNull() ? QString() : message.toString();
    if (text.isEmpty())
        return QStringLiteral("Повтор!") + repeatStamp(moment);
    return text + QStringLiteral(" Повтор!") + repeatStamp(moment);
}

QString repeatStatus(const QDateTime& moment)
{
    return QStringLiteral("Повтор!") + repeatStamp(moment);
}

// Returns -1 when the file cannot be opened. Otherwise the low 32 bits of the size are read as
// int, so a size of 4294967296 bytes gives 0.
int GetFileSizes(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<int>(static_cast<quint32>(static_cast<quint64>(file.size()) & 0xFFFFFFFFu));
}

SentOrder buildOrderFile(SQLite::Database& database, const QString& workDir, const QString& clientFileId,
                         const QString& comment, const QDateTime& moment, const QString& guid)
{
    SentOrder order;
    order.guid = guid;
    order.moment = moment;
    order.comment = comment;
    order.lines = currentOrderLines(database);
    // An empty order throws before any file is written.
    if (order.lines.empty())
        fail(QStringLiteral("Нет позиций для отправки!!!"));
    // Read now so that commitSentOrder can count the lines added after this build.
    order.lastLineId = lastLineId(database);

    std::vector<FileLine> fileLines;
    fileLines.reserve(order.lines.size());
    for (const OrderLine& l : order.lines) {
        fileLines.push_back(
            {l.code, l.price, num::valueText(l.quantity), num::valueText(l.summ), num::valueText(l.pricebs)});
        // Lines with a NULL summ add 0 to the total.
        order.total += asNumber(l.summ);
    }

    const QString written = sendingName(clientFileId, moment);
    const QString writtenPath = checkedPath(workDir, written);
    // The file is written under the plain name first, because the final name needs the byte size,
    // which is known only after writing.
    writeFile(writtenPath, fileBytes(fileLines, moment, comment, guid));
    order.size = QFileInfo(writtenPath).size();
    order.fileName = finalName(written, order.size);
    order.filePath = checkedPath(workDir, order.fileName);
    // QFile::rename does not overwrite an existing file, so a stale file with the final name is
    // removed first.
    QFile::remove(order.filePath);
    // A failed rename removes the written file, so no unnamed order file is left behind.
    if (!QFile::rename(writtenPath, order.filePath)) {
        QFile::remove(writtenPath);
        fail(QStringLiteral("Не удается переименовать файл заказа в %1").arg(order.fileName));
    }
    return order;
}

qint64 commitSentOrder(SQLite::Database& database, const SentOrder& order, const QDateTime& recorded,
                       const std::function<void()>& alsoCommit, int* changedSince)
{
    // If anything throws before commit, SQLiteCpp's Transaction rolls back every insert and delete
    // below.
    SQLite::Transaction transaction(database);
    // Both tables count, so that an archive row never shares its id with another order's lines.
    const qint64 id = database
                          .execAndGet("SELECT max(coalesce((SELECT max(id) FROM orders), 0), "
                                      "coalesce((SELECT max(id) FROM orderlist), 0)) + 1")
                          .getInt64();
    // One prepared statement serves all lines. Each pass reset()s it after exec, so it can be
    // bound again.
    SQLite::Statement line(database,
                           "INSERT INTO orders (id, Code, Name, Producer, ExpirationDate, Price, quantity, summ, "
                           "balance, prepacking, lim) VALUES (:id, :code, :name, :producer, :expiry, :price, "
                           ":quantity, :summ, :balance, :prepacking, :lim)");
    // A line changed since the sending is the operator's line now: it stays.
    SQLite::Statement remove(database, "DELETE FROM ordernow WHERE id = :id AND quantity IS :quantity");
    SQLite::Statement kept(database, "SELECT 1 FROM ordernow WHERE id = :id");
    int changed = 0;
    for (const OrderLine& l : order.lines) {
        db::bind(line, ":id", id);
        db::bind(line, ":code", l.code);
        db::bind(line, ":name", l.name);
        db::bind(line, ":producer", l.producer);
        db::bind(line, ":expiry", l.expirationDate);
        db::bind(line, ":price", l.price);
        db::bind(line, ":quantity", l.quantity);
        db::bind(line, ":summ", l.summ);
        db::bind(line, ":balance", l.balance);
        db::bind(line, ":prepacking", l.prepacking);
        db::bind(line, ":lim", l.limit.isNull() ? QVariant() : QVariant(num::valueText(l.limit)));
        line.exec();
        line.reset();
        db::bind(remove, ":id", l.lineId);
        db::bind(remove, ":quantity", l.quantity);
        // No row deleted means either the line is gone or its quantity changed. Only a line that
        // still exists counts as changed; one the operator deleted meanwhile does not.
        if (remove.exec() == 0) {
            db::bind(kept, ":id", l.lineId);
            changed += kept.executeStep() ? 1 : 0;
            kept.reset();
        }
        remove.reset();
    }
    SQLite::Statement list(database, "INSERT INTO orderlist (id, OrderDate, OrderTime, quantity, summ, status, "
                                     "message, guid) VALUES (:id, :date, :time, :quantity, :summ, :status, "
                                     ":message, :guid)");
    db::bind(list, ":id", id);
    db::bind(list, ":date", recorded.date());
    db::bind(list, ":time", recorded.time());
    // The archive's quantity is the number of lines, not the sum of their quantities.
    db::bind(list, ":quantity", qlonglong(order.lines.size()));
    // The archive keeps the total as the general number text gives it.
    db::bind(list, ":summ", num::toDouble(num::general(order.total)));
    db::bind(list, ":status", QStringLiteral("Отправлено!"));
    db::bind(list, ":message", order.comment);
    db::bind(list, ":guid", order.guid);
    list.exec();
    // Changed lines plus lines added after the build. For example, 2 changed and 1 with an id
    // above lastLineId give 3.
    if (changedSince) {
        SQLite::Statement added(database, "SELECT count(*) FROM ordernow WHERE id > :last");
        db::bind(added, ":last", order.lastLineId);
        added.executeStep();
        *changedSince = changed + added.getColumn(0).getInt();
    }
    // Runs inside the transaction, so its writes commit or roll back together with the archive.
    if (alsoCommit)
        alsoCommit();
    transaction.commit();
    return id;
}

ResentOrder buildResendFile(SQLite::Database& database, qint64 orderId, const QString& workDir,
                            const QString& clientFileId, const QDateTime& moment)
{
    QVariant message;
    QString guid;
    {
        SQLite::Statement order(database, "SELECT message, guid FROM orderlist WHERE id = :id LIMIT 1");
        db::bind(order, ":id", orderId);
        // An id missing from `orderlist` throws before any file is touched.
        if (!order.executeStep())
            fail(QStringLiteral("Заказ %1 не найден в архиве").arg(orderId));
        message = db::value(order, 0);
        guid = db::text(order, 1);
    }
    std::vector<FileLine> lines;
    {
        // The join with `price` drops archived lines whose code has left the price list, and takes
        // pricebs from the current price. Ordering by rowid keeps the archive's insertion order.
        SQLite::Statement query(database, "SELECT o.Code, o.Price, o.quantity, o.summ, p.pricebs FROM orders o "
                                          "JOIN price p ON o.Code = p.code WHERE o.id = :id ORDER BY o.rowid");
        db::bind(query, ":id", orderId);
        while (query.executeStep())
            lines.push_back({db::text(query, 0), db::text(query, 1), num::valueText(db::value(query, 2)),
                             num::valueText(db::value(query, 3)), num::valueText(db::value(query, 4))});
    }
    if (lines.empty())
        fail(QStringLiteral("В заказе %1 нет позиций из текущего прайс-листа").arg(orderId));

    ResentOrder result;
    result.fileName = resendName(clientFileId, moment.date());
    result.filePath = checkedPath(workDir, result.fileName);
    // The archived guid is reused, so the re-sent file carries the same order GUID as the first
    // sending.
    writeFile(result.filePath, fileBytes(lines, moment, repeatComment(message, moment), guid));
    result.size = QFileInfo(result.filePath).size();
    result.lines = int(lines.size());
    result.status = repeatStatus(moment);
    return result;
}

// An id with no archive row changes nothing and raises no error.
void markRepeated(SQLite::Database& database, qint64 orderId, const QString& status)
{
    SQLite::Statement update(database, "UPDATE orderlist SET status = :status WHERE id = :id");
    db::bind(update, ":status", status);
    db::bind(update, ":id", orderId);
    update.exec();
}

} // namespace orderfile
