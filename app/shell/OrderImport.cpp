#include "app/shell/OrderImport.h"

#include "app/shell/ConfigLine.h"
#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>
#include <stdexcept>

namespace orderimport
{

namespace
{

// The one insert of every import line, prepared once.
class Inserter
{
  public:
    explicit Inserter(SQLite::Database& database)
        : insert_(database, "INSERT INTO ordernow (code, quantity, summ) VALUES (:code, :quantity, :summ)")
    {
    }
    void operator()(const QString& code, int quantity, const QString& price)
    {
        const double summ = num::toDouble(price) * quantity;
        insert_.reset();
        db::bind(insert_, ":code", code);
        db::bind(insert_, ":quantity", quantity);
        db::bind(insert_, ":summ", summ);
        insert_.exec();
    }

  private:
    SQLite::Statement insert_;
};

// Runs `body` (which counts the lines it adds) in one transaction: committed at the end, and also when a line
// stops the import, so that the lines before it stay added. Returns the count.
int inOneTransaction(SQLite::Database& database, const std::function<void(int&)>& body)
{
    int added = 0;
    SQLite::Transaction transaction(database);
    try {
        body(added);
    } catch (...) {
        transaction.commit();
        throw;
    }
    transaction.commit();
    return added;
}

} // namespace

void stamp(SQLite::Database& database, const QDateTime& now)
{
    SQLite::Statement update(database, "UPDATE config SET DateOfOrder = :date, TimeOfOrder = :time");
    db::bind(update, ":date", now.date());
    db::bind(update, ":time", QTime(now.time().hour(), now.time().minute(), now.time().second()));
    update.exec();
}

QString importNote(const QDateTime& moment)
{
    return QStringLiteral("Импорт от ") + num::showDate(moment.date()) + QStringLiteral(" в ") +
           num::showTime(moment.time());
}

int addTextLines(SQLite::Database& database, const QStringList& lines)
{
    return inOneTransaction(database, [&](int& added) {
        SQLite::Statement lookup(database, "SELECT price FROM price WHERE code = :code");
        Inserter insert(database);
        for (const QString& line : lines) {
            // A blank line (an editor's last line break, a gap between blocks) names no product.
            if (line.trimmed().isEmpty())
                continue;
            const QStringList fields = configline::StringBreakOnPart(line, QStringLiteral(";"));
            if (fields.size() < 2)
                throw std::runtime_error("List index out of bounds (1)");
            const QString code = fields[0].trimmed();
            lookup.reset();
            db::bind(lookup, ":code", code);
            if (!lookup.executeStep())
                continue;
            const QString price = db::text(lookup, 0);
            lookup.reset();
            const int quantity = num::toInt(fields[1]);
            if (quantity < 1)
                throw num::ConversionError("'" + fields[1].trimmed().toStdString() + "' is not a valid quantity");
            insert(code, quantity, price);
            ++added;
        }
    });
}

int addSheetRows(SQLite::Database& database, const std::vector<QStringList>& rows,
                 const std::function<void(int)>& progress)
{
    return inOneTransaction(database, [&](int& added) {
        SQLite::Statement lookup(database, "SELECT code, price FROM price WHERE dag = :code");
        Inserter insert(database);
        for (size_t r = 1; r < rows.size(); ++r) {
            if (progress)
                progress(int(r));
            const QStringList& row = rows[r];
            const QString dag = row.value(0);
            const QString quantity = row.value(2);
            lookup.reset();
            db::bind(lookup, ":code", dag);
            if (!lookup.executeStep())
                continue;
            const QString code = db::text(lookup, 0);
            const QString price = db::text(lookup, 1);
            lookup.reset();
            insert(code, num::toInt(quantity), price);
            ++added;
        }
    });
}

} // namespace orderimport
