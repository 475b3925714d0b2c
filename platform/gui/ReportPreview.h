#pragma once

#include "platform/report/Report.h"

#include <QPrintPreviewDialog>
#include <functional>

class QAction;

// The modal preview of a document: pages on screen, printing through the system's print dialog, and
// "Сохранить в PDF".
class ReportPreview : public QPrintPreviewDialog
{
    Q_OBJECT
  public:
    explicit ReportPreview(ReportDocument document, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const ReportDocument& document() const { return document_; }
    QAction* savePdfAction() const { return savePdf_; }
    // Writes the document to a PDF file chosen by the operator; ".pdf" is appended when missing.
    void savePdf();

    // Shows the document modally and returns when the operator closes the preview. While an interceptor is set
    // (tests), the document goes to it instead and nothing is shown.
    static void showModal(const ReportDocument& document, QWidget* parent = nullptr);
    using Interceptor = std::function<void(const ReportDocument&)>;
    static void setInterceptor(Interceptor interceptor);

  private:
    ReportDocument document_;
    QAction* savePdf_ = nullptr;
};
