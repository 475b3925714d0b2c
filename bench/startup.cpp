// Start-up to the shown main window on a database that holds the price list, as the client's entry runs it:
// the application object, the main window (whose creation runs the start-up steps), its dialogs, show (which
// loads the price grid), and the events that showing posts. The reference, in the same run: a bare Qt window
// shown the same way plus a select of the same rows whose every cell is read as SQLite stores it and kept in plain
// arrays, as a grid holds its rows (bench/BareRows.h). Each start is a fresh process, timed from the start of main
// to the shown window; starts of both kinds alternate. Printed apart (INFO): the same bare start that reads the
// rows without keeping them.
#include "bench/BareRows.h"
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
    std::printf("MS %.3f %d\n", ms, bench::control<DataGrid>(*form, "PriceTableEh")->rowCount());
    return 0;
}

int referenceStart(int argc, char** argv, const QString& database, bool keep,
                   std::chrono::steady_clock::time_point start)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = price::priceSelect(true, {}).toUtf8();
    int rows = 0;
    bench::BareRows kept;
    if (keep) {
        rows = kept.read(db, sql.constData());
    } else {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        size_t sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                sqlite3_value* value = sqlite3_column_value(stmt, c);
                if (sqlite3_value_type(value) == SQLITE_TEXT)
                    sum += size_t(sqlite3_value_bytes(value)) + *sqlite3_value_text(value);
                else
                    sum += size_t(sqlite3_value_int64(value));
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        if (sum == 0)
            std::fprintf(stderr, "read nothing\n");
    }
    sqlite3_close(db);
    const double ms = sinceStart(start);
    std::printf("MS %.3f %d\n", ms, rows);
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
        return referenceStart(argc, argv, QString::fromLocal8Bit(argv[i + 2]), std::strcmp(argv[i + 1], "read") != 0,
                              start);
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
    std::vector<double> project, reference, readOnly;
    for (int i = 0; i < 5; ++i) {
        project.push_back(
            startOnce(QStringLiteral("project"), {installation.paths.exeDir, installation.paths.workDir}));
        reference.push_back(startOnce(QStringLiteral("reference"), {installation.database()}));
        readOnly.push_back(startOnce(QStringLiteral("read"), {installation.database()}));
    }
    bench::result(QStringLiteral("start-up to the shown window"), bench::median(project), bench::median(reference),
                  1.3);
    std::printf("INFO a bare start that reads the rows without keeping them: %.1f ms\n", bench::median(readOnly));
    return 0;
}
