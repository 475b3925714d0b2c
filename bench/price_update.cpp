// "Обновить прайс" over a real FTP server on loopback, as the operator runs it: the press of the button on a
// shown main window that holds the previous price list, up to the refreshed grid and the end of the handler
// (connection and configuration, freshness, download, UnpackStream -> "Price.txt" -> LoadPrice, the current
// order, the stamp, the grid, the log). The reference, in the same run, makes the same server commands bare (the
// commands the server logged for a press, replayed on one connection, bench/BareFtp.h), and between them does the
// local work bare: the downloaded stream inflated in blocks, its lines split, converted and inserted with one
// prepared statement in one transaction, the indexes by code and by dag built, and the grid's rows read into
// plain arrays (bench/BareRows.h).
// Memory: the peak of every later press against the first's, in one running window (a process of its own that
// presses ten times); and the peak of the update's load alone (UnpackStream, LoadPrice, as the handler calls
// them) against the bare load's, each in a fresh process.
#include "bench/BareFtp.h"
#include "bench/BareRows.h"
#include "bench/BenchSupport.h"
#include "bench/ClientSetup.h"
#include "bench/PriceData.h"

#include <QDir>

#include "app/exchange/Questions.h"
#include "app/shell/PriceQuery.h"
#include "peers/FtpPeer.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/DataGrid.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <array>
#include <cmath>
#include <sqlite3.h>
#include <zlib.h>

namespace
{

// The bare load: the stream inflated in blocks, each line split at ";", its texts turned from Windows-1251 into
// UTF-8 by a table, its prices computed, one prepared insert per line and the indexes by code and by dag, in one
// transaction.
class BareLoad
{
  public:
    explicit BareLoad(const QString& database)
    {
        for (int b = 0; b < 256; ++b)
            utf8_[size_t(b)] = codepage::fromCp1251(QByteArray(1, char(b))).toUtf8().toStdString();
        sqlite3_open(database.toUtf8().constData(), &db_);
    }
    ~BareLoad() { sqlite3_close(db_); }

    int load(const QString& streamPath)
    {
        sqlite3_exec(db_, "BEGIN; DROP TABLE IF EXISTS price", nullptr, nullptr, nullptr);
        sqlite3_exec(db_,
                     "CREATE TABLE price (code TEXT, name TEXT, producer TEXT, price TEXT, ExpirationDate TEXT, "
                     "pack TEXT, balance TEXT, prepacking TEXT, prn TEXT, jv INTEGER, \"limit\" INTEGER, gr TEXT, "
                     "pricebs REAL, price_in_pharmacy TEXT, dag TEXT, dopinfo TEXT, stock TEXT, EAN TEXT, Cold TEXT, "
                     "mnn TEXT, mark INTEGER, deficit INTEGER)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO price VALUES (?2, ?1, ?5, ?21, ?4, ?3, ?6, ?8, ?9, ?10, ?11, ?12, ?7, ?22, "
                           "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)",
                           -1, &insert_, nullptr);
        FILE* in = std::fopen(streamPath.toLocal8Bit().constData(), "rb");
        z_stream z{};
        inflateInit(&z);
        std::vector<unsigned char> input(65536), output(262144);
        std::string pending;
        int lines = 0;
        for (;;) {
            z.avail_in = uInt(std::fread(input.data(), 1, input.size(), in));
            if (z.avail_in == 0)
                break;
            z.next_in = input.data();
            do {
                z.avail_out = uInt(output.size());
                z.next_out = output.data();
                inflate(&z, Z_NO_FLUSH);
                pending.append(reinterpret_cast<char*>(output.data()), output.size() - z.avail_out);
                size_t from = 0;
                for (size_t end; (end = pending.find("\r\n", from)) != std::string::npos; from = end + 2) {
                    line(std::string_view(pending).substr(from, end - from));
                    ++lines;
                }
                pending.erase(0, from);
            } while (z.avail_out == 0);
        }
        inflateEnd(&z);
        std::fclose(in);
        sqlite3_finalize(insert_);
        sqlite3_exec(db_,
                     "CREATE INDEX price_code ON price(code, price); "
                     "CREATE INDEX price_dag ON price(dag, price, code); COMMIT",
                     nullptr, nullptr, nullptr);
        return lines;
    }

