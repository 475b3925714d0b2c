#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// Reads the cells of a legacy Excel workbook (.xls, BIFF5/8) as text, through FreeXL.
namespace xls
{

class ReadError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// Every row of the sheet's used range, each with as many texts as the used range has columns. Texts are
// shown as the operator sees them: numbers in the general form with "," ("3", "2,5"), empty cells "".
// The first worksheet of the workbook is read. Raises ReadError when the file cannot be opened as a workbook.
std::vector<QStringList> readSheet(const QString& path);

} // namespace xls
