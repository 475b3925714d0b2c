/*
 * Reads the first worksheet of an .xls workbook through FreeXL into rows of text. readSheet opens
 * the file, checks that there is at least one sheet, selects the first one, and reads its
 * dimensions. It then fetches every cell row by row and converts each through cellText. The
 * library handle is held by a unique_ptr with Closer, so it is closed on return and on every
 * throw.
 */
#include "platform/gui/XlsReader.h"

#include "platform/core/Numbers.h"

#include <QFile>
#include <freexl.h>
#include <memory>

namespace xls
{

namespace
{

// Integers are written as decimal. Doubles go through num::general. Text, date and time cells use
// the UTF-8 text the library gives, or "" when that pointer is null. Any other type, such as a
// blank cell, becomes "".
QString cellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return num::general(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return {};
    }
}

struct Closer {
    void operator()(const void* handle) const { freexl_close(handle); }
};

} // namespace

std::vector<QStringList> readSheet(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const void* raw = nullptr;
    const int opened = freexl_open(name.constData(), &raw);
    // Taken before the check below, so a handle that opened with an error code is still closed. A
    // null raw makes the unique_ptr skip Closer.
    std::unique_ptr<const void, Closer> handle(raw);
    if (opened != FREEXL_OK || !raw)
        throw ReadError(
            QStringLiteral("Не удается открыть книгу Excel %1 (код %2)").arg(path).arg(opened).toStdString());

    unsigned int sheets = 0;
    // A workbook with zero sheets counts as a failure, just like a failed query.
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw ReadError(QStringLiteral("В книге Excel %1 нет листов").arg(path).toStdString());
    if (freexl_select_active_worksheet(raw, 0) != FREEXL_OK)
        throw ReadError(QStringLiteral("Не удается выбрать лист книги Excel %1").arg(path).toStdString());
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(raw, &rows, &columns) != FREEXL_OK)
        throw ReadError(QStringLiteral("Не удается прочитать размеры листа книги Excel %1").arg(path).toStdString());

    std::vector<QStringList> out;
    out.reserve(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList row;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            // One unreadable cell aborts the whole read. The message gives 1-based positions, so r
            // = 0, c = 2 reads "1,3".
            if (freexl_get_cell_value(raw, r, c, &cell) != FREEXL_OK)
                throw ReadError(QStringLiteral("Не удается прочитать ячейку %1,%2 книги Excel %3")
                                    .arg(r + 1)
                                    .arg(c + 1)
                                    .arg(path)
                                    .toStdString());
            row << cellText(cell);
        }
        out.push_back(row);
    }
    return out;
}

} // namespace xls
