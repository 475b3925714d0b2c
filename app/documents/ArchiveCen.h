#pragma once

#include "app/WindowResources.h"

#include <QDialog>
#include <QVariant>
#include <functional>

class DataGrid;

// "Архив Цен по товару": every invoice line of the product on the current line of the open invoice, with its
// prices and pricing. Shown modally; the operator only looks and closes it.
class TArhive : public QDialog
{
    Q_OBJECT
  public:
    // `currentCode` gives the "Код" of the open invoice's current line.
    TArhive(QWidget* parent, WindowResources resources, std::function<QVariant()> currentCode);

    // Fills the grid for the current line's "Код"; runs each time the window is shown.
    void FormShow();

    DataGrid* ArhiveGrid = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    WindowResources resources_;
    std::function<QVariant()> currentCode_;
};
