#include "app/documents/PriceTags.h"

#include "app/documents/InvoiceView.h"
#include "app/shell/ConfigRow.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPaginator.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace pricetags
{

namespace
{

ReportTextStyle tagFont(double size, bool bold = false)
{
    ReportTextStyle style;
    style.size = size;
    style.bold = bold;
    style.align = Qt::AlignHCenter | Qt::AlignTop;
    // The tags' small boxes take a long name or maker smaller than the other documents go.
    style.minSize = kSmallestTextSize;
    return style;
}

// The n-th line of a code meets the n-th pricing row of that code, as in the invoice view, so that a product on
// two lines gets the tags of two lines, not of four.
QString linesSelect()
{
    return invoiceview::pairedLinesWith(QLatin1String(invoicekey::kCondition)) +
           QStringLiteral("SELECT s.name, a.price AS Розница, s.manufacturer, s.ExpirationDate, s.country, "
                          "s.cennik_counts FROM pairs INNER JOIN Bills s ON s.rowid = pairs.line INNER JOIN margin a "
                          "ON a.rowid = pairs.pricing ORDER BY s.name COLLATE RU, s.rowid");
}

} // namespace

void PrintCennik(int left, int top, const QString& firm, const QString& name, const QString& Price, const QString& doc,
                 const QString& manufacturer, const QString& expirationDate, const QString& country,
                 ReportPage& reportPage)
{
    reportPage.addRect(left, top, kTagWidth, kTagHeight);
    for (int offset : {12, 93, 103, 113})
        reportPage.addHLine(left, top + offset, kTagWidth);
    QString maker = manufacturer;
    maker.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    // A pharmacy's name that does not fit even at the smallest size is drawn narrower, never cut.
    ReportTextStyle firmFont = tagFont(6);
    firmFont.condense = true;
    reportPage.addText(left, top, kTagWidth, 10, firm, firmFont);
    // The name ends where the price begins, so that its last line (often the dosage) is not drawn over.
    reportPage.addText(left, top + 13, kTagWidth, 27, name, tagFont(6, true));
    // The price's box is as high as its 13-point line, up to the maker's box below it.
    reportPage.addText(left, top + 40, kTagWidth, kPriceHeight, Price + QStringLiteral(" Руб."), tagFont(13, true));
    reportPage.addText(left, top + 60, kTagWidth, 30, maker, tagFont(6));
    reportPage.addText(left, top + 94, kTagWidth, 10, QStringLiteral("Страна: ") + country, tagFont(6));
    reportPage.addText(left, top + 104, kTagWidth, 10, QStringLiteral("годен до: ") + expirationDate, tagFont(6));
    reportPage.addText(left, top + 114, kTagWidth, 10, doc, tagFont(6));
}

std::vector<TagLine> invoiceLines(SQLite::Database& database, const InvoiceKey& invoice)
{
    SQLite::Statement query(database, linesSelect().toStdString());
    invoicekey::bind(query, invoice);
    std::vector<TagLine> lines;
    while (query.executeStep()) {
        TagLine line;
        line.name = db::text(query, 0);
        line.price = num::valueText(db::value(query, 1));
        line.manufacturer = db::text(query, 2);
        line.expirationDate = db::text(query, 3);
        line.country = db::text(query, 4);
        line.count = db::isNull(query, 5) ? 0 : db::value(query, 5).toInt();
        lines.push_back(std::move(line));
    }
    return lines;
}

QString pharmacyName(SQLite::Database& database)
{
    return configrow::read(database).pname.text;
}

QString invoiceText(const QString& number, const QString& date)
{
    return number + QStringLiteral(" от ") + date;
}

void buildTags(ReportDocument& report, const QString& firm, const QString& invoice, const std::vector<TagLine>& lines)
{
    std::vector<const TagLine*> tags;
    for (const TagLine& line : lines)
        for (int c = 0; c < line.count; ++c)
            tags.push_back(&line);

    report.clear();
    const Paginator paginator{kPerPage, kPerPage, 0, 0, true};
    for (const PageSlice& slice : paginator.pages(int(tags.size()))) {
        ReportPage& page = report.newPage();
        for (int t = 0; t < slice.rowCount; ++t) {
            const TagLine& tag = *tags[size_t(slice.firstRow) + size_t(t)];
            PrintCennik(kOrigin + kStepAcross * (t % kAcross), kOrigin + kStepDown * (t / kAcross), firm, tag.name,
                        tag.price, invoice, tag.manufacturer, tag.expirationDate, tag.country, page);
        }
    }
}

} // namespace pricetags
