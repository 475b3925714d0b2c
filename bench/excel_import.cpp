// The direct import of an Excel order as the "Импорт" handler runs it (stamp the `config` row, read the
// workbook's two columns, look every `dag` up in the price list and add the row to `ordernow`, the progress
// moved per row), for a sheet of 65,535 order rows below its heading (the most a sheet holds), against
// SQLite's bare insert of the same rows in the same run: already typed, one prepared statement, one
// transaction. Wall time. Prints
//     RESULT Excel order import, 65535 rows <tab> project ms <tab> reference ms <tab> ratio <tab> 2.00
// and, for judging that ratio, the parts of the road:
//     INFO Excel order import, reading the workbook <tab> ms
// Options: --rows N (price list rows, 100000, as for every benchmark), --lines N (order rows, 65535), --runs N
// (5; the medians count).
#include "app/shell/OrderImport.h"
#include "app/shell/Schema.h"
#include "bench/BenchSupport.h"
#include "bench/GeneratedNames.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/formats/XlsReader.h"
#include "platform/formats/XlsWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace
{

int option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

// One order line as the reference inserts it.
struct Line {
    std::string code;
    int quantity = 0;
    double summ = 0;
};

// The price list; returns each row's price as the import reads it.
std::vector<double> insertPriceList(SQLite::Database& database, int rows, QRandomGenerator& random)
{
    std::vector<double> prices;
    SQLite::Transaction transaction(database);
    SQLite::Statement insert(database, "INSERT INTO price (code, name, producer, price, dag, EAN) "
                                       "VALUES (:code, :name, :producer, :price, :dag, :ean)");
    for (int i = 0; i < rows; ++i) {
        insert.reset();
        db::bind(insert, ":code", QString::number(100000 + i));
        db::bind(insert, ":name", word(random));
        db::bind(insert, ":producer", QStringLiteral("Фармстандарт"));
        const QString price =
            QStringLiteral("%1,%2").arg(1 + random.bounded(5000)).arg(random.bounded(100), 2, 10, QLatin1Char('0'));
        prices.push_back(num::toDouble(price));
        db::bind(insert, ":price", price);
        db::bind(insert, ":dag", QStringLiteral("D-%1").arg(i));
        db::bind(insert, ":ean", QString::number(4600000000000LL + i));
        insert.exec();
    }
    transaction.commit();
    return prices;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int priceRows = bench::rows(argc, argv);
    const int orderRows = option(argc, argv, "--lines", 65535);
    const int runs = option(argc, argv, "--runs", 5);
    QTemporaryDir dir;
    auto database = db::open(dir.filePath(QStringLiteral("base.abs")));
    schema::createStartupTables(*database);
    schema::fillConfigDefaults(*database, dir.path() + QLatin1Char('/'));
    QRandomGenerator random(11);
    const std::vector<double> prices = insertPriceList(*database, priceRows, random);

    // The order as an operator's sheet has it: the `dag`, a name, the quantity; a tenth of the rows name no
    // product of the list.
    const QString file = dir.filePath(QStringLiteral("order.xls"));
    std::vector<Line> lines;
    {
        xls::Writer writer({QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Количество")});
        for (int i = 0; i < orderRows; ++i) {
            const bool listed = random.bounded(10) != 0;
            const int product = int(random.bounded(priceRows));
            const QString dag = listed ? QStringLiteral("D-%1").arg(product) : QStringLiteral("X-%1").arg(i);
            const int quantity = 1 + random.bounded(20);
            writer.addRow({dag, word(random), quantity});
            if (listed)
                lines.push_back({std::to_string(100000 + product), quantity, prices[size_t(product)] * quantity});
        }
        writer.save(file);
    }

    const auto empty = [&] { db::exec(*database, QStringLiteral("DELETE FROM ordernow")); };
    int added = 0;
    int progressed = 0;
    const bench::Timing t = bench::alternate(
        runs,
        [&] {
            orderimport::stamp(*database, QDateTime::currentDateTime());
            const xls::Sheet sheet = xls::readSheet(file, orderimport::kSheetColumns);
            added = orderimport::addSheetRows(*database, sheet, [&](int row) { progressed = row; });
        },
        [&] {
            SQLite::Transaction transaction(*database);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(database->getHandle(), "INSERT INTO ordernow (code, quantity, summ) VALUES (?1, ?2, ?3)",
                               -1, &insert, nullptr);
            for (const Line& line : lines) {
                sqlite3_bind_text(insert, 1, line.code.data(), int(line.code.size()), SQLITE_STATIC);
                sqlite3_bind_int(insert, 2, line.quantity);
                sqlite3_bind_double(insert, 3, line.summ);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            transaction.commit();
        },
        empty);
    if (added != int(lines.size()) || progressed != orderRows) {
        std::fprintf(stderr, "the import added %d rows, not %zu\n", added, lines.size());
        return 1;
    }
    bench::result(QStringLiteral("Excel order import, %1 rows").arg(orderRows), t, 2.0);

    std::vector<double> reading;
    for (int run = 0; run < runs; ++run)
        reading.push_back(bench::milliseconds([&] { (void)xls::readSheet(file, orderimport::kSheetColumns); }));
    std::printf("INFO Excel order import, reading the workbook\t%.1f\n", bench::median(reading));
    return 0;
}
