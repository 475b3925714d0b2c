/*
 * Backs up, restores, repairs and compacts the database through the open connection, using the
 * engine's online backup, its checks and VACUUM. copyPages runs the page copy in both directions.
 * backup writes the open database to a ".part" file and renames it over the target. restore checks
 * a copy with openIntactCopy and then copies it over the open database. restoreFile checks a copy
 * the same way and then backs it up into a target file. Repair and compaction keep a
 * ProgressEvents alive so that the engine's progress events reach the Tick.
 */
#include "app/shell/DbMaintenance.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <SQLiteCpp/Backup.h>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>

namespace dbservice
{

namespace
{

// Pages copied per step; progress is reported once per step.
constexpr int kPagesPerStep = 64;
// How long the copy may be held up by another connection with no step going through.
constexpr int kBusyWaitMs = 5000;

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Copies every page of `source` into `target`'s main database in one step of the engine's own: the target
// changes only when the whole copy went through. Waits a while for a database that another connection holds.
void copyPages(SQLite::Database& target, SQLite::Database& source, const CopyProgress& progress)
{
    // Page counts are turned into bytes with the source's page size.
    const qint64 pageSize = source.execAndGet("PRAGMA page_size").getInt64();
    SQLite::Backup pages(target, source);
    QDeadlineTimer busyUntil(kBusyWaitMs);
    for (;;) {
        const int rc = pages.executeStep(kPagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (busyUntil.hasExpired())
                throw std::runtime_error("База данных занята другой программой; повторите позже.");
            QThread::msleep(20);
            continue;
        }
        // The wait restarts after each step that went through, so the limit applies to one stall
        // and not to the whole copy.
        busyUntil.setRemainingTime(kBusyWaitMs);
        // With 1000 pages of 4096 bytes and 936 left after the first step, this reports total
        // 4096000 and copied 262144, which copyPercent shows as 6.
        const qint64 total = qint64(pages.getTotalPageCount()) * pageSize;
        const qint64 left = qint64(pages.getRemainingPageCount()) * pageSize;
        if (progress)
            progress(total, total - left);
        if (rc == SQLITE_DONE)
            return;
    }
}

// Reports the engine's progress events while alive.
class ProgressEvents
{
  public:
    ProgressEvents(SQLite::Database& database, const Tick& tick) : handle_(database.getHandle()), tick_(tick)
    {
        // Often enough that even a small file moves the bar.
        sqlite3_progress_handler(handle_, 50, &ProgressEvents::call, this);
    }
    // The handler is removed before this object goes, because the engine holds a pointer to it;
    // for the same reason copies are forbidden.
    ~ProgressEvents() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }
    ProgressEvents(const ProgressEvents&) = delete;
    ProgressEvents& operator=(const ProgressEvents&) = delete;

  private:
    static int call(void* self)
    {
        const auto* events = static_cast<ProgressEvents*>(self);
        if (events->tick_)
            events->tick_();
        // A non-zero return would make the engine interrupt the running statement; 0 lets it go
        // on.
        return 0;
    }
    sqlite3* handle_;
    Tick tick_;
};

// The faults the engine's check reports; empty for an intact file.
QStringList integrityFaults(SQLite::Database& database)
{
    QStringList faults;
    SQLite::Statement check(database, "PRAGMA integrity_check");
    while (check.executeStep()) {
        const QString line = db::text(check, 0);
        // An intact file gives the single line "ok"; otherwise each fault is reported on its own
        // line.
        if (line != QLatin1String("ok"))
            faults << line;
    }
    return faults;
}

} // namespace

QString backupName(const QDate& day)
{
    return QStringLiteral("base_") + num::showDate(day);
}

int copyPercent(qint64 total, qint64 copied)
{
    // The check for 0 avoids a division by zero, e.g. 262144 bytes copied of 4096000 gives 6.
    return total == 0 ? 0 : int(copied * 100 / total);
}

void backup(SQLite::Database& database, const QString& target, const CopyProgress& progress)
{
    // A damaged database raises here, before any file is created.
    checkIntact(database);
    // The copy is built beside the target, so an existing copy of that name stays until the
    // rename.
    const QString partial = target + QStringLiteral(".part");
    const auto removePartial = [&] {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    };
    // This removes what a failed earlier attempt left, so the copy does not start from an old
    // partial file.
    removePartial();
    try {
        {
            SQLite::Database copy(utf8(partial), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            copyPages(copy, database, progress);
        }
        std::error_code error;
        // The error-code overload turns a full disk and other failures into the client's texts
        // instead of a library exception.
        std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), error);
        if (error == std::errc::no_space_on_device)
            throw std::runtime_error("Недостаточно места на диске");
        if (error)
            throw std::runtime_error("Не удалось записать файл " + utf8(target) + " (код ошибки " +
                                     std::to_string(error.value()) + ")");
    } catch (...) {
        // Any failure, the rename's included, leaves no partial file or journal behind.
        removePartial();
        throw;
    }
}

