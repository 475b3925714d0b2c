/*
 * Copies the rows of the old-generation database file into the current database, table by table,
 * converting each value to its new column's type. tableMaps pairs each old table and column with
 * its new name and Kind. copyTable builds a SELECT and a parameterised INSERT from one map and
 * passes every value through convert. convertOldDatabase runs every copy in one transaction of the
 * new database and renames the old file aside before committing. isDamaged and setAside let a
 * caller judge whether the old file can be converted at all, and move it under a free
 * '.unconverted' name when it cannot.
 */
#include "app/shell/Migration.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace migration
{

namespace
{

// What the new column holds; an old value becomes that type by the client's text rules.
enum class Kind { Text, Integer, Real, Boolean, Date, Time };

// from is the old column's name, to the new column's, and kind picks the conversion applied by
// convert.
struct Column {
    const char* from;
    const char* to;
    Kind kind;
};

struct TableMap {
    const char* from;
    const char* to;
    std::vector<Column> columns;
    // When set, only the first row by rowid is copied, as for the single configuration row.
    bool firstRowOnly = false;
};

// The invoice line of the old generation, kept by both its tables of priced lines and of invoice lines.
std::vector<Column> invoiceLineColumns()
{
    // Returned by value, so the storage and Bills maps each hold their own copy of the same list.
    return {{"postav", "producer", Kind::Text},
            {"doc", "doc", Kind::Text},
            {"data", "data", Kind::Date},
            {"code", "code", Kind::Text},
            {"name", "name", Kind::Text},
            {"vendor", "manufacturer", Kind::Text},
            {"price", "price", Kind::Real},
            {"kol", "quantity", Kind::Integer},
            {"summ", "summ", Kind::Real},
            {"srokg", "ExpirationDate", Kind::Text},
            {"ean", "ean", Kind::Text},
            {"serial", "serial", Kind::Text},
            {"sert", "certificate", Kind::Text},
            {"gosprice", "gosprice", Kind::Real},
            {"jnvl", "jnvl", Kind::Boolean},
            {"proiz", "PriceManufacturer", Kind::Real},
            {"proizn", "PriceManufacturerNDS", Kind::Real},
            {"post", "PriceProducer", Kind::Real},
            {"nds", "nds", Kind::Integer},
            {"sumnds10", "nds10", Kind::Real},
            {"sum10", "SumWithNDS10", Kind::Real},
            {"sumnds20", "nds18", Kind::Real},
            {"sum20", "SumWithNDS18", Kind::Real},
            {"summ0", "summ0", Kind::Real},
            {"gtd", "gtd", Kind::Text}};
}

const std::vector<TableMap>& tableMaps()
{
    // Tables are copied in the order listed here, all within one transaction.
    static const std::vector<TableMap> maps = {
        {"baza",
         "orderlist",
         {{"id", "id", Kind::Integer},
          {"OrderDate", "OrderDate", Kind::Date},
          {"OrderTime", "OrderTime", Kind::Time},
          {"quantity", "quantity", Kind::Integer},
          {"summ", "summ", Kind::Real},
          {"status", "status", Kind::Text},
          {"message", "message", Kind::Text},
          {"guid", "guid", Kind::Text}}},
        {"bazas",
         "orders",
         {{"id", "id", Kind::Integer},
          {"Code", "Code", Kind::Text},
          {"Name", "Name", Kind::Text},
          {"Producer", "Producer", Kind::Text},
          {"ExpirationDate", "ExpirationDate", Kind::Text},
          {"Price", "Price", Kind::Text},
          {"quantity", "quantity", Kind::Integer},
          {"summ", "summ", Kind::Real},
          {"pack", "pack", Kind::Text},
          {"balance", "balance", Kind::Text},
          {"prepacking", "prepacking", Kind::Text},
          {"prn", "prn", Kind::Text},
          {"jv", "jv", Kind::Text},
          {"lim", "lim", Kind::Text},
          {"gr", "gr", Kind::Text}}},
        {"Config",
         "config",
         {{"regc", "RegistrationCode", Kind::Text},
          {"pr", "PriceNumber", Kind::Text},
          {"region", "Region", Kind::Text},
          {"m50", "m50", Kind::Integer},
          {"o50d500", "o50d500", Kind::Integer},
          {"o500", "o500", Kind::Integer},
          {"name", "name", Kind::Text},
          {"filial", "filial", Kind::Text},
          {"kodfilial", "CodFilial", Kind::Integer},
          {"skidka", "Discount", Kind::Real},
          {"datzak", "DateOfOrder", Kind::Date},
          {"timzak", "TimeOfOrder", Kind::Time},
          {"ver", "version", Kind::Text},
          {"okr", "rounding", Kind::Integer},
          {"rceni", "rprice", Kind::Integer},
          {"prc", "percent", Kind::Integer},
          {"autojv", "autojv", Kind::Boolean},
          {"format", "format", Kind::Integer},
          {"jvtype", "jvtype", Kind::Integer},
          {"pname", "pname", Kind::Text},
          {"autoprice", "autoprice", Kind::Text},
          {"autoimp", "autoimp", Kind::Boolean},
          {"autoput", "autoput", Kind::Text},
          {"autoexp", "autoexp", Kind::Boolean}},
         true},
        {"prsklad", "storage", invoiceLineColumns()},
        {"kontr",
         "contractors",
         {{"id", "id", Kind::Integer},
          {"sname", "sname", Kind::Text},
          {"pname", "pname", Kind::Text},
          {"adr", "address", Kind::Text},
          {"rs", "CurrentAccount", Kind::Text},
          {"bk", "bank", Kind::Text},
          {"ks", "CorrespondentAccounts", Kind::Text},
          {"bik", "BIK", Kind::Text},
          {"dir", "Director", Kind::Text},
          {"bux", "BookKeeper", Kind::Text},
          {"skl", "StorageManager", Kind::Text},
          {"edit", "Edit", Kind::Boolean},
          {"tip", "Type", Kind::Text},
          {"filial", "Filial", Kind::Text}}},
        {"nacenka",
         "margin",
         {{"doc", "doc", Kind::Text},
          {"code", "code", Kind::Text},
          {"nacenka", "margin", Kind::Real},
          {"procent", "percent", Kind::Real},
          {"cena", "price", Kind::Real},
          {"pribl", "profit", Kind::Real},
          {"prihod", "income", Kind::Real}}},
        {"nakl",
         "BillList",
         {{"postav", "producer", Kind::Text},
          {"doc", "doc", Kind::Text},
          {"data", "data", Kind::Date},
          {"kol", "quantity", Kind::Integer},
          {"summ", "summ", Kind::Real},
          {"dog", "contract", Kind::Text},
          {"ddog", "DateContract", Kind::Text},
          {"otg", "DateOfShipment", Kind::Text},
          {"opl", "PayTime", Kind::Text},
          {"filial", "filial", Kind::Text}}},
        {"nakls", "Bills", invoiceLineColumns()},
    };
    return maps;
}

[[noreturn]] void refuse(const QString& text, const char* what)
{
    std::string message(1, '\'');
    // The message reads 'text' is not a valid followed by what. The throw ends the conversion
    // before the commit.
    message.append(text.toStdString()).append("' is not a valid ").append(what);
    throw num::ConversionError(message);
}

// The old engine kept typed values; a value read back as text converts by the client's rules (decimal ",",
// dd.MM.yyyy, True/False), an empty text is Null.
QVariant convert(const QVariant& old, Kind kind)
{
    if (!old.isValid() || old.isNull())
        return {};
    const bool isText = old.typeId() == QMetaType::QString || old.typeId() == QMetaType::QByteArray;
    const QString text = old.typeId() == QMetaType::QByteArray ? QString::fromUtf8(old.toByteArray()) : old.toString();
    // Blank text in a non-text column becomes Null rather than an error: spaces in a Real column,
    // for instance, give Null.
    if (isText && kind != Kind::Text && text.trimmed().isEmpty())
        return {};
    switch (kind) {
    case Kind::Text:
        // A stored double becomes text through num::general, not through QVariant's own
        // conversion.
        if (old.typeId() == QMetaType::Double)
            return num::general(old.toDouble());
        return text;
    case Kind::Integer:
        if (isText)
            return num::toInt(text);
        if (old.typeId() == QMetaType::Double) {
            const double v = old.toDouble();
            // Only whole numbers within 32-bit range pass: 12.0 becomes 12, while 12.5 or 3e9 are
            // refused.
            if (v != std::floor(v) || std::fabs(v) > 2147483647.0)
                refuse(num::general(v), "integer value");
            return qlonglong(v);
        }
        return old.toLongLong();
    case Kind::Real:
        return isText ? QVariant(num::toDouble(text)) : QVariant(old.toDouble());
    case Kind::Boolean:
        // A stored number is true when non-zero.
        return isText ? num::toBool(text) : old.toDouble() != 0;
    case Kind::Date: {
        // A date must have been stored as text; a typed value is refused.
        if (!isText)
            refuse(old.toString(), "date");
        const QDate iso = QDate::fromString(text.trimmed(), Qt::ISODate);
        // The ISO form is tried first, then the client's form through num::toDate.
        return iso.isValid() ? iso : num::toDate(text);
    }
    case Kind::Time: {
        if (!isText)
            refuse(old.toString(), "time");
        // HH:mm:ss is tried first, then num::toTime.
        const QTime iso = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm:ss"));
        return iso.isValid() ? iso : num::toTime(text);
    }
    }
    return {};
}

std::string quoted(const char* name)
{
    // Names come only from the fixed maps; the quotes let names that are keywords or mixed case,
    // such as Config, pass as identifiers.
    return std::string("\"") + name + "\"";
}

void copyTable(SQLite::Database& oldBase, SQLite::Database& database, const TableMap& map)
{
    std::string select = "SELECT ";
    std::string insert = "INSERT INTO " + quoted(map.to) + " (";
    std::string values = ") VALUES (";
    // Parameters are named by position. A three-column map gives SELECT "a", "b", "c" FROM the old
    // table and INSERT INTO the new one with VALUES (:p0, :p1, :p2).
    for (std::size_t i = 0; i < map.columns.size(); ++i) {
        const char* separator = i ? ", " : "";
        select.append(separator).append(quoted(map.columns[i].from));
        insert.append(separator).append(quoted(map.columns[i].to));
        values.append(separator).append(":p").append(std::to_string(i));
    }
    // Ordering by rowid keeps the old insertion order, and makes LIMIT 1 take the first row.
    select += " FROM " + quoted(map.from) + " ORDER BY rowid";
    if (map.firstRowOnly)
        select += " LIMIT 1";

    SQLite::Statement rows(oldBase, select);
    SQLite::Statement target(database, insert + values + ")");
    while (rows.executeStep()) {
        // The one prepared insert is reset before each row is bound again.
        target.reset();
        for (std::size_t i = 0; i < map.columns.size(); ++i) {
            const std::string name = ":p" + std::to_string(i);
            // Value i is read by index, so it matches map position i and its kind.
            db::bind(target, name.c_str(), convert(db::value(rows, int(i)), map.columns[i].kind));
        }
        target.exec();
    }
}

} // namespace

void convertOldDatabase(SQLite::Database& database, const QString& oldPath)
{
    if (!db::isSqliteFileOrMissing(oldPath))
        throw std::runtime_error(QStringLiteral("Файл %1 не является базой данных программы; он оставлен без "
                                                "изменений, данные из него не перенесены.")
                                     .arg(oldPath)
                                     .toStdString());

    // SQLiteCpp rolls back an uncommitted transaction when it is destroyed, so any throw before
    // the commit leaves the new database unchanged.
    SQLite::Transaction transaction(database);
    {
        // The old file is closed at the end of this block, before the rename below touches it.
        SQLite::Database oldBase(oldPath.toUtf8().toStdString(), SQLite::OPEN_READONLY);
        for (const TableMap& map : tableMaps())
            copyTable(oldBase, database, map);
    }

    // The old file must be gone by the time the rows are committed: were it still there, the next start would
    // copy every row a second time. It is put aside first, so that a commit that fails can give it back.
    const QString aside = oldPath + QStringLiteral(".converted");
    // A leftover from an earlier attempt is removed, since QFile::rename will not overwrite an
    // existing target.
    QFile::remove(aside);
    if (!QFile::rename(oldPath, aside))
        throw std::runtime_error(
            QStringLiteral("Не удалось удалить файл %1; данные из него не перенесены.").arg(oldPath).toStdString());
    try {
        transaction.commit();
    } catch (...) {
        // The file is given back its old name, so the next start can try again.
        QFile::rename(aside, oldPath);
        throw;
    }
    // If this removal fails, the file stays under the aside name, not at the path that is checked
    // for conversion.
    QFile::remove(aside);
}

bool isDamaged(const QString& oldPath)
{
    const QFileInfo info(oldPath);
    if (!info.exists())
        return false;
    // An empty file counts as damaged, a missing one does not.
    if (info.size() == 0)
        return true;
    try {
        SQLite::Database old(oldPath.toUtf8().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement check(old, "PRAGMA quick_check");
        while (check.executeStep())
            if (db::text(check, 0) != QLatin1String("ok"))
                return true;
        return false;
    } catch (const SQLite::Exception& e) {
        // A file that is busy or may not be read is no damage: the migration says so.
        const int code = e.getErrorCode() & 0xFF;
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    }
}

QString setAside(const QString& oldPath)
{
    // Tries .unconverted, then .unconverted.2 up to .unconverted.999, skipping names that exist.
    // The first free name is the only one tried, and a failed rename returns empty at once, as
    // does running out of names.
    for (int n = 1; n < 1000; ++n) {
        const QString aside =
            oldPath + QStringLiteral(".unconverted") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (QFileInfo::exists(aside))
            continue;
        return QFile::rename(oldPath, aside) ? aside : QString();
    }
    return QString();
}

} // namespace migration
