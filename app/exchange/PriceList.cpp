#include "app/exchange/PriceList.h"

#include "app/shell/Schema.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace pricelist
{

namespace
{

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
    if (std::isfinite(value) && a < 1e7) {
        int intDigits = 1;
        for (double limit = 10; a >= limit; limit *= 10)
            ++intDigits;
        if (precision - intDigits >= 2) {
            const double t = a * 100.0;
            const double e = std::fma(a, 100.0, -t);
            const double f = std::floor(t);
            const double d = (t - f) - 0.5;
            const long long n = static_cast<long long>(f) + ((d > 0 || (d == 0 && e >= 0)) ? 1 : 0);
            const bool negative = value < 0 && n != 0;
            if (negative)
                out.push_back('-');
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, n / 100);
            out.append(digits, r.ptr);
            out.push_back(',');
            out.push_back(char('0' + n % 100 / 10));
            out.push_back(char('0' + n % 10));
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
    if (!std::isfinite(value) || value == 0)
        return value;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.90e", std::fabs(value));
    std::string s(buf);
    const auto ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string all = s.substr(0, 1) + s.substr(2, ePos - 2);
    std::string kept = all.substr(0, size_t(digits));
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
    std::string text = value < 0 ? "-" : "";
    text += kept[0];
    text += '.';
    text.append(kept, 1, std::string::npos);
    text += 'e';
    text += std::to_string(exponent);
    return std::strtod(text.c_str(), nullptr);
}

// The prices of one line as texts, the work of linePrices without its QStrings.
struct PriceTexts {
    std::string price;
    std::string pharmacy;
    bool hasPharmacy = false;

    void compute(double p, double discount, double margin)
    {
        const double q = fixedInto(p * discount / 100 + p, 7, price);
        hasPharmacy = margin != -1;
        if (hasPharmacy) {
            const double r = fixedInto(q * margin / 100 + q, 7, pharmacy);
            fixedInto(Round50(r, true), 7, pharmacy);
        }
    }
};

// ---------------------------------------------------------------- inflating

struct InflateStream {
    z_stream zs{};
    InflateStream()
    {
        if (inflateInit(&zs) != Z_OK)
            fail(QStringLiteral("Не удалось начать распаковку прайс-листа"));
    }
    ~InflateStream() { inflateEnd(&zs); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

constexpr int kBlock = 1024;

// Inflates blocks of the stream from `read` (bytes read, 0 at the end, -1 on an error) into `write`
// (false on an error) until the stream's end; an end of input before it means a short file.
template <typename Read, typename Write> void inflateBlocks(Read read, Write write)
{
    InflateStream stream;
    z_stream& zs = stream.zs;
    unsigned char in[kBlock];
    unsigned char out[kBlock];
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            const qint64 n = read(in);
            if (n < 0)
                fail(QStringLiteral("Не удается прочитать файл прайс-листа"));
            if (n == 0)
                fail(QStringLiteral("Файл прайс-листа получен не полностью: сжатые данные обрываются"));
            zs.next_in = in;
            zs.avail_in = uInt(n);
        }
        zs.next_out = out;
        zs.avail_out = kBlock;
        ret = ::inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
            fail(QStringLiteral("Файл прайс-листа поврежден: %1")
                     .arg(QString::fromLatin1(zs.msg ? zs.msg : "неверные сжатые данные")));
        const int produced = kBlock - int(zs.avail_out);
        if (produced > 0 && !write(out, produced))
            fail(QStringLiteral("Не удается записать распакованный прайс-лист"));
    }
}

// ---------------------------------------------------------------- loading

// UTF-8 of each Windows-1251 byte, from the program's own code page table.
struct Cp1251ToUtf8 {
    std::array<std::array<char, 4>, 256> bytes{}; // [0] is the length
    Cp1251ToUtf8()
    {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QByteArray utf8 = codepage::fromCp1251(QByteArrayView(&c, 1)).toUtf8();
            bytes[size_t(b)][0] = char(utf8.size());
            for (qsizetype i = 0; i < utf8.size() && i < 3; ++i)
                bytes[size_t(b)][size_t(i) + 1] = utf8[i];
        }
    }
};

// Appends the UTF-8 of Windows-1251 bytes.
void appendCp1251(std::string& out, const char* data, size_t size)
{
    static const Cp1251ToUtf8 table;
    size_t length = 0;
    for (size_t i = 0; i < size; ++i)
        length += size_t(table.bytes[static_cast<unsigned char>(data[i])][0]);
    // Three bytes are copied for every character, whatever its length, so that the copy has a fixed size;
    // the slack at the end is cut off again.
    const size_t start = out.size();
    out.resize(start + length + 3);
    char* o = out.data() + start;
    for (size_t i = 0; i < size; ++i) {
        const auto& u = table.bytes[static_cast<unsigned char>(data[i])];
        std::memcpy(o, &u[1], 3);
        o += u[0];
    }
    out.resize(start + length);
}

bool hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The text of the file as UTF-8, decoded from Windows-1251 unless a byte-order mark names the encoding.
std::string decodeToUtf8(QByteArrayView bytes)
{
    if (!hasByteOrderMark(bytes)) {
        std::string out;
        appendCp1251(out, bytes.data(), size_t(bytes.size()));
        return out;
    }
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.sliced(3));
    } else {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder(bytes.sliced(2));
    }
    return text.toStdString();
}

