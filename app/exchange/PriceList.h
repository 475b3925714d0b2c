#pragma once

#include "app/exchange/ServerNames.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <stdexcept>

namespace SQLite
{
class Database;
}

// The local half of the price update: which file the client fetches, whether the server's copy is fresh and
// complete, and the inflating and loading of it into `price`. The transfers themselves are the caller's.
namespace pricelist
{

// Raised when a price list cannot be taken: no file for the price number, a server reply without the file's
// date, a short or corrupt download, a line the table cannot take. The old price list stays.
class PriceError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- which file

// "PriceOb.abf", "PriceMax.abf", "PriceMin.abf" for 0 to 2, "Price" + (N - 1) for 3 to 9, "Price" + (N + 1)
// from 10 on. A negative number names no file: PriceError.
QString priceFileName(int PriceNumber);
// The same for `config.PriceNumber` as stored (a text); one that is not a whole number raises PriceError.
QString priceFileName(const QString& PriceNumber);

// What the price load takes from the `config` row.
struct PriceSettings {
    QString priceNumber;
    double discount = 0;        // Null counts as 0
    double pharmacyMargin = -1; // -1: no pharmacy price; Null counts as 0, a table without the column as -1
};
PriceSettings readPriceSettings(SQLite::Database& database);

// ---------------------------------------------------------------- freshness and completeness

// The date, in `zone`, of the moment named by the "modify" fact (UTC, YYYYMMDDHHMMSS[.fff]) of an MLST reply.
// Facts are found in any line of the reply, whatever its prefix. PriceError when the reply has none.
QDate mlstModifyDate(const QString& reply, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The date, in `zone`, of a file's modification time as an SFTP server reports it.
QDate modificationDate(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());
// A price list dated today or later is fresh.
bool isFresh(const QDate& fileDate, const QDate& today);

// The refusal of a stale price list and the status that follows it; `lastUpdate` is [Price] PriceLastUpdate.
QString staleMessage(const QDate& today, const QDate& fileDate);
QString staleStatus(const QString& lastUpdate);
// The moment of an update as the stamp line, the status and [Price] PriceLastUpdate write it.
QString updateStamp(const QDateTime& moment);

// Raises PriceError unless the local file has exactly the size the server reported (a negative, unknown size
// never matches).
void requireCompleteDownload(const QString& path, qint64 serverSize);

// The first line of a downloaded "version" file without its line end, or nothing when the file cannot be read
// or its first line is empty: such a file offers no update.
std::optional<QString> readVersionLine(const QString& path);
// Any difference from the running version asks for an update.
bool offersUpdate(const std::optional<QString>& versionLine, const QString& programVersion);

// ---------------------------------------------------------------- inflating

// Inflates the zlib stream (RFC 1950) of the file `Price` into the file `Destin`, reading 1024 bytes at a
// time. A stream that ends early, does not decode or inflates beyond 512 MiB (a decompression bomb) raises
// PriceError as soon as that shows; `Destin` is then removed. Returns the number of lines of the text as LoadPrice
// cuts them, for LoadPrice to take instead of reading the file once more.
qint64 UnpackStream(const QString& Price, const QString& Destin);
// The same in memory, with the same limit.
QByteArray inflate(QByteArrayView stream);

// ---------------------------------------------------------------- loading

// Rounds a value with a fractional part up to the next whole number (x - frac(x) + 1) when `RoundToIntPlus`
// is set, otherwise up to the next half; whole values are returned unchanged.
double Round50(double X, bool RoundToIntPlus);

// The three prices of one line: source price `p` (the field with "," already), discount and pharmacy margin in
// percent (-1: none). `discount` is taken as its general text form (15 significant digits); the prices are
// rounded to 7.
struct LinePrices {
    double pricebs = 0;
    QString price;                   // fixed, two decimals, 7 significant digits
    std::optional<QString> pharmacy; // price_in_pharmacy, nothing when the margin is -1
};
LinePrices linePrices(const QString& p, double discount, double pharmacyMargin);

// The discount as the load applies it: `config.Discount` as its text of 15 significant digits (rounded half
// away from zero).
double discountValue(double discount);

struct PriceLoadResult {
    int lines = 0;
};

// Replaces `price` with the lines of the text file (Windows-1251 or the encoding a byte-order mark names; at
// least 20 fields a line split at ";", further ones ignored). The file is read in pieces, so that memory does not
// grow with its size: once when `lines` gives its number of lines (UnpackStream's count), else twice, once to
// count them and once to load them. The drop, the creation, every insert and the indexes (by `code`, by `dag`)
// run in one transaction: on any error (an unreadable or empty file, a file above 512 MiB, a line above 16 MiB,
// a short line, a value its column rejects) it rolls back whole, the old list stays and PriceError tells which
// line failed. The text file is deleted after the attempt. `progress`
// gets the line index and the last index, about a hundred times per load, and (0, last index) at the end.
PriceLoadResult LoadPrice(SQLite::Database& database, const QString& priceTxtPath, double discount,
                          double pharmacyMargin, const servernames::Progress& progress = {}, qint64 lines = -1);

// The same for a text already in memory.
PriceLoadResult loadPriceText(SQLite::Database& database, const QByteArray& text, double discount,
                              double pharmacyMargin, const servernames::Progress& progress = {});

// The whole local part after the download in one pass: inflates the stream file in blocks of 1024 bytes and
// loads its lines as they come, then deletes the file. A short, corrupt or oversized stream raises PriceError
// and rolls the load back. `progress` follows the compressed bytes read (the number of lines is not known
// before the end).
PriceLoadResult loadPriceStream(SQLite::Database& database, const QString& streamPath, double discount,
                                double pharmacyMargin, const servernames::Progress& progress = {});

// ---------------------------------------------------------------- for the benchmark and tests

// Fixed form with two decimals at `precision` significant digits; the same text as num::fixed, faster for the
// values prices take.
QString fixedPrice(double value, int precision = 7);

} // namespace pricelist
