/*
 * Lays out a TORG-12 consignment note as positioned texts, lines and rectangles on landscape
 * report pages. build places the head and the table header on page 1 and splits the invoice lines
 * across pages with kPages. Each later page repeats the table header at its top. Every line
 * becomes a Row through rowOf and is drawn 30 px below the one before, while four columns are
 * summed. The totals row follows the last line, and the signature block goes below it or, when it
 * would not fit, onto an extra page. The page count printed in that block is read after that
 * decision.
 */
#include "app/documents/ConsignmentNote.h"

#include "app/documents/Pricing.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/report/ReportPaginator.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace consignment
{

using num::valueText;
using namespace reportstyles;

namespace
{
QString field(const QVariantMap& line, const char* name)
{
    return valueText(line.value(QString::fromUtf8(name)));
}
double number(const QVariantMap& line, const char* name)
{
    return line.value(QString::fromUtf8(name)).toDouble();
}

// Lines of a later page: 22; page 1: 10; the last row never joins 19 others on a later page; 5 to 10 lines put
// the last one with the footer onto page 2.
const Paginator kPages{10, 22, 19, 5};

const int kPageWidth = ReportPage::kLongSide;
// Where a page of its own puts the signature block: the table header's top on a later page.
const int kSignaturesTopOnNewPage = 30;
} // namespace

// The VAT cells come from the line's stored 10% or 18% columns only when the rate text is exactly
// "10" or "18"; any other spelling takes the computed branch. Example: PriceProducer 50, quantity
// 3 and summ 165 with rate "10" print SumWithNDS10 and nds10. The same line with rate "20" prints
// sum 150 and VAT 165 - 150 = 15.
Row rowOf(int number_, const QVariantMap& line)
{
    Row row;
    row.num = QString::number(number_);
    row.name = field(line, "name");
    row.serial = field(line, "serial");
    row.pack = QStringLiteral("уп.");
    row.quantity = field(line, "quantity");
    row.Price = field(line, "PriceProducer");
    row.percent = field(line, "nds");
    const double withoutVat = number(line, "PriceProducer") * number(line, "quantity");
    if (row.percent == QLatin1String("10")) {
        row.sum = field(line, "SumWithNDS10");
        row.NDS = field(line, "nds10");
    } else if (row.percent == QLatin1String("18")) {
        row.sum = field(line, "SumWithNDS18");
        row.NDS = field(line, "nds18");
    } else if (row.percent == QLatin1String("0")) {
        // A zero rate prints the net amount as the sum and no VAT.
        row.sum = num::general(withoutVat);
        row.NDS = QStringLiteral("0");
    } else {
        // Any other rate: worked out from the line's own price, quantity and amount.
        row.sum = num::general(withoutVat);
        row.NDS = num::general(number(line, "summ") - withoutVat);
    }
    // Copied as stored, whichever rate branch was taken.
    row.PriceWithNDS = field(line, "price");
    row.NDSSumm = field(line, "summ");
    return row;
}

void ReportHeadNakladnya(const invoicedocs::InvoiceData& data, const SupplierTexts& texts, ReportPage& p)
{
    const invoicedocs::Header& h = data.header;
    // The supplier's requisites fill both the consignor and the supplier lines. The own record
    // fills the consignee and payer lines; those two lines stay blank when data.own is empty.
    const QString supplier = invoicedocs::requisites(data.supplier);
    p.addText(930, 20, 160, 50,
              QStringLiteral("Унифицированная форма № ТОРГ-12 Утверждена постановлением Госкомстата России от "
                             "25.12.98 №132"),
              style(6));
    p.addRect(1020, 60, 50, 15);
    p.addText(1020, 60, 50, 15, QStringLiteral("Код"), style(8, kCentre));
    p.addRect(1020, 75, 50, 240, 2);
    p.addText(150, 75, 770, 45, supplier, style(8));
    p.addText(920, 75, 100, 15, QStringLiteral("Форма по ОКУД"), style(8, kCentre));
    p.addText(1020, 75, 50, 15, QStringLiteral("0330212"), style(8, kCentre));
    p.addText(15, 90, 150, 15, QStringLiteral("Грузоотправитель:"), style(10));
    p.addHLine(1020, 90, 50);
    p.addText(930, 105, 100, 15, QStringLiteral("по ОКПО"), style(8, kCentre));
    p.addText(1020, 105, 50, 15, texts.okpoCode, style(8, kCentre));
    p.addHLine(150, 120, 770);
    p.addHLine(1020, 120, 50);
    if (data.own)
        p.addText(150, 125, 700, 55, invoicedocs::requisites(data.own), style(8));
    p.addText(15, 135, 150, 15, QStringLiteral("Грузополучатель:"), style(10));
    p.addHLine(920, 135, 150);
    p.addText(850, 150, 150, 15, QStringLiteral("Вид деятельности по ОКДП"), style(8, kCentre));
    p.addHLine(150, 165, 770);
    p.addHLine(1020, 165, 50);
    p.addText(150, 165, 770, 45, supplier, style(8));
    p.addText(15, 180, 150, 15, QStringLiteral("Поставщик:"), style(10));
    p.addText(930, 180, 100, 15, QStringLiteral("по ОКПО"), style(8, kCentre));
    p.addText(1020, 180, 50, 15, texts.okpoCode, style(8, kCentre));
    p.addHLine(1020, 195, 50);
    p.addHLine(150, 210, 770);
    p.addText(930, 210, 100, 15, QStringLiteral("по ОКПО"), style(8, kCentre));
    if (data.own)
        p.addText(150, 215, 770, 45, invoicedocs::requisites(data.own), style(8));
    p.addText(15, 225, 150, 15, QStringLiteral("Плательщик:"), style(10));
    p.addText(930, 225, 100, 15, QStringLiteral("по ОКПО"), style(8, kCentre));
    p.addHLine(1020, 225, 50);
    p.addRect(970, 240, 50, 60);
    invoicedocs::addContractBlock(p, h);
    p.addText(330, 330, 200, 18, QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ"), style(12));
    invoicedocs::addTitleCells(p, h);
}

// Upper captions either span 60 px (spans true) or take 30 px with sub-captions below them. A 15
// px strip at the bottom numbers the 15 columns 1 to 15. The vertical lines at 455, 575, 705 and
// 935 start 30 px down because they split only the lower half.
void ReportZagolovokNakladnoy(int top, ReportPage& p)
{
    p.addRect(15, top, 1060, 75);
    p.addHLine(15, top + 60, 1060);
    p.addHLine(45, top + 30, 570);
    p.addHLine(665, top + 30, 80);
    p.addHLine(895, top + 30, 80);
    for (int x : {45, 535, 615, 665, 745, 795, 845, 895, 975, 1025})
        p.addVLine(x, top, 75);
    for (int x : {455, 575, 705, 935})
        p.addVLine(x, top + 30, 45);

    const auto upper = [&](int left, int width, const char* text, double size, bool spans) {
        p.addText(left, top, width, spans ? 60 : 30, QString::fromUtf8(text), style(size, kCentre, true));
    };
    const auto lower = [&](int left, int width, const char* text) {
        p.addText(left, top + 30, width, 30, QString::fromUtf8(text), style(6, kCentre, true));
    };
    upper(15, 30, "№ п/п", 8, true);
    upper(45, 490, "Товар", 10, false);
    lower(45, 410, "Наименование, характреристика, сорт, артикул товара, мнн, срок годности");
    lower(455, 80, "Код / Серия");
    upper(535, 80, "Единица измерения", 10, false);
    lower(535, 40, "Наименование");
    lower(575, 40, "ОКЕИ");
    upper(615, 50, "Вид упаковки", 7, true);
    upper(665, 80, "Количество", 10, false);
    lower(665, 40, "одно м мест");
    lower(705, 40, "мест, штук");
    upper(745, 50, "Количество (масса/ нетто)", 7, true);
    upper(795, 50, "Цена, руб. коп. без НДС", 7, true);
    upper(845, 50, "Сумма без учета НДС, руб. коп.", 7, true);
    upper(895, 80, "НДС", 10, false);
    lower(895, 40, "ставка, %");
    lower(935, 40, "сумма, руб. коп.");
    upper(975, 50, "Цена, руб. коп. с НДС", 7, true);
    upper(1025, 50, "Сумма с учетом НДС, руб. коп.", 7, true);

    // These edges must match the cell edges that ReportLineShapeNakladnay draws, so each number
    // sits over its column.
    const int lefts[] = {15, 45, 455, 535, 575, 615, 665, 705, 745, 795, 845, 895, 935, 975, 1025};
    const int widths[] = {30, 410, 80, 40, 40, 50, 40, 40, 50, 50, 50, 40, 40, 50, 50};
    for (int i = 0; i < 15; ++i)
        p.addText(lefts[i], top + 60, widths[i], 15, QString::number(i + 1), style(8, kCentre, true));
}

// The cells at 575, 615, 665 and 705 (ОКЕИ, package type and the two place counts) are left empty;
// the name is left-aligned and the amounts right-aligned.
void ReportLineShapeNakladnay(const Row& row, ReportPage& p, int top)
{
    p.addRect(15, top, 1060, 30);
    for (int x : {45, 455, 535, 575, 615, 665, 705, 745, 795, 845, 895, 935, 975, 1025})
        p.addVLine(x, top, 30);
    p.addText(15, top, 30, 30, row.num, style(10, kRight, true));
    p.addText(45, top, 410, 30, row.name, style(8, kLeft, true));
    p.addText(455, top, 80, 30, row.serial, style(8, kCentre, true));
    p.addText(535, top, 40, 30, row.pack, style(8, kCentre, true));
    const struct {
        int left, width;
        const QString& text;
    } right[] = {{745, 50, row.quantity}, {795, 50, row.Price},        {845, 50, row.sum},     {895, 40, row.percent},
                 {935, 40, row.NDS},      {975, 50, row.PriceWithNDS}, {1025, 50, row.NDSSumm}};
    for (const auto& cell : right)
        p.addText(cell.left, top, cell.width, 30, cell.text, style(8, kRight, true));
}

void ReportTotalsNakladnay(const invoicedocs::InvoiceData& data, const SupplierTexts& texts, const Totals& totals,
                           ReportPage& p, int f)
{
    // A missing supplier yields a default-constructed Contractor rather than failing.
    const invoicedocs::Contractor supplier = data.supplier.value_or(invoicedocs::Contractor{});
    // The frame covers only x 705 to 1075. The price and rate cells print X, and the
    // price-with-VAT cell at 975 is left blank.
    p.addRect(705, f, 370, 20);
    for (int x : {745, 795, 845, 895, 935, 975, 1025})
        p.addVLine(x, f, 20);
    p.addText(15, f + 5, 600, 15,
              QStringLiteral(" ") + texts.footerLine + QStringLiteral(" отв. ") + supplier.storageManager,
              style(8, kLeft, true));
    p.addText(645, f + 2, 50, 15, QStringLiteral("Всего :"), style(10, kRight, true, true));
    p.addText(745, f, 50, 15, num::general(totals.quantity), style(7, kRight, true, true));
    p.addText(795, f, 50, 15, QStringLiteral("X"), style(7, kCentre, true, true));
    p.addText(845, f, 50, 15, num::general(totals.sum), style(7, kRight, true, true));
    p.addText(895, f, 40, 15, QStringLiteral("X"), style(7, kCentre, true, true));
    p.addText(935, f, 40, 15, num::general(totals.nds), style(7, kRight, true, true));
    p.addText(1025, f, 50, 15, num::general(totals.sumWithNds), style(7, kRight, true, true));
}

// Everything is placed relative to f, so changing top moves the whole block. Its lowest line, at f
// + 250, lies top + 225 down, which is kSignaturesHeight.
void ReportSignaturesNakladnay(const invoicedocs::InvoiceData& data, int pageQuantity, ReportPage& p, int top)
{
    // Positions as below the totals row at f, which the block follows by 25 px.
    const int f = top - kTotalsToSignatures;
    const invoicedocs::Contractor supplier = data.supplier.value_or(invoicedocs::Contractor{});
    // The receiver's half of the block starts at the middle of the page, behind a vertical divider
    // 140 px high.
    const double x0 = kPageWidth / 2.0;
    const QString stampDate = QStringLiteral("\"_______\"  ") + QString(24, u'_') + QStringLiteral(" 20____ года");
    const QString powerDate = QStringLiteral("от") + QString(7, u' ') + QStringLiteral("\"") + QString(8, u' ') +
                              QStringLiteral("\"") + QString(47, u' ') + QStringLiteral("20____ года");

    const ReportTextStyle small = style(8, kLeft, true);
    const ReportTextStyle normal = style(10, kLeft, true);
    const ReportTextStyle bold = style(10, kLeft, true, true);
    p.addText(45, f + 25, 600, 15, QStringLiteral("Товарная накладная имеет приложение на"), small);
    // pageQuantity is drawn bold between "имеет приложение на" and "листах".
    p.addText(500, f + 25, 600, 15, QString::number(pageQuantity), style(8, kLeft, true, true));
    // Its box ends at the table's right edge, not beyond the paper.
    p.addText(700, f + 25, 375, 15, QStringLiteral("листах"), small);
    p.addHLine(45, f + 40, 800);
    p.addText(60, f + 40, 100, 15, QStringLiteral("и содержит"), small);
    p.addText(400, f + 40, 200, 15, QStringLiteral("порядковых номеров записей"), small);
    p.addText(700, f + 40, 200, 15, QStringLiteral("Всего мест"), small);
    p.addHLine(150, f + 55, 900);
    p.addText(45, f + 55, 250, 20, QStringLiteral("Всего отпущено на сумму:"), bold);
    p.addHLine(250, f + 75, 800);
    p.addText(15, f + 130, 120, 15, QStringLiteral("Отпуск разрешил"), normal);
    p.addText(180, f + 130, 150, 15, QStringLiteral("Директор"), bold);
    p.addText(450, f + 130, 120, 15, supplier.director, normal);
    p.addHLine(150, f + 145, 400);
    p.addText(180, f + 160, 150, 15, QStringLiteral("Главный бухгалтер"), bold);
    p.addText(450, f + 160, 120, 15, supplier.bookKeeper, normal);
    p.addHLine(150, f + 175, 400);
    p.addText(15, f + 190, 150, 15, QStringLiteral("Отпуск груза произвел"), normal);
    p.addText(180, f + 190, 150, 15, QStringLiteral("Зав.складом"), bold);
    p.addText(450, f + 190, 120, 15, supplier.storageManager, normal);
    p.addHLine(150, f + 205, 400);
    p.addText(80, f + 220, 150, 15, QStringLiteral("М.П."), normal);
    p.addText(120, f + 220, 400, 20, stampDate, normal);
    p.addHLine(450, f + 250, 150);

    p.addVLine(x0, f + 100, 140);
    p.addText(x0 + 15, f + 100, 120, 15, QStringLiteral("По доверенности №"), small);
    p.addHLine(x0 + 135, f + 115, 50);
    p.addText(x0 + 190, f + 100, 300, 15, powerDate, small);
    p.addHLine(x0 + 225, f + 115, 170);
    p.addText(x0 + 45, f + 115, 120, 15, QStringLiteral("выданной"), small);
    p.addHLine(x0 + 110, f + 130, 400);
    p.addHLine(x0 + 110, f + 145, 400);
    p.addText(x0 + 20, f + 150, 120, 15, QStringLiteral("Груз принял"), small);
    p.addText(x0 + 20, f + 170, 120, 15, QStringLiteral("Груз получил"), small);
    p.addText(x0 + 20, f + 190, 120, 15, QStringLiteral("Грузополучатель"), small);
    for (int y : {165, 185, 205}) {
        p.addHLine(x0 + 110, f + y, 140);
        p.addHLine(x0 + 270, f + y, 70);
        p.addHLine(x0 + 370, f + y, 100);
    }
    p.addText(x0 + 60, f + 220, 150, 15, QStringLiteral("М.П."), normal);
    p.addText(x0 + 120, f + 220, 400, 20, stampDate, normal);
}

ReportDocument build(const invoicedocs::InvoiceData& data, const SupplierTexts& texts)
{
    ReportDocument document;
    ReportPage* page = &document.newPage(ReportOrientation::Landscape);
    ReportHeadNakladnya(data, texts, *page);
    ReportZagolovokNakladnoy(360, *page);

    const int rows = int(data.lines.size());
    const std::vector<PageSlice> slices = kPages.pages(rows);
    // Added up exactly, so that a total prints without binary noise.
    pricing::ExactSum quantity, sum, nds, sumWithNds;
    // 435 = 360 + 75: the first row starts directly below the first page's table header. Later
    // pages use 105 = 30 + 75.
    int top = 435;
    for (size_t s = 0; s < slices.size(); ++s) {
        if (s > 0) {
            page = &document.newPage(ReportOrientation::Landscape);
            ReportZagolovokNakladnoy(30, *page);
            top = 105;
        }
        for (int r = slices[s].firstRow; r < slices[s].firstRow + slices[s].rowCount; ++r) {
            const QVariantMap& line = data.lines[size_t(r)];
            // Numbering runs on across pages: r + 1 is the line's position in the whole invoice.
            const Row row = rowOf(r + 1, line);
            ReportLineShapeNakladnay(row, *page, top);
            // The totals add up the printed texts, read back through textValue, so each total
            // matches the column it sums.
            quantity.add(invoicedocs::textValue(row.quantity));
            // The net sum is recomputed from price and quantity rather than read from row.sum,
            // which for 10% and 18% comes from a stored column.
            sum.add(number(line, "PriceProducer") * number(line, "quantity"));
            nds.add(invoicedocs::textValue(row.NDS));
            sumWithNds.add(invoicedocs::textValue(row.NDSSumm));
            top += 30;
        }
    }
    const Totals totals{quantity.value(), sum.value(), nds.value(), sumWithNds.value()};
    // The totals row goes on the page with the last line, directly under it.
    ReportTotalsNakladnay(data, texts, totals, *page, top);
    // The signatures never run off the paper: a block that does not fit below the totals row goes whole to the
    // top of a page of its own, which the page count includes.
    int signatures = top + kTotalsToSignatures;
    // Example: if the last row ends at top 700, the block starts at 725 and needs room down to
    // 950. If the page is shorter than that, the block moves to y 30 of a new page.
    if (signatures + kSignaturesHeight > page->height()) {
        page = &document.newPage(ReportOrientation::Landscape);
        signatures = kSignaturesTopOnNewPage;
    }
    ReportSignaturesNakladnay(data, document.pageCount(), *page, signatures);
    return document;
}

} // namespace consignment
