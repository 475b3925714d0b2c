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

// Loads one invoice file (Windows-1251, TAB-separated, 31 fields a line) in one transaction: every document
// of the file first loses its earlier `BillList`, `Bills` and `margin` rows, then each line gets its `Bills`
// row (`cennik_counts` 1) and its `margin` row, and the file one `BillList` header from its last line. A new
// line keeps the pricing of the earlier line of the same document, code and occurrence when its four prices
// and its quantity are unchanged; otherwise its `margin` row is empty.
// Raises (servernames::FileError for an unreadable or empty file or a short line, num::ConversionError for a
// value its column cannot take) with nothing written.
BillLoad LoadBill(SQLite::Database& database, const QString& FileName, const servernames::Progress& progress = {});

} // namespace invoices
