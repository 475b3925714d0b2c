#include "app/exchange/InvoiceLoader.h"

#include "app/documents/InvoiceKey.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QVariant>
#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace invoices
{

using servernames::ClientCodes;

QString invoiceMask(const ClientCodes& client)
{
    return servernames::listMask(QString(), client);
}

bool takesInvoice(QStringView name, const ClientCodes& client)
{
    return servernames::matchesClient(name, client);
}

bool deletesInvoice(QStringView name, const ClientCodes& client, bool billDelete)
{
    if (!takesInvoice(name, client))
        return false;
    if (client.isBranch())
        return true;
    return billDelete || !servernames::suffixOf(name).contains(u'_');
}

namespace
{

constexpr int kFieldCount = 31;

// Field numbers of an invoice line.
enum Field {
    Doc = 0,
    Code = 1,
    Data = 2,
    Name = 3,
    Manufacturer = 4,
    Price = 5,
    Quantity = 6,
    Summ = 7,
    ExpirationDate = 8,
    Ean = 9,
    Serial = 10,
    Certificate = 11,
    GosPrice = 12,
    Jnvl = 13,
    PriceManufacturerNds = 14,
    PriceManufacturer = 15,
    PriceProducer = 16,
    Nds = 17,
    Nds10 = 18,
    SumWithNds10 = 19,
    Nds18 = 20,
    SumWithNds18 = 21,
    Summ0 = 22,
    Gtd = 23,
    Contract = 24,
    DateContract = 25,
    DateOfShipment = 26,
    PayTime = 27,
    Producer = 28,
    Filial = 29,
    Country = 30,
};

// Text columns hold the server's text as it is; an empty field stays an empty text.
QVariant textValue(QStringView field)
{
    return QVariant(field.isNull() ? QStringLiteral("") : field.toString());
}

bool isBlank(QStringView field)
{
    return field.trimmed().isEmpty();
}

std::optional<int> digitsValue(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The plain form of a date, d.m.yy or dd.mm.yyyy, read without a pattern (an invoice has thousands); any other
// text goes to num::toDate, which reads or refuses it.
QDate dateOf(QStringView text)
{
    const QStringView t = text.trimmed();
    const qsizetype first = t.indexOf(u'.');
    const qsizetype second = first < 0 ? -1 : t.indexOf(u'.', first + 1);
    if (first >= 1 && first <= 2 && second - first >= 2 && second - first <= 3) {
        const auto day = digitsValue(t.sliced(0, first));
        const auto month = digitsValue(t.sliced(first + 1, second - first - 1));
        const QStringView yearText = t.sliced(second + 1);
        // Only a two- or four-digit year is read here: a longer run of digits would not fit an int.
        const auto year = yearText.size() == 2 || yearText.size() == 4 ? digitsValue(yearText) : std::nullopt;
        if (day && month && year && (yearText.size() == 2 || yearText.size() == 4)) {
            const int y = yearText.size() == 2 ? *year + (*year < 50 ? 2000 : 1900) : *year;
            const QDate d(y, *month, *day);
            if (d.isValid())
                return d;
        }
    }
    return num::toDate(text);
}

// A null date for a blank field.
QDate dateValue(QStringView field)
{
    return isBlank(field) ? QDate() : dateOf(field);
}

QString decimalPoint(QStringView field)
{
    return field.toString().replace(u'.', u',');
}

// The plain forms of a decimal with "," or "." ("123,45", "-5", ",5", "5."), read without a pattern; any other
// text goes to num::toDouble with its "." made ",", which reads its other forms or refuses it. The same
// conversion either way.
double decimalOf(QStringView text)
{
    const QStringView t = text.trimmed();
    char buffer[40];
    if (t.isEmpty() || t.size() >= qsizetype(sizeof buffer))
        return num::toDouble(decimalPoint(text));
    size_t n = 0;
    bool digit = false, separator = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            digit = true;
            buffer[n++] = char(c.unicode());
        } else if ((c == u',' || c == u'.') && !separator) {
            separator = true;
            buffer[n++] = '.';
        } else if ((c == u'+' || c == u'-') && i == 0) {
            buffer[n++] = char(c.unicode());
        } else {
            return num::toDouble(decimalPoint(text));
        }
    }
    if (!digit)
        return num::toDouble(decimalPoint(text));
    // Read in the C notation whatever the process's locale (strtod's decimal point is the locale's).
    double value = 0;
    const char* first = buffer + (buffer[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, buffer + n, value);
    if (error != std::errc() || end != buffer + n)
        return num::toDouble(decimalPoint(text));
    return value;
}

using Real = std::optional<double>;
using Whole = std::optional<int>;

Real realValue(QStringView field)
{
    return isBlank(field) ? Real() : Real(decimalOf(field));
}

// Fields 18 to 22: the server writes one blank for none.
Real blankZeroValue(QStringView field)
{
    return field == u" " ? Real(0.0) : realValue(field);
}

Whole intValue(QStringView field)
{
    return isBlank(field) ? Whole() : Whole(num::toInt(field));
}

void bindValue(SQLite::Statement& statement, int index, const Real& value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bind(index);
}

void bindValue(SQLite::Statement& statement, int index, const Whole& value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bind(index);
}

std::optional<double> numberOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
        return v.toDouble();
    return std::nullopt;
}

// Texts bound by index without a copy: each is encoded as UTF-8 into a buffer of its own parameter, which keeps
// it until the statement's next row.
class TextBinder
{
  public:
    void bind(SQLite::Statement& statement, int index, QStringView text)
    {
        std::string& out = buffers_.at(size_t(index));
        out.clear();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else {
                // Surrogates: Qt's own conversion, pairs and strays alike.
                out = text.toUtf8().toStdString();
                break;
            }
        }
        statement.bindNoCopy(index, out);
    }

    explicit TextBinder(size_t parameters = 32) : buffers_(parameters + 1) {}

  private:
    std::vector<std::string> buffers_;
};

