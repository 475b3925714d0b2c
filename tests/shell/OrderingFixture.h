/*
 * Gives each test a new SQLite database in its own temporary directory, built with the start-up
 * tables and config defaults, plus helpers that write price and ordernow rows and read them back.
 * The constructor must finish before any helper runs, since the tables exist only after
 * createStartupTables. Tests describe goods as Product values for addPrice, add current-order
 * lines with addOrderLine, then check the result with orderRows or scalar.
 */
#pragma once

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "support/Rows.h"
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
    // Members initialise in declaration order, so dir must stay above database: the directory has
    // to exist before the file in it is opened.
    std::unique_ptr<SQLite::Database> database = db::open(dir.file("base.abs"));

    OrderingFixture()
    {
        // Tests need no durability; without syncs the fixtures fill in milliseconds.
        db::exec(*database, "PRAGMA synchronous = OFF");
        schema::createStartupTables(*database);
        // The directory is passed with a trailing "/", so config paths are built by appending file
        // names to it.
        schema::fillConfigDefaults(*database, dir.path() + "/");
    }

    // Unset fields keep these defaults; price is text with a decimal comma, as the price table
    // stores it.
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
        const QString blank = QStringLiteral(" ");
        // Only code, name, price, jv, limit, gr and Cold come from p; every other column gets a
        // fixed filler value. "limit" is quoted because LIMIT is an SQL keyword.
        insertRow(*database, "price",
                  {{"code", p.code},
                   {"name", p.name},
                   {"producer", QStringLiteral("Завод")},
                   {"price", p.price},
                   {"ExpirationDate", QStringLiteral("01.01.2030")},
                   {"pack", QStringLiteral("1")},
                   {"balance", QStringLiteral("5")},
                   {"prepacking", QStringLiteral("10")},
                   {"prn", blank},
                   {"jv", p.jv},
                   {"\"limit\"", p.limit},
                   {"gr", p.gr},
                   {"dopinfo", blank},
                   {"stock", blank},
                   {"EAN", QStringLiteral("4600000000000")},
                   {"Cold", p.cold},
                   {"mnn", blank},
                   {"mark", 0},
                   {"deficit", 0}});
    }

    // A default summ is a null QVariant; the returned rowid lets a test address that exact line
    // later.
    qint64 addOrderLine(const QString& code, const QVariant& quantity, const QVariant& summ = {})
    {
        insertRow(*database, "ordernow", {{"code", code}, {"quantity", quantity}, {"summ", summ}});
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
        // Reads only the first column of the first row, and gives a null QVariant when the query
        // yields no row.
        return query.executeStep() ? db::value(query, 0) : QVariant();
    }
};
