#pragma once

#include "app/exchange/ServerNames.h"

#include <QString>

namespace SQLite
{
class Database;
}

// Electronic invoices from the server: which listed files are the client's, which of them are deleted on the
// server after a good download, and the loading of one file into `BillList`, `Bills` and `margin`.
namespace invoices
{

// "*." + RC + "_" + CF for a branch, "*." + RC + "*" for any other client.
QString invoiceMask(const servernames::ClientCodes& client);

// Whether a listed invoice name is the client's (servernames::matchesClient).
bool takesInvoice(QStringView name, const servernames::ClientCodes& client);

// Whether a downloaded invoice is deleted on the server: a branch deletes its own always; a main client keeps
// its branches' invoices (an "_" in the suffix, the text after the last ".") unless `billDelete` (the
// "Удалять накладные филиалов" box) is ticked. False for a name the client does not take.
bool deletesInvoice(QStringView name, const servernames::ClientCodes& client, bool billDelete);

// What one file gave.
struct BillLoad {
    QString doc;     // document number (field 0 of the last line)
    int lines = 0;   // lines loaded, the header's `quantity`
    double summ = 0; // the document total, as the header stores it
};

// Loads one invoice file (TAB-separated, 31 fields a line; UTF-8 when its bytes are valid UTF-8, else
// Windows-1251; blank lines skipped) in one transaction. The file holds one invoice, known by its number and its
// supplier (`doc` and `producer`): its earlier `BillList`, `Bills` and `margin` rows go (those of the same number
// from another supplier stay), then each line gets its `Bills` row and its `margin` row, and the file one
// `BillList` header from its last line. A line keeps the pricing and the tag count of the earlier line of the
// same code and occurrence when its four prices, its quantity and its vital-drug mark are unchanged; any other
// line gets an empty `margin` row and one price tag.
// Raises, with nothing written: servernames::FileError for an unreadable or empty file, a short line, or lines of
// several invoices ("В файле накладной <name> несколько накладных: <doc1>, <doc2>."); num::ConversionError for a
// value its column cannot take or a last line without a document date. A line's message names its number in the
// file (blank lines counted) and the field, both from 1.
BillLoad LoadBill(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress = {});

} // namespace invoices
