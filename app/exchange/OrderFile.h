#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <vector>

namespace SQLite
{
class Database;
}

// The order file that carries the current order to the wholesaler (and an archived order again), and the
// archive rows written once the server holds the file. Nothing here transfers; the caller uploads the file
// that is built and records it only after the remote size matched.
namespace orderfile
{

// Raised when an order file cannot be built: nothing to send, a file that cannot be written, an archived
// order that is missing.
class OrderFileError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// One line of the current order as it is sent and archived.
struct OrderLine {
    qint64 lineId = 0;      // `ordernow.id`, never handed to another line
    QString code;           // Код
    QString name;           // Наименование
    QString producer;       // Производитель
    QString expirationDate; // Годен
    QString balance;        // Остаток
    QString price;          // Цена, the price list's text ("95,00")
    QVariant quantity;      // Колво
    QVariant summ;          // Сумма
    QVariant limit;         // Мин\заказ
    QString prepacking;     // Фасовка
    QVariant pricebs;       // ЦенаБС
};

// Every line of the current order whose product is still in the price list, by product name, then code. A
// line whose product has left the list is not sent and stays in the current order.
std::vector<OrderLine> currentOrderLines(SQLite::Database& database);

// Names of the products of the current order that the wholesaler marks special (`deficit` = 1), each once.
QStringList specialItemNames(SQLite::Database& database);
// Names of the products of the current order whose quantity is missing, below 1 or below the product's
// minimum order, each once. Any of them stops the sending.
QStringList badQuantityNames(SQLite::Database& database);

// The comment as the order file carries it: each CR LF, CR or LF, each tab and each ";" becomes one blank, so
// that the line keeps its nine fields and no control character reaches the server.
QString orderComment(const QString& text);
// A new order GUID in registry form: braces, upper-case hexadecimal digits.
QString createOrderGuid();

// <client>_YYYY.MM.DD_hh.mm.ss, the name while the file is written.
QString sendingName(const QString& clientFileId, const QDateTime& moment);
// The name the server gets: the written name + "@" + the size in bytes + ".zak".
QString finalName(const QString& writtenName, qint64 size);
// <client>_DD.MM.YYYY.zak, the name of a re-sent order (the same all day long).
QString resendName(const QString& clientFileId, const QDate& day);
// YYYY.MM.DD.hh.mm.ss, the stamp of a re-sending.
QString repeatStamp(const QDateTime& moment);
// The archived comment + " Повтор!" + stamp; "Повтор!" + stamp when there is none.
QString repeatComment(const QVariant& message, const QDateTime& moment);
// The archived order's status after a good re-sending: "Повтор!" + stamp.
QString repeatStatus(const QDateTime& moment);

// The size of a local file in bytes as a signed 32-bit number (its low 32 bits), -1 when it cannot be opened.
int GetFileSizes(const QString& FileName);

// An order file built from the current order, not yet recorded anywhere.
struct SentOrder {
    QString guid;
    QDateTime moment;             // of the sending, in the file's name and lines
    QString comment;              // the comment as typed, for the archive
    QString fileName;             // the final name, also the remote one
    QString filePath;             // in the working directory
    qint64 size = 0;              // bytes, as in the name
    std::vector<OrderLine> lines; // the lines sent, in file order
    double total = 0;             // sum of their Сумма
    qint64 lastLineId = 0;        // the highest line id handed out when it was built: later lines came after it
};

// Writes the order file of the current order into `workDir` (Windows-1251, CR LF after every line, nine fields
// each followed by ";") under its final name. The database is not changed. Raises OrderFileError when no line
// can be sent or the file cannot be written.
SentOrder buildOrderFile(SQLite::Database& database, const QString& workDir, const QString& clientFileId,
                         const QString& comment, const QDateTime& moment = QDateTime::currentDateTime(),
                         const QString& guid = createOrderGuid());

// Records a sent order after the server confirmed its size, in one transaction: its lines as they were sent in
// `orders` and one `orderlist` row ("Отправлено!", the `recorded` moment) under the next order id, and the sent
// lines leave the current order, each only while it still holds the quantity sent. Returns the order id.
// `alsoCommit` runs inside the same transaction, before the commit. `changedSince`, when given, gets the number of
// lines of the current order that differ from the sending: a sent line whose quantity changed since (it stays as
// it is now) and a line added after the file was built.
qint64 commitSentOrder(SQLite::Database& database, const SentOrder& order,
                       const QDateTime& recorded = QDateTime::currentDateTime(),
                       const std::function<void()>& alsoCommit = {}, int* changedSince = nullptr);

// An archived order's file for a second upload.
struct ResentOrder {
    QString fileName; // resendName(); also the remote one
    QString filePath;
    qint64 size = 0;
    int lines = 0;
    QString status; // for markRepeated() after a good upload
};

// Writes the re-send file of archived order `orderId` into `workDir`: its lines whose product is still in the
// price list, with today's base price, the repeat comment and the order's own GUID. The database is not
// changed. Raises OrderFileError when the order is missing or none of its lines can be sent.
ResentOrder buildResendFile(SQLite::Database& database, qint64 orderId, const QString& workDir,
                            const QString& clientFileId, const QDateTime& moment = QDateTime::currentDateTime());

// Sets the archived order's status.
void markRepeated(SQLite::Database& database, qint64 orderId, const QString& status);

} // namespace orderfile
