#pragma once

#include "app/documents/Pricing.h"

#include <QString>
#include <array>
#include <vector>

namespace SQLite
{
class Database;
}
class IniFile;
struct InvoiceKey;

// The pricing applied to the local database: the invoice-wide pricing of `MarginButton` and the single-line
// pricing of the invoice grid (typed percent, typed retail price, price-tag count).
namespace pricing
{

// Fills `capColumn` (`jvtype`, 0 when Null) and `configCaps` (`m50`, `o50d500`, `o500`) from the `config` row.
void readConfigCaps(SQLite::Database& database, Settings& settings);

// The lines of the open invoice as its grid shows them: each `Bills` line with its own `margin` row (the n-th row
// of a code with the n-th line of that code), ordered by name.
std::vector<InvoiceLine> readInvoiceLines(SQLite::Database& database, const InvoiceKey& invoice);

enum class Outcome {
    Done,          // the pricing was stored
    ChoiceMissing, // no rounding or no formula chosen: show kChooseRoundingAndFormula, nothing stored
    Unchanged,     // nothing to do (a key that types nothing, a cancelled dialog, a line without the mark)
};

// Prices every line of the invoice. Every value a line needs is checked first; then all lines are stored
// in one transaction, with one `storage` row per line that has none. An error (num::ConversionError,
// PricingError, a database error) leaves the whole invoice as it was.
Outcome priceInvoice(SQLite::Database& database, const InvoiceKey& invoice, const Settings& settings);

// A key pressed on the current line of the open invoice: Delete/Backspace clears a line's pricing, a digit or
// the keypad decimal extends its percent and prices it. Errors leave the line as it was.
Outcome applyPercentKey(SQLite::Database& database, const InvoiceLine& line, const Settings& settings, PercentKey key,
                        PercentTyping& typing);

// The retail price accepted in the price dialog ("" when it was cancelled) applied to the current line.
Outcome applyRetailPrice(SQLite::Database& database, const InvoiceLine& line, const Settings& settings,
                         const QString& enteredPrice);

// The number of price tags of a line (`Bills`.`cennik_counts` of its own row); a negative count is stored as 0.
// A line without its row (`line` 0) sets every line of its code and invoice (`doc` and `producer`).
void setTagCount(SQLite::Database& database, const InvoiceLine& line, int count);

// The rowid of the line's own `margin` row (line.pricingRow, or the row paired with line.line); 0 when none.
qint64 pricingRowOf(SQLite::Database& database, const InvoiceLine& line);
// The line's own `margin` row; a line without its rows (`line` and `pricingRow` 0) sets every row of its code
// and invoice.
void storeMargin(SQLite::Database& database, const InvoiceLine& line, const MarginValues& values);
void clearMargin(SQLite::Database& database, const InvoiceLine& line);

// The pricing choices of the `config` row, one column per settings handler.
enum class ConfigChoice {
    Percent,   // `percent` := `MarginPercentSpin` (only when its text is not empty)
    CapColumn, // `jvtype` := `PriceTypeForJV` item (-1 when its text matches no item)
    Rounding,  // `rounding` := `RoundTypeCombo` item
    Formula,   // `rprice` := `PriceTypeCombo` item
};
void saveConfigChoice(SQLite::Database& database, ConfigChoice choice, int value);

// The band edits in [Calculate] (`b50`, `f50to500`, `f500to1000`, `f1000to3000`, `f3000to7000`, `f10000`;
// "20" when missing) and the operator's caps (`max_b50`, `max_f50to500`, `max_f500`; empty when missing).
std::array<QString, 6> readBandTexts(const IniFile& config);
void writeBandTexts(IniFile& config, const std::array<QString, 6>& texts);
std::array<QString, 3> readCapTexts(const IniFile& config);
void writeCapTexts(IniFile& config, const std::array<QString, 3>& texts);
// What the cap edits show while `JVControl` is ticked: the whole number of each cap of the `config` row,
// or the edit's present text where that cap is empty.
std::array<QString, 3> capTextsShown(const std::array<std::optional<double>, 3>& configCaps,
                                     const std::array<QString, 3>& present);

} // namespace pricing
