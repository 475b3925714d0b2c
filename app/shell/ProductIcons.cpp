/*
 * Paints the two product marks on transparent pixmaps of kWidth x kHeight, drawing them anew on
 * each imageList call. The list's order fixes the indices: 0 for marked goods, 1 for the special
 * item.
 */
#include "app/shell/ProductIcons.h"

#include <QPainter>

namespace producticons
{

namespace
{

// A white square with a black border holds a 7 x 7 grid of 2-pixel cells, filled where the cells
// table has '1'. The bold text sits right of it, from x = 18.
QPixmap markedGoods()
{
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // A small two-dimensional code, the sign the operator knows from the packs.
    p.fillRect(QRect(1, 1, 16, 16), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(QRect(1, 1, 15, 15));
    static const char* const cells[] = {"1010110", "0110011", "1101010", "0011101", "1100110", "0101011", "1110101"};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (cells[y][x] == '1')
                p.fillRect(QRect(2 + 2 * x, 2 + 2 * y, 2, 2), Qt::black);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(18, 0, kWidth - 18, kHeight), Qt::AlignCenter, QStringLiteral("ЧЗ"));
    return pixmap;
}

// A red rounded badge, 30 x 16 at (1, 1), with white bold text centred on it.
QPixmap specialItem()
{
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 16), 4, 4);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(1, 1, 30, 16), Qt::AlignCenter, QStringLiteral("!!!"));
    return pixmap;
}

} // namespace

// Each call repaints both pixmaps, so callers that need them more than once keep the list they
// were given.
QList<QPixmap> imageList()
{
    return {markedGoods(), specialItem()};
}

} // namespace producticons