// Lines split at CR LF, LF or a lone CR; a closing line end adds no empty line.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 64 + 1);
    size_t start = 0;
    const size_t size = text.size();
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.emplace_back(text.data() + start, end - start);
        if (end < size && text[end] == '\r')
            ++end;
        if (end < size && text[end] == '\n')
            ++end;
        start = end;
    }
    return lines;
}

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
        check(sqlite3_bind_text(stmt_.get(), index_[c], value.data(), int(value.size()), SQLITE_STATIC));
    }
    void integer(Column c, int value) { check(sqlite3_bind_int(stmt_.get(), index_[c], value)); }
    void real(Column c, double value) { check(sqlite3_bind_double(stmt_.get(), index_[c], value)); }
    void null(Column c) { check(sqlite3_bind_null(stmt_.get(), index_[c])); }

    void run()
    {
        const int rc = sqlite3_step(stmt_.get());
        sqlite3_reset(stmt_.get());
        if (rc != SQLITE_DONE)
            check(rc);
    }

  private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(QString::fromUtf8(sqlite3_errmsg(handle_)));
    }

    struct Finalize {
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

void loadLines(SQLite::Database& database, const std::vector<std::string_view>& lines, double discount, double margin,
               const servernames::Progress& progress)
{
    SQLite::Transaction transaction(database);
    db::exec(database, QStringLiteral("DROP TABLE IF EXISTS price"));
    schema::createPriceTable(database);
    {
        PriceInsert insert(database.getHandle());
        std::array<std::string_view, kFields> f;
        PriceTexts prices;
        std::string producer;
        const int maximum = int(lines.size()) - 1;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (progress)
                progress(int(i), maximum);
            try {
                const int count = splitFields(lines[i], f);
                if (count < kFields)
                    fail(QStringLiteral("полей %1 вместо %2").arg(count).arg(kFields));

                using C = PriceInsert;
                insert.text(C::CCode, f[Code]);
                insert.text(C::CName, f[Name]);
                producer.assign(f[Producer]);
                if (producer.find('\'') != std::string::npos)
                    producer.erase(std::remove(producer.begin(), producer.end(), '\''), producer.end());
                insert.text(C::CProducer, producer);
                const double p = toDouble(f[SourcePrice]);
                prices.compute(p, discount, margin);
                insert.text(C::CPrice, prices.price);
                insert.real(C::CPricebs, p);
                if (prices.hasPharmacy)
                    insert.text(C::CPriceInPharmacy, prices.pharmacy);
                else
                    insert.null(C::CPriceInPharmacy);
                insert.text(C::CExpirationDate, f[ExpirationDate]);
                insert.text(C::CPack, f[Pack]);
                insert.text(C::CBalance, f[Balance]);
                insert.text(C::CPrepacking, f[Prepacking]);
                insert.text(C::CPrn, f[Prn]);
                bindBoolean(insert, C::CJv, f[Jv]);
                bindInteger(insert, C::CLimit, f[Limit]);
                insert.text(C::CGr, f[Gr]);
                insert.text(C::CDag, f[Dag]);
                insert.text(C::CDopinfo, f[Dopinfo]);
                insert.text(C::CStock, f[Stock]);
                insert.text(C::CEan, f[Ean]);
                insert.text(C::CCold, f[Cold]);
                insert.text(C::CMnn, f[Mnn]);
                bindInteger(insert, C::CMark, f[Mark]);
                bindInteger(insert, C::CDeficit, f[Deficit]);
                insert.run();
            } catch (const std::exception& e) {
                fail(QStringLiteral("Ошибка загрузки прайс-листа в строке %1: %2")
                         .arg(i + 1)
                         .arg(QString::fromUtf8(e.what())));
            }
        }
    }
    transaction.commit();
}

