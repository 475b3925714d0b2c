#pragma once

#include "app/documents/Money.h"

#include <QString>
#include <QVariant>
#include <QtCore/qnamespace.h>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

// Retail pricing of invoice lines: the markup bands, the vital-drug caps, the ten formulas, the rounding,
// and the values a line's `margin` row gets. Pure computations; PricingStore.h applies them to the database.
// Missing or unreadable values raise num::ConversionError (or PricingError) before anything is stored.
namespace pricing
{

// Raised for a value the pricing cannot work with that is not a text conversion (a markup base of 0,
// a number too large to price).
class PricingError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr char16_t kChooseRoundingAndFormula[] = u"Необходимо выбрать тип округления и наценки";

// Rounds X to a step of 1/Precision (Precision 1, 10, 100 ... up to 10^9). X is first taken as the decimal it
// stands for (15 significant digits, no finer than 10^-9), so a price such as 1.2 that the binary double holds as
// 1.1999999... still counts as 1.20, at any size. With `min` false the rest is rounded half away from zero; with
// `min` true it is cut off.
double RoundEx(double X, int Precision, bool min);

// Amounts added up exactly: each taken as the decimal it stands for (as RoundEx takes it) and summed as decimals,
// so that a printed total of any size carries no binary noise ("9094830,7", not "9094830,69999999").
class ExactSum
{
  public:
    void add(double value);
    double value() const;

  private:
    money::Decimal sum_;
    double beyond_ = 0; // values too large for a decimal, summed as they are
};

// The text forms of the `margin` values. An amount: the decimal it stands for rounded once, half away from zero,
// to two decimals at any size (1.005 gives "1,01", 12345678.91 "12345678,91"). A percent: the general form.
QString amountText(double value);
QString percentText(double value);

// The four price columns, in the item order of `KindOfPrice` and `PriceTypeForJV` (config `jvtype`).
enum PriceColumn { ProducerNoVat = 0, ProducerWithVat = 1, SupplierNoVat = 2, SupplierWithVat = 3 };

// One line of the open invoice, as the invoice grid or the database holds it. An empty value is nullopt.
struct InvoiceLine {
    QString code;     // "Код"
    QString doc;      // `doc`
    QString producer; // `producer`: with `doc` the line's invoice, and the `storage` row's supplier
    QString data;     // `data` as stored (YYYY-MM-DD), for the `storage` row
    // "ПроизБезНДС", "ПроизСНДС", "ЦенаБезНДС", "ЦенаСНДС", indexed by PriceColumn.
    std::array<std::optional<double>, 4> prices;
    std::optional<double> quantity; // "Колво"
    std::optional<bool> vital;      // "ЖВ"; a line without the mark is never priced
    std::optional<double> percent;  // "%", the line's present markup percent
    // The line's own `Bills` row ("line", its rowid) and `margin` row; 0 when not known. A product may stand on
    // several lines of one invoice: the n-th `margin` row of a code belongs to the n-th line of that code.
    qint64 line = 0;
    qint64 pricingRow = 0;
};

// Reads a line from fields looked up by their grid titles ("Код", "doc", "data", "producer", "ПроизБезНДС",
// "ПроизСНДС", "ЦенаБезНДС", "ЦенаСНДС", "Колво", "ЖВ", "%", "line"). A title that is missing reads as empty.
InvoiceLine lineFromFields(const std::function<QVariant(const QString& title)>& field);
// A field's value as a number: null or empty text gives nullopt; other text is read with "," (may raise).
std::optional<double> numberOf(const QVariant& value);
// A Boolean field: null or empty text gives nullopt; "True"/"False"/"1"/"0" texts are read (may raise).
std::optional<bool> flagOf(const QVariant& value);

// The operator's pricing settings, filled by the window from its controls, the `config` row and [Calculate].
struct Settings {
    int rounding = -1; // `RoundTypeCombo` item: 0 hundredths, 1 tenths, 2 whole roubles; -1 none chosen
    int formula = -1;  // `PriceTypeCombo` item 0..9; -1 none chosen
    int percent = 0;   // `MarginPercentSpin` value

    bool bands = false; // `MarginControl` ticked
    // `MarginBefore50Edit`, `MarginOver50Before500Edit`, `MarginOver500Before1000Edit`,
    // `MarginOver1000Before3000Edit`, `MarginOver3000Before7000Edit`, `MarginOver10000Edit`.
    std::array<QString, 6> bandTexts;
    int bandColumn = -1; // `KindOfPrice` item; -1 none chosen (the base is then 0)

