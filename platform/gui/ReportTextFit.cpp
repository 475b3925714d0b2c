#include "platform/gui/ReportTextFit.h"

#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace
{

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

// One text box measured on one device.
class TextMeasure
{
  public:
    TextMeasure(const ReportText& text, const QPaintDevice& on)
        : text_(text), on_(const_cast<QPaintDevice*>(&on)), scale_(on.logicalDpiY() / 96.0),
          box_(0, 0, text.w * scale_, text.h * scale_), slack_(0.25 * scale_), number_(isNumberText(text.text)),
          wanted(text.style.size > 0 ? text.style.size : 10),
          smallest(std::min(wanted, text.style.minSize > 0 ? text.style.minSize : kMinimumTextSize))
    {
    }

    // The text at `size`, laid out in a box 1 / stretch as wide and drawn `stretch` as wide.
    TextFit at(double size, bool anywhere, double stretch = 1) const
    {
        int flags = reportTextFlags(text_);
        if (anywhere)
            flags |= Qt::TextWrapAnywhere;
        const QFontMetricsF metrics(reportFont(text_.style, size), on_);
        const double margin = marginAt(stretch), room = box_.width() - 2 * margin * scale_;
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, room / stretch, box_.height()), flags, text_.text);
        const double width = needed.width() * stretch;
        // A condensed text is made to fit exactly; the slack is for glyph positions rounded at the given size.
        return TextFit{size,
                       stretch,
                       width <= (stretch < 1 ? room : room + slack_) && needed.height() <= box_.height() + slack_,
                       QSizeF(width / scale_, needed.height() / scale_),
                       anywhere,
                       margin};
    }

    // Narrower glyphs at the smallest size: first as narrow as the text needs on one line, then, for a text that
    // may wrap, as wide as still fits on more lines. A fit that does not fit when none does.
    TextFit condensed() const
    {
        const QFontMetricsF metrics(reportFont(text_.style, smallest), on_);
        const int oneLineFlags = reportTextFlags(text_) & ~int(Qt::TextWordWrap);
        const double oneLine = metrics.boundingRect(QRectF(0, 0, 1e9, box_.height()), oneLineFlags, text_.text).width();
        const double room = box_.width() - 2 * marginAt(0.5) * scale_;
        TextFit fit = at(smallest, false, std::min(1.0, room / oneLine * (1 - 1e-9)));
        for (int i = 0; i < 20 && !fit.fits; ++i)
            fit = at(smallest, false, fit.stretch * 0.995);
        if (!fit.fits || !(reportTextFlags(text_) & Qt::TextWordWrap) || !text_.text.contains(u' '))
            return fit;
        double fitting = fit.stretch, overflowing = 1;
        for (int i = 0; i < 8; ++i) {
            const TextFit middle = at(smallest, false, (fitting + overflowing) / 2);
            (middle.fits ? fitting : overflowing) = middle.stretch;
            if (middle.fits)
                fit = middle;
        }
        return fit;
    }

  private:
    // What a text keeps clear of each side of its box: a number and a condensed text their margin.
    double marginAt(double stretch) const { return number_ || stretch < 1 ? kNumberMargin : 0; }

    const ReportText& text_;
    QPaintDevice* on_;
    double scale_; // device pixels per 96-dpi pixel
    QRectF box_;
    double slack_; // a quarter of a 96-dpi pixel: what the rounding of glyph positions may add
    bool number_;

  public:
    const double wanted;
    const double smallest;
};

} // namespace

int reportTextFlags(const ReportText& text)
{
    int flags = int(text.style.align);
    if (text.style.wordWrap && !isNumberText(text.text))
        flags |= Qt::TextWordWrap;
    return flags;
}

bool isNumberText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit() && c != u',' && c != u'.' && c != u'-' && c != u'+' && c != u' ')
            return false;
    return true;
}

QFont reportFont(const ReportTextStyle& style, double size)
{
    QFont font(style.family);
    // Points are sized by the device itself, which knows its resolution.
    font.setPointSizeF(size);
    font.setBold(style.bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

TextFit fitText(const ReportText& text, const QPaintDevice* device)
{
    const TextMeasure measure(text, device ? *device : referenceDevice());
    TextFit fit;
    for (double size = measure.wanted;; size = std::max(measure.smallest, size - kTextSizeStep)) {
        fit = measure.at(size, false);
        if (fit.fits || size <= measure.smallest)
            break;
    }
    if (fit.fits || text.w <= 0)
        return fit;
    const bool number = isNumberText(text.text);
    if (number || text.style.condense) {
        if (const TextFit condensed = measure.condensed(); condensed.fits)
            return condensed;
    }
    // A word wider than its box even at the smallest size (a header such as "Наименование" in a narrow column)
    // is broken inside the word rather than cut; a number never is.
    if (!text.style.wordWrap || number)
        return fit;
    for (double size = measure.wanted;; size = std::max(measure.smallest, size - kTextSizeStep)) {
        const TextFit broken = measure.at(size, true);
        if (broken.fits)
            return broken;
        if (size <= measure.smallest)
            return fit;
    }
}
