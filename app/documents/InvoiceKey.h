#pragma once

#include <QString>

namespace SQLite
{
class Statement;
}

// An invoice is known by its number and its supplier: two wholesalers' systems may each send an invoice "Д-7",
// and the `BillList`, `Bills`, `margin` and `storage` rows of one never stand for the other's.
struct InvoiceKey {
    QString doc;      // `doc`, the document number
    QString producer; // `producer`, the supplier; a Null `producer` is the empty name
};

namespace invoicekey
{

// The condition that picks an invoice's rows of a table by its own `doc` and `producer` columns, with the
// parameters :doc and :producer (bound by bind()).
inline constexpr const char* kCondition = "doc = :doc AND coalesce(producer, '') = :producer";

// Binds :doc and :producer, both as texts (a null QString as "").
void bind(SQLite::Statement& statement, const InvoiceKey& key);

} // namespace invoicekey
