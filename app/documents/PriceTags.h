#pragma once

#include <QString>
#include <vector>

struct InvoiceKey;
class ReportDocument;
class ReportPage;
namespace SQLite
{
class Database;
}

// Shelf price tags of one invoice: small framed tags, five across and eight down on A4 portrait pages.
namespace pricetags
{

// One invoice line as its tags print it.
struct TagLine {
    QString name;
    QString price; // the stored retail price as text ("120", "99,5"; "" when it has none)
    QString manufacturer;
    QString expirationDate; // as received
    QString country;
    int count = 0; // tags of the line; 0 or less prints none
};

inline constexpr int kTagWidth = 130;
inline constexpr int kTagHeight = 125;
inline constexpr int kOrigin = 20; // left and top of the first tag on a page
inline constexpr int kStepAcross = 135;
inline constexpr int kStepDown = 130;
inline constexpr int kAcross = 5;
inline constexpr int kDown = 8;
inline constexpr int kPerPage = kAcross * kDown;
// A text that does not fit its box on a tag is drawn smaller, down to this size in points.
inline constexpr double kSmallestTextSize = 3.5;
// The height of the price's box: a 13-point bold line.
inline constexpr int kPriceHeight = 20;

// The objects of one tag with its top-left corner at (left, top): frame, four lines and seven texts.
void PrintCennik(int left, int top, const QString& firm, const QString& name, const QString& Price, const QString& doc,
                 const QString& manufacturer, const QString& expirationDate, const QString& country,
                 ReportPage& reportPage);

// The lines of the invoice, by name, paired with their pricing as the invoice view shows them.
std::vector<TagLine> invoiceLines(SQLite::Database& database, const InvoiceKey& invoice);

// The pharmacy's name for price tags (`config.pname`), "" without one.
QString pharmacyName(SQLite::Database& database);

// "<number> от <date>" printed at the bottom of every tag.
QString invoiceText(const QString& number, const QString& date);

// Clears `report` and lays out the tags of `lines`, each line `count` times, in order. A page is begun after
// every 40th tag, so a full last page is followed by an empty one; no tags at all give one empty page.
void buildTags(ReportDocument& report, const QString& firm, const QString& invoice, const std::vector<TagLine>& lines);

} // namespace pricetags