// Rows inserted several to a statement ("VALUES (...), (...), ..."): a statement run once per row spends a
// good part of each insert opening and closing its cursors. `rows` rows in all; those that do not fill a last
// statement go one to a statement.
class BatchedInsert
{
  public:
    static constexpr int kBatch = 16;

    // `head` up to VALUES; `row` one row's "(...)" with a "?" per parameter, `parameters` of them.
    BatchedInsert(SQLite::Database& database, const std::string& head, const std::string& row, int parameters,
                  size_t rows)
        : many_(database, head + repeated(row, kBatch)), one_(database, head + row), parameters_(parameters),
          full_(rows / kBatch * kBatch), texts_(size_t(parameters * kBatch))
    {
    }

    // Binds the next row through bind(statement, texts, offset), its parameter i numbered offset + i, and runs
    // the statement once it is full.
    template <class Bind> void insert(Bind&& bind)
    {
        const bool batched = next_ < full_;
        SQLite::Statement& statement = batched ? many_ : one_;
        const int offset = batched ? int(next_ % kBatch) * parameters_ : 0;
        if (offset == 0)
            statement.reset();
        bind(statement, texts_, offset);
        ++next_;
        if (!batched || next_ % kBatch == 0)
            statement.exec();
    }

  private:
    static std::string repeated(const std::string& row, int times)
    {
        std::string rows = row;
        for (int i = 1; i < times; ++i)
            rows += ", " + row;
        return rows;
    }

    SQLite::Statement many_, one_;
    int parameters_;
    size_t full_, next_ = 0;
    TextBinder texts_;
};

// yyyy-MM-dd, as QDate::toString(Qt::ISODate) writes a date of the years 0 to 9999, without its formatter.
QString isoDate(const QDate& date)
{
    const int year = date.year();
    if (year < 0 || year > 9999)
        return date.toString(Qt::ISODate);
    const int digits[] = {
        year / 1000, year / 100 % 10, year / 10 % 10, year % 10, -1, date.month() / 10, date.month() % 10,
        -1,          date.day() / 10, date.day() % 10};
    QString text(10, u'-');
    for (int i = 0; i < 10; ++i)
        if (digits[i] >= 0)
            text[i] = QChar(u'0' + digits[i]);
    return text;
}

// The values whose change means that the pharmacy's earlier pricing of a line no longer holds: the four prices,
// the quantity and the vital-drug mark (the code is the key the earlier line is found by).
using PricingInputs = std::array<std::optional<double>, 6>;

