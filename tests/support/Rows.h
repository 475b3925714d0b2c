#pragma once

#include "platform/core/Database.h"

#include <QString>
#include <QVariant>
#include <SQLiteCpp/SQLiteCpp.h>
#include <initializer_list>
#include <utility>

// Test data: one row of `table` (a name the test spells) with its columns' values, every value bound
// (db::bind: QString text, whole numbers integer, double real, a null QVariant NULL).
//
//     insertRow(database, "margin", {{"doc", doc}, {"code", code}});
using RowValues = std::initializer_list<std::pair<const char*, QVariant>>;

inline void insertRow(SQLite::Database& database, const char* table, RowValues values)
{
    QString columns, parameters;
    for (const auto& [column, value] : values) {
        columns += (columns.isEmpty() ? "" : ", ") + QString::fromUtf8(column);
        parameters += parameters.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    SQLite::Statement insert(database, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(QString::fromUtf8(table), columns, parameters)
                                           .toStdString());
    int index = 0;
    for (const auto& value : values)
        db::bind(insert, ++index, value.second);
    insert.exec();
}

// A product of the price list as the order sending reads it: made by "Завод", good until 01.01.2030, "7" in
// stock, packs of "10".
inline void insertSendingProduct(SQLite::Database& database, const QString& code, const QString& name,
                                 const QString& price, double pricebs, int limit = 0, int deficit = 0)
{
    insertRow(database, "price",
              {{"code", code},
               {"name", name},
               {"producer", QStringLiteral("Завод")},
               {"price", price},
               {"ExpirationDate", QStringLiteral("01.01.2030")},
               {"balance", QStringLiteral("7")},
               {"prepacking", QStringLiteral("10")},
               {"pricebs", pricebs},
               {"\"limit\"", limit},
               {"deficit", deficit}});
}
