#pragma once

#include <QString>
#include <QVariant>

namespace SQLite
{
class Database;
}

// The client's settings row: the first row (by rowid) of `config`, read in one statement into named fields.
// A reader reads it when it needs the values, so that it sees every write made before; a write stays a single
// UPDATE where it is made.
namespace configrow
{

// One column of the row, as SQLite gives it.
struct Value {
    QVariant value;       // typed by its storage class (db::value); a null QVariant for NULL, no row or no column
    QString text;         // SQLite's text of the value (db::text); empty for NULL
    double real = 0;      // SQLite's number of the value, as a double
    qint64 integer = 0;   // and as a whole number
    bool present = false; // the table has the column (false also when there is no row)

    bool isNull() const { return value.isNull(); }
};

struct ConfigRow {
    bool exists = false; // the table has a row; every field is null when not
    qint64 rowid = 0;

    // The wholesaler's codes and names of this client.
    Value RegistrationCode, CodFilial, PriceNumber, Region, name, filial, Discount, version;
    // The caps of the invoice pricing: the mode, the three caps, whether the wholesaler sets them.
    Value jvtype, m50, o50d500, o500, autojv;
    // The retail pricing: rounding, price kind and margin percent; the pharmacy's name on the price tags.
    Value rounding, rprice, percent, pname;
    // The automatic order import and price export, and their folders.
    Value autoimp, autoput, autoexp, autoprice;
    Value DateOfOrder, TimeOfOrder, format, Maneger, dbversion, Pharmacy_margin;
};

// Reads the first row of `config`; column names match without regard to case. Raises SQLite::Exception when
// the table does not exist.
ConfigRow read(SQLite::Database& database);

} // namespace configrow
