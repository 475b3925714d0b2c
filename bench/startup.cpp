// Start-up to the shown main window on a database that holds the price list, as the client's entry runs it:
// the application object, the main window (whose creation runs the start-up steps), its dialogs, show (which
// loads the price grid), and the events that showing posts. The reference, in the same run: a bare Qt window
// shown the same way plus a raw select of the same rows, every column of every row read. Each start is a fresh
// process, timed from the start of main to the shown window; starts of both kinds alternate.
#include "bench/BenchSupport.h"
#include "bench/ClientSetup.h"
#include "bench/PriceData.h"

#include "app/shell/PriceQuery.h"
#include "platform/gui/DataGrid.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QWidget>
#include <chrono>
#include <sqlite3.h>

namespace
{

double sinceStart(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int projectStart(int argc, char** argv, const AppPaths& paths, std::chrono::steady_clock::time_point start)
{
    Application app(argc, argv);
    secrets::setKeyFile(paths.exeDir + QStringLiteral("/../secret.key"));
    setErrorBoxSink([](const QString& text) { std::fprintf(stderr, "error box: %s\n", qUtf8Printable(text)); });
    setMessageSink([](const QString&) {});
    auto form = bench::startClient(paths);
    const double ms = sinceStart(start);
    std::printf("MS %.3f %d\n", ms, form->priceTab.PriceTableEh->rowCount());
    return 0;
}

int referenceStart(int argc, char** argv, const QString& database, std::chrono::steady_clock::time_point start)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, price::priceSelect(true, {}).toUtf8().constData(), -1, &stmt, nullptr);
    int rows = 0;
    size_t bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(stmt, c);
            bytes += text ? size_t(sqlite3_column_bytes(stmt, c)) : 0;
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    const double ms = sinceStart(start);
    std::printf("MS %.3f %d %zu\n", ms, rows, bytes);
    return 0;
}

// Runs this program once as one kind of start and returns its time.
double startOnce(const QString& kind, const QStringList& arguments)
{
    return bench::childValue(QStringList{QStringLiteral("--start"), kind} + arguments, "MS ");
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    bench::useOffscreenPlatform();
    for (int i = 1; i + 2 < argc; ++i) {
        if (std::strcmp(argv[i], "--start") != 0)
            continue;
        if (std::strcmp(argv[i + 1], "project") == 0 && i + 3 < argc)
            return projectStart(
                argc, argv, AppPaths{QString::fromLocal8Bit(argv[i + 2]), QString::fromLocal8Bit(argv[i + 3])}, start);
        return referenceStart(argc, argv, QString::fromLocal8Bit(argv[i + 2]), start);
    }

    QCoreApplication app(argc, argv);
    const int rows = bench::rows(argc, argv);
    bench::Installation installation;
    {
        auto database = db::open(installation.database());
        bench::prepareClientDatabase(*database, bench::priceText(rows), installation.paths.exeDir + '/');
    }
    // The client runs in its working directory, as the pharmacy's shortcut starts it.
    QDir::setCurrent(installation.paths.workDir);
    // The first start writes Config.ini; every timed start finds it, as on the pharmacy's machine.
    startOnce(QStringLiteral("project"), {installation.paths.exeDir, installation.paths.workDir});
    std::vector<double> project, reference;
    for (int i = 0; i < 5; ++i) {
        project.push_back(
            startOnce(QStringLiteral("project"), {installation.paths.exeDir, installation.paths.workDir}));
        reference.push_back(startOnce(QStringLiteral("reference"), {installation.database()}));
    }
    bench::result(QStringLiteral("start-up to the shown window"), bench::median(project), bench::median(reference),
                  1.3);
    return 0;
}
