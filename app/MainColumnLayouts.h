#pragma once

#include "platform/core/ColumnLayout.h"

// Column layouts of the main window's grids, as fractions of the grid's width: the price grid's on loading
// and on resizing, the others' on resizing. Columns a layout does not name keep their state.
namespace mainlayouts
{

// The price grid's layout when it is loaded, with the pharmacy price or without it (every column named).
ColumnLayout priceOnLoad(bool pharmacyPrice);
// Price grid on resizing while the pharmacy-price column is selected (config.Pharmacy_margin is not -1).
const ColumnLayout& pricePharmacy();
// Price grid on resizing without the pharmacy price (Pharmacy_margin = -1).
const ColumnLayout& pricePlain();
// Invoice list, and the lines of an open invoice.
const ColumnLayout& billList();
const ColumnLayout& billLines();
// Lines of an open rejection document.
const ColumnLayout& rejectionLines();

} // namespace mainlayouts
