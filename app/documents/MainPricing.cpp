// The retail pricing controls of the main window: the settings handlers of the invoices and service tabs, pricing
// a whole invoice, and pricing single lines of the open invoice from its grid (a typed percent, a typed retail
// price, the number of price tags).

#include "app/MainContext.h"
#include "app/documents/CenCount.h"
#include "app/documents/InputCen.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/InvoicesTab.h"
#include "app/documents/Pricing.h"
#include "app/documents/PricingStore.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/ConfigRow.h"
#include "app/shell/ServiceTab.h"
#include "platform/core/Ini.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <array>
#include <functional>

namespace
{

using pricing::PercentKey;

// Hands the key events of one widget to a handler; the handler's true consumes the event.
class KeyWatcher : public QObject
{
  public:
    using Handler = std::function<bool(const QKeyEvent&)>;
    // The watcher becomes a child of the watched object, so Qt deletes it with that widget; this
    // is why the `new KeyWatcher(...)` calls below need no owner and no delete.
    KeyWatcher(QObject* watched, QEvent::Type type, Handler handler)
        : QObject(watched), type_(type), handler_(std::move(handler))
    {
        // Installing the filter on the watched object itself sends each of its events through
        // eventFilter before the widget handles it.
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Events of any other type pass on untouched. For the chosen type, the handler's result
        // decides whether the widget still gets the event, and the cast relies on that type being
        // a key event type.
        return event->type() == type_ && handler_(*static_cast<QKeyEvent*>(event));
    }

  private:
    QEvent::Type type_;
    Handler handler_;
};

// Reads the edits' current texts in order, so that text i always belongs to edit i. The settings
// and the settings file see the edits in this one fixed order.
template <std::size_t N> std::array<QString, N> textsOf(const std::array<QLineEdit*, N>& edits)
{
    std::array<QString, N> texts;
    for (std::size_t i = 0; i < N; ++i)
        texts[i] = edits[i]->text();
    return texts;
}

// The reverse of textsOf: texts[i] goes into edits[i].
template <std::size_t N> void showTexts(const std::array<QLineEdit*, N>& edits, const std::array<QString, N>& texts)
{
    for (std::size_t i = 0; i < N; ++i)
        edits[i]->setText(texts[i]);
}

// The grid's column names that decide what a mouse click does in NakladnyeTableEhCellMouseClick.
// They are compared exactly with the model's column name.
const QString kTagCountColumn = QStringLiteral("КолЦенников");
const QString kRetailColumn = QStringLiteral("Розница");

} // namespace

// Fills only the service tab's share of the settings: the band switch, six band texts, the band
// price column, the cap switch and three cap texts. InvoicesTab::pricingSettings fills the rest.
void ServiceTab::readServicePricing(pricing::Settings& settings) const
{
    settings.bands = MarginControl->isChecked();
    settings.bandTexts = textsOf(bandEdits());
    settings.bandColumn = KindOfPrice->currentIndex();
    settings.autoCaps = JVControl->isChecked();
    settings.capTexts = textsOf(capEdits());
}

// Built afresh on each call from what the controls show at that moment, followed by the caps
// stored in the database. Each pricing action therefore uses the current choices and needs no
// cached copy.
pricing::Settings InvoicesTab::pricingSettings() const
{
    pricing::Settings settings;
    settings.rounding = RoundTypeCombo->currentIndex();
    settings.formula = PriceTypeCombo->currentIndex();
    settings.percent = MarginPercentSpin->value();
    ctx.serviceTab().readServicePricing(settings);
    pricing::readConfigCaps(*ctx.DataBase, settings);
    return settings;
}

// A null value in the row falls back to a default: rounding index 0, formula index 3, percent 20.
// For example, a row whose percent is null shows 20 in the spin, and the direct call at the end
// stores that 20.
void InvoicesTab::applyConfigRow(const configrow::ConfigRow& row)
{
    const auto indexOr = [](const configrow::Value& v, int def) {
        // The stored number is read as a 64-bit integer and then narrowed to int.
        return v.isNull() ? def : int(v.value.toLongLong());
    };
    {
        // Choosing an item by code runs none of the combo boxes' handlers.
        const QSignalBlocker b1(RoundTypeCombo), b2(PriceTypeCombo);
        RoundTypeCombo->setCurrentIndex(indexOr(row.rounding, 0));
        PriceTypeCombo->setCurrentIndex(indexOr(row.rprice, 3));
    }
    {
        // The spin edit's handler runs also when the value equals the one it shows already.
        const QSignalBlocker blocker(MarginPercentSpin);
        MarginPercentSpin->setValue(indexOr(row.percent, 20));
    }
    // The blocker kept valueChanged silent, so this call writes the shown percent back exactly
    // once, whether or not the value changed.
    MarginPercentSpinChange();
}

void InvoicesTab::enableMarginPercent(bool enabled)
{
    MarginPercentSpin->setEnabled(enabled);
}

