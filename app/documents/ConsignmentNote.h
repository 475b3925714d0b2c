#pragma once

#include "app/documents/InvoiceDocs.h"
#include "platform/report/Report.h"

#include <QString>
#include <QVariantMap>
#include <vector>

// The consignment note laid out after the unified form TORG-12, landscape A4.
namespace consignment
{

struct Row {
    QString num, name, serial, pack, quantity, Price, sum, percent, NDS, PriceWithNDS, NDSSumm;
};

// Row values of line `number` (1-based).
Row rowOf(int number, const QVariantMap& line);

struct Totals {
    double quantity = 0, sum = 0, nds = 0, sumWithNds = 0;
};

// Installation texts printed in the supplier's code cells and at the left of the totals row.
struct SupplierTexts {
    QString okpoCode;
    QString footerLine;
};

// Places the head on the first page.
void ReportHeadNakladnya(const invoicedocs::InvoiceData& data, const SupplierTexts& texts, ReportPage& page);
// The table header, 75 px high, from `top`.
void ReportZagolovokNakladnoy(int top, ReportPage& page);
// One table row, 30 px high, at `top`.
void ReportLineShapeNakladnay(const Row& row, ReportPage& page, int top);
// The totals row, 20 px high, at `top`.
void ReportTotalsNakladnay(const invoicedocs::InvoiceData& data, const SupplierTexts& texts, const Totals& totals,
                           ReportPage& page, int top);
// The block of the page count, the amount and the signatures, kSignaturesHeight px high from `top`; below the
// totals row it starts kTotalsToSignatures px under the row's top.
inline constexpr int kTotalsToSignatures = 25;
inline constexpr int kSignaturesHeight = 225;
void ReportSignaturesNakladnay(const invoicedocs::InvoiceData& data, int pageQuantity, ReportPage& page, int top);

// The whole note.
ReportDocument build(const invoicedocs::InvoiceData& data, const SupplierTexts& texts);

} // namespace consignment
