#include "platform/gui/ReportRenderer.h"

#include "platform/report/Report.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace
{

// The PDF is written at a resolution fine enough that glyph positions are not rounded to 96-dpi pixels.
constexpr int kPdfResolution = 1200;

QPageLayout layoutFor(ReportOrientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       orientation == ReportOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

class PageMapper
{
  public:
    explicit PageMapper(double dpi) : s_(dpi / 96.0) {}
    double operator()(double v) const { return v * s_; }
    QRectF rect(double x, double y, double w, double h) const { return {x * s_, y * s_, w * s_, h * s_}; }
    QPen pen(double width) const
    {
        QPen p(Qt::black);
        p.setWidthF(std::max(width, 0.0) * s_);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    }

  private:
    double s_;
};

int textFlags(const ReportTextStyle& style)
{
    int flags = int(style.align);
    if (style.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

QFont fontAt(const ReportTextStyle& style, double size)
{
    QFont font(style.family);
    // Points are sized by the device itself, which knows its resolution.
    font.setPointSizeF(size);
    font.setBold(style.bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// The device texts are measured on when none is given: the PDF's resolution.
const QPaintDevice& referenceDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = int(std::lround(kPdfResolution / 0.0254));
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

// Digits, signs and separators only: a value that must never lose a digit.
bool isNumberText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit() && c != u',' && c != u'.' && c != u'-' && c != u'+' && c != u' ')
            return false;
    return true;
}

void drawText(QPainter& p, const PageMapper& map, const ReportText& t)
{
    const QRectF box = map.rect(t.x, t.y, t.w, t.h);
    const TextFit fit = fitText(t, p.device());
    p.save();
    // A number is never cut: one that does not fit even at the smallest size runs over its box instead.
    if (t.style.clip && (fit.fits || !isNumberText(t.text)))
        p.setClipRect(box, Qt::IntersectClip);
    p.setFont(fontAt(t.style, fit.size));
    p.setPen(Qt::black);
    p.drawText(box, textFlags(t.style) | (fit.wrapAnywhere ? int(Qt::TextWrapAnywhere) : 0), t.text);
    p.restore();
    if (t.style.frameWidth > 0) {
        p.setPen(map.pen(t.style.frameWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }
}

void drawPicture(QPainter& p, const PageMapper& map, const ReportPicture& pic)
{
    if (pic.image.isNull())
        return;
    const QImage image = decodeReportImage(pic.image);
    if (image.isNull())
        return;
    QRectF target = map.rect(pic.x, pic.y, pic.w, pic.h);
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

TextFit fitText(const ReportText& text, const QPaintDevice* device)
{
    const QPaintDevice& on = device ? *device : referenceDevice();
    const PageMapper map(on.logicalDpiY());
    const QRectF box = map.rect(0, 0, text.w, text.h);
    // A quarter of a 96-dpi pixel: what the rounding of glyph positions may add.
    const double slack = map(0.25);
    const double wanted = text.style.size > 0 ? text.style.size : 10;
    const double smallest = std::min(wanted, text.style.minSize > 0 ? text.style.minSize : kMinimumTextSize);
    const auto measure = [&](double size, bool anywhere) {
        int flags = textFlags(text.style);
        if (anywhere)
            flags |= Qt::TextWrapAnywhere;
        const QFontMetricsF metrics(fontAt(text.style, size), const_cast<QPaintDevice*>(&on));
        const QRectF needed = metrics.boundingRect(box, flags, text.text);
        return TextFit{size, needed.width() <= box.width() + slack && needed.height() <= box.height() + slack,
                       QSizeF(needed.width() / map(1), needed.height() / map(1)), anywhere};
    };
    TextFit fit;
    for (double size = wanted;; size = std::max(smallest, size - kTextSizeStep)) {
        fit = measure(size, false);
        if (fit.fits || size <= smallest)
            break;
    }
    // A word wider than its box even at the smallest size (a header such as "Наименование" in a narrow column)
    // is broken inside the word rather than cut; a number never is.
    if (fit.fits || !text.style.wordWrap || isNumberText(text.text))
        return fit;
    for (double size = wanted;; size = std::max(smallest, size - kTextSizeStep)) {
        const TextFit broken = measure(size, true);
        if (broken.fits)
            return broken;
        if (size <= smallest)
            return fit;
    }
}

void renderPage(const ReportPage& page, QPainter& painter, double dpi)
{
    const PageMapper map(dpi);
    painter.save();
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
    const ReportPage blank;
    const int count = std::max(1, document.pageCount());
    auto pageAt = [&](int i) -> const ReportPage& { return document.isEmpty() ? blank : document.page(i); };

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
