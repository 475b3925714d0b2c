/*
 * Loads a semicolon-separated price list text into the `price` table and supplies the helpers
 * around that load. These pick the server file name from a price number, read discount and margin
 * from the settings row, judge freshness from an MLSD modify fact or a timestamp, check a
 * download's size and inflate compressed streams. Text comes through a read callback in 64 KiB
 * pieces; it is decoded, cut into lines, and each line is split into 20 fields, converted and
 * bound to one prepared insert. PriceLoader wraps the table drop, creation, inserts, indexes and
 * stamp in one transaction. Progress moves by lines loaded when their count is known beforehand
 * (from a counting pass or from UnpackStream), and by compressed bytes read for a stream.
 */
#include "app/exchange/PriceList.h"

#include "app/exchange/PriceText.h"

#include "app/shell/ConfigRow.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace pricelist
{

namespace
{

// Every error raised in this file leaves as a PriceError carrying its message; guarded passes
// these through unchanged and wraps any other exception.
[[noreturn]] void fail(const QString& text)
{
    throw PriceError(text.toStdString());
}

// ---------------------------------------------------------------- numbers

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A value that the typed columns take as Null: nothing but blanks.
bool isBlank(std::string_view s)
{
    // The ASCII path avoids building a QString. Any byte at or above 0x80 sends the text through
    // QString::trimmed, which also treats Unicode whitespace as blank.
    if (isAscii(s)) {
        for (char c : s)
            if (!isAsciiSpace(c))
                return false;
        return true;
    }
    return qstr(s).trimmed().isEmpty();
}

// The common forms are read here; anything else goes through the program's own conversions, which give the
// same value or the conversion error.
int toInt(std::string_view s)
{
    // Only spaces are trimmed here; tabs and other blanks fall through to num::toInt.
    std::string_view t = s;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // Nine digits at most keep v below 10^9, inside int, so no overflow check is needed. "+12"
    // gives 12 and " -7 " gives -7, while "", "1e3" or ten digits go to num::toInt with the
    // untrimmed text.
    if (!t.empty() && t.size() <= 9) {
        int v = 0;
        bool digits = true;
        for (char c : t) {
            if (!isDigit(c)) {
                digits = false;
                break;
            }
            v = v * 10 + (c - '0');
        }
        if (digits)
            return negative ? -v : v;
    }
    return num::toInt(qstr(s));
}

// A number written with "." or "," as the decimal separator (every "." counts as ",").
double toDouble(std::string_view s)
{
    std::string_view t = s;
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    size_t i = 0;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    const size_t intEnd = i;
    // The fast path needs 1 to 300 integer digits. If anything follows, it must be one separator
    // and at least one fraction digit that end the text: "12", "12,5" and "12.5" qualify, while
    // "12,", ".5" and "1e3" do not.
    bool simple = intEnd > 0 && intEnd <= 300;
    if (simple && i < t.size()) {
        simple = t[i] == '.' || t[i] == ',';
        ++i;
        const size_t fracStart = i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        simple = simple && i > fracStart && i == t.size();
    }
    if (simple) {
        // from_chars always expects '.', whatever the locale, so the separator is rewritten in a
        // copy: "12,5" becomes "12.5" and reads as 12.5. The buffer holds up to 319 characters.
        char buf[320];
        if (t.size() < sizeof buf) {
            std::memcpy(buf, t.data(), t.size());
            if (intEnd < t.size())
                buf[intEnd] = '.';
            double v = 0;
            const auto r = std::from_chars(buf, buf + t.size(), v);
            if (r.ec == std::errc() && r.ptr == buf + t.size())
                return negative ? -v : v;
        }
    }
    QString text = qstr(s);
    text.replace(u'.', u',');
    return num::toDouble(text);
}

bool toBool(std::string_view s)
{
    // Only the exact texts "1" and "0" are answered here; anything else, including " 1" with
    // blanks, goes to num::toBool.
    if (s == "1")
        return true;
    if (s == "0")
        return false;
    return num::toBool(qstr(s));
}

// The fixed form with two decimals into `out` (see fixedPrice); returns that text read back as a number.
// Values below 10^(precision - 2) and below 10^7 are rounded here exactly: the product with 100 and its exact
// error (fma) tell on which side of the half the exact value lies; the text then reads back as n / 100, which
// IEEE division rounds as the reading of the text does. Others take num::fixed.
double fixedInto(double value, int precision, std::string& out)
{
    out.clear();
    const double a = std::fabs(value);
    // With precision 7, which compute uses, the exact path takes values with at most five integer
    // digits, that is below 100000.
    if (std::isfinite(value) && a < 1e7) {
        int intDigits = 1;
        for (double limit = 10; a >= limit; limit *= 10)
            ++intDigits;
        if (precision - intDigits >= 2) {
            const double t = a * 100.0;
            const double e = std::fma(a, 100.0, -t);
            const double f = std::floor(t);
            const double d = (t - f) - 0.5;
            // Example: a = 0.125 gives t = 12.5, e = 0, f = 12 and d = 0; because e >= 0, n
            // becomes 13 and the text is "0,13" ("-0,13" for -0.125).
            const long long n = static_cast<long long>(f) + ((d > 0 || (d == 0 && e >= 0)) ? 1 : 0);
            // A negative value that rounds to n = 0 is written "0,00", without a minus. For n =
            // 1305 the digits come out as "13", "," and "05".
            const bool negative = value < 0 && n != 0;
            if (negative)
                out.push_back('-');
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, n / 100);
            out.append(digits, r.ptr);
            out.push_back(',');
            out.push_back(char('0' + n % 100 / 10));
            out.push_back(char('0' + n % 10));
            // compute chains on this return value, so the pharmacy price starts from the rounded
            // price and not from the raw product.
            const double back = double(n) / 100.0;
            return negative ? -back : back;
        }
    }
    out = num::fixed(value, precision).toStdString();
    return toDouble(out);
}

// Digits of the exact value, rounded half away from zero to `digits` significant ones.
double roundSignificant(double value, int digits)
{
    // Zero, infinities and NaN have no significant digits to round and are returned unchanged.
    if (!std::isfinite(value) || value == 0)
        return value;
    // In the C notation whatever the process's locale: printf and strtod take their decimal point from it.
    char buf[128];
    // The text is written as one digit, a point, 90 more digits and an exponent; `all` then holds
    // the 91 digits without the point, so `digits` must stay below 91.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 90);
    std::string s(buf, written.ptr);
    const auto ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string all = s.substr(0, 1) + s.substr(2, ePos - 2);
    std::string kept = all.substr(0, size_t(digits));
    // The first dropped digit decides the rounding, and a carry runs through trailing nines.
    // Example: 9.99 kept to two digits turns "99" into "00", then into "100" trimmed to "10" with
    // the exponent raised, which gives "1.0e1", i.e. 10.
    if (all[size_t(digits)] >= '5') {
        int i = digits - 1;
        while (i >= 0 && kept[size_t(i)] == '9')
            kept[size_t(i--)] = '0';
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            ++exponent;
        } else {
            ++kept[size_t(i)];
        }
    }
    // The rounded digits are rebuilt as text and parsed, so the result is the double nearest to
    // the rounded decimal.
    std::string text = value < 0 ? "-" : "";
    text += kept[0];
    text += '.';
    text.append(kept, 1, std::string::npos);
    text += 'e';
    text += std::to_string(exponent);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

// The prices of one line as texts, the work of linePrices without its QStrings.
struct PriceTexts {
    std::string price;
    std::string pharmacy;
    bool hasPharmacy = false;

    void compute(double p, double discount, double margin)
    {
        // Example: p = 100 with discount -5 gives 95 and "95,00". A margin of 10 then gives 104.5
        // and "104,50", and Round50 raises that to 105, which overwrites the text with "105,00". A
        // margin of -1 leaves no pharmacy price.
        const double q = fixedInto(p * discount / 100 + p, 7, price);
        hasPharmacy = margin != -1;
        if (hasPharmacy) {
            const double r = fixedInto(q * margin / 100 + q, 7, pharmacy);
            fixedInto(Round50(r, true), 7, pharmacy);
        }
    }
};

// ---------------------------------------------------------------- loading

constexpr int kFields = 20;

// Field numbers of a price line.
enum Field {
    Name = 0,
    Code = 1,
    Pack = 2,
    ExpirationDate = 3,
    Producer = 4,
    Balance = 5,
    SourcePrice = 6,
    Prepacking = 7,
    Prn = 8,
    Jv = 9,
    Limit = 10,
    Gr = 11,
    Dag = 12,
    Dopinfo = 13,
    Stock = 14,
    Ean = 15,
    Cold = 16,
    Mnn = 17,
    Mark = 18,
    Deficit = 19,
};

// The first fields of a line; the number of fields it has, counting every one beyond.
int splitFields(std::string_view line, std::array<std::string_view, kFields>& fields)
{
    // Fields past the twentieth are counted but not stored; "a;b;c" returns 3. Slots past the
    // count keep views from an earlier line, but line() rejects any line with fewer than 20 fields
    // before it reads them.
    int count = 0;
    size_t start = 0;
    const size_t size = line.size();
    for (size_t i = 0; i < size; ++i) {
        if (line[i] == ';') {
            if (count < kFields)
                fields[size_t(count)] = line.substr(start, i - start);
            ++count;
            start = i + 1;
        }
    }
    if (count < kFields)
        fields[size_t(count)] = line.substr(start);
    return count + 1;
}

// There are 22 columns. "limit" is quoted because LIMIT is an SQL keyword.
const char* const kInsert =
    "INSERT INTO price (code, name, producer, price, ExpirationDate, pack, balance, prepacking, prn, jv, "
    "\"limit\", gr, pricebs, price_in_pharmacy, dag, dopinfo, stock, EAN, Cold, mnn, mark, deficit) VALUES "
    "(:code, :name, :producer, :price, :ExpirationDate, :pack, :balance, :prepacking, :prn, :jv, :limit, :gr, "
    ":pricebs, :price_in_pharmacy, :dag, :dopinfo, :stock, :EAN, :Cold, :mnn, :mark, :deficit)";

// The insert of one price row, prepared once and bound by the indexes of its named parameters; texts are
// bound in place from the decoded file, which outlives every step.
class PriceInsert
{
  public:
    explicit PriceInsert(sqlite3* handle) : handle_(handle)
    {
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(handle_, kInsert, -1, &stmt, nullptr));
        stmt_.reset(stmt);
        // Indexes are pushed in the order of Column, so index_[c] finds each enumerator's
        // parameter; this list and the enum must stay in the same order.
        for (const char* name : {":code",
                                 ":name",
                                 ":producer",
                                 ":price",
                                 ":ExpirationDate",
                                 ":pack",
                                 ":balance",
                                 ":prepacking",
                                 ":prn",
                                 ":jv",
                                 ":limit",
                                 ":gr",
                                 ":pricebs",
                                 ":price_in_pharmacy",
                                 ":dag",
                                 ":dopinfo",
                                 ":stock",
                                 ":EAN",
                                 ":Cold",
                                 ":mnn",
                                 ":mark",
                                 ":deficit"})
            index_.push_back(sqlite3_bind_parameter_index(stmt_.get(), name));
    }

    enum Column {
        CCode,
        CName,
        CProducer,
        CPrice,
        CExpirationDate,
        CPack,
        CBalance,
        CPrepacking,
        CPrn,
        CJv,
        CLimit,
        CGr,
        CPricebs,
        CPriceInPharmacy,
        CDag,
        CDopinfo,
        CStock,
        CEan,
        CCold,
        CMnn,
        CMark,
        CDeficit,
    };

    void text(Column c, std::string_view value)
    {
        // With SQLITE_STATIC, SQLite keeps the pointer without copying, so the bound text must
        // live until run(). producer_ and the PriceTexts strings are loader members for that
        // reason.
        check(sqlite3_bind_text(stmt_.get(), index_[c], value.data(), int(value.size()), SQLITE_STATIC));
    }
    void integer(Column c, int value) { check(sqlite3_bind_int(stmt_.get(), index_[c], value)); }
    void real(Column c, double value) { check(sqlite3_bind_double(stmt_.get(), index_[c], value)); }
    void null(Column c) { check(sqlite3_bind_null(stmt_.get(), index_[c])); }

    void run()
    {
        const int rc = sqlite3_step(stmt_.get());
        // The reset runs even after a failed step, so the statement is reusable for the next line.
        // Bindings survive a reset, so every line rebinds all 22 parameters, which line() does.
        sqlite3_reset(stmt_.get());
        if (rc != SQLITE_DONE)
            check(rc);
    }

  private:
    void check(int rc) const
    {
        // Any other code becomes a PriceError carrying the connection's current error message.
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(QString::fromUtf8(sqlite3_errmsg(handle_)));
    }

    struct Finalize {
        // commit() resets the optional that holds this object before it builds indexes, so the
        // statement is finalized before the schema changes.
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    sqlite3* handle_;
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
    std::vector<int> index_;
};

// A typed column's value: Null for blanks, else the conversion's value or its error.
void bindInteger(PriceInsert& insert, PriceInsert::Column c, std::string_view field)
{
    if (isBlank(field))
        insert.null(c);
    else
        insert.integer(c, toInt(field));
}

void bindBoolean(PriceInsert& insert, PriceInsert::Column c, std::string_view field)
{
    if (isBlank(field))
        insert.null(c);
    else
        insert.integer(c, toBool(field) ? 1 : 0);
}

// Moves the progress at most about a hundred times per load, however long the list: a step per hundredth.
class ProgressSteps
{
  public:
    // maximum is clamped into the int range. step is ceil(maximum / 100) and at least 1: a maximum
    // of 250 gives steps of 3, and a maximum of 0 gives 1.
    ProgressSteps(const servernames::Progress& progress, qint64 maximum)
        : progress_(progress), maximum_(int(std::clamp<qint64>(maximum, 0, std::numeric_limits<int>::max()))),
          step_(std::max(1, int((qint64(maximum_) + 99) / 100)))
    {
    }
    void at(qint64 position)
    {
        // next_ starts at 0, so the first call always reports; each report sets the next threshold
        // one step past the shown position. An empty Progress reports nothing.
        if (progress_ && position >= next_) {
            const int shown = int(std::min<qint64>(position, maximum_));
            progress_(shown, maximum_);
            next_ = qint64(shown) + step_;
        }
    }
    void end()
    {
        // Called only after a successful commit, reporting position 0 against the maximum.
        if (progress_)
            progress_(0, maximum_);
    }

  private:
    // Held by reference, so the Progress passed in must outlive this object, as it does in
    // loadText and loadPriceStream.
    const servernames::Progress& progress_;
    int maximum_;
    int step_;
    qint64 next_ = 0;
};

// One load of `price`: the drop, the creation, one insert per line and the indexes, all in one
// transaction that rolls back unless committed.
class PriceLoader
{
  public:
    PriceLoader(SQLite::Database& database, double discount, double margin)
        : database_(database), transaction_(database), discount_(discount), margin_(margin)
    {
        db::exec(database, QStringLiteral("DROP TABLE IF EXISTS price"));
        schema::createPriceTable(database);
        insert_.emplace(database.getHandle());
    }

    void line(std::string_view text)
    {
        // Counting before parsing makes lines_ the 1-based number of the line that fails.
        ++lines_;
        try {
            const int count = splitFields(text, f_);
            // A line with 19 fields fails with "полей 19 вместо 20"; extra fields beyond 20 are
            // accepted and ignored.
            if (count < kFields)
                fail(QStringLiteral("полей %1 вместо %2").arg(count).arg(kFields));

            using C = PriceInsert;
            insert_->text(C::CCode, f_[Code]);
            insert_->text(C::CName, f_[Name]);
            // The producer is copied into a member so apostrophes can be stripped while the bound
            // text stays alive until run().
            producer_.assign(f_[Producer]);
            if (producer_.find('\'') != std::string::npos)
                producer_.erase(std::remove(producer_.begin(), producer_.end(), '\''), producer_.end());
            insert_->text(C::CProducer, producer_);
            const double p = toDouble(f_[SourcePrice]);
            prices_.compute(p, discount_, margin_);
            insert_->text(C::CPrice, prices_.price);
            insert_->real(C::CPricebs, p);
            if (prices_.hasPharmacy)
                insert_->text(C::CPriceInPharmacy, prices_.pharmacy);
            else
                insert_->null(C::CPriceInPharmacy);
            insert_->text(C::CExpirationDate, f_[ExpirationDate]);
            insert_->text(C::CPack, f_[Pack]);
            insert_->text(C::CBalance, f_[Balance]);
            insert_->text(C::CPrepacking, f_[Prepacking]);
            insert_->text(C::CPrn, f_[Prn]);
            bindBoolean(*insert_, C::CJv, f_[Jv]);
            bindInteger(*insert_, C::CLimit, f_[Limit]);
            insert_->text(C::CGr, f_[Gr]);
            insert_->text(C::CDag, f_[Dag]);
            insert_->text(C::CDopinfo, f_[Dopinfo]);
            insert_->text(C::CStock, f_[Stock]);
            insert_->text(C::CEan, f_[Ean]);
            insert_->text(C::CCold, f_[Cold]);
            insert_->text(C::CMnn, f_[Mnn]);
            bindInteger(*insert_, C::CMark, f_[Mark]);
            bindInteger(*insert_, C::CDeficit, f_[Deficit]);
            insert_->run();
        } catch (const std::exception& e) {
            // Every error on the line, including the field-count error above and conversion or
            // SQLite errors, is reported again with the line number.
            fail(QStringLiteral("Ошибка загрузки прайс-листа в строке %1: %2").arg(lines_).arg(db::errorText(e)));
        }
    }

    qint64 lines() const { return lines_; }

    // The joins of the current order and the order sending look prices up by code, the Excel import by `dag`;
    // an index built once over the whole list costs less than keeping it up to date line by line.
    void commit()
    {
        // An empty load fails before the indexes are built, leaving the transaction uncommitted so
        // that it rolls back.
        if (lines_ == 0)
            fail(QStringLiteral("Файл прайс-листа пуст"));
        insert_.reset();
        schema::createPriceIndexes(database_);
        schema::createPriceStamp(database_);
        schema::countPriceChange(database_);
        transaction_.commit();
    }

  private:
    SQLite::Database& database_;
    SQLite::Transaction transaction_;
    double discount_;
    double margin_;
    std::optional<PriceInsert> insert_;
    std::array<std::string_view, kFields> f_;
    PriceTexts prices_;
    std::string producer_;
    qint64 lines_ = 0;
};

// Removes a file when the scope ends, whatever the way out.
auto removeAtEnd(const QString& path)
{
    // The guard runs on every exit, normal or by exception, so the temporary file is deleted
    // whether or not the load succeeds; an empty path is skipped.
    return qScopeGuard([path] {
        if (!path.isEmpty())
            QFile::remove(path);
    });
}

double numberOf(const QVariant& v, double nullValue)
{
    if (v.isNull() || !v.isValid())
        return nullValue;
    if (v.typeId() == QMetaType::QString)
        return num::toDouble(v.toString().replace(u'.', u','));
    return v.toDouble();
}

// Runs a load, turning the database's own errors into the price load's.
template <typename Work> PriceLoadResult guarded(Work work)
{
    try {
        // PriceError is rethrown as is, so messages that already carry a line number are not
        // wrapped twice; other std::exceptions, such as database errors, get the generic prefix.
        return work();
    } catch (const PriceError&) {
        throw;
    } catch (const std::exception& e) {
        fail(QStringLiteral("Ошибка загрузки прайс-листа: %1").arg(db::errorText(e)));
    }
}

// Small beside SQLite's page cache: each piece read is also held decoded, up to twice its size in UTF-8.
constexpr qint64 kReadChunk = 64 * 1024;

qint64 readAll(const text::Read& read, const std::function<void(const char*, qint64)>& take)
{
    std::vector<char> buffer(static_cast<size_t>(kReadChunk));
    qint64 total = 0;
    for (;;) {
        // read returns the bytes read, 0 at the end and a negative value on error.
        const qint64 n = read(buffer.data(), kReadChunk);
        if (n < 0)
            fail(QStringLiteral("Не удается прочитать файл прайс-листа"));
        if (n == 0)
            return total;
        total += n;
        // The total is checked before `take` is called, so an oversized text is refused before its
        // excess piece is processed; the message gives the limit in MiB.
        if (total > text::kMaxText)
            fail(QStringLiteral("Прайс-лист больше %1 МБ").arg(text::kMaxText / (1024 * 1024)));
        take(buffer.data(), n);
    }
}

// The lines of a text fed in pieces, as the load cuts them (at CR LF, LF or a lone CR; a closing line end adds no
// empty line), counted in its bytes where its line ends are plain bytes, else in its decoded text. Nothing of
// the text is kept, however long its lines.
class LineCount
{
  public:
    void feed(const char* data, qint64 size)
    {
        if (!first_) {
            count(data, size_t(size));
            return;
        }
        // The first two bytes tell whether the line ends are plain bytes.
        head_.append(data, size_t(size));
        if (head_.size() >= 2)
            start();
    }
    qint64 finish()
    {
        // A text shorter than two bytes has not started yet, so it is counted here.
        if (first_)
            start();
        decoded_.clear();
        decoder_.finish(decoded_);
        countEnds(decoded_);
        // Example: "a\nb" gives 2, "a\n" gives 1 and "" gives 0. Pieces "a\r" and "b" give 2: the
        // CR is counted when "b" arrives, and the open "b" adds one here.
        return lines_ + (open_ || pendingCr_ ? 1 : 0);
    }

  private:
    void start()
    {
        first_ = false;
        inBytes_ = text::lineEndsInBytes(head_);
        const std::string head = std::move(head_);
        count(head.data(), head.size());
    }
    void count(const char* data, size_t size)
    {
        if (inBytes_) {
            countEnds(std::string_view(data, size));
        } else {
            decoded_.clear();
            decoder_.feed(data, size, decoded_);
            countEnds(decoded_);
        }
    }
    void countEnds(std::string_view text)
    {
        if (text.empty())
            return;
        const char* const end = text.data() + text.size();
        // Every LF ends a line, and so does every CR that no LF follows.
        for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
            ++lines_;
        // A CR that ended the previous piece is settled by this piece's first character; if that
        // is an LF, the LF count above already covered the line.
        if (pendingCr_ && text.front() != '\n')
            ++lines_;
        for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)))); ++p)
            if (p + 1 < end && p[1] != '\n')
                ++lines_;
        pendingCr_ = text.back() == '\r';
        open_ = text.back() != '\r' && text.back() != '\n';
    }

    text::Decoder decoder_;
    std::string decoded_;
    std::string head_;
    qint64 lines_ = 0;
    bool first_ = true;
    bool inBytes_ = true;
    bool pendingCr_ = false; // the text so far ends with a CR: its line ends there, whatever follows
    bool open_ = false;      // the text so far ends inside a line
};

