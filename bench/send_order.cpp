// The local part of "Отправить заказ" for an order of 500 lines on a full price list, as the handler runs it (the
// upload and the server's confirmation left out): the check of the order (its lines, the special items, the
// quantities), the records left for settling, the lines again, the order file, its record in the outbox, the
// archive and the removal of the lines with the record, and the rebuild of the current order's grid. The database
// is the client's own: made by start-up (with its indexes), the price list put in by the client's load. The
// reference, in the same run, does the same work in direct SQL on a copy of that database: the same joins read,
// the file's lines written with the C library, one record inserted, one INSERT ... SELECT into the archive and one
// DELETE of the lines in a transaction, and the grid's rows read into plain arrays (bench/BareRows.h).
#include "bench/BareRows.h"
#include "bench/BenchSupport.h"
#include "bench/PriceData.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/OrderFile.h"
#include "app/exchange/OrderSending.h"
#include "app/exchange/Outbox.h"
#include "app/shell/CurrentOrder.h"
#include "platform/gui/GridModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace
{

constexpr int kLines = 500;

// The current order: 500 products spread over the list, each with a quantity above any minimum.
void fillOrder(SQLite::Database& database, int rows)
{
    db::exec(database, QStringLiteral("DELETE FROM ordernow"));
    SQLite::Transaction transaction(database);
    SQLite::Statement insert(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:c, 10, 100.0)");
    for (int i = 0; i < kLines; ++i) {
        insert.reset();
        db::bind(insert, ":c", QString::number(100000 + qint64(i) * rows / kLines));
        insert.exec();
    }
    transaction.commit();
}

// The handler's road between the operator's "Yes" and the upload, and after a confirmed upload.
int sendLocally(SQLite::Database& database, const QString& workDir)
{
    exchange::Callbacks callbacks;
    if (!ordersending::checkOrder(database, callbacks, [](auto&&...) { return true; }))
        return -1;
    if (!outbox::pending(database, QStringLiteral("ftp")).empty())
        return -1;
    if (orderfile::currentOrderLines(database).empty())
        return 0;
    const orderfile::SentOrder order =
        orderfile::buildOrderFile(database, workDir, QStringLiteral("12345"), QString(), QDateTime::currentDateTime());
    const qint64 record = outbox::record(database, QStringLiteral("ftp"), order);
    QFile::remove(order.filePath);
    outbox::commit(database, record, order);
    GridModel grid;
    SQLite::Statement query(database, currentorder::orderSelect(QString()).toStdString());
    grid.load(query);
    return int(order.lines.size());
}

const char* const kLinesSql = "SELECT z.rowid, z.code, p.name, p.producer, p.ExpirationDate, p.balance, p.price, "
                              "z.quantity, z.summ, p.\"limit\", p.prepacking, p.pricebs FROM ordernow z JOIN price p "
                              "ON z.code = p.code ORDER BY p.name COLLATE RU, z.code, z.rowid";

// Runs `sql` and hands each row to `row`; the number of rows.
template <class Row> int each(sqlite3* db, const char* sql, Row row)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    int n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        row(stmt);
        ++n;
    }
    sqlite3_finalize(stmt);
    return n;
}

std::string columnText(sqlite3_stmt* stmt, int c)
{
    const unsigned char* text = sqlite3_column_text(stmt, c);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt, c))) : "";
}

