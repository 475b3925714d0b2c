#pragma once

#include "platform/core/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <SQLiteCpp/SQLiteCpp.h>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Test data: one row of `table` (a name the test spells) with its columns' values, every value bound
// (db::bind: QString text, whole numbers integer, double real, a null QVariant NULL).
//
//     insertRow(database, "margin", {{"doc", doc}, {"code", code}});
using RowValues = std::initializer_list<std::pair<const char*, QVariant>>;

// "INSERT INTO table (columns) VALUES (?, ...)".
inline std::string insertSql(const char* table, const std::vector<const char*>& columns)
{
    QString names, parameters;
    for (const char* column : columns) {
        names += (names.isEmpty() ? "" : ", ") + QString::fromUtf8(column);
        parameters += parameters.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QString::fromUtf8(table), names, parameters)
        .toStdString();
}

inline void insertRow(SQLite::Database& database, const char* table, RowValues values)
{
    std::vector<const char*> columns;
    for (const auto& value : values)
        columns.push_back(value.first);
    SQLite::Statement insert(database, insertSql(table, columns));
    int index = 0;
    for (const auto& value : values)
        db::bind(insert, ++index, value.second);
    insert.exec();
}

// Several rows of the same columns, a table of values in the order of `columns`:
//
//     insertRows(database, "orderlist", {"id", "status"}, {{1, "Отправлено!"}, {2, "Принят!"}});
inline void insertRows(SQLite::Database& database, const char* table, std::initializer_list<const char*> columns,
                       std::initializer_list<std::initializer_list<QVariant>> rows)
{
    SQLite::Statement insert(database, insertSql(table, columns));
    for (const auto& row : rows) {
        if (row.size() != columns.size())
            throw std::invalid_argument("insertRows: a row of another length than the columns");
        int index = 0;
        for (const QVariant& value : row)
            db::bind(insert, ++index, value);
        insert.exec();
        insert.reset();
    }
}

// Every row of a query, its fields as text joined by "|".
inline QStringList queryRows(SQLite::Database& database, const std::string& sql)
{
    SQLite::Statement query(database, sql);
    QStringList out;
    while (query.executeStep()) {
        QStringList fields;
        for (int i = 0; i < query.getColumnCount(); ++i)
            fields << db::text(query, i);
        out << fields.join(u'|');
    }
    return out;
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
