// The local part of "Отправить заказ" for an order of 500 lines on a full price list, as the handler runs it
// (the upload left out): the current order's lines, the special items, the quantities, the order file, its
// record in the archive, and the rebuild of the current order's grid. The database is the client's own: made by
// start-up, the price list put in by the client's load. The reference runs the same code on a copy of that
// database that has the indexes by code which the joins need (price(code), ordernow(code)).
#include "bench/BenchSupport.h"
#include "bench/PriceData.h"

#include "app/exchange/OrderFile.h"
#include "app/shell/CurrentOrder.h"
#include "platform/gui/GridModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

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

// What the handler does between the operator's "Yes" and the upload, and after a good upload.
int sendLocally(SQLite::Database& database, const QString& workDir)
{
    if (orderfile::currentOrderLines(database).empty())
        return 0;
    const QString guid = orderfile::createOrderGuid();
    const QStringList special = orderfile::specialItemNames(database);
    const QStringList bad = orderfile::badQuantityNames(database);
    if (!bad.isEmpty())
        return -1;
    const orderfile::SentOrder order = orderfile::buildOrderFile(database, workDir, QStringLiteral("12345"), QString(),
                                                                 QDateTime::currentDateTime(), guid);
    QFile::remove(order.filePath);
    orderfile::commitSentOrder(database, order);
    GridModel grid;
    SQLite::Statement query(database, currentorder::orderSelect(QString()).toStdString());
    grid.load(query);
    return int(order.lines.size()) + int(special.size()) * 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = bench::rows(argc, argv);
    QTemporaryDir dir;
    const QString clientPath = dir.filePath(QStringLiteral("base.abs"));
    const QString indexedPath = dir.filePath(QStringLiteral("indexed.abs"));
    {
        auto database = db::open(clientPath);
        bench::prepareClientDatabase(*database, bench::priceText(rows), dir.path() + '/');
    }
    QFile::copy(clientPath, indexedPath);
    auto client = db::open(clientPath);
    auto indexed = db::open(indexedPath);
    db::exec(*indexed, QStringLiteral("CREATE INDEX IF NOT EXISTS price_code ON price(code)"));
    db::exec(*indexed, QStringLiteral("CREATE INDEX IF NOT EXISTS ordernow_code ON ordernow(code)"));

    int sent = 0, sentRef = 0;
    bool clientTurn = true;
    const bench::Timing t = bench::alternate(
        7, [&] { sent = sendLocally(*client, dir.path()); }, [&] { sentRef = sendLocally(*indexed, dir.path()); },
        [&] {
            fillOrder(clientTurn ? *client : *indexed, rows);
            clientTurn = !clientTurn;
        });
    if (sent != kLines || sentRef != kLines)
        std::fprintf(stderr, "sent %d and %d lines of %d\n", sent, sentRef, kLines);
    bench::result(QStringLiteral("sending 500 lines, local part"), t, 2.0);
    return 0;
}
