/*
 * Wraps Qt's print preview dialog around one report document. The constructor sets the dialog's
 * printer to a full A4 page at 600 dpi, in the orientation of the first page. Each paintRequested
 * then redraws the stored document through renderReport. A "save to PDF" action is added to the
 * dialog's toolbar, or to the dialog itself when no toolbar is found, and writes through
 * renderToPdf. showModal is the entry point: while the process-wide interceptor is set, documents
 * go to it and no dialog is built.
 */
#include "platform/gui/ReportPreview.h"

#include "platform/gui/ReportRenderer.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QToolBar>

namespace
{

ReportPreview::Interceptor& interceptor()
{
    // A function-local static, created on the first call and empty until setInterceptor assigns
    // it.
    static ReportPreview::Interceptor hook;
    return hook;
}

void setUpPrinter(QPrinter& printer, const ReportDocument& document)
{
    // Positions are measured from the paper's corner.
    printer.setFullPage(true);
    // renderReport maps page units by the device's logical dpi, so at 600 dpi one page unit (1/96
    // inch) becomes 6.25 dots.
    printer.setResolution(600);
    // An empty document falls back to portrait; only page 0 decides here, and later pages switch
    // their own layout inside renderReport.
    const bool landscape = !document.isEmpty() && document.page(0).orientation() == ReportOrientation::Landscape;
    printer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

} // namespace

ReportPreview::ReportPreview(ReportDocument document, QWidget* parent)
    : QPrintPreviewDialog(parent), document_(std::move(document))
{
    setUpPrinter(*printer(), document_);
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setModal(true);
    resize(1000, 800);
    // The lambda reads document_ through `this`; the connection is owned by the dialog, so it
    // never outlives the document.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { renderReport(document_, *target); });

    savePdf_ = new QAction(QStringLiteral("Сохранить в PDF"), this);
    savePdf_->setObjectName(QStringLiteral("savePdfAction"));
    connect(savePdf_, &QAction::triggered, this, &ReportPreview::savePdf);
    // The first toolbar found among the dialog's children gets the action after a separator.
    if (auto* toolbar = findChild<QToolBar*>()) {
        toolbar->addSeparator();
        toolbar->addAction(savePdf_);
    } else {
        // Without a toolbar the action still belongs to the dialog, so savePdfAction() is never
        // null.
        addAction(savePdf_);
    }
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::savePdf()
{
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить в PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // For example, "report" becomes "report.pdf", while "Report.PDF" is kept as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // renderToPdf also fails when the written file is missing or empty.
    if (!renderToPdf(document_, path))
        QMessageBox::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить файл ") + path);
}

void ReportPreview::showModal(const ReportDocument& document, QWidget* parent)
{
    // An empty std::function tests false, so the dialog is shown only when no hook is set.
    if (interceptor()) {
        interceptor()(document);
        return;
    }
    // exec() blocks until the operator closes the preview; the dialog holds its own copy of the
    // document.
    ReportPreview preview(document, parent);
    preview.exec();
}

void ReportPreview::setInterceptor(Interceptor hook)
{
    interceptor() = std::move(hook);
}