namespace
{

// The columns of `config` that every version of this client writes (the later ones add more).
constexpr const char* kConfigColumns[] = {
    "RegistrationCode", "PriceNumber", "Region",      "m50",         "o50d500",   "o500",     "name",    "filial",
    "CodFilial",        "Discount",    "DateOfOrder", "TimeOfOrder", "version",   "rounding", "rprice",  "percent",
    "autojv",           "format",      "jvtype",      "pname",       "autoprice", "autoimp",  "autoput", "autoexp"};

// The checks of a copy before it replaces the database; the copy is then opened for reading.
std::unique_ptr<SQLite::Database> openIntactCopy(const QString& source)
{
    const QFileInfo info(source);
    const std::string notACopy =
        "Файл " + utf8(source) + " не является копией базы данных программы; база данных не изменена.";
    // The engine would open an empty file as a new, empty database, so a size of 0 is refused too.
    if (!db::isSqliteFileOrMissing(source) || info.size() == 0)
        throw std::runtime_error(notACopy);
    const auto damaged = [&](const QString& why) {
        return std::runtime_error("Копия " + utf8(source) + " повреждена (" + utf8(why) +
                                  "); база данных не изменена.");
    };
    // The copy is opened read-only, so none of the checks can change it.
    auto copy = std::make_unique<SQLite::Database>(utf8(source), SQLite::OPEN_READONLY);
    try {
        const int faults = int(integrityFaults(*copy).size());
        if (faults > 0)
            throw damaged(QStringLiteral("нарушений структуры: %1").arg(faults));
        if (!db::hasTable(*copy, QStringLiteral("config")))
            throw std::runtime_error(notACopy);
        // An earlier generation's database has its own `Config` table, which SQLite's names match.
        for (const char* column : kConfigColumns)
            if (!db::hasColumn(*copy, QStringLiteral("config"), QLatin1String(column)))
                throw damaged(QStringLiteral("в таблице config нет столбца %1").arg(QLatin1String(column)));
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xFF;
        // Engine errors met while checking become a damaged-copy message: an unreadable file as
        // "файл не читается", anything else in operatorText's words.
        throw damaged(code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? QStringLiteral("файл не читается")
                                                                      : operatorText(e, source));
    }
    return copy;
}

} // namespace

void restore(SQLite::Database& database, const QString& source, const CopyProgress& progress)
{
    const QFileInfo info(source);
    if (!info.isFile())
        throw std::runtime_error("Файл " + utf8(source) + " не найден.");
    // A restore of the file onto itself does nothing.
    if (info.canonicalFilePath() == QFileInfo(QString::fromStdString(database.getFilename())).canonicalFilePath())
        return;
    const auto copy = openIntactCopy(source);
    // The open database changes only once every page of the copy has gone through.
    copyPages(database, *copy, progress);
}

void restoreFile(const QString& target, const QString& source, const CopyProgress& progress)
{
    const QFileInfo info(source);
    if (!info.isFile())
        throw std::runtime_error("Файл " + utf8(source) + " не найден.");
    if (info.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    const auto copy = openIntactCopy(source);
    // This reuses backup, so the target is replaced only by the final rename; backup also runs
    // checkIntact on the copy.
    backup(*copy, target, progress);
}

void repair(SQLite::Database& database, const Tick& tick)
{
    // The events are installed first, so the checks also move the progress.
    const ProgressEvents events(database, tick);
    if (integrityFaults(database).isEmpty())
        return;
    // REINDEX rebuilds the indexes from the table data, VACUUM rewrites the whole file, and the
    // check that follows decides whether the repair worked.
    database.exec("REINDEX");
    database.exec("VACUUM");
    const QStringList faults = integrityFaults(database);
    if (!faults.isEmpty())
        throw std::runtime_error("База данных повреждена и не восстанавливается (нарушений структуры: " +
                                 std::to_string(faults.size()) + ").");
}

void compact(SQLite::Database& database, const Tick& tick)
{
    // Check first, because VACUUM would rewrite a damaged file.
    checkIntact(database);
    const ProgressEvents events(database, tick);
    database.exec("VACUUM");
}

} // namespace dbservice