void InvoicesTab::connectPricingHandlers()
{
    // Holds what has been typed over successive key presses in the grid, and applyPercentKey reads
    // and updates it. Each run of this method starts from a new, empty state.
    percentTyping = std::make_shared<pricing::PercentTyping>();

    connect(MarginButton, &QPushButton::clicked, this, guardHandler(this, &InvoicesTab::MarginButtonClick));
    // Reacts on release, after the spin has taken the key press. Auto-repeated releases are
    // ignored, so holding Enter down prices the invoice once, and returning false lets the spin
    // still receive the release.
    new KeyWatcher(MarginPercentSpin, QEvent::KeyRelease, [this](const QKeyEvent& event) {
        if (!event.isAutoRepeat())
            runShowingErrors([&] { MarginPercentSpinKeyUp(event.key()); });
        return false;
    });
    // Saves the percent on every change, arrow steps included.
    connect(MarginPercentSpin, &QSpinBox::valueChanged, this,
            guardHandler(this, &InvoicesTab::MarginPercentSpinChange));
    // activated fires only on a choice made by the user, never on setCurrentIndex from code; this
    // is what lets applyConfigRow set the combos without saving.
    connect(RoundTypeCombo, &QComboBox::activated, this, guardHandler(this, &InvoicesTab::RoundTypeComboChange));
    connect(PriceTypeCombo, &QComboBox::activated, this, guardHandler(this, &InvoicesTab::PriceTypeComboChange));

    // With no open invoice or an empty grid, the key passes to the view untouched. Otherwise the
    // handler runs before the view sees the key.
    new KeyWatcher(NakladnyeTableEh->view(), QEvent::KeyPress, [this](const QKeyEvent& event) {
        if (!ctx.BillOpened || NakladnyeTableEh->rowCount() == 0)
            return false;
        runShowingErrors([&] { NakladnyeTableEhKeyDown(event.key(), event.modifiers()); });
        // A digit typed into an open invoice is the line's percent, not a jump of the grid's search.
        return pricing::percentKeyFromQt(event.key(), event.modifiers()).kind == PercentKey::Type;
    });
    // Only the column is passed on; the line acted on is the grid's current row.
    connect(NakladnyeTableEh, &DataGrid::cellClicked, this,
            [this](int, int column) { runShowingErrors([this, column] { NakladnyeTableEhCellMouseClick(column); }); });
}

// ---------------------------------------------------------------------------------------------------------
// Pricing the open invoice

void InvoicesTab::MarginButtonClick()
{
    // Focus goes back to the grid first, so keys typed next reach the line handler even when
    // nothing gets priced.
    NakladnyeTableEh->setFocus();
    if (!ctx.DataBase || !ctx.BillOpened)
        return;
    const pricing::Settings settings = pricingSettings();
    // Nothing is priced until both a rounding and a formula are chosen.
    if (!pricing::choicesMade(settings)) {
        showMessage(QString::fromUtf16(pricing::kChooseRoundingAndFormula));
        return;
    }
    // Every line is checked before any is stored; an error leaves the invoice and its view as they were.
    pricing::priceInvoice(*ctx.DataBase, {ctx.BillDoc, ctx.BillProducer}, settings);
    // The lines are reloaded so the grid shows the prices as stored, and the grid then takes focus
    // again after the reload.
    reopenBillLines(false);
    NakladnyeTableEh->setFocus();
}

void InvoicesTab::MarginPercentSpinKeyUp(int key)
{
    // Either Enter key acts only while the button is enabled, exactly as a click on it would.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && MarginButton->isEnabled())
        MarginButton->click();
}

// ---------------------------------------------------------------------------------------------------------
// Settings

void InvoicesTab::MarginPercentSpinChange()
{
    // When the spin has been edited down to empty text, nothing is saved and the last stored
    // percent stays.
    if (ctx.DataBase && !MarginPercentSpin->cleanText().isEmpty())
        pricing::saveConfigChoice(*ctx.DataBase, pricing::ConfigChoice::Percent, MarginPercentSpin->value());
}

void ServiceTab::PriceTypeForJVChange()
{
    if (!ctx.DataBase)
        return;
    // A typed text counts by the item it names; one that names none leaves no price column for the caps.
    const int index = PriceTypeForJV->findText(PriceTypeForJV->currentText(), Qt::MatchFixedString);
    pricing::saveConfigChoice(*ctx.DataBase, pricing::ConfigChoice::CapColumn, index);
}

void InvoicesTab::RoundTypeComboChange()
{
    if (ctx.DataBase)
        pricing::saveConfigChoice(*ctx.DataBase, pricing::ConfigChoice::Rounding, RoundTypeCombo->currentIndex());
}

void InvoicesTab::PriceTypeComboChange()
{
    if (ctx.DataBase)
        pricing::saveConfigChoice(*ctx.DataBase, pricing::ConfigChoice::Formula, PriceTypeCombo->currentIndex());
    // The bold price columns follow the formula.
    NakladnyeTableEh->model()->refreshStyles();
}

