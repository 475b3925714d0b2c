#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// Reads the cells of an Excel 97-2003 workbook (.xls: BIFF8 in an OLE2 compound file) as text: the active
// sheet (the one shown when the workbook was saved), its shared strings in any code page, and the cell records
// an order sheet holds (texts, numbers, Booleans, the cached values of formulas, also of shared, array and
// table formulas, empty cells). Texts are those the operator sees: numbers in the general form with ","
// ("3", "2,5"), or as their cell's number format shows them when that is a date, a time or a percentage
// (see xls::shownNumber); Booleans "1" and "0"; errors and empty cells "". Only the cells the file holds are
// kept, so memory follows the file's content, never the address of its last cell. Workbooks it cannot read
// (Excel 5/95 and older, password protected, damaged) are refused with ReadError, never guessed at; no record
// or sector is read beyond its end.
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
    std::vector<Cell> cells; // by row, then column; of several records for one cell, the last one

    // The texts of one row, as many as the used range has columns ("" where the file holds no cell).
    QStringList rowTexts(int row) const;
};

// Which columns to keep (from 0); empty keeps every column. The used range counts every column all the same.
using Columns = std::vector<int>;

// The active sheet of a workbook given as the file's bytes. Raises ReadError.
Sheet readActiveSheet(QByteArrayView file, const Columns& columns = {});

// The active sheet of the workbook file `path`. Raises ReadError, naming the file, when it cannot be read as a
// workbook.
Sheet readSheet(const QString& path, const Columns& columns = {});

} // namespace xls