    bool autoCaps = true; // `JVControl` ticked: the caps of the `config` row
    // `MarginJVBefore50Edit`, `MarginJVOver50Before500Edit`, `MarginJVOver500Edit` (used when not autoCaps).
    std::array<QString, 3> capTexts;
    std::array<std::optional<double>, 3> configCaps; // `config` `m50`, `o50d500`, `o500`
    int capColumn = 0;                               // `config` `jvtype`; outside 0..3 no line has a cap
};

// Both the rounding and the formula are chosen.
bool choicesMade(const Settings& settings);
// 100, 10 or 1 for the rounding items 0, 1, 2.
int precisionOf(int rounding);

// Band of a price base: 0 up to 50, 1 above 50 up to 500, 2 up to 1000, 3 up to 3000, 4 up to 7000, 5 above.
int bandIndex(double base);
// Row of the vital-drug caps: 0 up to 50, 1 above 50 up to 500, 2 above 500.
int capIndex(double capPrice);

// The markup percent of the bands (or `MarginPercentSpin` when they are off).
double bandPercent(const InvoiceLine& line, const Settings& settings);
// The vital-drug cap of the line; nullopt for a line that is not a vital drug or while `jvtype` is outside 0..3.
std::optional<double> vitalCap(const InvoiceLine& line, const Settings& settings);

// Added base F (the price the markup is added to) and margin base M (the price the percent is taken of).
struct Bases {
    double added = 0;
    double markupBase = 0;
};
Bases formulaBases(const InvoiceLine& line, int formula);

// What a line's `margin` row gets: the texts the values are formed as, and the numbers stored from them.
struct MarginTexts {
    QString percent, margin, price, profit, income;
};
struct MarginValues {
    double percent = 0, margin = 0, price = 0, profit = 0, income = 0;
};
MarginValues storedValues(const MarginTexts& texts);

// The working values of one priced line.
struct LinePricing {
    std::optional<double> cap; // the vital-drug cap that applied to the line, if any
    double percent = 0;        // the line percent
    bool belowCap = false;     // a vital drug whose own percent stayed below its cap
    double markup = 0;         // margin base × percent / 100, not rounded
    double price = 0;          // the retail price as stored (rounded, cut or as computed)
    double profit = 0;         // markup × quantity
    double income = 0;         // price × quantity
    MarginTexts texts;
    MarginValues stored() const { return storedValues(texts); }
};

// Pricing of the whole invoice, one line: band percent, cap, line percent, formula, rounding (`MarginButton`).
// nullopt for a line without the vital-drug mark, which stays as it is.
std::optional<LinePricing> priceLine(const InvoiceLine& line, const Settings& settings);
// A percent typed into the line (`typed` as the keys made it, "," allowed last): capped for a vital drug,
// the price rounded by the rounding setting, and always cut on a vital drug.
std::optional<LinePricing> priceLineAtPercent(const InvoiceLine& line, const Settings& settings, const QString& typed);
// A retail price typed into the price dialog, worked back to a percent of the line's formula (15 significant
// digits; capped for a vital drug). No rounding setting applies: the price is kept to kopecks, rounded half away
// from zero, except that a vital drug's is cut there. A number too large to price raises PricingError.
std::optional<LinePricing> priceLineAtRetail(const InvoiceLine& line, const Settings& settings,
                                             const QString& enteredPrice);

// A key pressed in the invoice lines grid, as far as typing a percent goes.
struct PercentKey {
    enum Kind { Other, Type, Clear } kind = Other;
    QChar typed; // the digit or "," appended for Type
};
// From a virtual-key code: 48..57 and 96..105 digits, 110 the keypad decimal, 46 Delete, 8 Backspace.
PercentKey percentKeyFromVirtualKey(int key);
// From a Qt key event's key and modifiers (the keypad decimal is "," or "." with the keypad modifier).
PercentKey percentKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

// Typing a line's percent key by key: each key extends the line's present percent ("20" and 5 give "205").
// It remembers what was typed last on a line, so that a decimal comma survives until the next digit
// ("2", "," and "5" give 2,5): the stored percent alone would have lost the comma.
class PercentTyping
{
  public:
    // The text that `typed` makes of the line's percent.
    QString extend(const InvoiceLine& line, QChar typed) const;
    // The line now holds `text` as its percent.
    void stored(const InvoiceLine& line, const QString& text);
    void reset();

  private:
    QString doc_;
    QString code_;
    qint64 line_ = 0;
    QString text_;
    bool active_ = false;
};

} // namespace pricing
