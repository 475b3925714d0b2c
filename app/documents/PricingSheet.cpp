/*
 * Builds the landscape retail-pricing report of an invoice. build starts the first page with
 * ReportHeadMargin's requisites block and ReportHeadNacenka's table header, asks kPages how many
 * lines go on each page, and draws each line through rowOf and ReportLineShapeRascenka. Each later
 * page repeats the table header at top 30, with rows starting at 105. The profit and income of
 * every line are summed with pricing::ExactSum and printed in a totals row under the last line,
 * followed by the signature lines. kLefts and kWidths give the twelve column boxes shared by the
 * header's column numbers and every row.
 */
#include "app/documents/PricingSheet.h"

#include "app/documents/Pricing.h"

#include "platform/core/Numbers.h"
#include "platform/report/ReportPaginator.h"

namespace pricingsheet
{

using num::valueText;
using namespace reportstyles;

namespace
{
// Reads the named key of the line's map and formats it with num::valueText, so every cell text
// goes through the same conversion.
QString field(const QVariantMap& line, const char* name)
{
    return valueText(line.value(QString::fromUtf8(name)));
}

// Page 1 holds 8 lines, a later page 21; the last line never joins 19 others on a later page.
const Paginator kPages{8, 21, 19, 0};

// Left edges of the twelve table columns, in the order of the texts ReportLineShapeRascenka
// builds; kWidths holds the matching widths, and both are indexed 0 to 11.
const int kLefts[] = {15, 45, 355, 645, 705, 755, 785, 825, 885, 945, 1005, 1055};
// Each box ends where the next column begins: the manufacturer's at the series column, so a long maker's name
// never prints over the series.
const int kWidths[] = {30, 310, 290, 60, 50, 30, 40, 60, 60, 60, 50, 50};
} // namespace

// `number` is printed as given (build passes the 0-based index plus one); "jnvl" is read as a
// bool, not as text, so the row can print a yes/no word for it.
Row rowOf(int number, const QVariantMap& line)
{
    Row row;
    row.num = QString::number(number);
    row.name = field(line, "name");
    row.manufacturer = field(line, "manufacturer");
    row.code = field(line, "serial");
    row.expirationDate = field(line, "ExpirationDate");
    row.jnvl = line.value(QStringLiteral("jnvl")).toBool();
    row.quantity = field(line, "quantity");
    row.Price = field(line, "price");
    row.percent = field(line, "margin_percent");
    row.RetailPrice = field(line, "Розница");
    row.Margin = field(line, "profit");
    row.MarginIncome = field(line, "income");
    return row;
}

// The supplier's requisites sit above the first and third labels and the own company's (only when
// data.own is set) above the second and fourth, each text box starting at x 150 beside its label
// at x 15. Under each of the first three texts a ruled line is drawn at x 150. It ends with
// invoicedocs' contract block, the report title and the title cells.
void ReportHeadMargin(const invoicedocs::InvoiceData& data, ReportPage& p)
{
    const invoicedocs::Header& h = data.header;
    const QString supplier = invoicedocs::requisites(data.supplier);
    p.addText(150, 75, 770, 45, supplier, style(8));
    p.addText(15, 90, 150, 15, QStringLiteral("Грузоотправитель:"), style(10));
    p.addHLine(150, 120, 770);
    if (data.own)
        p.addText(150, 125, 700, 55, invoicedocs::requisites(data.own), style(8));
    p.addText(15, 135, 150, 15, QStringLiteral("Грузополучатель:"), style(10));
    p.addHLine(150, 165, 770);
    p.addText(150, 165, 770, 45, supplier, style(8));
    p.addText(15, 180, 150, 15, QStringLiteral("Поставщик:"), style(10));
    p.addHLine(150, 210, 770);
    if (data.own)
        p.addText(150, 215, 770, 45, invoicedocs::requisites(data.own), style(8));
    p.addText(15, 225, 150, 15, QStringLiteral("Плательщик:"), style(10));
    p.addRect(970, 240, 50, 60);
    p.addRect(1020, 240, 50, 60);
    invoicedocs::addContractBlock(p, h);
    p.addText(240, 330, 330, 18, QStringLiteral("РАСЦЕНКА ТОВАРНОЙ НАКЛАДНОЙ"), style(12));
    invoicedocs::addTitleCells(p, h);
}

// The header spans top to top+75: titles fill the first 60 px, with spanning titles taking all 60
// and grouped titles split into an upper 30 px band over lower 30 px sub-columns; the last 15 px
// number the columns. Full-height vertical lines part the groups, while lines starting at top+30
// part only the sub-columns.
void ReportHeadNacenka(int top, ReportPage& p)
{
    p.addRect(15, top, 1090, 75);
    p.addHLine(15, top + 60, 1090);
    p.addHLine(45, top + 30, 710);
    p.addHLine(825, top + 30, 230);
    for (int x : {45, 755, 785, 825, 1055})
        p.addVLine(x, top, 75);
    for (int x : {355, 645, 705, 885, 945, 1005})
        p.addVLine(x, top + 30, 45);

    const auto upper = [&](int left, int width, const char* text, double size, bool spans) {
        p.addText(left, top, width, spans ? 60 : 30, QString::fromUtf8(text), style(size, kCentre, true));
    };
    const auto lower = [&](int left, int width, const char* text, double size) {
        p.addText(left, top + 30, width, 30, QString::fromUtf8(text), style(size, kCentre, true));
    };
    upper(15, 30, "№ п/п", 8, true);
    upper(45, 520, "Товар", 10, false);
    lower(45, 310, "Наименование, характреристика, сорт, артикул товара, мнн, срок годности", 6);
    lower(355, kWidths[2], "Производитель", 6);
    lower(645, 60, "Код / Серия", 6);
    lower(705, 50, "Срок годности", 6);
    upper(755, 30, "ЖВ", 7, true);
    upper(785, 40, "Количество (масса/ нетто)", 7, true);
    upper(825, 100, "Расценка товара", 7, false);
    lower(825, 60, "Цена поставщика", 7);
    lower(885, 60, "% Наценки", 7);
    lower(945, 60, "Розничная цена", 6);
    lower(1005, 50, "Прибыль", 6);
    upper(1055, 50, "Сумма прихода, руб. коп.", 7, true);
    // The column numbers 1 to 12 use the same kLefts and kWidths as the rows, so each number sits
    // over its row cells.
    for (int i = 0; i < 12; ++i)
        p.addText(kLefts[i], top + 60, kWidths[i], 15, QString::number(i + 1), style(8, kCentre, true));
}

void ReportLineShapeRascenka(const Row& row, ReportPage& p, int top)
{
    p.addRect(15, top, 1090, 30);
    for (int x : {45, 355, 645, 705, 755, 785, 825, 885, 945, 1005, 1055})
        p.addVLine(x, top, 30);
    const QString texts[] = {
        row.num,         row.name,           row.manufacturer,
        row.code,        row.expirationDate, row.jnvl ? QStringLiteral("ДА") : QStringLiteral("НЕТ"),
        row.quantity,    row.Price,          row.percent,
        row.RetailPrice, row.Margin,         row.MarginIncome};
    for (int i = 0; i < 12; ++i) {
        // Only the manufacturer column (index 2) is left-aligned; the fourth style argument is
        // true only for index 9, the retail price.
        const Qt::Alignment horizontal = i == 2 ? kLeft : kCentre;
        p.addText(kLefts[i], top, kWidths[i], 30, texts[i], style(8, horizontal, true, i == 9));
    }
}

ReportDocument build(const invoicedocs::InvoiceData& data)
{
    ReportDocument document;
    ReportPage* page = &document.newPage(ReportOrientation::Landscape);
    ReportHeadMargin(data, *page);
    ReportHeadNacenka(385, *page);

    // Each slice gives the firstRow and rowCount of one page; the first slice fills the page
    // already opened above.
    const std::vector<PageSlice> slices = kPages.pages(int(data.lines.size()));
    pricing::ExactSum profit, income;
    // First-page rows start at 460, under the header drawn at 385 with its 75 px; later pages use
    // 30 + 75 = 105.
    int top = 460;
    for (size_t s = 0; s < slices.size(); ++s) {
        if (s > 0) {
            page = &document.newPage(ReportOrientation::Landscape);
            ReportHeadNacenka(30, *page);
            top = 105;
        }
        for (int r = slices[s].firstRow; r < slices[s].firstRow + slices[s].rowCount; ++r) {
            const QVariantMap& line = data.lines[size_t(r)];
            ReportLineShapeRascenka(rowOf(r + 1, line), *page, top);
            // The totals add the line's numeric profit and income, not the formatted cell texts.
            profit.add(line.value(QStringLiteral("profit")).toDouble());
            income.add(line.value(QStringLiteral("income")).toDouble());
            top += 30;
        }
    }

    // The totals row follows the last drawn row on the last page; with no lines it lands at 460 on
    // the first page.
    const int f = top;
    // Signatures go 60 px below the totals row's top, leaving a 30 px gap: three lines on page 1
    // give f = 550 and s = 610. With no lines they share the totals row's top.
    const int s = data.lines.empty() ? f : f + 60;
    page->addRect(15, f, 1090, 30);
    page->addVLine(1005, f, 30);
    page->addVLine(1055, f, 30);
    page->addText(415, f, 130, 30, QStringLiteral("ИТОГО:"), style(14, kCentre, true));
    page->addText(1005, f, 50, 30, num::general(profit.value()), style(8, kCentre, true, true));
    page->addText(1055, f, 50, 30, num::general(income.value()), style(8, kCentre, true, true));
    if (data.own)
        page->addText(100, s, 350, 30, QStringLiteral("Принял:______________ ") + data.own->storageManager,
                      style(10, kCentre, true, true));
    page->addText(655, s, 350, 30, QStringLiteral("Отпустил:______________ "), style(10, kCentre, true, true));
    return document;
}

} // namespace pricingsheet
