#pragma once

#include <QDialog>

class DataGrid;
class TMainForm;

// "Архив Цен по товару": every invoice line of the product on the current line of the open invoice, with its
// prices and pricing. Shown modally; the operator only looks and closes it.
class TArhive : public QDialog
{
    Q_OBJECT
  public:
    explicit TArhive(TMainForm* mainForm);

    // Fills the grid for the current line's "Код"; runs each time the window is shown.
    void FormShow();

    DataGrid* ArhiveGrid = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TMainForm* mainForm_;
};