// Removes a file when the scope ends, whatever the way out.
struct RemoveAtEnd {
    QString path;
    ~RemoveAtEnd()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

double numberOf(const QVariant& v, double nullValue)
{
    if (v.isNull() || !v.isValid())
        return nullValue;
    if (v.typeId() == QMetaType::QString)
        return num::toDouble(v.toString().replace(u'.', u','));
    return v.toDouble();
}

PriceLoadResult loadDecoded(SQLite::Database& database, const std::string& decoded, double discount,
                            double pharmacyMargin, const servernames::Progress& progress)
{
    const std::vector<std::string_view> lines = splitLines(decoded);
    if (lines.empty())
        fail(QStringLiteral("Файл прайс-листа пуст"));
    try {
        loadLines(database, lines, discountValue(discount), pharmacyMargin, progress);
    } catch (const PriceError&) {
        throw;
    } catch (const std::exception& e) {
        fail(QStringLiteral("Ошибка загрузки прайс-листа: %1").arg(QString::fromUtf8(e.what())));
    }
    if (progress)
        progress(0, int(lines.size()) - 1);
    return {int(lines.size())};
}

} // namespace

// ---------------------------------------------------------------- which file

QString priceFileName(int PriceNumber)
{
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
    const int n = PriceNumber.trimmed().toInt(&ok);
    if (!ok)
        fail(QStringLiteral("Номер прайс-листа \"%1\" не задан или не является числом").arg(PriceNumber));
    return priceFileName(n);
}

