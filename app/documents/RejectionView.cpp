/*
 * Builds the SQL and column layout for the rejections tab: a date-bounded list of documents from
 * `Rejection`, and the full lines of one chosen document.
 */
#include "app/documents/RejectionView.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace rejectionview
{

QString documentListSelect()
{
    // DISTINCT collapses a document's many lines into one row per document, date and supplier.
    // Five lines with the same date and supplier give one row.
    return QStringLiteral("SELECT DISTINCT * FROM (SELECT doc AS Документ, data AS Дата, producer AS Поставщик "
                          "FROM Rejection) WHERE Дата >= :RejectDateTimeStart AND Дата <= :RejectDateTimeEnd "
                          "ORDER BY Дата");
}

void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end)
{
    // Both bounds are inclusive and are compared with `data` in the form num::isoDate produces.
    db::bind(statement, ":RejectDateTimeStart", num::isoDate(start));
    db::bind(statement, ":RejectDateTimeEnd", num::isoDate(end));
}

ColumnLayout documentListLayout()
{
    return {{QStringLiteral("Документ"), ColumnWidth::fraction(0.33)},
            {QStringLiteral("Дата"), ColumnWidth::fraction(0.33)},
            {QStringLiteral("Поставщик"), ColumnWidth::fraction(0.33)}};
}

QString documentLinesSelect()
{
    // rowid breaks ties between equal names, so such lines keep their table order.
    return QStringLiteral(
        "SELECT doc AS Документ, code AS \"Код товара\", data AS Дата, name AS \"Наименование товара\", "
        "manufacturer AS Производитель, serial AS Серия, price AS Цена, "
        "quantity_reject AS \"Отказанное количество\", quantity AS \"Заказанное количество\", "
        "producer AS Поставщик, summ_reject AS \"Отказ на сумму\", summ AS \"Сумма заказа\" "
        "FROM Rejection WHERE doc = :doc ORDER BY name COLLATE RU, rowid");
}

} // namespace rejectionview
