// An order prepared outside the program as text ("code;quantity"), added to the current order: whether the import
// ends or stops at a line, every line added is of a listed code, has a whole quantity of at least 1 and the sum of
// that quantity at the code's price, and the lines counted are the lines added.
#include "FuzzSupport.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/OrderImport.h"
#include "platform/core/Numbers.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto database = fuzz::freshDatabase();
    const QString path = fuzz::writeInput(QStringLiteral("order.txt"), data, size);
    int added = -1;
    try {
        added = orderimport::addTextLines(*database, configline::readAnsiLines(path));
    } catch (const std::runtime_error&) {
    }
    fuzz::require(added < 0 || fuzz::rowCount(*database, "ordernow") == added, "the lines counted are those added");
    SQLite::Statement lines(*database, "SELECT typeof(z.quantity), z.quantity, z.summ, "
                                       "(SELECT p.price FROM price p WHERE p.code = z.code ORDER BY p.rowid LIMIT 1) "
                                       "FROM ordernow z");
    while (lines.executeStep()) {
        fuzz::require(lines.getColumn(0).getString() == "integer", "a quantity is a whole number");
        const qint64 quantity = lines.getColumn(1).getInt64();
        fuzz::require(quantity >= 1, "a quantity is at least 1");
        fuzz::require(!lines.getColumn(3).isNull(), "a line is of a listed code");
        const double price = num::toDouble(QString::fromStdString(lines.getColumn(3).getString()));
        fuzz::require(lines.getColumn(2).getDouble() == price * double(quantity), "the sum is price times quantity");
    }
    return 0;
}
