#pragma once

#include <QDialog>

class QProgressBar;

// "Прогресс загрузки сертификатов": the current picture's download and the pictures done so far. Shown beside
// the main window while the certificates load; the operator cannot close it.
class TProgressSertForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TProgressSertForm(QWidget* parent = nullptr);

    // Shows the window centred on its parent, without blocking it; `total` pictures are to come.
    void begin(int total);
    // Resets both bars and hides the window.
    void finish();

    QProgressBar* LoadFileProgressBar = nullptr; // 0 to 100
    QProgressBar* AllProgressBar = nullptr;      // pictures done, 0 to the total
    qint64 ExpectedBytes = 0;
    qint64 ReceivedBytes = 0;
    qint64 HeaderBytes = 0;

  public slots:
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool closing_ = false;
};
