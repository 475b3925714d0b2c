#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The progress window of the invoice export: a text above a bar, shown without blocking the main window.
class TProgressForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TProgressForm(QWidget* parent = nullptr);
    ~TProgressForm() override;

    // Shows the window centred on its parent with `caption` and `text`, the bar at 0 of `maximum`.
    void begin(const QString& caption, const QString& text, int maximum);
    // Moves the bar and paints it at once (the export runs on the window's thread).
    void step(int position);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

  public slots:
    // The operator cannot close it while an export runs.
    void reject() override {}
};
