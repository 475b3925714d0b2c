#pragma once

#include <QString>

namespace SQLite
{
class Database;
}
class IniFile;

// The local database's tables, the one-shot flags of [DataBase], the versioned upgrades and the defaults of
// the `config` row, run by start-up in this order.
namespace schema
{

// Every start-up table, each by CREATE TABLE IF NOT EXISTS, in their order.
void createStartupTables(SQLite::Database& database);
// The lookup indexes, IF NOT EXISTS: `price` by code and price (price_code; one by code alone is made anew) and by
// `dag` (price_dag), `ordernow` by code (ordernow_code), `Bills`, `margin` and `storage` by document and code; part of
// createStartupTables, so that databases made before them get them at the next start.
void createLookupIndexes(SQLite::Database& database);
// The price list's table with its 22 columns (IF NOT EXISTS).
void createPriceTable(SQLite::Database& database);
// The index of `price` by code and price (IF NOT EXISTS; one by code alone is made anew). Its sort holds about a
// mebibyte in memory, whatever the connection's cache size; the cache size is the connection's again afterwards, also
// when the build fails.
void createPriceIndex(SQLite::Database& database);
// The index of `price` by `dag`, holding each row's price and code (price_dag, IF NOT EXISTS; nothing when the
// table lacks one of these columns), its sort bounded as above.
void createPriceDagIndex(SQLite::Database& database);
// Both indexes above, as every price load and start-up make them. Raises SQLite::Exception, e.g. when `price` is
// missing; the cache size stays the connection's.
void createPriceIndexes(SQLite::Database& database);
// The count of writes to `price` (table `price_changes`, one row) and the triggers that raise it on every insert,
// update and delete of a row, by any connection (IF NOT EXISTS): what tells a reader of the price list whether
// its rows may have changed since it read them. A load of a new list, which drops the table with its triggers,
// makes them anew after its inserts (they would slow each insert) and counts itself once (countPriceChange).
// Part of createStartupTables. Raises SQLite::Exception, e.g. when `price` is missing.
void createPriceStamp(SQLite::Database& database);
void countPriceChange(SQLite::Database& database);
// The announcements' table (IF NOT EXISTS).
void createAnnouncementTable(SQLite::Database& database);
// The rejections' table, created before each rejection load, not at start (IF NOT EXISTS).
void createRejectionTable(SQLite::Database& database);
// The server files loaded so far (rejections, announcements), each known by its server name and the SHA-256 of
// its bytes, with its size and the date and time of loading (IF NOT EXISTS).
void createLoadedFileTable(SQLite::Database& database);
// The receipts of accepted orders whose removal on the server is still due, by order GUID (IF NOT EXISTS).
void createLeftReceiptTable(SQLite::Database& database);

// [DataBase] ModifyAnnouncement, then ModifyPrice; each written back as 0 after acting.
void applyOneShotFlags(SQLite::Database& database, IniFile& config);

// 0 equal, 1 when s1 is later, -1 when earlier, -2 when the part counts differ.
int CompareVersion(const QString& s1, const QString& s2);

// Adds the columns older databases lack and records the reached dbversion; then the steps below.
void applyUpgrades(SQLite::Database& database);
// Adds `margin.producer` when missing and gives each `margin` row without a supplier that of its invoice: the
// `producer` of the first `BillList` row of its number, else of the first `Bills` line of its number.
void giveInvoiceRowsTheirSupplier(SQLite::Database& database);
// Gives the current order's lines an id that is never handed out again (`id`, AUTOINCREMENT): an older table is
// rebuilt with each line's rowid as its id, the ids going on after every line an unsettled sending names. One
// transaction; a table that has the id is left as it is.
void giveOrderLinesIds(SQLite::Database& database);
// Moves the records of an older database's `RejectionFile` (name and size) into `LoadedFile`, where they match no
// file, and drops that table. One transaction; nothing happens without `RejectionFile`.
void keepLoadedFilesByContent(SQLite::Database& database);

// Missing defaults of the `config` row (inserts the row into an empty table). `programDir` ends with "/".
void fillConfigDefaults(SQLite::Database& database, const QString& programDir);

} // namespace schema
