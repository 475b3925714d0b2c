#pragma once

#include "platform/core/ColumnLayout.h"

// Column layouts of the main window's grids when the window is resized, as fractions of the grid's width.
// Columns a layout does not name keep their state.
namespace mainlayouts
{

// Price grid while the pharmacy-price column is selected (config.Pharmacy_margin is not -1).
const ColumnLayout& pricePharmacy();
// Price grid without the pharmacy price (Pharmacy_margin = -1).
const ColumnLayout& pricePlain();
// Invoice list, and the lines of an open invoice.
const ColumnLayout& billList();
const ColumnLayout& billLines();
// Lines of an open rejection document.
const ColumnLayout& rejectionLines();

} // namespace mainlayouts
