#include "app/shell/Schema.h"

#include "app/shell/ConfigIni.h"
#include "app/shell/ConfigRow.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"

#include <QScopeGuard>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <string>

namespace schema
{

namespace
{

// Column lists that several tables share. Types follow the database conventions: texts of any declared
// length are TEXT (a barcode must stay text), Booleans INTEGER 0/1, dates and times ISO TEXT.
const char* const kPriceColumns = "code TEXT, name TEXT, producer TEXT, price TEXT, ExpirationDate TEXT, "
                                  "pack TEXT, balance TEXT, prepacking TEXT, prn TEXT, jv INTEGER, "
                                  "\"limit\" INTEGER, gr TEXT, pricebs REAL, price_in_pharmacy TEXT, dag TEXT, "
                                  "dopinfo TEXT, stock TEXT, EAN TEXT, Cold TEXT, mnn TEXT, mark INTEGER, "
                                  "deficit INTEGER";

// The invoice line's columns up to `gtd`; `storage` keeps exactly these.
const char* const kBillColumns = "producer TEXT, doc TEXT, data TEXT, code TEXT, name TEXT, manufacturer TEXT, "
                                 "price REAL, quantity INTEGER, summ REAL, ExpirationDate TEXT, ean TEXT, "
                                 "serial TEXT, certificate TEXT, gosprice REAL, jnvl INTEGER, "
                                 "PriceManufacturer REAL, PriceManufacturerNDS REAL, PriceProducer REAL, "
                                 "nds INTEGER, nds10 REAL, SumWithNDS10 REAL, nds18 REAL, SumWithNDS18 REAL, "
                                 "summ0 REAL, gtd TEXT";

// A line of the current order keeps its id for good: AUTOINCREMENT never hands out an id again, so that an order
// recorded as sent names exactly its lines.
const char* const kOrderLineColumns = "id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT, quantity INTEGER, summ REAL";

QString createIfMissing(const char* table, const QString& columns)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(QLatin1String(table), columns);
}

void addColumnWhenMissing(SQLite::Database& database, const char* table, const char* column, const char* type,
                          bool& added)
{
    if (db::hasColumn(database, QLatin1String(table), QLatin1String(column)))
        return;
    db::exec(database, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                           .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type)));
    added = true;
}

// Unlike CompareVersion (which answers -2 for texts of different part counts) this orders "1.9" below
// "1.9.36" and "1.9.78" above "1.9", so that recording a reached version never lowers it.
bool versionBelow(const QString& current, const QString& target)
{
    const QStringList a = current.trimmed().isEmpty() ? QStringList() : current.trimmed().split(u'.');
    const QStringList b = target.split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i].trimmed().toInt() : -1;
        const int y = i < b.size() ? b[i].trimmed().toInt() : -1;
        if (x != y)
            return x < y;
    }
    return false;
}

void recordDbVersion(SQLite::Database& database, const char* reached)
{
    if (!versionBelow(configrow::read(database).dbversion.text, QLatin1String(reached)))
        return;
    SQLite::Statement update(database,
                             "UPDATE config SET dbversion = :v WHERE rowid = (SELECT min(rowid) FROM config)");
    db::bind(update, ":v", QString::fromLatin1(reached));
    update.exec();
}

void updateFirstRow(SQLite::Database& database, const std::string& assignments, const QString& folder = QString())
{
    SQLite::Statement update(database,
                             "UPDATE config SET " + assignments + " WHERE rowid = (SELECT min(rowid) FROM config)");
    if (!folder.isNull())
        db::bind(update, ":folder", folder);
    update.exec();
}

} // namespace

void createPriceTable(SQLite::Database& database)
{
    db::exec(database, createIfMissing("price", QLatin1String(kPriceColumns)));
}

