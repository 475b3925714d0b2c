// The price grid as the operator uses it on a full price list: the build of its rows from the database, a
// keystroke of the name filter, and a title-click sort. The filter is measured against a bare scan over the
// same case-folded names in the same process, so the ratio does not depend on the machine.
#include "bench/GeneratedNames.h"
#include "app/shell/PriceQuery.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace
{

constexpr int kRows = 100000;

// Resident memory of the process from the kernel's own accounting: "VmHWM:" the peak, "VmRSS:" now.
double megabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}
double peakMegabytes()
{
    return megabytes("VmHWM:");
}

// One database with a price list of kRows generated lines, made once per run.
struct PriceFixture {
    QTemporaryDir dir;
    std::unique_ptr<SQLite::Database> database;

    PriceFixture()
    {
        database = db::open(dir.filePath("base.abs"));
        schema::createStartupTables(*database);
        schema::fillConfigDefaults(*database, dir.path() + "/");
        QRandomGenerator random(42);
        static const QStringList forms = {"таб. 500мг №20", "р-р д/ин. 2мл №10", "капс. 20мг №30",
                                          "мазь 5% 30г",    "сироп 100мл",       "супп. рект. №10"};
        static const QStringList makers = {"Фармстандарт", "Биохимик", "Татхимфармпрепараты", "KRKA", "Teva",
                                           "Озон",         "Вертекс",  "Гедеон Рихтер"};
        SQLite::Transaction transaction(*database);
        SQLite::Statement insert(*database,
                                 "INSERT INTO price (code, name, producer, price, ExpirationDate, pack, balance, "
                                 "prepacking, prn, jv, \"limit\", gr, pricebs, price_in_pharmacy, dopinfo, stock, EAN, "
                                 "Cold, mnn, mark, deficit) VALUES (:code, :name, :producer, :price, :exp, '1', "
                                 ":balance, '10', ' ', :jv, 0, :gr, 1.0, :pp, ' ', ' ', :ean, ' ', :mnn, 0, 0)");
        for (int i = 0; i < kRows; ++i) {
            insert.reset();
            db::bind(insert, ":code", QString::number(100000 + i));
            db::bind(insert, ":name", word(random) + ' ' + forms[random.bounded(forms.size())]);
            db::bind(insert, ":producer", makers[random.bounded(makers.size())]);
            const QString price =
                QStringLiteral("%1,%2").arg(random.bounded(5000)).arg(random.bounded(100), 2, 10, QLatin1Char('0'));
            db::bind(insert, ":price", price);
            db::bind(insert, ":pp", price);
            db::bind(insert, ":exp",
                     QStringLiteral("%1.%2.20%3")
                         .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'))
                         .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                         .arg(25 + random.bounded(5)));
            db::bind(insert, ":balance", QString::number(random.bounded(500)));
            db::bind(insert, ":jv", int(random.bounded(2)));
            db::bind(insert, ":gr", QString::number(1 + random.bounded(12)));
            db::bind(insert, ":ean", QString::number(4600000000000LL + i));
            db::bind(insert, ":mnn", word(random));
            insert.exec();
        }
        transaction.commit();
    }

    void load(GridModel& model)
    {
        price::configureSortKinds(model);
        SQLite::Statement query(*database, price::priceSelect(price::hasPharmacyPrice(*database), {}).toStdString());
        model.load(query);
    }
};

PriceFixture& fixture()
{
    static PriceFixture instance;
    return instance;
}

void BM_BuildPriceGrid(benchmark::State& state)
{
    auto& f = fixture();
    double modelMb = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        GridModel model;
        f.load(model);
        modelMb = double(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = kRows;
    state.counters["model_MB"] = modelMb;
    state.counters["peak_MB"] = peakMegabytes();
}

// What any filter has to do at least: one pass over the folded names.
int bareScan(const std::vector<QString>& folded, const QString& needle)
{
    int hits = 0;
    for (const QString& name : folded)
        hits += name.contains(needle) ? 1 : 0;
    return hits;
}

void BM_BareScan(benchmark::State& state)
{
    auto& f = fixture();
    GridModel model;
    f.load(model);
    std::vector<QString> folded;
    for (int r = 0; r < model.rowCount(); ++r)
        folded.push_back(db::foldKey(model.text(r, 1)));
    const QString needles[] = {db::foldKey(u"рин"), db::foldKey(u"ас")};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bareScan(folded, needles[i++ % 2]));
}

void BM_FilterKeystroke(benchmark::State& state)
{
    auto& f = fixture();
    GridModel model;
    f.load(model);
    const int name = model.column("Наименование");
    model.setFilter(name, "а"); // the folded keys are made once per load, on first use
    model.setFilter(name, "");

    std::vector<QString> folded;
    folded.reserve(size_t(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r)
        folded.push_back(db::foldKey(model.text(r, name)));
    const auto scanStart = std::chrono::steady_clock::now();
    constexpr int kScans = 20;
    for (int i = 0; i < kScans; ++i)
        benchmark::DoNotOptimize(bareScan(folded, i % 2 ? QStringLiteral("рин") : QStringLiteral("ас")));
    const double scanMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - scanStart).count() / kScans;

    // The operator types "ри", "рин", then deletes back, as in a real search.
    const QString typed[] = {QStringLiteral("Р"), QStringLiteral("Ри"), QStringLiteral("РИН"), QStringLiteral("ри"),
                             QStringLiteral("")};
    int i = 0;
    double filterMs = 0;
    double perText[5] = {};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        model.setFilter(name, typed[i % 5]);
        benchmark::DoNotOptimize(model.rowCount());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        filterMs += ms;
        perText[i++ % 5] += ms;
    }
    const double rounds = double(state.iterations()) / 5.0;
    state.counters["narrow_ms"] = (perText[1] + perText[2]) / 2.0 / rounds;
    state.counters["widen_ms"] = (perText[0] + perText[3]) / 2.0 / rounds;
    state.counters["all_rows_ms"] = perText[4] / rounds;
    state.counters["scan_ms"] = scanMs;
    state.counters["filter_ms"] = filterMs / double(state.iterations());
    state.counters["filter_vs_scan"] = filterMs / double(state.iterations()) / scanMs;
    state.counters["model_MB"] = double(mallinfo2().uordblks) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_SortByTitle(benchmark::State& state)
{
    auto& f = fixture();
    GridModel model;
    f.load(model);
    const char* columns[] = {"Наименование", "Цена", "Годен", "Наименование"};
    int i = 0;
    for (auto _ : state) {
        const int column = model.column(columns[i % 4]);
        model.sort(column, i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        ++i;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_BuildPriceGrid)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
