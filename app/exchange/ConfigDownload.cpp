/*
 * Downloads over a Road what the main server keeps for the client, loads it into the database and
 * reports through the Window callbacks. GetConfiguration fetches Contractors.abf, then the
 * client's .ini as config.inf, then calls GetAnnouncement. The client's file name comes from the
 * config row through clientFileId, so nothing client-specific is fetched while that row has no
 * registration code. The progress bar goes back to 0 after each loader. A failed announcement load
 * is told only once, through the caller's loadFailureReported flag. adoptInstalledClientCodes
 * fills in a config row that has no client code, taking the codes from the installation settings.
 */
#include "app/exchange/ConfigDownload.h"

#include "app/exchange/AnnouncementLoader.h"
#include "app/exchange/LoadedFiles.h"
#include "app/exchange/RoadWays.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/Suppliers.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/ConfigRow.h"
#include "platform/core/Database.h"
#include "platform/core/InstallSettings.h"
#include "platform/transfer/Road.h"

#include <QDir>
#include <QFile>
#include <exception>

namespace configdownload
{

namespace
{

const QString kContractorsFile = QStringLiteral("Contractors.abf");
const QString kConfigFile = QStringLiteral("config.inf");
const QString kSettingsEvent = QStringLiteral("Получение настроек");
const QString kAnnouncementEvent = QStringLiteral("Получение объявлений");

QString errorText(const std::exception& e)
{
    return db::errorText(e);
}

// The client's file name on the server, or nothing when the `config` row has no client code.
std::optional<QString> clientFileId(SQLite::Database& database)
{
    const configrow::ConfigRow row = configrow::read(database);
    // Only a NULL registration code means there is no client. A non-null empty code still goes on
    // to fileId and to the plain-name check.
    if (row.RegistrationCode.isNull())
        return std::nullopt;
    const QString id = servernames::ClientCodes{row.RegistrationCode.text, row.CodFilial.text}.fileId();
    // The name becomes part of server paths: a code that is no plain file name is never sent.
    if (!servernames::isPlainName(id))
        throw servernames::UnsafeNameError("The client code \"" + id.toStdString() + "\" is not a file name");
    return id;
}

} // namespace

ConfigDownload::ConfigDownload(SQLite::Database& database, QString workDir, Window window, bool& loadFailureReported)
    : database_(database), workDir_(std::move(workDir)), window_(std::move(window)),
      loadFailureReported_(loadFailureReported)
{
}

void ConfigDownload::say(const QString& text) const
{
    window_.say(text);
}

void ConfigDownload::fetch(Road& road, const QString& remote, const QString& local, const QString& event) const
{
    // A negative count means the server told no size: the file is kept and only a log line is
    // written. A RoadError is not caught here; it reaches the caller.
    if (road.download(remote, local) < 0)
        window_.logLine(event, loadedfiles::unmeasuredNote(remote));
}

void ConfigDownload::setPosition(int position) const
{
    window_.setProgress(position);
}

bool ConfigDownload::GetConfiguration(Road& road)
{
    const QDir dir(workDir_);
    const exchange::RoadWays& ways = exchange::waysOf(road);
    // An empty text leaves the window's status unchanged.
    if (!ways.settingsStatus.isEmpty())
        window_.setStatus(ways.settingsStatus);
    const QString contractors = dir.filePath(kContractorsFile);
    // The suppliers are loaded only after a good download. A failed download is told to the
    // operator, and the configuration is still fetched.
    bool fetched = false;
    try {
        fetch(road, kContractorsFile, contractors, kSettingsEvent);
        fetched = true;
    } catch (const RoadError& e) {
        say(ways.contractorsFailed + e.text());
    }
    if (fetched)
        Contractors(contractors);

    window_.setStatus(QStringLiteral("Получаем данные..."));
    // Without a client code the configuration and the announcements are skipped, and the method
    // still returns true.
    if (const auto id = clientFileId(database_)) {
        const QString remote = *id + QStringLiteral(".ini");
        // The bar stands at 0 here: every FTP request ends there.
        if (ways.progressInBytes && window_.progress)
            if (const qint64 size = road.size(remote); size >= 0)
                window_.setProgress(0, int(size));
        try {
            fetch(road, remote, dir.filePath(kConfigFile), kSettingsEvent);
        } catch (const RoadError& e) {
            say(ways.settingsFailed + e.text());
            // Returns before the configuration callback and the announcements.
            return false;
        }
        if (window_.configuration)
            window_.configuration();
        // Announcements follow only a fetched configuration. On roads marked
        // announcementFailureRaised, their RoadErrors leave this method too.
        GetAnnouncement(&road);
    }
    if (ways.progressInBytes)
        setPosition(0);
    return true;
}

bool ConfigDownload::loadAnnouncementFile(const QString& path, const QString& serverName)
{
    try {
        announcements::LoadAnnouncement(
            database_, path, [this](int position, int) { setPosition(position); }, serverName);
        setPosition(0);
        return true;
    } catch (const std::exception& e) {
        setPosition(0);
        // The flag belongs to the caller and outlives this object, so a later ConfigDownload in
        // the same run stays silent as well.
        if (!loadFailureReported_) {
            loadFailureReported_ = true;
            say(QStringLiteral("Ошибка загрузки объявлений: ") + errorText(e));
        }
        return false;
    }
}

void ConfigDownload::GetAnnouncement(Road* road)
{
    const auto id = clientFileId(database_);
    // The local name is the same for every client. Without a road or a client code nothing is
    // fetched, but the unread count is still reported.
    const QString local = QDir(workDir_).filePath(QString::fromUtf16(announcements::kLocalFile));
    if (id && road) {
        const QString remote = QStringLiteral("announcement/") + *id;
        bool present = false;
        try {
            present = road->exists(remote);
        } catch (const RoadError&) {
            present = false; // a directory that cannot be entered holds no file for this client
        }
        // Where the road says so, a failed download reaches the operation that made the connection.
        bool fetched = false;
        // On roads that do not raise, a failed download becomes a message and the load is skipped.
        // On the others the same fetch runs unguarded, so its RoadError leaves GetAnnouncement.
        if (present && !exchange::waysOf(*road).announcementFailureRaised) {
            try {
                fetch(*road, remote, local, kAnnouncementEvent);
                fetched = true;
            } catch (const RoadError& e) {
                say(QStringLiteral("Ошибка ") + e.text());
            }
        } else if (present) {
            fetch(*road, remote, local, kAnnouncementEvent);
            fetched = true;
        }
        // The server copy is removed only after its messages were stored, so a failed load leaves
        // the file there for the next connection.
        if (fetched && loadAnnouncementFile(local, remote)) {
            try {
                road->remove(remote);
            } catch (const RoadError& e) {
                // Its messages are stored; the next connection finds the same bytes and only removes it.
                say(QStringLiteral("Ошибка ") + e.text() + loadedfiles::unremovedNotice({*id}));
            }
        }
    }
    // Reached on every path, including when no file was present or the load failed.
    if (window_.counted)
        window_.counted(announcements::unreadCount(database_));
}

void ConfigDownload::Contractors(const QString& FileName)
{
    suppliers::Contractors(database_, FileName, [this](int position, int) { setPosition(position); });
    // The loader reports only positions; the bar is put back to 0 once it returns.
    setPosition(0);
}

bool adoptInstalledClientCodes(SQLite::Database& database, const InstallSettings& install)
{
    const QString code = install.value(installini::kRegistrationCode).trimmed();
    const QString branch = install.value(installini::kCodFilial).trimmed();
    // Nothing changes without a registration code. The branch code may be empty.
    if (code.isEmpty())
        return false;
    // The same rules as for the server's configuration line: the codes become parts of file names.
    QStringList fields(8, QString());
    fields[0] = code;
    fields[1] = QStringLiteral("0");
    fields[7] = branch;
    if (!configline::refusalReason(fields).isEmpty())
        return false;

    const configrow::ConfigRow row = configrow::read(database);
    // Codes already in the row are never replaced, and a database without a config row is left as
    // it is.
    if (!row.exists || !row.RegistrationCode.text.isEmpty())
        return false;
    SQLite::Statement update(database,
                             "UPDATE config SET RegistrationCode = :code, CodFilial = :branch WHERE rowid = :row");
    db::bind(update, ":code", code);
    // An empty branch code is stored as NULL, any other as its number: "015" is stored as 15.
    db::bind(update, ":branch", branch.isEmpty() ? QVariant() : QVariant(branch.toLongLong()));
    db::bind(update, ":row", row.rowid);
    update.exec();
    return true;
}

} // namespace configdownload