PriceSettings readPriceSettings(SQLite::Database& database)
{
    PriceSettings settings;
    const bool hasMargin = db::hasColumn(database, QStringLiteral("config"), QStringLiteral("Pharmacy_margin"));
    SQLite::Statement query(database, hasMargin ? "SELECT PriceNumber, Discount, Pharmacy_margin FROM config "
                                                  "ORDER BY rowid LIMIT 1"
                                                : "SELECT PriceNumber, Discount FROM config ORDER BY rowid LIMIT 1");
    if (!query.executeStep())
        return settings;
    try {
        settings.priceNumber = db::text(query, 0);
        settings.discount = numberOf(db::value(query, 1), 0);
        settings.pharmacyMargin = hasMargin ? numberOf(db::value(query, 2), 0) : -1;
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
    if (lines.isEmpty() || lines.first().isEmpty())
        return std::nullopt;
    return lines.first();
}

bool offersUpdate(const std::optional<QString>& versionLine, const QString& programVersion)
{
    return versionLine && *versionLine != programVersion;
}

// ---------------------------------------------------------------- inflating

void UnpackStream(const QString& Price, const QString& Destin)
{
    QFile in(Price);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удается открыть файл прайс-листа %1: %2").arg(Price, in.errorString()));
    QFile out(Destin);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Не удается создать файл %1: %2").arg(Destin, out.errorString()));
    try {
        inflateBlocks(
            [&](unsigned char* buf) { return in.read(reinterpret_cast<char*>(buf), kBlock); },
            [&](const unsigned char* buf, int n) { return out.write(reinterpret_cast<const char*>(buf), n) == n; });
        if (!out.flush())
            fail(QStringLiteral("Не удается записать распакованный прайс-лист"));
    } catch (...) {
        out.close();
        out.remove();
        throw;
    }
}

QByteArray inflate(QByteArrayView stream)
{
    QByteArray result;
    result.reserve(stream.size() * 4);
    qsizetype offset = 0;
    inflateBlocks(
        [&](unsigned char* buf) {
            const qsizetype n = std::min<qsizetype>(kBlock, stream.size() - offset);
            if (n > 0)
                std::memcpy(buf, stream.data() + offset, size_t(n));
            offset += n;
            return qint64(n);
        },
        [&](const unsigned char* buf, int n) {
            result.append(reinterpret_cast<const char*>(buf), n);
            return true;
        });
    return result;
}

// ---------------------------------------------------------------- loading

double Round50(double X, bool RoundToIntPlus)
{
    const double frac = X - std::trunc(X);
    if (frac == 0 || !std::isfinite(X))
        return X;
    if (RoundToIntPlus)
        return X - frac + 1;
    return std::ceil(X * 2) / 2;
}

double discountValue(double discount)
{
    return roundSignificant(discount, 7);
}

LinePrices linePrices(const QString& p, double discount, double pharmacyMargin)
{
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
                          double pharmacyMargin, const servernames::Progress& progress)
{
    const RemoveAtEnd removeText{priceTxtPath};
    QFile file(priceTxtPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удается открыть файл прайс-листа %1: %2").arg(priceTxtPath, file.errorString()));
    return loadPriceText(database, file.readAll(), discount, pharmacyMargin, progress);
}

PriceLoadResult loadPriceText(SQLite::Database& database, const QByteArray& text, double discount,
                              double pharmacyMargin, const servernames::Progress& progress)
{
    return loadDecoded(database, decodeToUtf8(text), discount, pharmacyMargin, progress);
}

PriceLoadResult loadPriceStream(SQLite::Database& database, const QString& streamPath, double discount,
                                double pharmacyMargin, const servernames::Progress& progress)
{
    // The text is decoded block by block as it is inflated, unless it opens with a byte-order mark.
    std::string decoded;
    QByteArray marked;
    {
        const RemoveAtEnd removeStream{streamPath};
        QFile file(streamPath);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Не удается открыть файл прайс-листа %1: %2").arg(streamPath, file.errorString()));
        const QByteArray stream = file.readAll();
        file.close();
        decoded.reserve(size_t(stream.size()) * 6);
        qsizetype offset = 0;
        bool first = true;
        inflateBlocks(
            [&](unsigned char* buf) {
                const qsizetype n = std::min<qsizetype>(kBlock, stream.size() - offset);
                if (n > 0)
                    std::memcpy(buf, stream.constData() + offset, size_t(n));
                offset += n;
                return qint64(n);
            },
            [&](const unsigned char* buf, int n) {
                const char* data = reinterpret_cast<const char*>(buf);
                if (first && hasByteOrderMark(QByteArrayView(data, n)))
                    marked.reserve(stream.size() * 6);
                first = false;
                if (marked.capacity() > 0)
                    marked.append(data, n);
                else
                    appendCp1251(decoded, data, size_t(n));
                return true;
            });
    }
    if (marked.capacity() > 0)
        decoded = decodeToUtf8(marked);
    return loadDecoded(database, decoded, discount, pharmacyMargin, progress);
}

} // namespace pricelist