namespace
{

// CREATE INDEX sorts its keys in memory up to the connection's cache size before it writes sorted runs to a
// temporary file, and the page cache fills beside it: with the default cache that doubles the memory of a price
// load. A mebibyte is about the least the sorter keeps in memory anyway (250 pages of 4 KiB).
template <class Build> void withSmallSort(SQLite::Database& database, Build build)
{
    constexpr qint64 kSortKib = 1024;
    const qint64 pageSize = database.execAndGet("PRAGMA page_size").getInt64();
    const qint64 cacheSize = database.execAndGet("PRAGMA cache_size").getInt64();
    const qint64 cacheKib = cacheSize < 0 ? -cacheSize : cacheSize * pageSize / 1024;
    const bool bounded = cacheKib > kSortKib;
    if (bounded)
        database.exec("PRAGMA cache_size = " + std::to_string(-kSortKib));
    const auto restore = qScopeGuard([&] {
        if (bounded)
            sqlite3_exec(database.getHandle(), ("PRAGMA cache_size = " + std::to_string(cacheSize)).c_str(), nullptr,
                         nullptr, nullptr);
    });
    build();
}

} // namespace

void createPriceIndex(SQLite::Database& database)
{
    withSmallSort(database, [&] {
        // The index also holds the price, so that the order import learns a code's price from the index alone;
        // one of an earlier version by code only is made anew. A list of an earlier version may lack the price
        // until its columns are added; its index then goes by code.
        const bool withPrice = db::hasColumn(database, QStringLiteral("price"), QStringLiteral("price"));
        if (withPrice && database.execAndGet("SELECT count(*) FROM pragma_index_info('price_code')").getInt() == 1)
            db::exec(database, QStringLiteral("DROP INDEX price_code"));
        db::exec(database, withPrice ? QStringLiteral("CREATE INDEX IF NOT EXISTS price_code ON price(code, price)")
                                     : QStringLiteral("CREATE INDEX IF NOT EXISTS price_code ON price(code)"));
    });
}

void createPriceDagIndex(SQLite::Database& database)
{
    // A list of an earlier version may lack these columns until they are added; the next load makes the index.
    for (const char* column : {"dag", "price", "code"})
        if (!db::hasColumn(database, QStringLiteral("price"), QLatin1String(column)))
            return;
    // The Excel import looks up a sheet's rows by `dag` and reads each one's price and code from the index alone.
    withSmallSort(database, [&] {
        db::exec(database, QStringLiteral("CREATE INDEX IF NOT EXISTS price_dag ON price(dag, price, code)"));
    });
}

void createPriceIndexes(SQLite::Database& database)
{
    createPriceIndex(database);
    createPriceDagIndex(database);
}

void createPriceStamp(SQLite::Database& database)
{
    db::exec(database, QStringLiteral("CREATE TABLE IF NOT EXISTS price_changes (n INTEGER NOT NULL)"));
    db::exec(database, QStringLiteral("INSERT INTO price_changes (n) SELECT 0 WHERE NOT EXISTS "
                                      "(SELECT 1 FROM price_changes)"));
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        db::exec(database, QStringLiteral("CREATE TRIGGER IF NOT EXISTS price_%1 AFTER %2 ON price "
                                          "BEGIN UPDATE price_changes SET n = n + 1; END")
                               .arg(QString::fromLatin1(event).toLower(), QLatin1String(event)));
}

void countPriceChange(SQLite::Database& database)
{
    db::exec(database, QStringLiteral("UPDATE price_changes SET n = n + 1"));
}

void createAnnouncementTable(SQLite::Database& database)
{
    db::exec(database, createIfMissing("announcement", QStringLiteral("id INTEGER, Message TEXT, Data TEXT, "
                                                                      "Times TEXT, Topic TEXT, Manager TEXT, "
                                                                      "Status INTEGER")));
}

void createRejectionTable(SQLite::Database& database)
{
    db::exec(database, createIfMissing("Rejection", QStringLiteral("doc TEXT, code TEXT, data TEXT, name TEXT, "
                                                                   "manufacturer TEXT, serial TEXT, price REAL, "
                                                                   "quantity_reject INTEGER, quantity INTEGER, "
                                                                   "producer TEXT, summ_reject REAL, summ REAL")));
}

void createLoadedFileTable(SQLite::Database& database)
{
    db::exec(database, createIfMissing("LoadedFile", QStringLiteral("name TEXT, sha256 TEXT, size INTEGER, "
                                                                    "LoadDate TEXT, LoadTime TEXT")));
    db::exec(database, QStringLiteral("CREATE INDEX IF NOT EXISTS LoadedFile_name ON LoadedFile (name, sha256)"));
}