// One invoice line with its values already in the types of their columns.
struct Line {
    int number = 0; // the line's number in the file, from 1, blank lines counted
    QString doc;
    QString code;
    QDate data; // null when blank
    Real price, gosprice, priceManufacturerNds, priceManufacturer, priceProducer;
    double summ = 0;
    Whole quantity, nds;
    Real nds10, sumWithNds10, nds18, sumWithNds18, summ0;
    bool jnvl = false;
    QList<QStringView> fields; // views into the file's text, which outlives the lines

    PricingInputs pricingInputs() const
    {
        return {price,
                priceManufacturer,
                priceManufacturerNds,
                priceProducer,
                quantity ? Real(*quantity) : Real(),
                jnvl ? 1.0 : 0.0};
    }
};

// "Неверная строка <n> в файле накладной <name>: <what>", the message of a line the loader cannot use.
std::string badLine(int number, const QString& fileName, const QString& what)
{
    return QStringLiteral("Неверная строка %1 в файле накладной %2: %3")
        .arg(number)
        .arg(QFileInfo(fileName).fileName(), what)
        .toStdString();
}

// A field's value, a refused one raised as num::ConversionError naming the line and the field (from 1).
template <class Convert> auto fieldValue(const Line& line, int field, const QString& fileName, Convert&& convert)
{
    try {
        return convert(line.fields[field]);
    } catch (const num::ConversionError& e) {
        throw num::ConversionError(badLine(
            line.number, fileName, QStringLiteral("поле %1: %2").arg(field + 1).arg(QString::fromUtf8(e.what()))));
    }
}

Line parseLine(QStringView text, int number, const QString& fileName)
{
    Line line;
    line.number = number;
    line.fields.reserve(kFieldCount);
    for (qsizetype start = 0;;) {
        const qsizetype tab = text.indexOf(u'\t', start);
        line.fields.append(tab < 0 ? text.sliced(start) : text.sliced(start, tab - start));
        if (tab < 0)
            break;
        start = tab + 1;
    }
    if (line.fields.size() < kFieldCount)
        throw servernames::FileError(
            badLine(number, fileName, QStringLiteral("полей %1 вместо %2").arg(line.fields.size()).arg(kFieldCount)));
    const QList<QStringView>& f = line.fields;
    const auto value = [&](int field, auto convert) { return fieldValue(line, field, fileName, convert); };
    line.doc = f[Doc].toString();
    line.code = f[Code].toString();
    line.data = value(Data, dateValue);
    line.price = value(Price, realValue);
    line.quantity = value(Quantity, intValue);
    // The line sum makes the document total, so it must be a number.
    line.summ = value(Summ, decimalOf);
    line.gosprice = value(GosPrice, realValue);
    line.jnvl = f[Jnvl] == u"1";
    line.priceManufacturerNds = value(PriceManufacturerNds, realValue);
    line.priceManufacturer = value(PriceManufacturer, realValue);
    line.priceProducer = value(PriceProducer, realValue);
    line.nds = value(Nds, intValue);
    line.nds10 = value(Nds10, blankZeroValue);
    line.sumWithNds10 = value(SumWithNds10, blankZeroValue);
    line.nds18 = value(Nds18, blankZeroValue);
    line.sumWithNds18 = value(SumWithNds18, blankZeroValue);
    line.summ0 = value(Summ0, blankZeroValue);
    return line;
}

// The file's invoice: every line of one document number and one supplier, and a document date that reads as a
// date (the header's, from the last line). Raises servernames::FileError for several documents, naming them
// (with their suppliers where one number comes from two), and num::ConversionError for a missing date.
InvoiceKey invoiceOf(const std::vector<Line>& lines, const QString& fileName)
{
    std::vector<InvoiceKey> keys;
    bool twoSuppliers = false;
    for (const Line& line : lines) {
        const QString producer = line.fields[Producer].toString();
        bool seen = false;
        for (const InvoiceKey& key : keys) {
            seen = seen || (key.doc == line.doc && key.producer == producer);
            twoSuppliers = twoSuppliers || (key.doc == line.doc && key.producer != producer);
        }
        if (!seen)
            keys.push_back({line.doc, producer});
    }
    if (keys.size() > 1) {
        QStringList names;
        for (const InvoiceKey& key : keys)
            names << (twoSuppliers ? QStringLiteral("%1 (%2)").arg(key.doc, key.producer) : key.doc);
        throw servernames::FileError(QStringLiteral("В файле накладной %1 несколько накладных: %2.")
                                         .arg(QFileInfo(fileName).fileName(), names.join(QStringLiteral(", ")))
                                         .toStdString());
    }
    if (!lines.back().data.isValid())
        throw num::ConversionError(
            badLine(lines.back().number, fileName, QStringLiteral("поле %1: нет даты накладной").arg(Data + 1)));
    return keys.front();
}

