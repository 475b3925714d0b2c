// "Обновить прайс" over a real FTP server on loopback, as the operator runs it: the press of the button on a
// shown main window that holds the previous price list, up to the refreshed grid and the end of the handler
// (connection, configuration, freshness, download, UnpackStream -> "Price.txt" -> LoadPrice, the current order,
// the stamp, the grid, the log). The reference, in the same run: the same file fetched by libcurl from the same
// server, then loaded bare (inflated, split, converted, inserted with one prepared statement in one
// transaction). Also the peak memory of the update's load (UnpackStream, LoadPrice, as the handler calls them)
// against the bare load's.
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
#include <curl/curl.h>
#include <sqlite3.h>
#include <zlib.h>

namespace
{

// libcurl's own download of one file into a local file.
bool curlDownload(const FtpPeer& peer, const QString& name, const QString& target)
{
    FILE* out = std::fopen(target.toLocal8Bit().constData(), "wb");
    if (!out)
        return false;
    CURL* curl = curl_easy_init();
    const QByteArray url = QStringLiteral("ftp://%1:%2/%3").arg(peer.host()).arg(peer.port()).arg(name).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, peer.user().toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, peer.password().toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    std::fclose(out);
    return code == CURLE_OK;
}

// The bare load: the stream inflated in blocks, each line split at ";", its texts turned from Windows-1251 into
// UTF-8 by a table, its prices computed, and one prepared insert per line in one transaction.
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
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return lines;
    }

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
                pricelist::UnpackStream(streamFile, textFile);
                QFile::remove(streamFile);
                pricelist::LoadPrice(*db, textFile, settings.discount, settings.pharmacyMargin);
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

// Opens the grid's own statement on its own connection and reads every value of every row as text: the
// database's part of the grid's rebuild.
double rawGridRead(const QString& database, const std::string& sql)
{
    auto db = db::open(database);
    return bench::milliseconds([&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db->getHandle(), sql.c_str(), -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                sqlite3_column_text(statement, c);
                bytes += size_t(sqlite3_column_bytes(statement, c));
            }
        sqlite3_finalize(statement);
        if (bytes == 0)
            std::fprintf(stderr, "the grid's statement read nothing\n");
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--load") == 0) {
        QCoreApplication app(argc, argv);
        return loadInChild(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                           QString::fromLocal8Bit(argv[5]));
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
    form->serviceTab.SFTPCheckBox->setChecked(false);
    form->serviceTab.CheckBox1->setChecked(true);
    form->serviceTab.UpdateCheck->setChecked(false);

    const QString download = installation.dir.filePath(QStringLiteral("download.abf"));
    BareLoad bare(installation.dir.filePath(QStringLiteral("bare.db")));
    int bareLines = 0;
    // Nine presses against nine references: a whole press spans disk, network and the window, and five of each
    // left the medians apart by a tenth of the ratio from one run to the next.
    const bench::Timing update = bench::alternate(
        9, [&] { form->priceTab.PriceUpdateButton->click(); },
        [&] {
            curlDownload(peer, QStringLiteral("PriceOb.abf"), download);
            bareLines = bare.load(download);
        });
    if (form->priceTab.PriceTableEh->rowCount() != rows || bareLines != rows)
        std::fprintf(stderr, "the update shows %d rows, the bare load took %d lines, of %d\n",
                     form->priceTab.PriceTableEh->rowCount(), bareLines, rows);
    bench::result(QStringLiteral("Обновить прайс"), update, 1.5);

    // Where the press's time goes beside the reference's work: the grid's rebuild as the handler runs it, against
    // the database's part of it.
    std::vector<double> gridMs, rawMs;
    const std::string gridSql =
        price::priceSelect(price::hasPharmacyPrice(*form->DataBase), form->SqlCondition()).toStdString();
    for (int i = 0; i < 3; ++i) {
        gridMs.push_back(bench::milliseconds([&] { form->GeneratePrice(QString()); }));
        rawMs.push_back(rawGridRead(installation.database(), gridSql));
    }
    std::printf(
        "INFO grid rebuild after the load (GeneratePrice): %.1f ms; raw read of its statement's rows: %.1f ms\n",
        bench::median(gridMs), bench::median(rawMs));

    // Peak memory: the update's load as the handler runs it on the downloaded file, against the bare load's, each
    // in a process of its own.
    std::vector<double> projectMb, referenceMb, projectMs, referenceMs;
    for (int i = 0; i < 3; ++i) {
        const auto project =
            childLoad({QStringLiteral("project"), installation.database(), download, installation.paths.workDir});
        const auto reference =
            childLoad({QStringLiteral("reference"), installation.dir.filePath(QStringLiteral("bare.db")), download,
                       installation.paths.workDir});
        projectMb.push_back(project.first);
        projectMs.push_back(project.second);
        referenceMb.push_back(reference.first);
        referenceMs.push_back(reference.second);
    }
    bench::result(QStringLiteral("peak memory of the price load (MB)"), bench::median(projectMb),
                  bench::median(referenceMb), 1.5);
    std::printf("INFO the load alone in a fresh process (UnpackStream, LoadPrice / bare load): %.1f / %.1f ms\n",
                bench::median(projectMs), bench::median(referenceMs));
    std::printf("INFO resident memory of the window after the update (grid included): %.1f MB\n", bench::residentMb());
    return 0;
}
