// The price grid as the operator uses it on a full price list, each action through the window's own handler on
// a shown main window: a title click (by name, by price), and a keystroke of the name filter. References in the
// same run: the in-memory stable sort of the same keys (the RU-folded names, the prices as numbers), and one
// scan of the same folded names for the same needle. The handler is timed up to its return, which includes
// what the grid does synchronously on the model's reset; the repaint that follows in the event loop is printed
// apart (INFO), since the references draw nothing.
#include "bench/BenchSupport.h"
#include "bench/ClientSetup.h"
#include "bench/PriceData.h"

#include <QDir>

#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"

#include <QLineEdit>
#include <QTableView>
#include <numeric>

namespace
{

// The reference sort: indices by prepared keys, stable, in the click's direction.
template <class Key> void bareSort(std::vector<int>& order, const std::vector<Key>& keys, bool ascending)
{
    std::iota(order.begin(), order.end(), 0);
    if (ascending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[b] < keys[a]; });
}

int bareScan(const std::vector<QString>& folded, const QString& needle)
{
    int hits = 0;
    for (const QString& name : folded)
        hits += name.contains(needle) ? 1 : 0;
    return hits;
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    Application app(argc, argv);
    const int rows = bench::rows(argc, argv);
    bench::Installation installation;
    {
        auto database = db::open(installation.database());
        bench::prepareClientDatabase(*database, bench::priceText(rows), installation.paths.exeDir + '/');
    }
    QDir::setCurrent(installation.paths.workDir); // where the client runs
    auto form = bench::startClient(installation.paths);
    DataGrid* grid = form->priceTab.PriceTableEh;
    GridModel* model = grid->model();
    if (model->rowCount() != rows) {
        std::fprintf(stderr, "the grid shows %d rows, not %d\n", model->rowCount(), rows);
        return 1;
    }
    const int name = model->column(QStringLiteral("Наименование"));
    const int price = model->column(QStringLiteral("Цена"));

    // The same keys as the grid compares, made before the clock runs.
    std::vector<QString> names;
    std::vector<double> prices;
    for (int r = 0; r < rows; ++r) {
        names.push_back(db::foldKey(model->text(r, name)));
        prices.push_back(num::parse(model->text(r, price)).value_or(0));
    }
    std::vector<int> order(static_cast<size_t>(rows));

    const auto repaint = [&](const char* label) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            grid->view()->viewport()->update();
            times.push_back(bench::milliseconds([] { QCoreApplication::processEvents(); }));
        }
        std::printf("INFO repaint after %s: %.1f ms\n", label, bench::median(times));
    };
    const auto titleClick = [&](int column, auto& keys, const char* label) {
        // Clicks on one title alternate ascending and descending; the reference sorts the same way each time.
        // The first click on a column after the load also makes its sort keys: it is printed apart.
        bool ascending = true;
        double first = -1;
        const bench::Timing t = bench::alternate(
            8,
            [&] {
                const double ms = bench::milliseconds([&] { form->PriceTableEhTitleClick(column); });
                if (first < 0)
                    first = ms;
            },
            [&] {
                bareSort(order, keys, ascending);
                ascending = !ascending;
            },
            [] { QCoreApplication::processEvents(); });
        bench::result(QString::fromUtf8(label), t, 2.0);
        std::printf("INFO first %s, keys made: %.1f ms\n", label, first);
        repaint(label);
    };
    titleClick(name, names, "title click by name");
    titleClick(price, prices, "title click by price");

    // One keystroke from the whole list: the grid tests every row, as the reference does.
    const QString needle = QStringLiteral("рин");
    const QString folded = db::foldKey(needle);
    int hits = 0;
    const bench::Timing filter = bench::alternate(
        10, [&] { form->priceTab.FiltrEdit->setText(needle); }, [&] { hits = bareScan(names, folded); },
        [&] {
            form->priceTab.FiltrEdit->setText(QString());
            QCoreApplication::processEvents();
        });
    if (hits != grid->rowCount() && !form->priceTab.FiltrEdit->text().isEmpty())
        std::fprintf(stderr, "filter and scan disagree: %d / %d\n", grid->rowCount(), hits);
    bench::result(QStringLiteral("filter keystroke"), filter, 1.2);
    repaint("filter keystroke");
    return 0;
}
