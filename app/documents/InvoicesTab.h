#pragma once

#include "app/documents/InvoiceKey.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

struct MainContext;
class DataGrid;
class QComboBox;
class QDateEdit;
class QPushButton;
class QSpinBox;
class QWidget;
namespace configrow
{
struct ConfigRow;
}
namespace pricing
{
struct InvoiceLine;
class PercentTyping;
struct Settings;
} // namespace pricing

// Tab 2 "Электронные накладные": the invoices of a period or the lines of one, their pricing, price tags,
// documents, export and certificates. Owns its controls (found by their object names) and their handlers.
class InvoicesTab : public QObject
{
  public:
    // Builds the page and connects its handlers; the window adds page() to its tabs.
    explicit InvoicesTab(MainContext& context);

    QWidget* page() const { return TabSheet3; }
    // Sets the period's pickers without showing the list again.
    void setPeriod(const QDate& start, const QDate& end);
    // Lays the list or the open invoice's lines out again (the window was resized).
    void applyColumnLayout();
    // Start-up: the rounding, the formula and the percent of the `config` row, set without their handlers, and
    // the percent then stored as its handler stores it.
    void applyConfigRow(const configrow::ConfigRow& row);
    // The percent is typed only while no markup bands apply.
    void enableMarginPercent(bool enabled);

    // --- Invoice list and invoice view (app/documents/MainInvoices.cpp) ---
    void TabSheet3Show(); // shows the list of the pickers' period
    void BillDateTimeStartChange();
    void BillDateTimeEndChange();
    void NakladnyeTableEhDblClick(); // opens the invoice of the current list row
    // Lays out the columns and footers of the open invoice's lines.
    void NakladnayaTableConfig();
    // Whether the painted cell (column `fieldName`, grid row `row`) is bold.
    void NakladnyeTableEhGetCellParams(const QString& fieldName, int row, bool& bold);
    // A key released in the grid (a Qt key code): Enter opens, Esc goes back.
    void NakladnyeTableEhKeyUp(int key);
    void NakladnyeTableEhMouseDown(Qt::MouseButton button);
    void BillBackButtonClick();
    void BitBtn2Click(); // "Удалить"
    void BitBtn4Click(); // "Сертификат"
    // The invoice of list row `row` ("Документ", "Поставщик"; a null doc where the number is Null), and the
    // invoice of the open invoice's current line ("doc", "producer");
    InvoiceKey listedInvoice(int row) const;
    InvoiceKey billLineInvoice() const;
    // reads the open invoice's lines again and makes `row` current; without `withTagCount` the grid lacks
    // "КолЦенников" and takes the resize layout (as after pricing), with it NakladnayaTableConfig's;
    void reopenBillLines(bool withTagCount, int row = 0);
    // the current line's value by its title ("Код", "ЖВ", "ЦенаСНДС", "doc" ...), null without a line;
    QVariant billLineValue(const QString& title) const;
    // the current line as the pricing reads it.
    pricing::InvoiceLine currentBillLine() const;

    // --- Pricing (app/documents/MainPricing.cpp) ---
    void MarginButtonClick(); // "Расценить": prices every line of the open invoice
    // A key released in MarginPercentSpin (a Qt key code): Enter prices the invoice while the button is enabled.
    void MarginPercentSpinKeyUp(int key);
    void MarginPercentSpinChange();
    void RoundTypeComboChange();
    void PriceTypeComboChange();
    // A key pressed in the lines grid of the open invoice: a digit or the keypad decimal extends the current
    // line's percent, Delete or Backspace clears its pricing; every key then shows the lines again.
    void NakladnyeTableEhKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A cell of the lines grid clicked (`column` of its model): "Розница" asks the current line's retail price,
    // "КолЦенников" its number of price tags.
    void NakladnyeTableEhCellMouseClick(int column);

    // --- Documents and export (MainExports.cpp, MainInvoiceDocuments.cpp, MainPrintsAndMessages.cpp) ---
    void BillExportButtonClick();     // the chosen invoice to DBF or XLS, DOS or Windows code page
    void BillPrintButtonClick();      // "Печать": the consignment note of the chosen invoice
    void MarginPrintButtonClick();    // "Расценки": the pricing sheet of the chosen invoice
    void PricelistPrintButtonClick(); // "Ценники": the tags of the chosen or the open invoice
    // The invoice the documents print: the open one's, else the current list row's; a null doc when none.
    InvoiceKey printedInvoice() const;

  private:
    QWidget* build();
    void connectHandlers();
    void connectPricingHandlers();
    // The pricing settings as the operator sees them now: this tab's choices, the service tab's bands and caps,
    // and the caps of the `config` row.
    pricing::Settings pricingSettings() const;

    MainContext& ctx;
    std::shared_ptr<pricing::PercentTyping> percentTyping; // what was typed last into a line's percent
    QWidget* TabSheet3 = nullptr;
    DataGrid* NakladnyeTableEh = nullptr;
    QDateEdit* BillDateTimeStart = nullptr;
    QDateEdit* BillDateTimeEnd = nullptr;
    QComboBox* RoundTypeCombo = nullptr;
    QComboBox* PriceTypeCombo = nullptr;
    QSpinBox* MarginPercentSpin = nullptr;
    QPushButton* MarginButton = nullptr; // "Расценить", enabled while an invoice is open
    QPushButton* BitBtn2 = nullptr;      // "Удалить"
    QPushButton* BillExportButton = nullptr;
    QPushButton* BillPrintButton = nullptr;
    QPushButton* PricelistPrintButton = nullptr;
    QPushButton* MarginPrintButton = nullptr;
    QPushButton* BitBtn4 = nullptr; // "Сертификат"
    QPushButton* BillBackButton = nullptr;
};
