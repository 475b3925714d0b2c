#pragma once

#include <QString>

class GridModel;

// The price list's sort (PriceQuery.h) applied to the price grid's model.
namespace price
{

// Sets each price column's sort kind (sortKindOf) on the model, and has the orders by name and by price made with
// each load; the model keeps both by column name across loads.
void configureSortKinds(GridModel& model);

// Sorts the model by the argument's field and marks the title of column `tag` (bold, " V" when descending)
// when tag > 0. An empty argument leaves the load order and no marker.
void applySort(GridModel& model, const QString& FiledName, int tag);

} // namespace price