    sqlite3* handle() const { return db_; }

  private:
    void line(std::string_view text)
    {
        std::array<std::string_view, 20> fields;
        size_t at = 0;
        for (size_t f = 0; f < fields.size(); ++f) {
            const size_t end = std::min(text.find(';', at), text.size());
            fields[f] = text.substr(std::min(at, text.size()), end - std::min(at, text.size()));
            at = end + 1;
        }
        for (size_t f = 0; f < fields.size(); ++f) {
            std::string& u = texts_[f];
            u.clear();
            for (const char c : fields[f])
                if (f != 4 || c != '\'')
                    u += utf8_[quint8(c)];
            sqlite3_bind_text(insert_, int(f) + 1, u.data(), int(u.size()), SQLITE_STATIC);
        }
        std::string p(fields[6]);
        const double source = std::strtod(p.c_str(), nullptr);
        const double price = std::round((source * -5 / 100 + source) * 100) / 100;
        const double pharmacy = std::ceil(price * 25 / 100 + price);
        char priceText[32], pharmacyText[32];
        std::snprintf(priceText, sizeof priceText, "%.2f", price);
        std::snprintf(pharmacyText, sizeof pharmacyText, "%.2f", pharmacy);
        for (char* c : {priceText, pharmacyText})
            if (char* dot = std::strchr(c, '.'))
                *dot = ',';
        sqlite3_bind_double(insert_, 7, source);
        sqlite3_bind_text(insert_, 21, priceText, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert_, 22, pharmacyText, -1, SQLITE_TRANSIENT);
        sqlite3_step(insert_);
        sqlite3_reset(insert_);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::array<std::string, 256> utf8_;
    std::array<std::string, 20> texts_;
};

// One load in a fresh process, so that memory freed by earlier work cannot hide its peak: the growth of resident
// memory over the process's size before the load, and the load's time.
int loadInChild(const char* kind, const QString& database, const QString& stream, const QString& workDir)
{
    double mb = 0;
    double ms = 0;
    if (std::strcmp(kind, "project") == 0) {
        auto db = db::open(database);
        const pricelist::PriceSettings settings = pricelist::readPriceSettings(*db);
        const QString streamFile = workDir + QStringLiteral("/Price.abs");
        const QString textFile = workDir + QStringLiteral("/Price.txt");
        QFile::copy(stream, streamFile);
        mb = bench::peakGrowthMb([&] {
            ms = bench::milliseconds([&] {
                const qint64 lines = pricelist::UnpackStream(streamFile, textFile);
                QFile::remove(streamFile);
                pricelist::LoadPrice(*db, textFile, settings.discount, settings.pharmacyMargin, {}, lines);
            });
        });
    } else {
        BareLoad bare(database);
        mb = bench::peakGrowthMb([&] { ms = bench::milliseconds([&] { bare.load(stream); }); });
    }
    std::printf("MB %.3f %.1f\n", mb, ms);
    return 0;
}

// The peak memory and the time of one load in a child.
std::pair<double, double> childLoad(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--load")} + arguments);
    if (!child.waitForFinished(300000))
        return {-1, -1};
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("MB "))
            return {line.split(' ').value(1).toDouble(), line.split(' ').value(2).toDouble()};
    return {-1, -1};
}

// The client's window as the operator sets it for the update: FTP, the link check on, no version check.
void setUpForTheUpdate(TMainForm& form)
{
    bench::control<QCheckBox>(form, "SFTPCheckBox")->setChecked(false);
    bench::control<QCheckBox>(form, "CheckBox1")->setChecked(true);
    bench::control<QCheckBox>(form, "UpdateCheck")->setChecked(false);
}

// `presses` updates in one running window, started on the installation as the operator starts the client: the
// peak resident size of each press ("PEAK <n> <MB>"), the kernel's peak reset to the resident size before it.
int pressInChild(int argc, char** argv, int presses, const AppPaths& paths)
{
    Application app(argc, argv);
    secrets::setKeyFile(paths.exeDir + QStringLiteral("/../secret.key"));
    setErrorBoxSink([](const QString& text) { std::fprintf(stderr, "error box: %s\n", qUtf8Printable(text)); });
    setMessageSink([](const QString&) {});
    questions::setQuestionSink([](const QString&) { return false; });
    QDir::setCurrent(paths.workDir);
    auto form = bench::startClient(paths);
    setUpForTheUpdate(*form);
    QPushButton* update = bench::control<QPushButton>(*form, "PriceUpdateButton");
    for (int i = 1; i <= presses; ++i) {
        const double before = bench::residentMb();
        const double growth = bench::peakGrowthMb([&] { update->click(); });
        std::printf("PEAK %d %.1f\n", i, before + growth);
        std::fflush(stdout);
    }
    return 0;
}

// The peaks of the presses of one child, in order.
std::vector<double> childPeaks(int presses, const AppPaths& paths)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--presses"), QString::number(presses), paths.exeDir, paths.workDir});
    std::vector<double> peaks;
    if (!child.waitForFinished(1800000))
        return peaks;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("PEAK "))
            peaks.push_back(line.split(' ').value(2).toDouble());
    return peaks;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--load") == 0) {
        QCoreApplication app(argc, argv);
        return loadInChild(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                           QString::fromLocal8Bit(argv[5]));
    }
    if (argc == 5 && std::strcmp(argv[1], "--presses") == 0) {
        bench::useOffscreenPlatform();
        return pressInChild(argc, argv, std::atoi(argv[2]),
                            AppPaths{QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4])});
    }
    bench::useOffscreenPlatform();
    Application app(argc, argv);
    const int rows = bench::rows(argc, argv);
    const QByteArray plain = bench::priceText(rows);
    const QByteArray stream = bench::zlibStream(plain);

    FtpPeer peer;
    peer.write(QStringLiteral("Contractors.abf"),
               codepage::toCp1251(QStringLiteral("ФармОпт\tООО ФармОпт\tМосква\t407\tБанк\t301\t044\tИ\tП\tС\r\n")));
    peer.write(QStringLiteral("12345.ini"),
               codepage::toCp1251(QStringLiteral("12345;0;Север;25;20;15;Аптека;0;;-5;ООО Аптека;;;;;;25;-1\r\n")));
    peer.write(QStringLiteral("log/other"), {});
    peer.write(QStringLiteral("ClientUpdates/other"), {});
    peer.write(QStringLiteral("PriceOb.abf"), stream);
    peer.setModified(QStringLiteral("PriceOb.abf"), QDateTime::currentDateTime().addDays(1));

    bench::Installation installation;
    InstallSettings install(installation.paths.exeDir);
    install.setValue(installini::kDirectFtpHost, QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    install.setValue(installini::kDirectServerUser, peer.user());
    install.setValue(installini::kDirectServerPassword, peer.password());
    install.setValue(installini::kRegistrationCode, QStringLiteral("12345"));
    install.setValue(installini::kCodFilial, QStringLiteral("0"));
    questions::setQuestionSink([](const QString&) { return false; });
    {
        auto database = db::open(installation.database());
        bench::prepareClientDatabase(*database, plain, installation.paths.exeDir + '/');
    }
    QDir::setCurrent(installation.paths.workDir); // where the client runs
    auto form = bench::startClient(installation.paths);
    setUpForTheUpdate(*form);
    QPushButton* updateButton = bench::control<QPushButton>(*form, "PriceUpdateButton");
    const DataGrid* grid = bench::control<DataGrid>(*form, "PriceTableEh");

    // One press before the clock: what the server then logs is the list of commands of a press.
    const qsizetype logged = peer.commands().size();
    updateButton->click();
    const QStringList commands = peer.commands().mid(logged);
    if (bench::flag(argc, argv, "--commands")) {
        for (const QString& c : commands)
            std::printf("CMD %s\n", qUtf8Printable(c));
        return 0;
    }

    const QString download = installation.dir.filePath(QStringLiteral("download.abf"));
    const QString bareBase = installation.dir.filePath(QStringLiteral("bare.db"));
    BareLoad bare(bareBase);
    const std::string gridSql = price::priceSelect(true, {}).toStdString();
    int bareLines = 0;
    int bareRows = 0;
    bool replayed = true;
    const auto reference = [&] {
        bench::BareFtp ftp;
        bench::BareFtp::Transfers transfers;
        transfers.retrieveInto = [&](const QString& name) {
            return name == u"PriceOb.abf" ? download : installation.dir.filePath(QStringLiteral("other.tmp"));
        };
        transfers.retrieved = [&](const QString& name) {
            if (name == u"PriceOb.abf")
                bareLines = bare.load(download);
        };
        replayed = ftp.replay(peer.host(), peer.port(), commands, peer.password(), transfers) && replayed;
        bench::BareRows grid;
        bareRows = grid.read(bare.handle(), gridSql.c_str());
    };
    // Nine presses against nine references: a whole press spans disk, network and the window, and five of each
    // left the medians apart by a tenth of the ratio from one run to the next.
    const bench::Timing update = bench::alternate(
        9, [&] { updateButton->click(); }, reference);
    if (grid->rowCount() != rows || bareLines != rows || bareRows != rows || !replayed)
        std::fprintf(stderr, "the update shows %d rows, the bare load took %d lines and read %d, of %d%s\n",
                     grid->rowCount(), bareLines, bareRows, rows,
                     replayed ? "" : "; the replay of the commands failed");
    bench::result(QStringLiteral("Обновить прайс"), update, 1.2);
    std::printf("INFO server commands of a press: %lld\n", static_cast<long long>(commands.size()));
    std::printf("INFO resident memory of the window after the updates (grid included): %.1f MB\n", bench::residentMb());
    form.reset();

    // Memory in one running window: every later press against the first.
    const std::vector<double> peaks = childPeaks(10, installation.paths);
    if (peaks.size() == 10) {
        bench::result(QStringLiteral("peak memory of a later update (MB)"),
                      *std::max_element(peaks.begin() + 1, peaks.end()), peaks.front(), 1.25);
        QString all;
        for (double mb : peaks)
            all += QString::number(mb, 'f', 1) + u' ';
        std::printf("INFO peaks of ten presses in one window (MB): %s\n", qUtf8Printable(all));
    } else {
        std::fprintf(stderr, "the window of ten presses gave %zu peaks\n", peaks.size());
    }

    // Peak memory: the update's load as the handler runs it on the downloaded file, against the bare load's, each
    // in a process of its own.
    std::vector<double> projectMb, referenceMb, projectMs, referenceMs;
    for (int i = 0; i < 3; ++i) {
        const auto project =
            childLoad({QStringLiteral("project"), installation.database(), download, installation.paths.workDir});
        const auto referenceLoad =
            childLoad({QStringLiteral("reference"), bareBase, download, installation.paths.workDir});
        projectMb.push_back(project.first);
        projectMs.push_back(project.second);
        referenceMb.push_back(referenceLoad.first);
        referenceMs.push_back(referenceLoad.second);
    }
    bench::result(QStringLiteral("peak memory of the price load (MB)"), bench::median(projectMb),
                  bench::median(referenceMb), 1.5);
    std::printf("INFO the load alone in a fresh process (UnpackStream, LoadPrice / bare load): %.1f / %.1f ms\n",
                bench::median(projectMs), bench::median(referenceMs));
    return 0;
}
