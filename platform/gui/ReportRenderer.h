#pragma once

#include "platform/gui/ReportTextFit.h"

#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class ReportDocument;
class ReportPage;
struct ReportImage;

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
