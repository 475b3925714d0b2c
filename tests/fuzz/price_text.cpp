// The price list's text (";"-separated, Windows-1251) loaded into `price`.
#include "FuzzSupport.h"
#include "app/exchange/PriceList.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

namespace
{

int priceRows(SQLite::Database& database)
{
    SQLite::Statement count(database, "SELECT count(*) FROM price");
    count.executeStep();
    return count.getColumn(0).getInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const int before = priceRows(*database);
    // The first byte picks the discount and the pharmacy margin, so that both price paths are fuzzed.
    const double margin = size > 0 && (data[0] & 1) ? 25 : -1;
    const double discount = size > 0 && (data[0] & 2) ? 3.5 : 0;
    try {
        pricelist::loadPriceText(*database, fuzz::bytes(data, size), discount, margin);
    } catch (const pricelist::PriceError&) {
        fuzz::require(priceRows(*database) == before, "a refused price list leaves the old one");
    }
    return 0;
}
