// The database an installation of the earlier generation left ("b.vt"), as start-up meets it: a file that is no
// database of the engine, or a damaged one, is moved aside unchanged; any other is converted all or nothing. A
// conversion refused leaves every table of the client's database and the old file as they were; one that ends
// leaves no old file behind, so that the next start copies nothing twice.
#include "FuzzSupport.h"
#include "app/shell/Migration.h"

#include <stdexcept>

namespace
{

// Every table of the database, each with its rows.
QString everyTable(SQLite::Database& database)
{
    SQLite::Statement tables(database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    QString text;
    while (tables.executeStep()) {
        const std::string name = tables.getColumn(0).getString();
        text += QString::fromStdString(name) + u'\n' + fuzz::tableText(database, ("\"" + name + "\"").c_str());
    }
    return text;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("b.vt"), data, size);
    const QByteArray old = fuzz::bytes(data, size);
    if (!db::isSqliteFileOrMissing(path) || migration::isDamaged(path)) {
        const QString aside = migration::setAside(path);
        fuzz::require(!aside.isEmpty() && contentOf(aside) == old && !QFile::exists(path), "moved aside unchanged");
        QFile::remove(aside);
        return 0;
    }
    const QString before = everyTable(*database);
    try {
        migration::convertOldDatabase(*database, path);
        fuzz::require(!QFile::exists(path) && !QFile::exists(path + QStringLiteral(".converted")),
                      "a converted old file is gone");
    } catch (const std::runtime_error&) {
        fuzz::require(everyTable(*database) == before, "a refused conversion leaves every table");
        fuzz::require(contentOf(path) == old, "a refused conversion leaves the old file");
    }
    QFile::remove(path);
    return 0;
}
