#pragma once

#include "app/documents/InvoiceDocs.h"

// The retail pricing of an invoice, landscape A4: every line with its supplier's price, markup, retail price,
// profit and receipt amount, the totals and the signature lines.
namespace pricingsheet
{

struct Row {
    QString num, name, code, expirationDate, manufacturer;
    bool jnvl = false;
    QString quantity, Price, percent, RetailPrice, Margin, MarginIncome;
};

// Row values of line `number` (1-based).
Row rowOf(int number, const QVariantMap& line);

void ReportHeadMargin(const invoicedocs::InvoiceData& data, ReportPage& page);
// The table header, 75 px high, from `top`.
void ReportHeadNacenka(int top, ReportPage& page);
// One table row, 30 px high, at `top`.
void ReportLineShapeRascenka(const Row& row, ReportPage& page, int top);

// The whole sheet.
ReportDocument build(const invoicedocs::InvoiceData& data);

} // namespace pricingsheet
