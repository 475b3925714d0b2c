#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class ReportDocument;
class ReportPage;
struct ReportImage;
struct ReportText;

// A text is drawn at its style's size when it fits its box there; else smaller, by steps, down to its style's
// minSize (this size unless a document asks for less).
inline constexpr double kMinimumTextSize = 6;
inline constexpr double kTextSizeStep = 0.25;

// The size a text box is drawn at, the room the text takes there (in 96-dpi pixels), and whether it fits its box.
// Measured on `device` (the PDF's resolution when none is given). A text that does not fit even at the smallest
// size is broken inside its words when that makes it fit; else it is clipped at its box, except a number, which
// is drawn whole.
struct TextFit {
    double size = 0;
    bool fits = false;
    QSizeF needed;
    bool wrapAnywhere = false; // broken inside its words: a word that fits no line even at the smallest size
};
TextFit fitText(const ReportText& text, const QPaintDevice* device = nullptr);

// The picture a page holds, decoded from its bytes (the format read from the content); a null image when they are
// not a picture.
QImage decodeReportImage(const ReportImage& image);

// Draws a document page by page onto a printer or PDF writer: each page is set to A4 in its orientation with
// margins 0, the page's 96-per-inch pixels are mapped to the device by its resolution, and fonts are sized in
// points on the device itself (never scaled a second time). An empty document draws one blank page.
// False when the device cannot be painted on.
bool renderReport(const ReportDocument& document, QPagedPaintDevice& device);

// Draws one page with `painter`, whose device has `dpi` dots per inch, origin at the paper's corner.
void renderPage(const ReportPage& page, QPainter& painter, double dpi);

// Writes the document as a PDF file (A4 pages, margins 0). False when the file cannot be written.
bool renderToPdf(const ReportDocument& document, const QString& path);
