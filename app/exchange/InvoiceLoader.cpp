#include "app/exchange/InvoiceLoader.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QFileInfo>
#include <QHash>
#include <QVariant>
#include <array>
#include <optional>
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
QVariant textValue(const QString& field)
{
    return QVariant(field.isNull() ? QStringLiteral("") : field);
}

bool isBlank(const QString& field)
{
    return field.trimmed().isEmpty();
}

QVariant dateValue(const QString& field)
{
    return isBlank(field) ? QVariant() : QVariant(num::toDate(field));
}

QString decimalPoint(QString field)
{
    return field.replace(u'.', u',');
}

QVariant realValue(const QString& field)
{
    const QString t = decimalPoint(field);
    return isBlank(t) ? QVariant() : QVariant(num::toDouble(t));
}

// Fields 18 to 22: the server writes one blank for none.
QVariant blankZeroValue(const QString& field)
{
    return field == u" " ? QVariant(0.0) : realValue(field);
}

QVariant intValue(const QString& field)
{
    return isBlank(field) ? QVariant() : QVariant(num::toInt(field));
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

// One invoice line with its values already in the types of their columns.
struct Line {
    QString doc;
    QString code;
    QVariant data;
    QVariant price, quantity, summ, gosprice, priceManufacturerNds, priceManufacturer, priceProducer, nds;
    QVariant nds10, sumWithNds10, nds18, sumWithNds18, summ0;
    bool jnvl = false;
    QStringList fields;

    // The values whose change means that the pharmacy's earlier pricing of the line no longer holds.
    std::array<std::optional<double>, 5> pricingKey() const
    {
        return {numberOf(price), numberOf(priceManufacturer), numberOf(priceManufacturerNds), numberOf(priceProducer),
                numberOf(quantity)};
    }
};

Line parseLine(const QString& text, int index, const QString& fileName)
{
    Line line;
    line.fields = text.split(u'\t', Qt::KeepEmptyParts);
    if (line.fields.size() < kFieldCount)
        throw servernames::FileError(QStringLiteral("Неверная строка %1 в файле накладной %2: полей %3 вместо %4")
                                         .arg(index + 1)
                                         .arg(QFileInfo(fileName).fileName())
                                         .arg(line.fields.size())
                                         .arg(kFieldCount)
                                         .toStdString());
    const QStringList& f = line.fields;
    line.doc = f[Doc];
    line.code = f[Code];
    line.data = dateValue(f[Data]);
    line.price = realValue(f[Price]);
    line.quantity = intValue(f[Quantity]);
    // The line sum makes the document total, so it must be a number.
    line.summ = num::toDouble(decimalPoint(f[Summ]));
    line.gosprice = realValue(f[GosPrice]);
    line.jnvl = f[Jnvl] == u"1";
    line.priceManufacturerNds = realValue(f[PriceManufacturerNds]);
    line.priceManufacturer = realValue(f[PriceManufacturer]);
    line.priceProducer = realValue(f[PriceProducer]);
    line.nds = intValue(f[Nds]);
    line.nds10 = blankZeroValue(f[Nds10]);
    line.sumWithNds10 = blankZeroValue(f[SumWithNds10]);
    line.nds18 = blankZeroValue(f[Nds18]);
    line.sumWithNds18 = blankZeroValue(f[SumWithNds18]);
    line.summ0 = blankZeroValue(f[Summ0]);
    return line;
}

// The pricing of an earlier line, kept when the line comes again unchanged.
struct OldLine {
    std::array<std::optional<double>, 5> key;
    std::optional<std::array<QVariant, 5>> pricing; // margin, percent, price, profit, income
};

// Earlier lines of one document by code, in the order they were loaded (the n-th line of a code pairs with the
// n-th `margin` row of that code).
using OldLines = QHash<QString, std::vector<OldLine>>;

OldLines takeOldLines(SQLite::Database& database, const QString& doc)
{
    OldLines old;
    {
        SQLite::Statement bills(database, "SELECT code, price, PriceManufacturer, PriceManufacturerNDS, "
                                          "PriceProducer, quantity FROM Bills WHERE doc = :doc ORDER BY rowid");
        db::bind(bills, ":doc", doc);
        while (bills.executeStep()) {
            OldLine line;
            for (int i = 0; i < 5; ++i)
                line.key[i] = numberOf(db::value(bills, i + 1));
            old[db::text(bills, 0)].push_back(line);
        }
    }
    {
        SQLite::Statement margin(database, "SELECT code, margin, percent, price, profit, income FROM margin "
                                           "WHERE doc = :doc ORDER BY rowid");
        db::bind(margin, ":doc", doc);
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
        SQLite::Statement remove(database, std::string("DELETE FROM ") + table + " WHERE doc = :doc");
        db::bind(remove, ":doc", doc);
        remove.exec();
    }
    return old;
}

} // namespace

