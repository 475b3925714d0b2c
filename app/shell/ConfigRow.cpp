/*
 * Reads the first config row into ConfigRow by matching each result column's name, ignoring case,
 * against a table of member pointers. Columns that have no entry are skipped. Members whose column
 * the table lacks keep present false and a null value.
 */
#include "app/shell/ConfigRow.h"

#include "platform/core/Database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <iterator>

namespace configrow
{

namespace
{

struct Field {
    const char* column;
    Value ConfigRow::*member;
};

// A Value member with no entry here is never filled by read().
const Field kFields[] = {
    {"RegistrationCode", &ConfigRow::RegistrationCode},
    {"CodFilial", &ConfigRow::CodFilial},
    {"PriceNumber", &ConfigRow::PriceNumber},
    {"Region", &ConfigRow::Region},
    {"name", &ConfigRow::name},
    {"filial", &ConfigRow::filial},
    {"Discount", &ConfigRow::Discount},
    {"version", &ConfigRow::version},
    {"jvtype", &ConfigRow::jvtype},
    {"m50", &ConfigRow::m50},
    {"o50d500", &ConfigRow::o50d500},
    {"o500", &ConfigRow::o500},
    {"autojv", &ConfigRow::autojv},
    {"rounding", &ConfigRow::rounding},
    {"rprice", &ConfigRow::rprice},
    {"percent", &ConfigRow::percent},
    {"pname", &ConfigRow::pname},
    {"autoimp", &ConfigRow::autoimp},
    {"autoput", &ConfigRow::autoput},
    {"autoexp", &ConfigRow::autoexp},
    {"autoprice", &ConfigRow::autoprice},
    {"DateOfOrder", &ConfigRow::DateOfOrder},
    {"TimeOfOrder", &ConfigRow::TimeOfOrder},
    {"format", &ConfigRow::format},
    {"Maneger", &ConfigRow::Maneger},
    {"dbversion", &ConfigRow::dbversion},
    {"Pharmacy_margin", &ConfigRow::Pharmacy_margin},
};

const Field* fieldNamed(const char* column)
{
    // Linear search, ignoring case, so "REGISTRATIONCODE" matches "RegistrationCode".
    for (const Field& field : kFields)
        if (QString::fromUtf8(column).compare(QLatin1String(field.column), Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

} // namespace

ConfigRow read(SQLite::Database& database)
{
    SQLite::Statement query(database, "SELECT rowid, * FROM config ORDER BY rowid LIMIT 1");
    ConfigRow row;
    if (!query.executeStep())
        return row;
    row.exists = true;
    // Column 0 is the selected rowid; the table's own columns start at index 1.
    row.rowid = query.getColumn(0).getInt64();
    for (int i = 1; i < query.getColumnCount(); ++i) {
        const Field* field = fieldNamed(query.getColumnName(i));
        if (!field)
            continue;
        Value& value = row.*(field->member);
        const SQLite::Column column = query.getColumn(i);
        // Each column is kept in four forms at once: typed value, text, double and integer, as
        // SQLite converts them.
        value.value = db::value(query, i);
        value.text = db::text(query, i);
        value.real = column.getDouble();
        value.integer = column.getInt64();
        value.present = true;
    }
    return row;
}

} // namespace configrow