void createLeftReceiptTable(SQLite::Database& database)
{
    db::exec(database, createIfMissing("LeftReceipt", QStringLiteral("guid TEXT PRIMARY KEY")));
}

void createLookupIndexes(SQLite::Database& database)
{
    // Every join of the current order with the price list goes by code; without these SQLite builds a
    // temporary index over the whole list for each such query.
    createPriceIndexes(database);
    db::exec(database, QStringLiteral("CREATE INDEX IF NOT EXISTS ordernow_code ON ordernow(code)"));
    // An invoice's lines and pricing rows are read by document and code; without these every invoice line
    // scanned the whole tables.
    db::exec(database, QStringLiteral("CREATE INDEX IF NOT EXISTS Bills_doc_code ON Bills (doc, code)"));
    db::exec(database, QStringLiteral("CREATE INDEX IF NOT EXISTS margin_doc_code ON margin (doc, code)"));
    db::exec(database, QStringLiteral("CREATE INDEX IF NOT EXISTS storage_doc_code ON storage (doc, code)"));
}

void createStartupTables(SQLite::Database& database)
{
    db::exec(database, createIfMissing("LoadOrder", QStringLiteral("code TEXT, quantity TEXT")));
    db::exec(database,
             createIfMissing("LoadOrderFromFile", QStringLiteral("code TEXT, name TEXT, EAN TEXT, quantity TEXT")));
    db::exec(database,
             createIfMissing("LoadOrderFromFileReject", QStringLiteral("name TEXT, EAN TEXT, quantity TEXT")));
    db::exec(
        database,
        createIfMissing("config", QStringLiteral("RegistrationCode TEXT, PriceNumber TEXT, Region TEXT, m50 INTEGER, "
                                                 "o50d500 INTEGER, o500 INTEGER, name TEXT, filial TEXT, "
                                                 "CodFilial INTEGER, Discount REAL, DateOfOrder TEXT, "
                                                 "TimeOfOrder TEXT, version TEXT, rounding INTEGER, rprice INTEGER, "
                                                 "percent INTEGER, autojv INTEGER, format INTEGER, jvtype INTEGER, "
                                                 "pname TEXT, autoprice TEXT, autoimp INTEGER, autoput TEXT, "
                                                 "autoexp INTEGER, Maneger TEXT, dbversion TEXT, "
                                                 "Pharmacy_margin REAL")));
    db::exec(database, createIfMissing("Price_export", QLatin1String(kPriceColumns)));
    createPriceTable(database);
    db::exec(database, createIfMissing("ordernow", QLatin1String(kOrderLineColumns)));
    // Orders uploaded but not yet confirmed by the server's size, settled at the next sending.
    db::exec(database, createIfMissing("outbox", QStringLiteral("transport TEXT, remote TEXT, size INTEGER, "
                                                                "guid TEXT, moment TEXT, comment TEXT, lines TEXT")));
    db::exec(database, createIfMissing("orderlist", QStringLiteral("id INTEGER, OrderDate TEXT, OrderTime TEXT, "
                                                                   "quantity INTEGER, summ REAL, status TEXT, "
                                                                   "message TEXT, guid TEXT")));
    db::exec(database, createIfMissing("orders", QStringLiteral("id INTEGER, Code TEXT, Name TEXT, Producer TEXT, "
                                                                "ExpirationDate TEXT, Price TEXT, quantity INTEGER, "
                                                                "summ REAL, pack TEXT, balance TEXT, prepacking TEXT, "
                                                                "prn TEXT, jv TEXT, lim TEXT, gr TEXT")));
    db::exec(database,
             createIfMissing("BillList", QStringLiteral("producer TEXT, doc TEXT, data TEXT, quantity INTEGER, "
                                                        "summ REAL, contract TEXT, DateContract TEXT, "
                                                        "DateOfShipment TEXT, PayTime TEXT, filial TEXT")));
    db::exec(database, createIfMissing("Bills", QLatin1String(kBillColumns) +
                                                    QStringLiteral(", cennik_counts INTEGER, country TEXT")));
    db::exec(database,
             createIfMissing("margin", QStringLiteral("doc TEXT, code TEXT, margin REAL, percent REAL, "
                                                      "price REAL, profit REAL, income REAL, producer TEXT")));
    db::exec(database,
             createIfMissing("contractors",
                             QStringLiteral("id INTEGER, sname TEXT, pname TEXT, address TEXT, CurrentAccount TEXT, "
                                            "bank TEXT, CorrespondentAccounts TEXT, BIK TEXT, Director TEXT, "
                                            "BookKeeper TEXT, StorageManager TEXT, Edit INTEGER, Type TEXT, "
                                            "Filial TEXT")));
    db::exec(database, createIfMissing("storage", QLatin1String(kBillColumns)));
    db::exec(database,
             createIfMissing("export", QStringLiteral("NDOC TEXT, DATEDOC TEXT, CODEPST TEXT, NAME TEXT, QNT TEXT, "
                                                      "NDS TEXT, PRICE1 TEXT, PRICE1N TEXT, PRICE2 TEXT, "
                                                      "PRICE2N TEXT, GDATE TEXT, FIRM TEXT, EAN13 TEXT, SER TEXT, "
                                                      "SERTIF TEXT, GNVLS TEXT, REGPRC TEXT, NUMGTD TEXT, "
                                                      "SUMPAY TEXT, nds10 TEXT, nds18 TEXT, SumWithNDS10 TEXT, "
                                                      "SumWithNDS18 TEXT, SUM0 TEXT, DAG TEXT")));
    createAnnouncementTable(database);
    createLoadedFileTable(database);
    createLeftReceiptTable(database);
    createLookupIndexes(database);
    createPriceStamp(database);
}

