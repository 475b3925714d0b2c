#pragma once

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "support/TempDir.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

// A fresh client database in a temporary directory, as start-up leaves it, with helpers that fill the
// price list and the current order.
class OrderingFixture : public ::testing::Test
{
  protected:
    TempDir dir;
    std::unique_ptr<SQLite::Database> database = db::open(dir.file("base.abs"));

    OrderingFixture()
    {
        // Tests need no durability; without syncs the fixtures fill in milliseconds.
        db::exec(*database, "PRAGMA synchronous = OFF");
        schema::createStartupTables(*database);
        schema::fillConfigDefaults(*database, dir.path() + "/");
    }

    struct Product {
        QString code;
        QString name;
        QString price = QStringLiteral("10,00");
        QVariant limit = 0;
        QString cold = QStringLiteral(" ");
        QString gr = QStringLiteral("1");
        int jv = 0;
    };

    void addPrice(const Product& p)
    {
        SQLite::Statement insert(*database, "INSERT INTO price (code, name, producer, price, ExpirationDate, pack, "
                                            "balance, prepacking, prn, jv, \"limit\", gr, dopinfo, stock, EAN, Cold, "
                                            "mnn, mark, deficit) VALUES (:code, :name, 'Завод', :price, "
                                            "'01.01.2030', '1', '5', '10', ' ', :jv, :limit, :gr, ' ', ' ', "
                                            "'4600000000000', :cold, ' ', 0, 0)");
        db::bind(insert, ":code", p.code);
        db::bind(insert, ":name", p.name);
        db::bind(insert, ":price", p.price);
        db::bind(insert, ":jv", p.jv);
        db::bind(insert, ":limit", p.limit);
        db::bind(insert, ":gr", p.gr);
        db::bind(insert, ":cold", p.cold);
        insert.exec();
    }

    qint64 addOrderLine(const QString& code, const QVariant& quantity, const QVariant& summ = {})
    {
        SQLite::Statement insert(*database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:c, :q, :s)");
        db::bind(insert, ":c", code);
        db::bind(insert, ":q", quantity);
        db::bind(insert, ":s", summ);
        insert.exec();
        return database->getLastInsertRowid();
    }

    // "code:quantity:summ" per ordernow row, by rowid.
    QStringList orderRows()
    {
        SQLite::Statement query(*database, "SELECT code, quantity, summ FROM ordernow ORDER BY rowid");
        QStringList rows;
        while (query.executeStep())
            rows << db::text(query, 0) + ':' + db::text(query, 1) + ':' + db::text(query, 2);
        return rows;
    }

    QVariant scalar(const std::string& sql)
    {
        SQLite::Statement query(*database, sql);
        return query.executeStep() ? db::value(query, 0) : QVariant();
    }
};