BillLoad LoadBill(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress)
{
    const QStringList texts = servernames::readLines(FileName);
    if (texts.isEmpty())
        throw servernames::FileError("Пустой файл накладной " + QFileInfo(FileName).fileName().toStdString());

    const int maximum = int(texts.size()) - 1;
    std::vector<Line> lines;
    lines.reserve(size_t(texts.size()));
    double total = 0;
    for (int i = 0; i < int(texts.size()); ++i) {
        if (progress)
            progress(i, maximum);
        lines.push_back(parseLine(texts[i], i, FileName));
        total += lines.back().summ.toDouble();
    }
    const QStringList& last = lines.back().fields;
    // The total is stored as its general text form would read back.
    const double summ = num::toDouble(num::general(total));

    SQLite::Transaction transaction(database);

    QHash<QString, OldLines> oldByDoc;
    for (const Line& line : lines) {
        if (!oldByDoc.contains(line.doc))
            oldByDoc.insert(line.doc, takeOldLines(database, line.doc));
    }

    SQLite::Statement bill(
        database,
        "INSERT INTO Bills (producer, doc, data, code, name, manufacturer, price, quantity, summ, ExpirationDate, "
        "ean, serial, certificate, gosprice, jnvl, PriceManufacturer, PriceManufacturerNDS, PriceProducer, nds, "
        "nds10, SumWithNDS10, nds18, SumWithNDS18, summ0, gtd, cennik_counts, country) VALUES (:producer, :doc, "
        ":data, :code, :name, :manufacturer, :price, :quantity, :summ, :ExpirationDate, :ean, :serial, "
        ":certificate, :gosprice, :jnvl, :PriceManufacturer, :PriceManufacturerNDS, :PriceProducer, :nds, :nds10, "
        ":SumWithNDS10, :nds18, :SumWithNDS18, :summ0, :gtd, 1, :country)");
    SQLite::Statement margin(database, "INSERT INTO margin (doc, code, margin, percent, price, profit, income) "
                                       "VALUES (:doc, :code, :margin, :percent, :price, :profit, :income)");

    QHash<QString, QHash<QString, size_t>> occurrence;
    for (const Line& line : lines) {
        const QStringList& f = line.fields;
        bill.reset();
        bill.clearBindings();
        db::bind(bill, ":producer", textValue(f[Producer]));
        db::bind(bill, ":doc", textValue(line.doc));
        db::bind(bill, ":data", line.data);
        db::bind(bill, ":code", textValue(line.code));
        db::bind(bill, ":name", textValue(f[Name]));
        db::bind(bill, ":manufacturer", textValue(QString(f[Manufacturer]).remove(u'\'')));
        db::bind(bill, ":price", line.price);
        db::bind(bill, ":quantity", line.quantity);
        db::bind(bill, ":summ", line.summ);
        db::bind(bill, ":ExpirationDate", textValue(f[ExpirationDate]));
        db::bind(bill, ":ean", textValue(f[Ean]));
        db::bind(bill, ":serial", textValue(f[Serial]));
        db::bind(bill, ":certificate", textValue(f[Certificate]));
        db::bind(bill, ":gosprice", line.gosprice);
        db::bind(bill, ":jnvl", line.jnvl);
        db::bind(bill, ":PriceManufacturer", line.priceManufacturer);
        db::bind(bill, ":PriceManufacturerNDS", line.priceManufacturerNds);
        db::bind(bill, ":PriceProducer", line.priceProducer);
        db::bind(bill, ":nds", line.nds);
        db::bind(bill, ":nds10", line.nds10);
        db::bind(bill, ":SumWithNDS10", line.sumWithNds10);
        db::bind(bill, ":nds18", line.nds18);
        db::bind(bill, ":SumWithNDS18", line.sumWithNds18);
        db::bind(bill, ":summ0", line.summ0);
        db::bind(bill, ":gtd", textValue(f[Gtd]));
        db::bind(bill, ":country", textValue(f[Country]));
        bill.exec();

        std::array<QVariant, 5> pricing;
        const size_t n = occurrence[line.doc][line.code]++;
        const OldLines& old = oldByDoc[line.doc];
        const auto it = old.find(line.code);
        if (it != old.end() && n < it->size() && it->at(n).pricing && it->at(n).key == line.pricingKey())
            pricing = *it->at(n).pricing;

        margin.reset();
        margin.clearBindings();
        db::bind(margin, ":doc", textValue(line.doc));
        db::bind(margin, ":code", textValue(line.code));
        db::bind(margin, ":margin", pricing[0]);
        db::bind(margin, ":percent", pricing[1]);
        db::bind(margin, ":price", pricing[2]);
        db::bind(margin, ":profit", pricing[3]);
        db::bind(margin, ":income", pricing[4]);
        margin.exec();
    }

    SQLite::Statement header(database, "INSERT INTO BillList (producer, doc, data, quantity, summ, contract, "
                                       "DateContract, DateOfShipment, PayTime, filial) VALUES (:producer, :doc, "
                                       ":data, :quantity, :summ, :contract, :DateContract, :DateOfShipment, "
                                       ":PayTime, :filial)");
    db::bind(header, ":producer", textValue(last[Producer]));
    db::bind(header, ":doc", textValue(last[Doc]));
    db::bind(header, ":data", lines.back().data);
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
    return {last[Doc], int(lines.size()), summ};
}

} // namespace invoices