qint64 countLines(const text::Read& read)
{
    LineCount count;
    readAll(read, [&](const char* data, qint64 size) { count.feed(data, size); });
    return count.finish();
}

// Decodes, splits and loads the bytes handed to it; `stepByLine`: the progress follows the lines loaded.
class TextLoad
{
  public:
    TextLoad(PriceLoader& loader, ProgressSteps& steps, bool stepByLine)
        : loader_(loader), steps_(steps), stepByLine_(stepByLine), line_([this](std::string_view text) {
              // When stepping by line, progress is reported with the number of lines loaded before
              // this one, so positions run from 0 to lines - 1.
              if (stepByLine_)
                  steps_.at(loader_.lines());
              loader_.line(text);
          })
    {
    }
    void feed(const char* data, qint64 size)
    {
        decoded_.clear();
        decoder_.feed(data, size_t(size), decoded_);
        // The splitter keeps a partial line across pieces; finish() flushes the decoder's tail and
        // then the last unterminated line.
        splitter_.feed(decoded_, line_);
    }
    void finish()
    {
        decoded_.clear();
        decoder_.finish(decoded_);
        splitter_.feed(decoded_, line_);
        splitter_.finish(line_);
    }

  private:
    PriceLoader& loader_;
    ProgressSteps& steps_;
    bool stepByLine_;
    text::LineSplitter::Line line_;
    text::Decoder decoder_;
    text::LineSplitter splitter_;
    std::string decoded_;
};

