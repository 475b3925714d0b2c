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
