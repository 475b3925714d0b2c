/*
 * Sorts the engine's failures on the local database and turns them into Russian messages for the
 * operator. isDamage and operatorText reduce the engine's extended error code to its primary code
 * before comparing it. checkWritable and checkIntact are called before work starts and raise
 * early: checkWritable with an engine error that isDamage counts as damage, checkIntact with a
 * DamagedError. The text of that DamagedError is damagedText, and operatorText passes it through
 * unchanged.
 */
#include "app/shell/DbFaults.h"

#include "platform/core/Database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace dbservice
{

bool isDamage(const std::exception& error)
{
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (!sqlite)
        return false;
    // The low byte of an extended result code is its primary code, so the extended variants of
    // corrupt, not-a-database and read-only match here too.
    const int code = sqlite->getErrorCode() & 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_READONLY;
}

void checkWritable(SQLite::Database& database)
{
    // The call returns 1 only for a read-only "main"; 0 (writable) and -1 (no such database) pass.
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

void checkIntact(SQLite::Database& database)
{
    const QString path = QString::fromStdString(database.getFilename());
    bool intact = true;
    try {
        SQLite::Statement check(database, "PRAGMA quick_check");
        // Every row is read; a single row other than "ok" is enough to make the file count as
        // damaged.
        while (check.executeStep())
            intact = intact && db::text(check, 0) == QLatin1String("ok");
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xFF;
        // Busy, I/O and other errors are not damage and go to the caller unchanged.
        if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
            throw;
        intact = false;
    }
    if (!intact)
        throw DamagedError(damagedText(path).toStdString());
}

QString operatorText(const std::exception& error, const QString& path)
{
    // DamagedError and the client's own exceptions already carry Russian text.
    if (dynamic_cast<const DamagedError*>(&error))
        return QString::fromUtf8(error.what());
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (!sqlite)
        return QString::fromUtf8(error.what());
    switch (sqlite->getErrorCode() & 0xFF) {
    case SQLITE_FULL:
        return QStringLiteral("Недостаточно места на диске");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damagedText(path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("База данных занята другой программой; повторите позже.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return QStringLiteral("нет доступа к файлу базы данных %1").arg(path);
    case SQLITE_IOERR:
        return QStringLiteral("ошибка чтения или записи диска");
    case SQLITE_NOMEM:
        return QStringLiteral("недостаточно памяти");
    default:
        // The full extended code is shown, not the masked one.
        return QStringLiteral("ошибка базы данных (код %1)").arg(sqlite->getErrorCode());
    }
}

} // namespace dbservice
