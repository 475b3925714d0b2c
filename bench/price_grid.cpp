// The price grid as the operator uses it on a full price list, each action through the window's own handler on
// a shown main window, timed where the operator waits for it:
// - a title click, by name and by price: a later click on a column (clicks on one title alternate ascending and
//   descending), the first click on the column after a load (the list loaded anew by GeneratePrice, untimed,
//   before each), and a click after a product was put into the current order (by a double click, its order
//   window closed at once);
// - a keystroke of the name filter from the whole list: a later one, and the first one after a load.
// References in the same run: the in-memory stable sort of the same rows by their keys, the keys made before the
// clock for a later click and by the reference itself, from the stored texts, for the first click (the names
// folded, the prices read as numbers); one scan of the same folded names for the same needle. The handler is
// timed up to its return, which includes what the grid does synchronously on the model's reset; the repaint that
// follows in the event loop is printed apart (INFO), since the references draw nothing.
#include "bench/BenchSupport.h"
#include "bench/ClientSetup.h"
#include "bench/PriceData.h"

#include <QDir>

#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <charconv>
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

// The keys the reference makes for a first click: the stored names folded, the stored prices ("95,00") read.
std::vector<QString> foldedNames(const std::vector<std::string>& names)
{
    std::vector<QString> keys;
    keys.reserve(names.size());
    for (const std::string& n : names)
        keys.push_back(db::foldKey(QString::fromUtf8(n.data(), qsizetype(n.size()))));
    return keys;
}

std::vector<double> readPrices(const std::vector<std::string>& prices)
{
    std::vector<double> keys;
    keys.reserve(prices.size());
    std::string text;
    for (const std::string& p : prices) {
        text = p;
        std::replace(text.begin(), text.end(), ',', '.');
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        keys.push_back(v);
    }
    return keys;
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
    DataGrid* grid = bench::control<DataGrid>(*form, "PriceTableEh");
    GridModel* model = grid->model();
    if (model->rowCount() != rows) {
        std::fprintf(stderr, "the grid shows %d rows, not %d\n", model->rowCount(), rows);
        return 1;
    }
    const int name = model->column(QStringLiteral("Наименование"));
    const int price = model->column(QStringLiteral("Цена"));
    const int code = model->column(QStringLiteral("Код"));

    // The stored texts, and the keys the grid compares, taken before the clock runs.
    std::vector<std::string> storedNames, storedPrices;
    for (int r = 0; r < rows; ++r) {
        storedNames.push_back(model->text(r, name).toStdString());
        storedPrices.push_back(model->text(r, price).toStdString());
    }
    const std::vector<QString> names = foldedNames(storedNames);
    const std::vector<double> prices = readPrices(storedPrices);
    std::vector<int> order(static_cast<size_t>(rows));

    // The grid's order after a click is the reference's (rows by their codes, 100000 + the row of load).
    const auto agree = [&](const char* label) {
        for (int r = 0; r < rows; r += std::max(1, rows / 1000))
            if (model->text(r, code).toInt() - 100000 != order[size_t(r)]) {
                std::fprintf(stderr, "%s: the grid and the reference disagree at row %d: %s %s / %d %s\n", label, r,
                             qUtf8Printable(model->text(r, code)), qUtf8Printable(model->text(r, name)),
                             order[size_t(r)], storedNames[size_t(order[size_t(r)])].c_str());
                return;
            }
    };
    const auto repaint = [&](const char* label) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            grid->view()->viewport()->update();
            times.push_back(bench::milliseconds([] { QCoreApplication::processEvents(); }));
        }
        std::printf("INFO repaint after %s: %.1f ms\n", label, bench::median(times));
    };
    const auto reload = [&] {
        form->priceTab().GeneratePrice(QString());
        QCoreApplication::processEvents();
    };
    // A product put into the current order as the operator does it: a double click, its window closed at once.
    int added = 0;
    const auto addProduct = [&] {
        grid->setCurrentRow((added++ * 7919) % rows);
        QTimer::singleShot(0, [] {
            if (QWidget* window = QApplication::activeModalWidget())
                window->close();
        });
        form->priceTab().PriceTableEhDblClick();
        QCoreApplication::processEvents();
    };

    const auto titleClicks = [&](int column, const auto& keys, const auto& makeKeys, const char* label) {
        const QString what = QString::fromUtf8(label);
        // Later clicks: the column is sorted once before, so that each click only turns its direction.
        reload();
        form->priceTab().PriceTableEhTitleClick(column);
        bool ascending = false;
        const bench::Timing later = bench::alternate(
            8, [&] { form->priceTab().PriceTableEhTitleClick(column); },
            [&] {
                bareSort(order, keys, ascending);
                ascending = !ascending;
            },
            [] { QCoreApplication::processEvents(); }, std::function<void()>());
        agree(label);
        bench::result(what, later, 1.2);
        repaint(label);

        // The first click after a load: the grid makes its keys for the column (unless the load made them), the
        // reference makes its own.
        const bench::Timing first = bench::alternate(
            5, [&] { form->priceTab().PriceTableEhTitleClick(column); }, [&] { bareSort(order, makeKeys(), true); },
            reload, std::function<void()>());
        agree(label);
        bench::result(QStringLiteral("first %1 after a load").arg(what), first, 1.2);

        // After a product was put into the order: nothing in the price list changed.
        reload();
        form->priceTab().PriceTableEhTitleClick(column);
        ascending = false;
        const quint64 loads = form->priceTab().priceLoads;
        const bench::Timing afterOrder = bench::alternate(
            5, [&] { form->priceTab().PriceTableEhTitleClick(column); },
            [&] {
                bareSort(order, keys, ascending);
                ascending = !ascending;
            },
            addProduct, std::function<void()>());
        if (form->priceTab().priceLoads != loads)
            std::fprintf(stderr, "%s after an order change loaded the list %llu times\n", label,
                         static_cast<unsigned long long>(form->priceTab().priceLoads - loads));
        agree(label);
        bench::result(QStringLiteral("%1 after adding a product").arg(what), afterOrder, 1.2);
    };
    titleClicks(
        name, names, [&] { return foldedNames(storedNames); }, "title click by name");
    titleClicks(
        price, prices, [&] { return readPrices(storedPrices); }, "title click by price");

    // One keystroke from the whole list: the grid tests every row, as the reference does.
    reload();
    const QString needle = QStringLiteral("рин");
    const QString folded = db::foldKey(needle);
    int hits = 0;
    QLineEdit* filter = bench::control<QLineEdit>(*form, "FiltrEdit");
    const auto clearFilter = [&] {
        filter->setText(QString());
        QCoreApplication::processEvents();
    };
    const auto keystroke = [&] { filter->setText(needle); };
    const auto scan = [&] { hits = bareScan(names, folded); };
    const auto checkHits = [&] {
        if (hits != grid->rowCount())
            std::fprintf(stderr, "filter and scan disagree: %d / %d\n", grid->rowCount(), hits);
    };
    const bench::Timing later = bench::alternate(10, keystroke, scan, clearFilter, std::function<void()>());
    checkHits();
    bench::result(QStringLiteral("filter keystroke"), later, 1.2);
    repaint("filter keystroke");
    const bench::Timing first = bench::alternate(
        5, keystroke, scan,
        [&] {
            clearFilter();
            reload();
        },
        std::function<void()>());
    checkHits();
    bench::result(QStringLiteral("first filter keystroke after a load"), first, 1.2);
    return 0;
}