void ServiceTab::JVControlClick()
{
    // Turning automatic caps on locks the three edits and the column chooser. It saves the
    // hand-typed texts to the settings file, then shows the texts derived from the database caps
    // and those typed ones. Turning it off reloads the saved texts and unlocks the controls.
    const std::array<QLineEdit*, 3> edits = capEdits();
    const bool automatic = JVControl->isChecked();
    if (automatic) {
        for (QLineEdit* edit : edits)
            edit->setEnabled(false);
        PriceTypeForJV->setEnabled(false);
        // The typed texts are read before showTexts overwrites them, so they survive in the file
        // for when the switch is turned off.
        const std::array<QString, 3> typed = textsOf(edits);
        // At start-up the edits hold what the settings file holds already.
        if (!ctx.StartingUp && ctx.ConfigFile)
            pricing::writeCapTexts(*ctx.ConfigFile, typed);
        pricing::Settings caps;
        if (ctx.DataBase)
            pricing::readConfigCaps(*ctx.DataBase, caps);
        // Without a database, caps keeps its default-constructed configCaps.
        showTexts(edits, pricing::capTextsShown(caps.configCaps, typed));
    } else {
        if (ctx.ConfigFile)
            showTexts(edits, pricing::readCapTexts(*ctx.ConfigFile));
        for (QLineEdit* edit : edits)
            edit->setEnabled(true);
        PriceTypeForJV->setEnabled(true);
    }
}

void ServiceTab::MarginControlClick()
{
    // Band edits follow the switch. Turning bands on loads the saved band texts, and turning them
    // off saves the shown texts first.
    const std::array<QLineEdit*, 6> edits = bandEdits();
    const bool bands = MarginControl->isChecked();
    for (QLineEdit* edit : edits)
        edit->setEnabled(bands);
    KindOfPrice->setEnabled(bands);
    if (ctx.ConfigFile) {
        ctx.ConfigFile->writeBool(configini::kCalculate, configini::calculate::kRascen, bands);
        if (bands)
            showTexts(edits, pricing::readBandTexts(*ctx.ConfigFile));
        else
            pricing::writeBandTexts(*ctx.ConfigFile, textsOf(edits));
    }
    // The single margin percent can be edited only while bands are off, so it and the bands are
    // never editable together.
    ctx.invoicesTab().enableMarginPercent(!bands);
}

// ---------------------------------------------------------------------------------------------------------
// Single lines of the open invoice

void InvoicesTab::NakladnyeTableEhKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!ctx.BillOpened || !ctx.DataBase || NakladnyeTableEh->rowCount() == 0)
        return;
    const pricing::Settings settings = pricingSettings();
    const PercentKey percentKey = pricing::percentKeyFromQt(key, modifiers);
    // A key of kind Other, or settings with no rounding or formula, changes no price, but the
    // lines are still reloaded below.
    if (pricing::choicesMade(settings) && percentKey.kind != PercentKey::Other)
        pricing::applyPercentKey(*ctx.DataBase, currentBillLine(), settings, percentKey, *percentTyping);
    // Every key shows the lines as stored, the tag count column included.
    reopenBillLines(true, NakladnyeTableEh->currentRow());
}

void InvoicesTab::NakladnyeTableEhCellMouseClick(int column)
{
    if (!ctx.BillOpened || !ctx.DataBase || NakladnyeTableEh->rowCount() == 0)
        return;
    const pricing::Settings settings = pricingSettings();
    if (!pricing::choicesMade(settings))
        return;
    // Clicks are routed by column name, not index, so moving columns does not change which click
    // opens which dialog.
    const QString field = NakladnyeTableEh->model()->columnName(column);
    if (field == kTagCountColumn) {
        // The line is identified by its own code, doc, producer and line fields, read from the
        // current row.
        pricing::InvoiceLine line;
        line.code = billLineValue(QStringLiteral("Код")).toString();
        line.doc = billLineValue(QStringLiteral("doc")).toString();
        line.producer = billLineValue(QStringLiteral("producer")).toString();
        line.line = billLineValue(QStringLiteral("line")).toLongLong();
        // A count that is not a number offers 1 in the dialog, and a fraction is truncated: 2.7
        // offers 2.
        const std::optional<double> count = pricing::numberOf(billLineValue(kTagCountColumn));
        // A cancelled dialog changes nothing.
        if (!ctx.dialogs.CenCountForm->askCount(count ? int(*count) : 1))
            return;
        pricing::setTagCount(*ctx.DataBase, line, ctx.dialogs.CenCountForm->TagCount);
        // After a tag count change, the reloaded grid returns to its first row.
        reopenBillLines(true, 0);
    } else if (field == kRetailColumn) {
        ctx.dialogs.InputForm->exec();
        // An empty entered price means the input was abandoned, and nothing is priced.
        if (ctx.dialogs.InputForm->EnteredPrice.isEmpty())
            return;
        // The row is taken before pricing so that the reload returns to the same line.
        const int row = NakladnyeTableEh->currentRow();
        pricing::applyRetailPrice(*ctx.DataBase, currentBillLine(), settings, ctx.dialogs.InputForm->EnteredPrice);
        reopenBillLines(false, row);
    }
}
