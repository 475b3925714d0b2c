// The local part of the price update on a full price list: inflating the downloaded stream, decoding
// Windows-1251, splitting and converting the lines, and loading them into `price` in one transaction. It is
// measured against two references in the same process: SQLite inserting the same rows, already typed, with
// one prepared statement in one transaction, and zlib inflating the same stream into memory. The ratio to
// their sum does not depend on the machine.
#include "bench/GeneratedNames.h"
#include "app/exchange/PriceList.h"
#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{

constexpr int kRows = 100000;
constexpr double kDiscount = -3.5;
constexpr double kMargin = 25;

// One row as the reference inserts it: the texts and numbers the load derives from the line.
struct Row {
    std::array<std::string, 18> texts; // every text column but the pharmacy price
    std::string pharmacy;
    double pricebs = 0;
    int jv = 0, limit = 0, mark = 0, deficit = 0;
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SQLite::Database> database;
    QByteArray plain;  // the price text, Windows-1251
    QByteArray stream; // as downloaded
    std::vector<Row> rows;

    Fixture()
    {
        database = db::open(dir.filePath("base.abs"));
        schema::createStartupTables(*database);
        QRandomGenerator random(42);
        static const QStringList forms = {"таб. 500мг №20", "р-р д/ин. 2мл №10", "капс. 20мг №30",
                                          "мазь 5% 30г",    "сироп 100мл",       "супп. рект. №10"};
        static const QStringList makers = {"Фармстандарт", "Биохимик", "Татхимфармпрепараты", "KRKA",          "Teva",
                                           "Озон",         "Вертекс",  "Гедеон Рихтер",       "O'Brien Pharma"};
        QString text;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            QStringList f(20, QStringLiteral(" "));
            f[0] = word(random) + ' ' + forms[random.bounded(forms.size())];
            f[1] = QString::number(100000 + i);
            f[2] = QStringLiteral("1");
            f[3] = QStringLiteral("%1.%2.20%3")
                       .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'))
                       .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                       .arg(25 + random.bounded(5));
            f[4] = makers[random.bounded(makers.size())];
            f[5] = QString::number(random.bounded(500));
            f[6] =
                QStringLiteral("%1.%2").arg(1 + random.bounded(5000)).arg(random.bounded(100), 2, 10, QLatin1Char('0'));
            f[7] = QStringLiteral("10");
            f[9] = QString::number(random.bounded(2));
            f[10] = QString::number(random.bounded(6));
            f[11] = QString::number(1 + random.bounded(12));
            f[15] = QString::number(4600000000000LL + i);
            f[17] = word(random);
            f[18] = QStringLiteral("0");
            f[19] = QString::number(random.bounded(50) == 0 ? 1 : 0);
            text += f.join(u';');
            text += QStringLiteral("\r\n");

            const auto prices = pricelist::linePrices(f[6], kDiscount, kMargin);
            Row row;
            const int textFields[] = {1, 0, 4, 3, 2, 5, 7, 8, 11, 12, 13, 14, 15, 16, 17};
            for (size_t t = 0; t < std::size(textFields); ++t)
                row.texts[t] = f[textFields[t]].toStdString();
            row.texts[2].erase(std::remove(row.texts[2].begin(), row.texts[2].end(), '\''), row.texts[2].end());
            row.texts[15] = prices.price.toStdString();
            row.pharmacy = prices.pharmacy->toStdString();
            row.pricebs = prices.pricebs;
            row.jv = f[9].toInt();
            row.limit = f[10].toInt();
            row.mark = f[18].toInt();
            row.deficit = f[19].toInt();
            rows.push_back(std::move(row));
        }
        plain = codepage::toCp1251(text);
        uLongf size = compressBound(uLong(plain.size()));
        stream.resize(qsizetype(size));
        compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
                  uLong(plain.size()), Z_DEFAULT_COMPRESSION);
        stream.resize(qsizetype(size));
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void writeStream() const
    {
        QFile file(path("Price.abs"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(stream);
    }

    // The whole local part, as the price update runs it after the download.
    void loadPrice() { pricelist::loadPriceStream(*database, path("Price.abs"), kDiscount, kMargin); }

    // SQLite's own floor: the same rows, already typed, one prepared statement, one transaction.
    void referenceInsert()
    {
        SQLite::Transaction transaction(*database);
        db::exec(*database, QStringLiteral("DROP TABLE IF EXISTS price"));
        schema::createPriceTable(*database);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(database->getHandle(),
                           "INSERT INTO price (code, name, producer, ExpirationDate, pack, balance, prepacking, prn, "
                           "gr, dag, dopinfo, stock, EAN, Cold, mnn, price, price_in_pharmacy, pricebs, jv, "
                           "\"limit\", mark, deficit) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                           "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)",
                           -1, &stmt, nullptr);
        for (const Row& row : rows) {
            for (int t = 0; t < 16; ++t)
                sqlite3_bind_text(stmt, t + 1, row.texts[size_t(t)].data(), int(row.texts[size_t(t)].size()),
                                  SQLITE_STATIC);
            sqlite3_bind_text(stmt, 17, row.pharmacy.data(), int(row.pharmacy.size()), SQLITE_STATIC);
            sqlite3_bind_double(stmt, 18, row.pricebs);
            sqlite3_bind_int(stmt, 19, row.jv);
            sqlite3_bind_int(stmt, 20, row.limit);
            sqlite3_bind_int(stmt, 21, row.mark);
            sqlite3_bind_int(stmt, 22, row.deficit);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        transaction.commit();
    }

    // zlib's own floor: the same stream into memory in one call.
    void referenceInflate() const
    {
        QByteArray out(plain.size(), Qt::Uninitialized);
        uLongf size = uLongf(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                   uLong(stream.size()));
        benchmark::DoNotOptimize(out.data());
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// CPU time of this thread, user and system: the machine's other load does not count, the kernel's file and
// page work for this thread does.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double millisecondsOf(const std::function<void()>& work)
{
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

// Each iteration runs the load and both references in turn, so that they share the machine's state.
void BM_PriceUpdateLocalPart(benchmark::State& state)
{
    auto& f = fixture();
    std::vector<double> whole, insert, inflate;
    for (auto _ : state) {
        state.PauseTiming();
        f.writeStream();
        state.ResumeTiming();
        whole.push_back(millisecondsOf([&] { f.loadPrice(); }));
        state.PauseTiming();
        insert.push_back(millisecondsOf([&] { f.referenceInsert(); }));
        inflate.push_back(millisecondsOf([&] { f.referenceInflate(); }));
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double w = median(whole), i = median(insert), z = median(inflate);
    state.counters["rows"] = kRows;
    state.counters["text_MB"] = double(f.plain.size()) / 1e6;
    state.counters["whole_ms"] = w;
    state.counters["ref_insert_ms"] = i;
    state.counters["ref_inflate_ms"] = z;
    state.counters["ratio_to_refs"] = w / (i + z);
    std::printf("price update, local part: %.1f ms CPU; references: insert %.1f ms + inflate %.1f ms; ratio "
                "%.2f (target 1.5)\n",
                w, i, z, w / (i + z));
}

} // namespace

BENCHMARK(BM_PriceUpdateLocalPart)->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
