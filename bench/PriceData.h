#pragma once

// The generated price list of the benchmarks, as the wholesaler sends it, and a client database that holds it
// the way the client itself leaves it: start-up's tables and the price list put in by the client's own load.

#include "app/exchange/PriceList.h"
#include "app/shell/Schema.h"
#include "bench/GeneratedNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Database.h"

#include <QRandomGenerator>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <zlib.h>

namespace bench
{

constexpr double kDiscount = -3.5;
constexpr double kMargin = 25;

// "Price.txt": Windows-1251, CR LF, 20 fields a line; codes 100000 + i.
inline QByteArray priceText(int rows)
{
    QRandomGenerator random(42);
    static const QStringList forms = {"таб. 500мг №20", "р-р д/ин. 2мл №10", "капс. 20мг №30",
                                      "мазь 5% 30г",    "сироп 100мл",       "супп. рект. №10"};
    static const QStringList makers = {"Фармстандарт", "Биохимик", "Татхимфармпрепараты", "KRKA",          "Teva",
                                       "Озон",         "Вертекс",  "Гедеон Рихтер",       "O'Brien Pharma"};
    QString text;
    text.reserve(qsizetype(rows) * 140);
    for (int i = 0; i < rows; ++i) {
        QStringList f(20, QStringLiteral(" "));
        f[0] = word(random) + ' ' + forms[random.bounded(forms.size())];
        f[1] = QString::number(100000 + i);
        f[2] = QStringLiteral("1");
        f[3] = QStringLiteral("%1.%2.20%3")
                   .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'))
                   .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                   .arg(25 + random.bounded(5));
        f[4] = makers[random.bounded(makers.size())];
        f[5] = QString::number(random.bounded(500));
        f[6] = QStringLiteral("%1.%2").arg(1 + random.bounded(5000)).arg(random.bounded(100), 2, 10, QLatin1Char('0'));
        f[7] = QStringLiteral("10");
        f[9] = QString::number(random.bounded(2));
        f[10] = QString::number(random.bounded(6));
        f[11] = QString::number(1 + random.bounded(12));
        if (random.bounded(20) == 0)
            f[13] = QStringLiteral("Новинка");
        f[15] = QString::number(4600000000000LL + i);
        f[17] = word(random);
        f[18] = QStringLiteral("0");
        f[19] = QString::number(random.bounded(50) == 0 ? 1 : 0);
        text += f.join(u';');
        text += QStringLiteral("\r\n");
    }
    return codepage::toCp1251(text);
}

// As the server keeps it: a zlib stream (RFC 1950).
inline QByteArray zlibStream(const QByteArray& plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray stream(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
              uLong(plain.size()), Z_DEFAULT_COMPRESSION);
    stream.resize(qsizetype(size));
    return stream;
}

// Start-up's tables and `config` row of client 12345, then the price list by the client's load.
inline void prepareClientDatabase(SQLite::Database& database, const QByteArray& text, const QString& programDir)
{
    db::exec(database, QStringLiteral("PRAGMA journal_mode = DELETE"));
    schema::createStartupTables(database);
    schema::fillConfigDefaults(database, programDir);
    SQLite::Statement update(database, "UPDATE config SET RegistrationCode = '12345', PriceNumber = '0', "
                                       "CodFilial = 0, Discount = :d, Pharmacy_margin = :m");
    update.bind(":d", kDiscount);
    update.bind(":m", kMargin);
    update.exec();
    pricelist::loadPriceText(database, text, kDiscount, kMargin);
}

} // namespace bench
