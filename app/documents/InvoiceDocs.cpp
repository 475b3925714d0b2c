/*
 * Reads an invoice for its printed documents and draws the head blocks those documents share.
 * readInvoice runs its queries in order: the BillList header row picked by the invoice key, then
 * the lines paired with their margin rows, then the contractor records. The supplier lookup uses
 * the producer read from the header, so the header must be read first. The drawing helpers place
 * fixed-position text, lines and frames on a ReportPage, using styles built by style().
 */
#include "app/documents/InvoiceDocs.h"

#include "app/documents/InvoiceView.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace reportstyles
{
ReportTextStyle style(double size, Qt::Alignment horizontal, bool vCentre, bool bold)
{
    ReportTextStyle s;
    s.size = size;
    s.bold = bold;
    // For example, style(8, kCentre) gives 8 points, not bold, aligned AlignHCenter | AlignTop.
    s.align = horizontal | (vCentre ? Qt::AlignVCenter : Qt::AlignTop);
    return s;
}
} // namespace reportstyles

namespace invoicedocs
{

using namespace reportstyles;

void addContractBlock(ReportPage& p, const Header& h)
{
    // The rows are 15 units apart, from 240 to 300. Labels start at the left (15 or 150). On the
    // right, each 100-wide row holds a 50-wide caption cell at 970 and its value at 1020 in
    // 6-point text. The transport note's number and date reuse h.doc and h.data.
    p.addHLine(1020, 240, 50);
    p.addText(970, 240, 50, 15, QStringLiteral("номер"), style(8, kCentre));
    p.addText(1020, 240, 50, 15, h.contract, style(6, kCentre));
    p.addText(15, 255, 150, 15, QStringLiteral("Место деятельности:"), style(10));
    p.addHLine(150, 255, 770);
    p.addHLine(970, 255, 100);
    p.addText(970, 255, 50, 15, QStringLiteral("дата"), style(8, kCentre));
    p.addText(1020, 255, 50, 15, h.dateContract, style(6, kCentre));
    p.addText(15, 270, 150, 15, QStringLiteral("Основание:"), style(10));
    p.addHLine(150, 270, 770);
    p.addText(150, 270, 150, 15, QStringLiteral("Договор поставки"), style(8, kCentre));
    p.addText(835, 270, 130, 15, QStringLiteral("Транспортная накладная"), style(8, kCentre));
    p.addHLine(970, 270, 100);
    p.addText(970, 270, 50, 15, QStringLiteral("номер"), style(8, kCentre));
    p.addText(1020, 270, 50, 15, h.doc, style(6, kCentre));
    p.addHLine(150, 285, 770);
    p.addText(150, 285, 150, 15, QStringLiteral("Срок Отгрузки:"), style(10, kCentre));
    p.addText(280, 285, 100, 15, h.dateOfShipment, style(10, kCentre));
    p.addHLine(970, 285, 100);
    p.addText(970, 285, 50, 15, QStringLiteral("дата"), style(8, kCentre));
    p.addText(1020, 285, 50, 15, h.data, style(6, kCentre));
    p.addText(150, 300, 150, 15, QStringLiteral("Срок Оплаты:"), style(10, kCentre));
    p.addText(280, 300, 100, 15, h.payTime, style(10, kCentre));
    p.addText(920, 300, 100, 15, QStringLiteral("Вид операции"), style(8, kCentre));
    p.addHLine(970, 300, 100);
}

void addTitleCells(ReportPage& p, const Header& h)
{
    // Two adjoining 100 x 18 frames, at 530 and 630, each with its value centred in the same box.
    p.addRect(530, 330, 100, 18, 3);
    p.addText(530, 330, 100, 18, h.doc, style(12, kCentre));
    p.addRect(630, 330, 100, 18, 3);
    p.addText(630, 330, 100, 18, h.data, style(12, kCentre));
}

QString requisites(const std::optional<Contractor>& record)
{
    // A missing record becomes a default Contractor, so every field is empty and only the
    // separators and labels remain.
    const Contractor c = record.value_or(Contractor{});
    return c.pname + QStringLiteral(" ") + c.address + QStringLiteral(", ") + QStringLiteral("р/с № ") +
           c.currentAccount + QStringLiteral(" в ") + c.bank + QStringLiteral(", К/С № ") + c.correspondentAccounts +
           QStringLiteral(" БИК ") + c.bik;
}

QString linesSelect()
{
    // The pairs part carries the invoice-key condition, so invoicekey::bind on this statement
    // fills its placeholders. Lines with equal names are ordered by rowid.
    return invoiceview::pairedLinesWith(QLatin1String(invoicekey::kCondition)) +
           QStringLiteral(
               "SELECT s.name AS name, s.serial AS serial, s.manufacturer AS manufacturer, s.ExpirationDate AS "
               "ExpirationDate, s.jnvl AS jnvl, s.quantity AS quantity, s.PriceProducer AS PriceProducer, s.price AS "
               "price, "
               "s.summ AS summ, s.nds AS nds, s.nds10 AS nds10, s.nds18 AS nds18, s.SumWithNDS10 AS SumWithNDS10, "
               "s.SumWithNDS18 AS SumWithNDS18, a.percent AS margin_percent, a.price AS Розница, a.profit AS profit, "
               "a.income AS income "
               "FROM pairs INNER JOIN Bills s ON s.rowid = pairs.line INNER JOIN margin a ON a.rowid = pairs.pricing "
               "ORDER BY s.name COLLATE RU, s.rowid");
}

namespace
{

std::optional<Contractor> contractor(SQLite::Statement& query)
{
    // Only the first row is used. Columns are looked up by name, so the column order of SELECT *
    // does not matter.
    if (!query.executeStep())
        return std::nullopt;
    const auto col = [&](const char* name) { return db::text(query, query.getColumnIndex(name)); };
    return Contractor{
        col("pname"), col("address"),  col("CurrentAccount"), col("bank"),          col("CorrespondentAccounts"),
        col("BIK"),   col("Director"), col("BookKeeper"),     col("StorageManager")};
}

} // namespace

double textValue(const QString& text)
{
    return num::parse(text).value_or(0.0);
}

InvoiceData readInvoice(SQLite::Database& database, const InvoiceKey& invoice, int ownId)
{
    InvoiceData data;
    {
        SQLite::Statement head(database, std::string("SELECT * FROM BillList WHERE ") + invoicekey::kCondition);
        invoicekey::bind(head, invoice);
        const bool found = head.executeStep();
        const auto col = [&](const char* name) {
            // When there is no header row, every column reads as an invalid QVariant instead of
            // stepping a statement that has no row.
            return found ? db::value(head, head.getColumnIndex(name)) : QVariant();
        };
        Header& h = data.header;
        // The number of lines is read as the whole number it must be; a missing header stops the print here.
        h.quantity = num::toInt(num::valueText(col("quantity")));
        h.doc = num::valueText(col("doc"));
        h.data = num::showIsoDate(num::valueText(col("data")));
        h.contract = num::valueText(col("contract"));
        h.dateContract = num::valueText(col("DateContract"));
        h.dateOfShipment = num::valueText(col("DateOfShipment"));
        h.payTime = num::valueText(col("PayTime"));
        h.producer = num::valueText(col("producer"));
    }
    {
        SQLite::Statement lines(database, linesSelect().toStdString());
        invoicekey::bind(lines, invoice);
        while (lines.executeStep()) {
            QVariantMap line;
            // The keys are the column aliases, decoded from UTF-8, so the Cyrillic alias Розница
            // becomes a readable key.
            for (int i = 0; i < lines.getColumnCount(); ++i)
                line.insert(QString::fromUtf8(lines.getColumnName(i)), db::value(lines, i));
            data.lines.push_back(std::move(line));
        }
    }
    {
        // Several contractors can share one sname. Ordering by rowid and taking the first row
        // picks the earliest record.
        SQLite::Statement supplier(database, "SELECT * FROM contractors WHERE sname = :sname ORDER BY rowid");
        db::bind(supplier, ":sname", data.header.producer);
        data.supplier = contractor(supplier);
    }
    // When ownId is 0 no query runs and own stays empty. An id with no matching row also leaves it
    // empty.
    if (ownId != 0) {
        SQLite::Statement own(database, "SELECT * FROM contractors WHERE id = :id");
        db::bind(own, ":id", ownId);
        data.own = contractor(own);
    }
    return data;
}

} // namespace invoicedocs
