#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// Reads the cells of an Excel 97-2003 workbook (.xls: BIFF8 in an OLE2 compound file) as text: the active
// sheet (the one shown when the workbook was saved), its shared strings in any code page, and the cell records
// an order sheet holds (texts, numbers, Booleans, the cached values of formulas, empty cells). Workbooks it
// cannot read (Excel 5/95 and older, password protected, damaged) are refused with ReadError, never guessed
// at; no record or sector is read beyond its end.
namespace xls
{

class ReadError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

struct Cell {
    int row = 0;
    int column = 0;
    QString text;
};

struct Sheet {
    QString name;
    int rows = 0;            // the used range, from row 0: one past the last row that has a cell record
    int columns = 0;         // likewise for the columns
    std::vector<Cell> cells; // in file order; a later record for the same cell replaces an earlier one
};

// The active sheet of a workbook given as the file's bytes. Raises ReadError.
Sheet readActiveSheet(QByteArrayView file);

// Every row of the active sheet's used range, each with as many texts as the used range has columns. Texts
// are shown as the operator sees them: numbers in the general form with "," ("3", "2,5"), Booleans "1" and
// "0", empty cells "". Raises ReadError, naming the file, when it cannot be read as a workbook.
std::vector<QStringList> readSheet(const QString& path);

} // namespace xls
