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

constexpr int kPagesPerStep = 64;
constexpr int kBusyWaitMs = 5000;

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Copies every page of `source` into `target`'s main database in one step of the engine's own: the target
// changes only when the whole copy went through. Waits a while for a database that another connection holds.
void copyPages(SQLite::Database& target, SQLite::Database& source, const CopyProgress& progress)
{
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
        busyUntil.setRemainingTime(kBusyWaitMs);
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
    ~ProgressEvents() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }
    ProgressEvents(const ProgressEvents&) = delete;
    ProgressEvents& operator=(const ProgressEvents&) = delete;

  private:
    static int call(void* self)
    {
        const auto* events = static_cast<ProgressEvents*>(self);
        if (events->tick_)
            events->tick_();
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
        if (line != QLatin1String("ok"))
            faults << line;
    }
    return faults;
}

} // namespace

bool isDamage(const std::exception& error)
{
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (!sqlite)
        return false;
    const int code = sqlite->getErrorCode() & 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_READONLY;
}

void checkWritable(SQLite::Database& database)
{
    if (sqlite3_db_readonly(database.getHandle(), "main") == 1)
        throw SQLite::Exception("attempt to write a readonly database", SQLITE_READONLY);
}

QString damagedText(const QString& path)
{
    return QStringLiteral("Файл базы данных %1 повреждён или недоступен для записи; программа не может работать с "
                          "ним. Файл оставлен без изменений. Восстановите базу данных из резервной копии (вкладка "
                          "«Сервис», кнопка «База данных», «Восстановление из копии») и запустите программу снова.")
        .arg(path);
}

QString backupName(const QDate& day)
{
    return QStringLiteral("base_") + num::showDate(day);
}

int copyPercent(qint64 total, qint64 copied)
{
    return total == 0 ? 0 : int(copied * 100 / total);
}

void backup(SQLite::Database& database, const QString& target, const CopyProgress& progress)
{
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        {
            SQLite::Database copy(utf8(partial), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            copyPages(copy, database, progress);
        }
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), error);
        if (error)
            throw std::runtime_error("Не удалось записать файл " + utf8(target) + ": " + error.message());
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

namespace
{

// The checks of a copy before it replaces the database; the copy is then opened for reading.
std::unique_ptr<SQLite::Database> openIntactCopy(const QString& source)
{
    const QFileInfo info(source);
    if (!db::isSqliteFileOrMissing(source) || info.size() == 0)
        throw std::runtime_error("Файл " + utf8(source) +
                                 " не является копией базы данных программы; база данных не изменена.");
    auto copy = std::make_unique<SQLite::Database>(utf8(source), SQLite::OPEN_READONLY);
    QStringList faults;
    try {
        faults = integrityFaults(*copy);
    } catch (const std::exception& e) {
        faults << QString::fromUtf8(e.what());
    }
    if (!faults.isEmpty())
        throw std::runtime_error("Копия " + utf8(source) + " повреждена (" + utf8(faults.first()) +
                                 "); база данных не изменена.");
    if (!db::hasTable(*copy, QStringLiteral("config")))
        throw std::runtime_error("Файл " + utf8(source) +
                                 " не является копией базы данных программы; база данных не изменена.");
    return copy;
}

} // namespace

void restore(SQLite::Database& database, const QString& source, const CopyProgress& progress)
{
    const QFileInfo info(source);
    if (!info.isFile())
        throw std::runtime_error("Файл " + utf8(source) + " не найден.");
    if (info.canonicalFilePath() == QFileInfo(QString::fromStdString(database.getFilename())).canonicalFilePath())
        return;
    const auto copy = openIntactCopy(source);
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
    backup(*copy, target, progress);
}

void repair(SQLite::Database& database, const Tick& tick)
{
    const ProgressEvents events(database, tick);
    if (integrityFaults(database).isEmpty())
        return;
    database.exec("REINDEX");
    database.exec("VACUUM");
    const QStringList faults = integrityFaults(database);
    if (!faults.isEmpty())
        throw std::runtime_error("База данных повреждена и не восстанавливается: " +
                                 utf8(faults.mid(0, 3).join(QStringLiteral("; "))));
}

void compact(SQLite::Database& database, const Tick& tick)
{
    const ProgressEvents events(database, tick);
    database.exec("VACUUM");
}

} // namespace dbservice