// The whole text from `read`: read twice (once to count its lines for the progress, once to load them) unless
// its number of lines is known.
PriceLoadResult loadText(SQLite::Database& database, const text::Read& read, const std::function<void()>& rewind,
                         double discount, double pharmacyMargin, const servernames::Progress& progress,
                         qint64 knownLines = -1)
{
    // A known line count skips both the counting pass and the rewind. An empty text fails before
    // PriceLoader drops anything, so the existing table stays.
    const qint64 lines = knownLines >= 0 ? knownLines : countLines(read);
    if (lines == 0)
        fail(QStringLiteral("Файл прайс-листа пуст"));
    if (knownLines < 0)
        rewind();
    return guarded([&] {
        // The maximum is lines - 1 because the last position reported before a line is lines - 1.
        ProgressSteps steps(progress, lines - 1);
        PriceLoader loader(database, discountValue(discount), pharmacyMargin);
        TextLoad load(loader, steps, true);
        readAll(read, [&](const char* data, qint64 size) { load.feed(data, size); });
        load.finish();
        loader.commit();
        steps.end();
        return PriceLoadResult{int(loader.lines())};
    });
}

} // namespace

// ---------------------------------------------------------------- which file

QString priceFileName(int PriceNumber)
{
    // Numbers 0 to 2 have their own files. 3 to 9 map to Price2 through Price8, and 10 upward map
    // to n + 1, so 10 gives "Price11.abf".
    switch (PriceNumber) {
    case 0:
        return QStringLiteral("PriceOb.abf");
    case 1:
        return QStringLiteral("PriceMax.abf");
    case 2:
        return QStringLiteral("PriceMin.abf");
    default:
        break;
    }
    if (PriceNumber < 0)
        fail(QStringLiteral("Номер прайс-листа %1 не называет файл на сервере").arg(PriceNumber));
    if (PriceNumber <= 9)
        return QStringLiteral("Price%1.abf").arg(PriceNumber - 1);
    return QStringLiteral("Price%1.abf").arg(PriceNumber + 1);
}

