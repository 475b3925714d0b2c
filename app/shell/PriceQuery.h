#pragma once

#include "platform/core/ColumnLayout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace SQLite
{
class Database;
}

// The price list as the price grid shows it: the statement over `price` narrowed by the goods groups, the
// column layouts, the title-click sort (applied to the grid by PriceGridSort.h), and the rules that colour rows and
// describe the current product.
namespace price
{

struct GoodsGroup {
    QString title;
    QString condition;
};
// The 13 items of the goods-group list, in their order.
const QList<GoodsGroup>& goodsGroups();

// One condition per ticked group, in list order; `ticked` is indexed like goodsGroups().
QStringList GroupCondition(const QList<bool>& ticked);
// "WHERE " and the ticked groups' conditions joined by " or ", or "" when none is ticked.
QString SqlCondition(const QList<bool>& ticked);

// Adds `config.Pharmacy_margin` (set to -1) to a table that lacks it.
void ensurePharmacyMarginColumn(SQLite::Database& database);
// True unless the `config` row's Pharmacy_margin is -1 (Null and a missing row count as 0).
bool hasPharmacyPrice(SQLite::Database& database);

// The grid's statement: the pharmacy-price or the plain select list, then `condition` when it is not empty.
// Sorting is not part of it: the grid sorts its rows in memory.
QString priceSelect(bool pharmacyPrice, const QString& condition);

// What a load of the grid by `sql` saw: the statement, the count of writes to `price` (schema::createPriceStamp)
// and the schema's version. Two equal stamps mean the statement gives the same rows in the same order, so a sort
// can reuse the rows in memory; a write to `price` by any connection, or a change of the schema, makes them
// differ, while writes to other tables (the order, the archive, the settings) do not. Empty when the database
// keeps no such count: such a load never matches.
QString loadStamp(SQLite::Database& database, const QString& sql);

// How each price column compares when sorted: names by the RU collation, prices and stock by value,
// the expiry by date.
SortKind sortKindOf(const QString& alias);

struct SortArgument {
    QString field;
    Qt::SortOrder order = Qt::AscendingOrder;
};
// "Наименование ASC" <-> {Наименование, ascending}; nullopt for an empty or malformed argument.
std::optional<SortArgument> parseSortArgument(const QString& FiledName);
QString sortArgument(const QString& field, Qt::SortOrder order);
// The direction of the next click on a title: bold with " V" -> ascending, bold -> descending, plain -> ascending.
Qt::SortOrder nextSortOrder(bool titleBold, const QString& shownTitle);

// A text column holds a value unless it is a single blank; empty text and Null count as set.
bool isSet(const QVariant& value);

// Row background of the price grid as a Windows colour, or nullopt for the grid's white.
std::optional<int> priceRowColor(const QVariant& dopinfo, const QVariant& cold, const QVariant& stock);
// Cell fonts of the price grid.
struct CellFont {
    bool bold = false;
    std::optional<int> color; // Windows colour
};
CellFont priceCellFont(const QString& alias);

// Where the two product icons go in the name cell (pixels from its left edge) and how far the text moves.
struct IconPlacement {
    std::optional<int> specialX; // `deficit` = 1
    std::optional<int> markedX;  // `mark` = 1
    int textIndent = 0;
};
IconPlacement iconPlacement(const QVariant& deficit, const QVariant& mark);

// The description panel for one product row, read by alias through `field`.
struct Description {
    QStringList goods; // GoodsDescriptionMemo
    QStringList more;  // MoreDescriptionMemo
    QString stock;     // StockLabel ("" empties it)
};
Description describe(const std::function<QVariant(const QString& alias)>& field);
// The colour of the stock notice, RGB(255, 168, 18).
inline constexpr int kStockColor = 255 + 168 * 256 + 18 * 65536;

} // namespace price
