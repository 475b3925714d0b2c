#pragma once

#include "platform/core/ColumnLayout.h"

#include <QDate>
#include <QString>

namespace SQLite
{
class Database;
class Statement;
} // namespace SQLite

// The archive of sent orders: `orderlist` (one row per order) and `orders` (their lines).
namespace archive
{

// The orders sent from `start` to `end`, both days included, by date and time; bind with bindRange().
QString orderListSelect();
void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end);
ColumnLayout orderListLayout(); // proportions of the grid's width

// The lines of one order (:id).
QString orderLinesSelect();
ColumnLayout orderLinesLayout();

// Removes an order and its lines, both or neither.
void deleteOrder(SQLite::Database& database, qint64 id);

// Moves a sent order back into the current order: one `ordernow` line per archived line, with its quantity
// and a sum at today's price (at the archived price when the product has left the price list), added to
// what the current order holds; then the order leaves the archive. All of it or nothing: a price or
// quantity that is not a number raises num::ConversionError and changes nothing. Returns the lines added.
int moveToCurrentOrder(SQLite::Database& database, qint64 id);

} // namespace archive
