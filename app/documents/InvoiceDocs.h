#pragma once

#include "app/documents/InvoiceKey.h"
#include "platform/report/Report.h"

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace SQLite
{
class Database;
}

namespace reportstyles
{
inline constexpr Qt::Alignment kLeft = Qt::AlignLeft;
inline constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
inline constexpr Qt::Alignment kRight = Qt::AlignRight;
// Arial of `size` points, top-aligned unless `vCentre`.
ReportTextStyle style(double size, Qt::Alignment horizontal = kLeft, bool vCentre = false, bool bold = false);
} // namespace reportstyles

// What the invoice's printed documents (consignment note, pricing sheet) read from the local tables.
namespace invoicedocs
{

// A `contractors` record as the documents print it.
struct Contractor {
    QString pname, address, currentAccount, bank, correspondentAccounts, bik;
    QString director, bookKeeper, storageManager;
};

// pname, address and bank details in one line; a missing record leaves only the fixed texts.
QString requisites(const std::optional<Contractor>& record);

// The `BillList` row of an invoice, values as printed.
struct Header {
    QString doc, data, contract, dateContract, dateOfShipment, payTime, producer;
    int quantity = 0;
};

struct InvoiceData {
    Header header;
    // One map per line (Bills with its margin row), by product name; keys are the columns of linesSelect().
    std::vector<QVariantMap> lines;
    std::optional<Contractor> supplier; // by BillList.producer
    std::optional<Contractor> own;      // the pharmacy's own record, when one is chosen
};

// Columns: name, serial, manufacturer, ExpirationDate, jnvl, quantity, PriceProducer, price, summ, nds, nds10,
// nds18, SumWithNDS10, SumWithNDS18, margin_percent, Розница, profit, income. A line meets the margin row of
// the same code and occurrence, as in the invoice view.
QString linesSelect();

// Reads the invoice; `ownId` 0 means no own record. Raises num::ConversionError when the invoice has no header
// row (its quantity is no whole number).
InvoiceData readInvoice(SQLite::Database& database, const InvoiceKey& invoice, int ownId);

// The blocks both documents' heads share: the contract, shipment and payment cells (from top 240 to 300) and
// the document's number and date under the title (top 330).
void addContractBlock(ReportPage& page, const Header& header);
void addTitleCells(ReportPage& page, const Header& header);

// A printed number back to its value; "" and texts that are no number count 0.
double textValue(const QString& text);

} // namespace invoicedocs