// The pricing of an earlier line, kept with its tag count when the line comes again unchanged.
struct OldLine {
    PricingInputs inputs;
    QVariant tagCount;                              // `cennik_counts`
    std::optional<std::array<QVariant, 5>> pricing; // margin, percent, price, profit, income
};

// Earlier lines of one document by code, in the order they were loaded (the n-th line of a code pairs with the
// n-th `margin` row of that code).
using OldLines = QHash<QString, std::vector<OldLine>>;

// Takes the earlier rows of the invoice `key` out of `Bills`, `BillList` and `margin`, returning its lines.
OldLines takeOldLines(SQLite::Database& database, const InvoiceKey& key)
{
    const std::string where = std::string(" WHERE ") + invoicekey::kCondition;
    OldLines old;
    {
        SQLite::Statement bills(database, "SELECT code, price, PriceManufacturer, PriceManufacturerNDS, "
                                          "PriceProducer, quantity, jnvl, cennik_counts FROM Bills" +
                                              where + " ORDER BY rowid");
        invoicekey::bind(bills, key);
        while (bills.executeStep()) {
            OldLine line;
            for (int i = 0; i < 6; ++i)
                line.inputs[i] = numberOf(db::value(bills, i + 1));
            line.tagCount = db::value(bills, 7);
            old[db::text(bills, 0)].push_back(line);
        }
    }
    {
        SQLite::Statement margin(database, "SELECT code, margin, percent, price, profit, income FROM margin" + where +
                                               " ORDER BY rowid");
        invoicekey::bind(margin, key);
        QHash<QString, size_t> seen;
        while (margin.executeStep()) {
            const QString code = db::text(margin, 0);
            const size_t n = seen[code]++;
            auto it = old.find(code);
            if (it == old.end() || n >= it->size())
                continue;
            std::array<QVariant, 5> pricing;
            for (int i = 0; i < 5; ++i)
                pricing[i] = db::value(margin, i + 1);
            (*it)[n].pricing = pricing;
        }
    }
    for (const char* table : {"Bills", "BillList", "margin"}) {
        SQLite::Statement remove(database, std::string("DELETE FROM ") + table + where);
        invoicekey::bind(remove, key);
        remove.exec();
    }
    return old;
}

} // namespace

