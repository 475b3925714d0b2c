// An electronic invoice file loaded into `BillList`, `Bills` and `margin`: a refused file writes nothing; a loaded
// one gives one header and a `Bills` and a `margin` row per line counted; the same file loaded again replaces the
// first load whole (the same rows) and keeps the pricing and tag counts given to its lines meanwhile.
#include "FuzzSupport.h"
#include "app/exchange/InvoiceLoader.h"

#include <stdexcept>

namespace
{

QString pricedRows(SQLite::Database& database)
{
    return fuzz::tableText(database, "BillList") + fuzz::tableText(database, "Bills") +
           fuzz::tableText(database, "margin");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("N1.123"), data, size);
    invoices::BillLoad first;
    try {
        first = invoices::LoadBill(*database, path);
    } catch (const std::runtime_error&) {
        for (const char* table : {"BillList", "Bills", "margin"})
            fuzz::require(fuzz::rowCount(*database, table) == 0, "a refused invoice writes nothing");
        return 0;
    }
    fuzz::require(fuzz::rowCount(*database, "BillList") == 1, "one header per file");
    fuzz::require(fuzz::rowCount(*database, "Bills") == first.lines, "a Bills row per line counted");
    fuzz::require(fuzz::rowCount(*database, "margin") == first.lines, "a margin row per line counted");

    // The operator prices every line and asks for tags in between.
    db::exec(*database, QStringLiteral("UPDATE margin SET margin = 1.5, percent = 10, price = 2.25, profit = 0.75, "
                                       "income = 2.25"));
    db::exec(*database, QStringLiteral("UPDATE Bills SET cennik_counts = 3"));
    const QString priced = pricedRows(*database);
    invoices::BillLoad second;
    try {
        second = invoices::LoadBill(*database, path);
    } catch (const std::runtime_error&) {
        fuzz::require(false, "a file that loaded once loads again");
    }
    fuzz::require(second.doc == first.doc && second.lines == first.lines, "the second load reads the same invoice");
    fuzz::require(pricedRows(*database) == priced, "the second load keeps every row, its pricing and its tags");
    return 0;
}