QString priceFileName(const QString& PriceNumber)
{
    bool ok = false;
    // Blanks are trimmed; an empty or non-numeric text fails, quoting the text as given.
    const int n = PriceNumber.trimmed().toInt(&ok);
    if (!ok)
        fail(QStringLiteral("Номер прайс-листа \"%1\" не задан или не является числом").arg(PriceNumber));
    return priceFileName(n);
}

PriceSettings readPriceSettings(SQLite::Database& database)
{
    PriceSettings settings;
    const configrow::ConfigRow row = configrow::read(database);
    // Without a settings row, the defaults of PriceSettings are returned.
    if (!row.exists)
        return settings;
    try {
        settings.priceNumber = row.PriceNumber.text;
        settings.discount = numberOf(row.Discount.value, 0);
        // An absent margin column gives -1, meaning no pharmacy price; a present but null value
        // gives 0.
        settings.pharmacyMargin = row.Pharmacy_margin.present ? numberOf(row.Pharmacy_margin.value, 0) : -1;
    } catch (const num::ConversionError& e) {
        fail(QStringLiteral("Неверная скидка или наценка аптеки в настройках клиента: %1")
                 .arg(QString::fromUtf8(e.what())));
    }
    return settings;
}

// ---------------------------------------------------------------- freshness and completeness