// The same work in direct SQL.
int sendBare(sqlite3* db, const std::string& workDir, const std::string& gridSql)
{
    if (each(db, kLinesSql, [](sqlite3_stmt*) {}) == 0)
        return 0;
    int special = 0;
    each(db,
         "SELECT DISTINCT p.name FROM ordernow z JOIN price p ON z.code = p.code WHERE p.deficit = 1 "
         "ORDER BY p.name COLLATE RU",
         [&](sqlite3_stmt*) { ++special; });
    const int bad = each(db,
                         "SELECT DISTINCT p.name FROM ordernow z JOIN price p ON z.code = p.code WHERE "
                         "coalesce(z.quantity, 0) < 1 OR z.quantity < p.\"limit\" ORDER BY p.name COLLATE RU",
                         [](sqlite3_stmt*) {});
    if (bad > 0)
        return -1;
    // The file and the record of the lines sent.
    std::string file, record = "[";
    const int lines = each(db, kLinesSql, [&](sqlite3_stmt* s) {
        const std::string code = columnText(s, 1), price = columnText(s, 6), quantity = columnText(s, 7),
                          summ = columnText(s, 8), pricebs = columnText(s, 11);
        file += code + ';' + price + ';' + quantity + ';' + summ + ';' + pricebs + ";01.01.2030;12.00.00;;{guid};\r\n";
        record += "{\"code\":\"" + code + "\",\"name\":\"" + columnText(s, 2) + "\",\"quantity\":" + quantity + "},";
    });
    record += "]";
    const std::string path = workDir + "/bare.zak";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO outbox (transport, remote, size, guid, lines) VALUES ('ftp', 'bare.zak', ?1, "
                       "'{guid}', ?2)",
                       -1, &insert, nullptr);
    sqlite3_bind_int64(insert, 1, sqlite3_int64(file.size()));
    sqlite3_bind_text(insert, 2, record.data(), int(record.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    const sqlite3_int64 recordId = sqlite3_last_insert_rowid(db);
    std::remove(path.c_str());
    // The archive, the lines gone and the record with them, in one transaction.
    const std::string commit =
        "BEGIN; INSERT INTO orders (id, Code, Name, Producer, ExpirationDate, Price, quantity, summ, balance, "
        "prepacking, lim) SELECT (SELECT coalesce(max(id), 0) + 1 FROM orderlist), z.code, p.name, p.producer, "
        "p.ExpirationDate, p.price, z.quantity, z.summ, p.balance, p.prepacking, p.\"limit\" FROM ordernow z JOIN "
        "price p ON z.code = p.code ORDER BY p.name COLLATE RU, z.code, z.rowid; "
        "INSERT INTO orderlist (id, OrderDate, OrderTime, quantity, summ, status, guid) SELECT coalesce(max(id), 0) "
        "+ 1, '2030-01-01', '12:00:00', " +
        std::to_string(lines) +
        ", 5000, 'Отправлено!', '{guid}' FROM orderlist; DELETE FROM ordernow WHERE rowid IN (SELECT z.rowid FROM "
        "ordernow z JOIN price p ON "
        "z.code = p.code); "
        "DELETE FROM outbox WHERE rowid = " +
        std::to_string(recordId) + "; COMMIT";
    sqlite3_exec(db, commit.c_str(), nullptr, nullptr, nullptr);
    bench::BareRows grid;
    grid.read(db, gridSql.c_str());
    return lines + special * 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = bench::rows(argc, argv);
    QTemporaryDir dir;
    const QString clientPath = dir.filePath(QStringLiteral("base.abs"));
    const QString barePath = dir.filePath(QStringLiteral("bare.abs"));
    {
        auto database = db::open(clientPath);
        bench::prepareClientDatabase(*database, bench::priceText(rows), dir.path() + '/');
    }
    QFile::copy(clientPath, barePath);
    auto client = db::open(clientPath);
    auto bare = db::open(barePath); // with the client's collation, which the joins' order needs
    for (const char* index : {"price_code", "ordernow_code"})
        if (client->execAndGet(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + index + "'")
                .getInt() != 1)
            std::fprintf(stderr, "the client's database lacks %s\n", index);

    const std::string gridSql = currentorder::orderSelect(QString()).toStdString();
    const std::string workDir = dir.path().toStdString();
    int sent = 0, sentBare = 0;
    bool clientTurn = true;
    const bench::Timing t = bench::alternate(
        7, [&] { sent = sendLocally(*client, dir.path()); },
        [&] { sentBare = sendBare(bare->getHandle(), workDir, gridSql); },
        [&] {
            fillOrder(clientTurn ? *client : *bare, rows);
            clientTurn = !clientTurn;
        });
    const int archived = bare->execAndGet("SELECT count(*) FROM orders").getInt();
    if (sent != kLines || sentBare != kLines || archived != 7 * kLines)
        std::fprintf(stderr, "sent %d and %d lines of %d, %d archived bare\n", sent, sentBare, kLines, archived);
    bench::result(QStringLiteral("sending 500 lines, local part"), t, 2.0);
    return 0;
}
