#pragma once

#include "app/documents/InvoiceKey.h"
#include "platform/core/ColumnLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace SQLite
{
class Database;
class Statement;
} // namespace SQLite

// The invoices tab: the list of loaded invoices (`BillList`), the lines of one invoice (`Bills` with their
// `margin` pricing) and the price history of one product. The column aliases are the titles by which the
// pricing, price tags, documents and exports read the current line.
namespace invoiceview
{

// The pairing of invoice lines with their pricing rows: a WITH clause ending in `pairs(line, pricing)`, the
// rowids of a `Bills` line and of its `margin` row, the n-th line of an invoice (number and supplier) and code
// with the n-th row of that invoice and code. Lines or rows without a partner, and those without a code, are left
// out. `where` filters both tables by their own columns (for instance invoicekey::kCondition). A query joins
// `Bills s ON s.rowid = pairs.line` and `margin a ON a.rowid = pairs.pricing`.
QString pairedLinesWith(const QString& where);

// The invoices dated from :BillDateTimeStart to :BillDateTimeEnd, both days included, by date.
QString listSelect();
void bindRange(SQLite::Statement& statement, const QDate& start, const QDate& end);
ColumnLayout listLayout();

// The lines of the invoice :doc from :producer (invoicekey::bind) by name. A line is paired with the `margin` row of
// the same document, code and occurrence (the n-th line of a code with the n-th row of that code), so that a product on
// two lines shows two lines, each once; a line without its `margin` row is not shown. The hidden column "line" is the
// line's `Bills` rowid, by which single-line pricing finds the line's own rows. `withTagCount` false leaves out the
// last column, "КолЦенников".
QString linesSelect(bool withTagCount = true);
// The layout of the open invoice's lines, tag count column included.
ColumnLayout linesLayout();
// Columns whose footer is their sum; "Наименование" carries the text "Итого:".
const QStringList& footerSumColumns();
inline const QString kFooterTitleColumn = QStringLiteral("Наименование");
inline const QString kFooterTitle = QStringLiteral("Итого:");

// Every invoice line of the product :code, across all invoices, by name.
QString archiveSelect();
ColumnLayout archiveLayout();

// Whether a cell of the lines grid is shown in bold: the column's alias, the chosen formula (`PriceTypeCombo`
// item, -1 none) and the line's vital-drug mark.
bool isBoldCell(const QString& columnName, int formula, bool vital);

// Removes the invoice from `BillList`, `Bills` and `margin`, all three or none; an invoice of the same number
// from another supplier stays, and so do the invoice's `storage` rows.
void deleteInvoice(SQLite::Database& database, const InvoiceKey& invoice);

// The product codes of the invoice's lines, in the order of its grid; a product on two lines comes twice.
QStringList certificateCodes(SQLite::Database& database, const InvoiceKey& invoice);

// Texts of the tab.
inline const QString kDeleteOnlyInList = QStringLiteral("Операция удаления доступна только для накладной");
inline const QString kDeleteQuestion = QStringLiteral("Текущая накладная будет безвозвратно удалена! Продолжить?");
QString certificatesQuestion();

} // namespace invoiceview