QDate mlstModifyDate(const QString& reply, const QTimeZone& zone)
{
    // A fact follows the start of a line, a blank, ";" or the "250-" of a continued reply.
    static const QRegularExpression fact(QStringLiteral("(?:^|[\\s;-])modify=(\\d{14})(?:\\.\\d+)?(?=;|\\s|$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::MultilineOption);
    // The fourteen digits are read as a UTC date and time, with any fraction ignored, then turned
    // into a date in `zone`. No match, or an invalid date or time, fails.
    const auto match = fact.match(reply);
    if (match.hasMatch()) {
        const QString digits = match.captured(1);
        const QDate date = QDate::fromString(digits.left(8), QStringLiteral("yyyyMMdd"));
        const QTime time = QTime::fromString(digits.mid(8), QStringLiteral("HHmmss"));
        const QDateTime moment(date, time, QTimeZone::utc());
        if (date.isValid() && time.isValid())
            return modificationDate(moment, zone);
    }
    fail(QStringLiteral("Сервер не сообщил дату изменения файла прайс-листа"));
}

QDate modificationDate(const QDateTime& moment, const QTimeZone& zone)
{
    return moment.toTimeZone(zone).date();
}

bool isFresh(const QDate& fileDate, const QDate& today)
{
    // The file counts as fresh when its date is today or later.
    return !(today > fileDate);
}

QString staleMessage(const QDate& today, const QDate& fileDate)
{
    return QStringLiteral("Прайс-лист на сервере не актуален, обновитесь позднее\n\rТекущая дата: ") +
           num::showDate(today) + QStringLiteral("\n\r") + QStringLiteral("Дата прайс-листа на сервере: ") +
           num::showDate(fileDate);
}

QString staleStatus(const QString& lastUpdate)
{
    if (lastUpdate.isEmpty())
        return QStringLiteral("Ваш прайс не обновлялся!!!!");
    return QStringLiteral("Ваш прайс не обновлялся!!!! Дата Вашего прайса ") + lastUpdate;
}

QString updateStamp(const QDateTime& moment)
{
    return num::showDate(moment.date()) + u' ' + num::showTime(moment.time());
}

void requireCompleteDownload(const QString& path, qint64 serverSize)
{
    // Checks run in order: missing file, then unknown server size (negative), then a size mismatch
    // whose message gives both counts.
    const QFileInfo info(path);
    if (!info.exists())
        fail(QStringLiteral("Файл прайс-листа не получен"));
    if (serverSize < 0)
        fail(QStringLiteral("Сервер не сообщил размер файла прайс-листа"));
    if (info.size() != serverSize)
        fail(QStringLiteral("Файл прайс-листа получен не полностью: %1 байт из %2").arg(info.size()).arg(serverSize));
}

std::optional<QString> readVersionLine(const QString& path)
{
    QStringList lines;
    try {
        lines = servernames::readLines(path);
    } catch (const servernames::FileError&) {
        return std::nullopt;
    }
    // An unreadable file, an empty file or an empty first line all give no version line.
    if (lines.isEmpty() || lines.first().isEmpty())
        return std::nullopt;
    return lines.first();
}

bool offersUpdate(const std::optional<QString>& versionLine, const QString& programVersion)
{
    // An update is offered only for a non-empty first line that differs from the program's
    // version.
    return versionLine && *versionLine != programVersion;
}

// ---------------------------------------------------------------- inflating

qint64 UnpackStream(const QString& Price, const QString& Destin)
{
    QFile in(Price);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удается открыть файл прайс-листа %1: %2").arg(Price, in.errorString()));
    QFile out(Destin);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Не удается создать файл %1: %2").arg(Destin, out.errorString()));
    // The lines are counted as they pass, so that the load reads the file once.
    LineCount count;
    try {
        // Each inflated block is written and then counted; a short write returns false to
        // inflateBlocks.
        text::inflateBlocks([&](char* buf, qint64 n) { return in.read(buf, n); },
                            [&](const char* buf, qint64 n) {
                                if (out.write(buf, n) != n)
                                    return false;
                                count.feed(buf, n);
                                return true;
                            });
        if (!out.flush())
            fail(QStringLiteral("Не удается записать распакованный прайс-лист"));
    } catch (...) {
        // On any failure the partial output is closed and deleted before the error propagates.
        out.close();
        out.remove();
        throw;
    }
    // LoadPrice can take this count as `lines` and so skip its counting pass.
    return count.finish();
}

QByteArray inflate(QByteArrayView stream)
{
    QByteArray result;
    qsizetype offset = 0;
    text::inflateBlocks(
        [&](char* buf, qint64 capacity) {
            // Serves the view piece by piece and returns 0 once it is used up.
            const qsizetype n = std::min<qsizetype>(qsizetype(capacity), stream.size() - offset);
            if (n > 0)
                std::memcpy(buf, stream.data() + offset, size_t(n));
            offset += n;
            return qint64(n);
        },
        [&](const char* buf, qint64 n) {
            result.append(buf, qsizetype(n));
            return true;
        });
    return result;
}

// ---------------------------------------------------------------- loading

double Round50(double X, bool RoundToIntPlus)
{
    // Integers and non-finite values are returned unchanged.
    const double frac = X - std::trunc(X);
    if (frac == 0 || !std::isfinite(X))
        return X;
    // For positive X, any fraction moves up to the next integer: 104.01 and 104.5 both give 105.
    if (RoundToIntPlus)
        return X - frac + 1;
    // Otherwise the value rises to the next half: 3.2 gives 3.5 and 3.6 gives 4.
    return std::ceil(X * 2) / 2;
}

double discountValue(double discount)
{
    // Fifteen significant digits strip binary noise: 0.1 + 0.2, stored as 0.30000000000000004,
    // becomes 0.3.
    return roundSignificant(discount, 15);
}

LinePrices linePrices(const QString& p, double discount, double pharmacyMargin)
{
    // Uses the same PriceTexts work as the loader, so a line priced here matches the loaded row.
    // pharmacy stays unset when the margin is -1.
    const std::string text = QString(p).replace(u'.', u',').toStdString();
    LinePrices result;
    result.pricebs = toDouble(text);
    PriceTexts texts;
    texts.compute(result.pricebs, discountValue(discount), pharmacyMargin);
    result.price = QString::fromStdString(texts.price);
    if (texts.hasPharmacy)
        result.pharmacy = QString::fromStdString(texts.pharmacy);
    return result;
}

QString fixedPrice(double value, int precision)
{
    std::string text;
    fixedInto(value, precision, text);
    return QString::fromStdString(text);
}

PriceLoadResult LoadPrice(SQLite::Database& database, const QString& priceTxtPath, double discount,
                          double pharmacyMargin, const servernames::Progress& progress, qint64 lines)
{
    // The guard is created before the open, so the text file is deleted on every exit, even when
    // the open fails.
    const auto removeText = removeAtEnd(priceTxtPath);
    QFile file(priceTxtPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удается открыть файл прайс-листа %1: %2").arg(priceTxtPath, file.errorString()));
    return loadText(
        database, [&](char* buf, qint64 n) { return file.read(buf, n); },
        [&] {
            // The rewind seeks back to the start for the loading pass after the counting pass.
            if (!file.seek(0))
                fail(QStringLiteral("Не удается прочитать файл прайс-листа %1: %2")
                         .arg(priceTxtPath, file.errorString()));
        },
        discount, pharmacyMargin, progress, lines);
}

PriceLoadResult loadPriceText(SQLite::Database& database, const QByteArray& text, double discount,
                              double pharmacyMargin, const servernames::Progress& progress)
{
    // The read and rewind lambdas share this offset; rewinding sets it back to 0.
    qsizetype offset = 0;
    return loadText(
        database,
        [&](char* buf, qint64 capacity) {
            const qsizetype n = std::min<qsizetype>(qsizetype(capacity), text.size() - offset);
            if (n > 0)
                std::memcpy(buf, text.constData() + offset, size_t(n));
            offset += n;
            return qint64(n);
        },
        [&] { offset = 0; }, discount, pharmacyMargin, progress);
}

PriceLoadResult loadPriceStream(SQLite::Database& database, const QString& streamPath, double discount,
                                double pharmacyMargin, const servernames::Progress& progress)
{
    const auto removeStream = removeAtEnd(streamPath);
    QFile file(streamPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удается открыть файл прайс-листа %1: %2").arg(streamPath, file.errorString()));
    // The number of lines is known only at the stream's end: the progress follows the compressed bytes read.
    return guarded([&] {
        // The progress maximum is the compressed file's size, and each inflated block reports how
        // far the file has been read.
        ProgressSteps steps(progress, file.size());
        PriceLoader loader(database, discountValue(discount), pharmacyMargin);
        TextLoad load(loader, steps, false);
        text::inflateBlocks([&](char* buf, qint64 n) { return file.read(buf, n); },
                            [&](const char* data, qint64 size) {
                                load.feed(data, size);
                                steps.at(file.pos());
                                return true;
                            });
        load.finish();
        loader.commit();
        steps.end();
        return PriceLoadResult{int(loader.lines())};
    });
}

} // namespace pricelist