void applyOneShotFlags(SQLite::Database& database, IniFile& config)
{
    // A missing key counts as set, so that a settings file that lost the section acts once.
    if (config.readInteger(configini::kDataBase, configini::database::kModifyAnnouncement, 1) == 1) {
        createAnnouncementTable(database);
        config.writeInteger(configini::kDataBase, configini::database::kModifyAnnouncement, 0);
    }
    if (config.readInteger(configini::kDataBase, configini::database::kModifyPrice, 1) == 1) {
        db::exec(database, QStringLiteral("DROP TABLE IF EXISTS price"));
        createPriceTable(database);
        createLookupIndexes(database);
        createPriceStamp(database);
        config.writeInteger(configini::kDataBase, configini::database::kModifyPrice, 0);
    }
}

int CompareVersion(const QString& s1, const QString& s2)
{
    if (s1 == s2)
        return 0;
    const auto parts = [](const QString& s) {
        const QString t = s.trimmed();
        return t.isEmpty() ? QStringList() : t.split(u'.');
    };
    const QStringList a = parts(s1);
    const QStringList b = parts(s2);
    if (a.size() != b.size())
        return -2;
    for (qsizetype i = 0; i < a.size(); ++i) {
        bool ok = false;
        int x = a[i].trimmed().toInt(&ok, 10);
        if (!ok)
            x = 0;
        int y = b[i].trimmed().toInt(&ok, 10);
        if (!ok)
            y = 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

// An invoice is known by its number and its supplier. `margin` rows of an earlier version knew their invoice by
// number alone, when no two invoices shared a number; a row without its supplier (of such a version, or moved
// over from the old database) takes that of its invoice's header, or of its invoice's lines where the header is
// missing (a Null supplier as the empty name). Rows whose invoice is gone altogether keep none.
void giveInvoiceRowsTheirSupplier(SQLite::Database& database)
{
    bool added = false;
    addColumnWhenMissing(database, "margin", "producer", "TEXT", added);
    for (const char* source : {"BillList", "Bills"}) {
        if (!db::hasColumn(database, QLatin1String(source), QStringLiteral("producer")) ||
            !db::hasColumn(database, QLatin1String(source), QStringLiteral("doc")))
            continue;
        // The supplier of the first row of each number.
        db::exec(database, QStringLiteral("UPDATE margin SET producer = coalesce(own.producer, '') FROM (SELECT doc, "
                                          "producer, min(rowid) FROM %1 GROUP BY doc) AS own "
                                          "WHERE margin.producer IS NULL AND margin.doc = own.doc")
                               .arg(QLatin1String(source)));
    }
}

// Each column is added exactly when it is missing, whatever the stored versions say, so that every older
// database ends with every column; the reached version is recorded by the step that added one.
void applyUpgrades(SQLite::Database& database)
{
    bool added = false;
    addColumnWhenMissing(database, "config", "Maneger", "TEXT", added);
    addColumnWhenMissing(database, "config", "dbversion", "TEXT", added);
    addColumnWhenMissing(database, "price", "stock", "TEXT", added);
    if (added)
        recordDbVersion(database, "1.9");

    added = false;
    addColumnWhenMissing(database, "Bills", "cennik_counts", "INTEGER", added);
    if (added)
        db::exec(database, QStringLiteral("UPDATE Bills SET cennik_counts = 1"));

    added = false;
    addColumnWhenMissing(database, "Bills", "country", "TEXT", added);
    if (added)
        recordDbVersion(database, "1.9.36");

    added = false;
    addColumnWhenMissing(database, "price", "deficit", "INTEGER", added);
    if (added)
        recordDbVersion(database, "1.9.78");

    giveInvoiceRowsTheirSupplier(database);
    giveOrderLinesIds(database);
    keepLoadedFilesByContent(database);
}

void giveOrderLinesIds(SQLite::Database& database)
{
    if (db::hasColumn(database, QStringLiteral("ordernow"), QStringLiteral("id")))
        return;
    SQLite::Transaction transaction(database);
    db::exec(database, QStringLiteral("CREATE TABLE ordernow_ids (%1)").arg(QLatin1String(kOrderLineColumns)));
    db::exec(database, QStringLiteral("INSERT INTO ordernow_ids (id, code, quantity, summ) "
                                      "SELECT rowid, code, quantity, summ FROM ordernow ORDER BY rowid"));
    // The ids go on after every line an unsettled sending names, so that none of them is handed out again.
    qint64 last = database.execAndGet("SELECT coalesce(max(id), 0) FROM ordernow_ids").getInt64();
    if (db::hasTable(database, QStringLiteral("outbox")))
        last = std::max<qint64>(last, database
                                          .execAndGet("SELECT coalesce(max(json_extract(l.value, '$.rowId')), 0) "
                                                      "FROM outbox o, json_each(o.lines, '$.lines') l "
                                                      "WHERE json_valid(o.lines)")
                                          .getInt64());
    db::exec(database, QStringLiteral("DROP TABLE ordernow"));
    db::exec(database, QStringLiteral("ALTER TABLE ordernow_ids RENAME TO ordernow"));
    db::exec(database, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'ordernow'"));
    SQLite::Statement sequence(database, "INSERT INTO sqlite_sequence (name, seq) VALUES ('ordernow', :last)");
    db::bind(sequence, ":last", last);
    sequence.exec();
    db::exec(database, QStringLiteral("CREATE INDEX IF NOT EXISTS ordernow_code ON ordernow(code)"));
    transaction.commit();
}

void keepLoadedFilesByContent(SQLite::Database& database)
{
    if (!db::hasTable(database, QStringLiteral("RejectionFile")))
        return;
    SQLite::Transaction transaction(database);
    createLoadedFileTable(database);
    // The old records know a file by name and size only; kept for their dates, they match no file (sha256 is
    // Null), so that a new file of an old name and size is loaded.
    db::exec(database,
             QStringLiteral("INSERT INTO LoadedFile (name, sha256, size, LoadDate, LoadTime) "
                            "SELECT 'rejections/' || name, NULL, size, LoadDate, LoadTime FROM RejectionFile"));
    db::exec(database, QStringLiteral("DROP TABLE RejectionFile"));
    transaction.commit();
}

void fillConfigDefaults(SQLite::Database& database, const QString& programDir)
{
    configrow::ConfigRow row = configrow::read(database);
    if (!row.exists) {
        db::exec(database, QStringLiteral("INSERT INTO config (autojv) VALUES (1)"));
        row = configrow::read(database);
    } else if (row.autojv.isNull()) {
        updateFirstRow(database, "autojv = 1");
    }
    // Each update below sets columns of its own, so the row read above still tells which are Null.
    if (row.autoimp.isNull())
        updateFirstRow(database, "autoimp = 0, autoput = :folder", programDir);
    if (row.autoexp.isNull())
        updateFirstRow(database, "autoexp = 0, autoprice = :folder", programDir);
    if (row.jvtype.isNull())
        updateFirstRow(database, "jvtype = 3");
}

} // namespace schema
