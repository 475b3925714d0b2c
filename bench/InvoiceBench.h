#pragma once

// What the invoice benchmarks share: a database with a price list of `--rows` rows and earlier invoices, an
// invoice file as the server sends it, the thread's CPU clock, and the result line bench/run collects.

#include "app/shell/Schema.h"
#include "bench/GeneratedNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace invoicebench
{

constexpr int kInvoiceLines = 2000;
constexpr int kEarlierInvoices = 20;

// `--rows N` (100000 unless given), taken out of the arguments so that the benchmark library does not see it.
inline int takeRowsArgument(int& argc, char** argv)
{
    int rows = 100000;
    for (int i = 1; i < argc; ++i) {
        const bool joined = std::strncmp(argv[i], "--rows=", 7) == 0;
        if (!joined && (std::strcmp(argv[i], "--rows") != 0 || i + 1 >= argc))
            continue;
        rows = std::max(1, std::atoi(joined ? argv[i] + 7 : argv[i + 1]));
        const int taken = joined ? 1 : 2;
        for (int j = i; j + taken < argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        break;
    }
    return rows;
}

// CPU time of this thread, user and system: the machine's other load does not count.
inline double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double millisecondsOf(const std::function<void()>& work)
{
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The line bench/run collects: action, project ms, reference ms, ratio, target.
inline void printResult(const char* action, double project, double reference, double target)
{
    std::printf("RESULT %s\t%.1f\t%.1f\t%.2f\t%.1f\n", action, project, reference, project / reference, target);
    std::fflush(stdout);
}

// One invoice file of `lines` lines (TAB-separated, 31 fields, Windows-1251, CR LF), document `doc`. One code in
// eight comes twice, as a product of two series does.
inline QByteArray invoiceFile(const QString& doc, int lines, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text;
    for (int i = 0; i < lines; ++i) {
        QStringList f(31, QString());
        const double producer = 1 + random.bounded(500000) / 100.0;
        const double price = producer * 1.1;
        const int quantity = 1 + random.bounded(20);
        f[0] = doc;
        f[1] = QString::number(100000 + (i % 8 == 7 ? i - 1 : i));
        f[2] = QStringLiteral("05.03.2024");
        f[3] = word(random) + QStringLiteral(" таб. 500мг №20");
        f[4] = QStringLiteral("Фармстандарт");
        f[5] = QString::number(price, 'f', 2);
        f[6] = QString::number(quantity);
        f[7] = QString::number(price * quantity, 'f', 2);
        f[8] = QStringLiteral("01.12.2027");
        f[9] = QString::number(4600000000000LL + i);
        f[10] = QStringLiteral("S-%1").arg(i);
        f[11] = QStringLiteral("РОСС RU.0001.%1").arg(i);
        f[12] = QString::number(producer * 1.05, 'f', 2);
        f[13] = QString::number(random.bounded(2));
        f[14] = QString::number(producer * 1.1, 'f', 2);
        f[15] = QString::number(producer, 'f', 2);
        f[16] = QString::number(producer, 'f', 2);
        f[17] = QStringLiteral("10");
        f[18] = QString::number(producer * quantity * 0.1, 'f', 2);
        f[19] = QString::number(price * quantity, 'f', 2);
        f[20] = f[21] = f[22] = QStringLiteral(" ");
        f[23] = QStringLiteral("10130000/050324/0001");
        f[24] = QStringLiteral("Д-7");
        f[25] = QStringLiteral("01.02.2024");
        f[26] = QStringLiteral("06.03.2024");
        f[27] = QStringLiteral("30 дней");
        f[28] = QStringLiteral("Поставщик");
        f[29] = QString();
        f[30] = QStringLiteral("Россия");
        text += f.join(u'\t');
        text += QStringLiteral("\r\n");
    }
    return codepage::toCp1251(text);
}

// The client's database: the start-up tables, a price list of `priceRows` rows, a config row, and earlier
// invoices in `Bills` and `margin` (as a pharmacy's history holds them).
struct Database {
    QTemporaryDir dir;
    std::unique_ptr<SQLite::Database> database;

    explicit Database(int priceRows)
    {
        database = db::open(dir.filePath("base.abs"));
        schema::createStartupTables(*database);
        schema::applyUpgrades(*database);
        schema::createPriceTable(*database);
        db::exec(*database, QStringLiteral("INSERT INTO config (m50, o50d500, o500, jvtype, percent, rounding, "
                                           "rprice) VALUES (25, 20, 15, 3, 20, 0, 4)"));
        QRandomGenerator random(7);
        SQLite::Transaction transaction(*database);
        SQLite::Statement price(*database, "INSERT INTO price (code, name, producer, price, pricebs) "
                                           "VALUES (?1, ?2, 'Фармстандарт', ?3, ?4)");
        for (int i = 0; i < priceRows; ++i) {
            price.reset();
            price.bind(1, std::to_string(100000 + i));
            price.bind(2, word(random).toStdString());
            const double value = 1 + random.bounded(500000) / 100.0;
            price.bind(3, std::to_string(value));
            price.bind(4, value);
            price.exec();
        }
        SQLite::Statement bill(*database, "INSERT INTO Bills (producer, doc, data, code, name, price, quantity, "
                                          "summ, jnvl, PriceManufacturer, PriceManufacturerNDS, PriceProducer, "
                                          "cennik_counts) VALUES ('Поставщик', ?1, '2024-01-01', ?2, ?3, ?4, 1, ?4, "
                                          "0, ?4, ?4, ?4, 1)");
        SQLite::Statement margin(*database, "INSERT INTO margin (doc, code, producer) VALUES (?1, ?2, 'Поставщик')");
        for (int d = 0; d < kEarlierInvoices; ++d) {
            const std::string doc = "E-" + std::to_string(d);
            for (int i = 0; i < kInvoiceLines; ++i) {
                const std::string code = std::to_string(100000 + random.bounded(priceRows));
                bill.reset();
                bill.bind(1, doc);
                bill.bind(2, code);
                bill.bind(3, word(random).toStdString());
                bill.bind(4, 1 + random.bounded(500000) / 100.0);
                bill.exec();
                margin.reset();
                margin.bind(1, doc);
                margin.bind(2, code);
                margin.exec();
            }
        }
        transaction.commit();
    }

    QString write(const char* name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
};

// Each iteration puts the database back (untimed), runs the client's road, puts it back again and runs the
// reference, so that both share the machine's state; prints the medians and the result line.
template <class Fixture>
void sideBySide(benchmark::State& state, Fixture& f, int rows, const char* action, const char* referenceText,
                double target)
{
    std::vector<double> project, reference;
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        project.push_back(millisecondsOf([&] { f.project(); }));
        state.PauseTiming();
        f.reset();
        reference.push_back(millisecondsOf([&] { f.reference(); }));
        state.ResumeTiming();
    }
    const double p = median(project), r = median(reference);
    state.counters["price_rows"] = rows;
    state.counters["project_ms"] = p;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = p / r;
    std::printf("%s, %d price rows: %.1f ms CPU; reference (%s) %.1f ms; ratio %.2f (target %.1f)\n", action, rows, p,
                referenceText, r, p / r, target);
    printResult(action, p, r, target);
}

// The programs' main: `--rows N` into `rows`, then the benchmark library's own arguments.
inline int benchmarkMain(int argc, char** argv, int& rows)
{
    rows = takeRowsArgument(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace invoicebench
