/*
 * Reads one order's lines from the `orders` table and its date and total from `orderlist`, then
 * lays them out as a paged report: a title, a table header, numbered rows and a total box.
 * orderLines and archivedOrder both bind the order number through orderNumber, so a number that
 * parses as an integer is matched as an integer. buildSheet drives the layout: it clears the
 * report, puts the title and header on page 1, asks Paginator how to split the rows, repeats the
 * header on each later page, and ends with the total under the last row. The header and row
 * painters share the column geometry of kColumns and kColumnEdges.
 */
#include "app/documents/OrderSheet.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPaginator.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <array>

namespace ordersheet
{

namespace
{

// The frame starts at kLeft and is kWidth wide, so it ends at 730. The edges are the inner
// vertical rules: each column's left except the first, whose left edge is the frame itself.
constexpr int kLeft = 30;
constexpr int kWidth = 700;
constexpr std::array<int, 4> kColumnEdges = {60, 490, 570, 650};

struct Column {
    int left, width;
    const char16_t* title;
    double titleSize;
    double rowSize;
    Qt::Alignment rowAlign;
};
// These lefts and widths must agree with kColumnEdges and the frame: 650 + 80 is the frame's right
// edge at 730.
const std::array<Column, 5> kColumns = {{
    {30, 30, u"№ п/п", 8, 10, Qt::AlignHCenter},
    {60, 430, u"Товар", 10, 8, Qt::AlignLeft},
    {490, 80, u"Цена", 8, 8, Qt::AlignHCenter},
    {570, 80, u"Количество", 8, 8, Qt::AlignHCenter},
    {650, 80, u"Сумма", 8, 8, Qt::AlignHCenter},
}};

ReportTextStyle font(double size, Qt::Alignment align = Qt::AlignCenter)
{
    ReportTextStyle style;
    style.size = size;
    style.align = align;
    return style;
}

// The "№" of an order reaches the integer column as a number when it is one.
QVariant orderNumber(const QString& number)
{
    // " 17 " binds the integer 17. "A-17" fails the conversion and is bound as the text it was
    // given, untrimmed.
    bool ok = false;
    const qlonglong id = number.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant(number);
}

} // namespace

std::vector<SheetLine> orderLines(SQLite::Database& database, const QString& number)
{
    // Only columns 2 (name), 5 (price), 6 (quantity) and 7 (summ) are read below, by position, so
    // any change to this select list must keep those positions.
    SQLite::Statement query(database,
                            "SELECT id AS \"№\", code AS Код, name AS Наименование, Producer AS Производитель, "
                            "ExpirationDate AS Годен, price AS Цена, quantity AS Колво, summ AS Сумма, "
                            "balance AS Остаток, prepacking AS Фасовка, lim AS \"Мин\\заказ\" FROM orders "
                            "WHERE id = :nomer");
    db::bind(query, ":nomer", orderNumber(number));
    std::vector<SheetLine> lines;
    // With no ORDER BY, rows come in the order SQLite returns them; an unknown number gives an
    // empty vector.
    while (query.executeStep())
        lines.push_back({num::valueText(db::value(query, 2)), num::valueText(db::value(query, 5)),
                         num::valueText(db::value(query, 6)), num::valueText(db::value(query, 7))});
    return lines;
}

SheetOrder archivedOrder(SQLite::Database& database, const QString& number)
{
    // When several rows share the id, the earliest inserted one is used.
    SQLite::Statement query(database, "SELECT OrderDate, summ FROM orderlist WHERE id = :id ORDER BY rowid LIMIT 1");
    db::bind(query, ":id", orderNumber(number));
    // No such order: both texts stay empty, so the title reads just "Заявка от ".
    if (!query.executeStep())
        return {};
    return {num::showIsoDate(db::text(query, 0)), num::valueText(db::value(query, 1))};
}

void ReportZagolovokZakaz(int top, ReportPage& reportPage)
{
    // 45 high: the titles take the upper 30, and the column numbers 1 to 5 the lower 15.
    reportPage.addRect(kLeft, top, kWidth, 45);
    reportPage.addHLine(kLeft, top + 30, kWidth);
    for (int x : kColumnEdges)
        reportPage.addVLine(x, top, 45);
    for (size_t i = 0; i < kColumns.size(); ++i) {
        const Column& c = kColumns[i];
        reportPage.addText(c.left, top, c.width, 30, QString::fromUtf16(c.title), font(c.titleSize));
        reportPage.addText(c.left, top + 30, c.width, 15, QString::number(i + 1), font(8));
    }
}

void ReportLineShapeZakaz(const QString& num, const QString& name, const QString& Price, const QString& quantity,
                          const QString& sum, ReportPage& reportPage, int top)
{
    // The row uses the same rules as the header, so the columns run unbroken from the header down
    // through the rows.
    reportPage.addRect(kLeft, top, kWidth, kRowHeight);
    for (int x : kColumnEdges)
        reportPage.addVLine(x, top, kRowHeight);
    const std::array<const QString*, 5> texts = {&num, &name, &Price, &quantity, &sum};
    for (size_t i = 0; i < kColumns.size(); ++i) {
        const Column& c = kColumns[i];
        reportPage.addText(c.left, top, c.width, kRowHeight, *texts[i], font(c.rowSize, c.rowAlign | Qt::AlignVCenter));
    }
}

void buildSheet(ReportDocument& report, const SheetOrder& order, const std::vector<SheetLine>& lines)
{
    report.clear();
    // page always points at the newest page. The total box is drawn on it after the loop, so it
    // lands under the last row wherever that is.
    ReportPage* page = &report.newPage();
    page->addText(30, 100, 700, 30, QStringLiteral("Заявка от ") + order.date, font(16));
    ReportZagolovokZakaz(200, *page);

    // The first page holds kFirstPageRows rows under its title; later pages hold kOtherPageRows.
    const Paginator paginator{kFirstPageRows, kOtherPageRows, 19, 5, false};
    const std::vector<PageSlice> slices = paginator.pages(int(lines.size()));
    // 245 is the header's top at 200 plus its height of 45; later pages start at 30 + 45 = 75.
    int top = kFirstRowTop;
    for (size_t p = 0; p < slices.size(); ++p) {
        if (p > 0) {
            page = &report.newPage();
            ReportZagolovokZakaz(30, *page);
            top = kLaterRowTop;
        }
        for (int r = 0; r < slices[p].rowCount; ++r) {
            // Row numbers come from the slice's firstRow, so they run on across pages instead of
            // restarting.
            const int j = slices[p].firstRow + r;
            const SheetLine& line = lines[size_t(j)];
            ReportLineShapeZakaz(QString::number(j + 1), line.name, line.price, line.quantity, line.sum, *page, top);
            // Ten rows on page 1 end at 245 + 10 × 30 = 545.
            top += kRowHeight;
        }
    }

    // A 40-high box with a single rule at 650: the label sits left of the rule and the stored
    // total in the last column. With no slices, the box lies right under the first page's header.
    page->addRect(kLeft, top, kWidth, 40);
    page->addVLine(650, top, 40);
    page->addText(430, top, 100, 40, QStringLiteral("ИТОГО:"), font(14));
    page->addText(650, top, 80, 40, order.total, font(14));
}

} // namespace ordersheet
