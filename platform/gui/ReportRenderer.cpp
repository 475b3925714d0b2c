/*
 * Paints report documents onto paged devices. renderReport gives each page an A4 layout in its
 * orientation, opens one painter for the whole document and calls renderPage once per page.
 * renderPage scales page coordinates from 96 per inch to the device's dpi through PageMapper. It
 * draws texts, frames, lines and pictures in the page's item order, so later items cover earlier
 * ones. renderToPdf runs this on a PDF writer and then checks the file it produced.
 */
#include "platform/gui/ReportRenderer.h"

#include "platform/report/Report.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace
{

QPageLayout layoutFor(ReportOrientation orientation)
{
    // Zero margins, in millimetres, and zero minimum margins, so positions are measured from the
    // sheet's corner.
    return QPageLayout(QPageSize(QPageSize::A4),
                       orientation == ReportOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

class PageMapper
{
  public:
    // At dpi 600, s_ is 6.25, so 96 page units (one inch) map to 600 device dots.
    explicit PageMapper(double dpi) : s_(dpi / 96.0) {}
    double operator()(double v) const { return v * s_; }
    QRectF rect(double x, double y, double w, double h) const { return {x * s_, y * s_, w * s_, h * s_}; }
    QPen pen(double width) const
    {
        QPen p(Qt::black);
        // Negative widths are clamped to 0. Flat caps and miter joins keep line ends and corners
        // at the mapped coordinates instead of extending them by half the pen width.
        p.setWidthF(std::max(width, 0.0) * s_);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    }

  private:
    double s_;
};

void drawText(QPainter& p, const PageMapper& map, const ReportText& t)
{
    const QRectF box = map.rect(t.x, t.y, t.w, t.h);
    const TextFit fit = fitText(t, p.device());
    const bool number = isNumberText(t.text);
    // save/restore bracket the clip and the horizontal scale, so neither reaches the frame drawn
    // afterwards or the later items.
    p.save();
    // A number is never cut: it fits its box at some size and stretch, and is drawn whole even where it would not.
    int flags = reportTextFlags(t) | (fit.wrapAnywhere ? int(Qt::TextWrapAnywhere) : 0);
    if (number)
        flags |= Qt::TextDontClip;
    else if (t.style.clip)
        p.setClipRect(box, Qt::IntersectClip);
    // Laid out clear of the box's sides by the text's margin; a condensed text about the left of that room, in a room
    // as much wider as its glyphs are narrower.
    QRectF layout = box.adjusted(map(fit.margin), 0, -map(fit.margin), 0);
    // Scaling x about the layout's left edge keeps that edge fixed, and dividing the width by the
    // stretch gives the text more room. For example, stretch 0.8 over 100 dots lays the text out
    // in 125 dots, which are drawn into the same 100.
    if (fit.stretch < 1) {
        p.translate(layout.left(), 0);
        p.scale(fit.stretch, 1);
        p.translate(-layout.left(), 0);
        layout.setWidth(layout.width() / fit.stretch);
    }
    p.setFont(reportFont(t.style, fit.size));
    p.setPen(Qt::black);
    p.drawText(layout, flags, t.text);
    p.restore();
    // The frame is drawn after restore, so it is neither clipped nor condensed.
    if (t.style.frameWidth > 0) {
        p.setPen(map.pen(t.style.frameWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }
}

void drawPicture(QPainter& p, const PageMapper& map, const ReportPicture& pic)
{
    // A picture without an image, or whose bytes do not decode, draws nothing.
    if (pic.image.isNull())
        return;
    const QImage image = decodeReportImage(pic.image);
    if (image.isNull())
        return;
    QRectF target = map.rect(pic.x, pic.y, pic.w, pic.h);
    // KeepAspect takes the largest size that fits the box with the image's proportions, then
    // centres it. A 200x100 image in a 100x100 box becomes 100x50, offset 25 down. Other fits
    // stretch the image to the whole box.
    if (pic.fit == ReportPictureFit::KeepAspect) {
        const QSizeF size = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(target.x() + (target.width() - size.width()) / 2,
                        target.y() + (target.height() - size.height()) / 2, size.width(), size.height());
    }
    p.drawImage(target, image);
}

} // namespace

QImage decodeReportImage(const ReportImage& image)
{
    return QImage::fromData(image.encoded);
}

void renderPage(const ReportPage& page, QPainter& painter, double dpi)
{
    const PageMapper map(dpi);
    painter.save();
    // Lines and frames are drawn without antialiasing, while pictures are scaled smoothly; the
    // restore at the end undoes both hints.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const ReportItem& item : page.items()) {
        if (const auto* t = std::get_if<ReportText>(&item)) {
            drawText(painter, map, *t);
        } else if (const auto* r = std::get_if<ReportRect>(&item)) {
            if (r->frameWidth > 0) {
                painter.setPen(map.pen(r->frameWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(map.rect(r->x, r->y, r->w, r->h));
            }
        } else if (const auto* h = std::get_if<ReportHLine>(&item)) {
            painter.setPen(map.pen(h->width));
            painter.drawLine(QPointF(map(h->x), map(h->y)), QPointF(map(h->x + h->length), map(h->y)));
        } else if (const auto* v = std::get_if<ReportVLine>(&item)) {
            painter.setPen(map.pen(v->width));
            painter.drawLine(QPointF(map(v->x), map(v->y)), QPointF(map(v->x), map(v->y + v->height)));
        } else if (const auto* pic = std::get_if<ReportPicture>(&item)) {
            drawPicture(painter, map, *pic);
        }
    }
    painter.restore();
}

bool renderReport(const ReportDocument& document, QPagedPaintDevice& device)
{
    // An empty document still yields one page: count is at least 1, and pageAt returns this blank
    // page for it.
    const ReportPage blank;
    const int count = std::max(1, document.pageCount());
    auto pageAt = [&](int i) -> const ReportPage& { return document.isEmpty() ? blank : document.page(i); };

    // The first layout is set before the painter begins; after that, the layout changes only when
    // the orientation differs from the previous page.
    device.setPageLayout(layoutFor(pageAt(0).orientation()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // A printer keeps one layout while it prints; the PDF writer takes a new one per page.
            if (pageAt(i).orientation() != pageAt(i - 1).orientation())
                device.setPageLayout(layoutFor(pageAt(i).orientation()));
            if (!device.newPage())
                return false;
        }
        // The horizontal logical dpi scales both axes.
        renderPage(pageAt(i), painter, device.logicalDpiX());
    }
    return painter.end();
}

bool renderToPdf(const ReportDocument& document, const QString& path)
{
    bool ok = false;
    {
        QPdfWriter writer(path);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Zelvano"));
        ok = renderReport(document, writer);
    }
    // QPdfWriter reports a file it could not open only through a painter that does not begin.
    return ok && QFile::exists(path) && QFile(path).size() > 0;
}
