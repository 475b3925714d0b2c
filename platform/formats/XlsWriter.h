#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

// Excel 97-2003 workbooks (BIFF8 in an OLE2 compound file) for the accounting programs that read our
// exports: the first row holds the captions, each further row one record. A sheet holds at most 65536 rows;
// longer tables go on into further sheets ("Sheet2" ...), each starting with the captions again.
namespace xls
{

class XlsError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class Writer
{
  public:
    explicit Writer(QStringList captions, QString sheetName = QStringLiteral("Sheet1"));

    // Cells by type: a number (integer or real) a numeric cell, a Boolean a Boolean cell, null or an empty
    // text no cell, anything else its text (at most 255 characters, as a cell text of this format holds).
    void addRow(const QVariantList& values);
    int rows() const { return rows_; }

    // The whole workbook file.
    QByteArray workbook() const;
    // Writes the workbook to `path` (replaced only once complete); raises XlsError.
    void save(const QString& path) const;

  private:
    void startSheet();

    QStringList captions_;
    QString sheetName_;
    QList<QByteArray> sheets_; // cell records of each sheet
    int rowInSheet_ = 0;
    int rows_ = 0;
};

// The compound file with one stream "Workbook" (exposed for the tests of the container).
QByteArray compoundFile(const QByteArray& workbookStream);

} // namespace xls