BillLoad LoadBill(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress)
{
    const QStringList texts = servernames::readLines(FileName, servernames::TextGuess::Utf8WhenValid);
    const int maximum = int(texts.size()) - 1;
    std::vector<Line> lines;
    lines.reserve(size_t(texts.size()));
    double total = 0;
    for (int i = 0; i < int(texts.size()); ++i) {
        if (progress)
            progress(i, maximum);
        if (isBlank(texts[i]))
            continue;
        lines.push_back(parseLine(texts[i], i + 1, FileName));
        total += lines.back().summ;
    }
    if (lines.empty())
        throw servernames::FileError("Пустой файл накладной " + QFileInfo(FileName).fileName().toStdString());
    const InvoiceKey invoice = invoiceOf(lines, FileName);
    const QList<QStringView>& last = lines.back().fields;
    // The total is stored as its general text form would read back.
    const double summ = num::toDouble(num::general(total));

    SQLite::Transaction transaction(database);

    const OldLines old = takeOldLines(database, invoice);

    // Bound by position: an invoice binds these thousands of times.
    BatchedInsert bill(database,
                       "INSERT INTO Bills (producer, doc, data, code, name, manufacturer, price, quantity, summ, "
                       "ExpirationDate, ean, serial, certificate, gosprice, jnvl, PriceManufacturer, "
                       "PriceManufacturerNDS, PriceProducer, nds, nds10, SumWithNDS10, nds18, SumWithNDS18, summ0, "
                       "gtd, cennik_counts, country) VALUES ",
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", 27,
                       lines.size());
    BatchedInsert margin(database,
                         "INSERT INTO margin (doc, code, margin, percent, price, profit, income, producer) VALUES ",
                         "(?, ?, ?, ?, ?, ?, ?, ?)", 8, lines.size());

    QHash<QString, size_t> occurrence;
    for (const Line& line : lines) {
        const QList<QStringView>& f = line.fields;
        // The earlier line of the same code and occurrence, kept when nothing its pricing rests on changed. A new
        // invoice (the usual case) has none.
        const OldLine* kept = nullptr;
        if (!old.isEmpty()) {
            const size_t n = occurrence[line.code]++;
            const auto it = old.find(line.code);
            if (it != old.end() && n < it->size() && it->at(n).pricing && it->at(n).inputs == line.pricingInputs())
                kept = &it->at(n);
        }
        bill.insert([&](SQLite::Statement& statement, TextBinder& texts, int o) {
            const auto text = [&](int index, QStringView value) { texts.bind(statement, o + index, value); };
            const auto value = [&](int index, const auto& v) { bindValue(statement, o + index, v); };
            text(1, f[Producer]);
            text(2, line.doc);
            if (line.data.isValid())
                text(3, isoDate(line.data));
            else
                statement.bind(o + 3);
            text(4, line.code);
            text(5, f[Name]);
            text(6, f[Manufacturer].contains(u'\'') ? f[Manufacturer].toString().remove(u'\'') : f[Manufacturer]);
            value(7, line.price);
            value(8, line.quantity);
            statement.bind(o + 9, line.summ);
            text(10, f[ExpirationDate]);
            text(11, f[Ean]);
            text(12, f[Serial]);
            text(13, f[Certificate]);
            value(14, line.gosprice);
            statement.bind(o + 15, line.jnvl ? 1 : 0);
            value(16, line.priceManufacturer);
            value(17, line.priceManufacturerNds);
            value(18, line.priceProducer);
            value(19, line.nds);
            value(20, line.nds10);
            value(21, line.sumWithNds10);
            value(22, line.nds18);
            value(23, line.sumWithNds18);
            value(24, line.summ0);
            text(25, f[Gtd]);
            if (kept)
                db::bind(statement, o + 26, kept->tagCount);
            else
                statement.bind(o + 26, 1);
            text(27, f[Country]);
        });

        const std::array<QVariant, 5> pricing = kept ? *kept->pricing : std::array<QVariant, 5>();
        margin.insert([&](SQLite::Statement& statement, TextBinder& texts, int o) {
            texts.bind(statement, o + 1, line.doc);
            texts.bind(statement, o + 2, line.code);
            for (int i = 0; i < 5; ++i)
                db::bind(statement, o + i + 3, pricing[size_t(i)]);
            texts.bind(statement, o + 8, invoice.producer);
        });
    }

    SQLite::Statement header(database, "INSERT INTO BillList (producer, doc, data, quantity, summ, contract, "
                                       "DateContract, DateOfShipment, PayTime, filial) VALUES (:producer, :doc, "
                                       ":data, :quantity, :summ, :contract, :DateContract, :DateOfShipment, "
                                       ":PayTime, :filial)");
    db::bind(header, ":producer", textValue(last[Producer]));
    db::bind(header, ":doc", textValue(last[Doc]));
    db::bind(header, ":data", lines.back().data.isValid() ? QVariant(lines.back().data) : QVariant());
    db::bind(header, ":quantity", int(lines.size()));
    db::bind(header, ":summ", summ);
    db::bind(header, ":contract", textValue(last[Contract]));
    db::bind(header, ":DateContract", textValue(last[DateContract]));
    db::bind(header, ":DateOfShipment", textValue(last[DateOfShipment]));
    db::bind(header, ":PayTime", textValue(last[PayTime]));
    db::bind(header, ":filial", textValue(last[Filial]));
    header.exec();

    transaction.commit();
    if (progress)
        progress(0, maximum);
    return {last[Doc].toString(), int(lines.size()), summ};
}

} // namespace invoices
