// The retail pricing controls of the main window: the settings handlers of the invoices and service tabs, pricing
// a whole invoice, and pricing single lines of the open invoice from its grid (a typed percent, a typed retail
// price, the number of price tags).

#include "app/Main.h"
#include "app/documents/CenCount.h"
#include "app/documents/InputCen.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/Pricing.h"
#include "app/documents/PricingStore.h"
#include "app/shell/ConfigIni.h"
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
    KeyWatcher(QObject* watched, QEvent::Type type, Handler handler)
        : QObject(watched), type_(type), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == type_ && handler_(*static_cast<QKeyEvent*>(event));
    }

  private:
    QEvent::Type type_;
    Handler handler_;
};

std::array<QLineEdit*, 6> bandEdits(const TMainForm& form)
{
    return {form.serviceTab.MarginBefore50Edit,           form.serviceTab.MarginOver50Before500Edit,
            form.serviceTab.MarginOver500Before1000Edit,  form.serviceTab.MarginOver1000Before3000Edit,
            form.serviceTab.MarginOver3000Before7000Edit, form.serviceTab.MarginOver10000Edit};
}

std::array<QLineEdit*, 3> capEdits(const TMainForm& form)
{
    return {form.serviceTab.MarginJVBefore50Edit, form.serviceTab.MarginJVOver50Before500Edit,
            form.serviceTab.MarginJVOver500Edit};
}

template <std::size_t N> std::array<QString, N> textsOf(const std::array<QLineEdit*, N>& edits)
{
    std::array<QString, N> texts;
    for (std::size_t i = 0; i < N; ++i)
        texts[i] = edits[i]->text();
    return texts;
}

template <std::size_t N> void showTexts(const std::array<QLineEdit*, N>& edits, const std::array<QString, N>& texts)
{
    for (std::size_t i = 0; i < N; ++i)
        edits[i]->setText(texts[i]);
}

// The settings as the operator sees them now: the controls, and the caps of the `config` row.
pricing::Settings settingsOf(const TMainForm& form)
{
    pricing::Settings settings;
    settings.rounding = form.billsTab.RoundTypeCombo->currentIndex();
    settings.formula = form.billsTab.PriceTypeCombo->currentIndex();
    settings.percent = form.billsTab.MarginPercentSpin->value();
    settings.bands = form.serviceTab.MarginControl->isChecked();
    settings.bandTexts = textsOf(bandEdits(form));
    settings.bandColumn = form.serviceTab.KindOfPrice->currentIndex();
    settings.autoCaps = form.serviceTab.JVControl->isChecked();
    settings.capTexts = textsOf(capEdits(form));
    pricing::readConfigCaps(*form.DataBase, settings);
    return settings;
}

const QString kTagCountColumn = QStringLiteral("КолЦенников");
const QString kRetailColumn = QStringLiteral("Розница");

} // namespace

void TMainForm::connectPricingHandlers()
{
    dialogs.InputForm = new TInputForm(this);
    dialogs.CenCountForm = new TCenCountForm(this);
    percentTyping = std::make_shared<pricing::PercentTyping>();

    connect(billsTab.MarginButton, &QPushButton::clicked, this, guardHandler(this, &TMainForm::MarginButtonClick));
    new KeyWatcher(billsTab.MarginPercentSpin, QEvent::KeyRelease, [this](const QKeyEvent& event) {
        if (!event.isAutoRepeat())
            runShowingErrors([&] { MarginPercentSpinKeyUp(event.key()); });
        return false;
    });
    connect(billsTab.MarginPercentSpin, &QSpinBox::valueChanged, this,
            guardHandler(this, &TMainForm::MarginPercentSpinChange));
    // The combo boxes' handlers belong to the operator's choice; start-up sets their items without them.
    connect(serviceTab.PriceTypeForJV, &QComboBox::activated, this,
            guardHandler(this, &TMainForm::PriceTypeForJVChange));
    // Its typed text counts as well (start-up sets the item with the box's signals blocked).
    connect(serviceTab.PriceTypeForJV, &QComboBox::editTextChanged, this,
            guardHandler(this, &TMainForm::PriceTypeForJVChange));
    connect(billsTab.RoundTypeCombo, &QComboBox::activated, this, guardHandler(this, &TMainForm::RoundTypeComboChange));
    connect(billsTab.PriceTypeCombo, &QComboBox::activated, this, guardHandler(this, &TMainForm::PriceTypeComboChange));
    // A check box's handler runs for every change of its state, also the start-up's.
    connect(serviceTab.JVControl, &QCheckBox::toggled, this, guardHandler(this, &TMainForm::JVControlClick));
    connect(serviceTab.MarginControl, &QCheckBox::toggled, this, guardHandler(this, &TMainForm::MarginControlClick));

    new KeyWatcher(billsTab.NakladnyeTableEh->view(), QEvent::KeyPress, [this](const QKeyEvent& event) {
        if (!BillOpened || billsTab.NakladnyeTableEh->rowCount() == 0)
            return false;
        runShowingErrors([&] { NakladnyeTableEhKeyDown(event.key(), event.modifiers()); });
        // A digit typed into an open invoice is the line's percent, not a jump of the grid's search.
        return pricing::percentKeyFromQt(event.key(), event.modifiers()).kind == PercentKey::Type;
    });
    connect(billsTab.NakladnyeTableEh, &DataGrid::cellClicked, this,
            [this](int, int column) { runShowingErrors([this, column] { NakladnyeTableEhCellMouseClick(column); }); });
}

// ---------------------------------------------------------------------------------------------------------
// Pricing the open invoice

void TMainForm::MarginButtonClick()
{
    billsTab.NakladnyeTableEh->setFocus();
    if (!DataBase || !BillOpened)
        return;
    const pricing::Settings settings = settingsOf(*this);
    if (!pricing::choicesMade(settings)) {
        showMessage(QString::fromUtf16(pricing::kChooseRoundingAndFormula));
        return;
    }
    // Every line is checked before any is stored; an error leaves the invoice and its view as they were.
    pricing::priceInvoice(*DataBase, {BillDoc, BillProducer}, settings);
    reopenBillLines(false);
    billsTab.NakladnyeTableEh->setFocus();
}

void TMainForm::MarginPercentSpinKeyUp(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && billsTab.MarginButton->isEnabled())
        billsTab.MarginButton->click();
}

// ---------------------------------------------------------------------------------------------------------
// Settings

void TMainForm::MarginPercentSpinChange()
{
    if (DataBase && !billsTab.MarginPercentSpin->cleanText().isEmpty())
        pricing::saveConfigChoice(*DataBase, pricing::ConfigChoice::Percent, billsTab.MarginPercentSpin->value());
}

void TMainForm::PriceTypeForJVChange()
{
    if (!DataBase)
        return;
    // A typed text counts by the item it names; one that names none leaves no price column for the caps.
    const int index =
        serviceTab.PriceTypeForJV->findText(serviceTab.PriceTypeForJV->currentText(), Qt::MatchFixedString);
    pricing::saveConfigChoice(*DataBase, pricing::ConfigChoice::CapColumn, index);
}

void TMainForm::RoundTypeComboChange()
{
    if (DataBase)
        pricing::saveConfigChoice(*DataBase, pricing::ConfigChoice::Rounding, billsTab.RoundTypeCombo->currentIndex());
}

void TMainForm::PriceTypeComboChange()
{
    if (DataBase)
        pricing::saveConfigChoice(*DataBase, pricing::ConfigChoice::Formula, billsTab.PriceTypeCombo->currentIndex());
    // The bold price columns follow the formula.
    billsTab.NakladnyeTableEh->model()->refreshStyles();
}

void TMainForm::JVControlClick()
{
    const std::array<QLineEdit*, 3> edits = capEdits(*this);
    const bool automatic = serviceTab.JVControl->isChecked();
    if (automatic) {
        for (QLineEdit* edit : edits)
            edit->setEnabled(false);
        serviceTab.PriceTypeForJV->setEnabled(false);
        const std::array<QString, 3> typed = textsOf(edits);
        // At start-up the edits hold what the settings file holds already.
        if (!StartingUp && ConfigFile)
            pricing::writeCapTexts(*ConfigFile, typed);
        pricing::Settings caps;
        if (DataBase)
            pricing::readConfigCaps(*DataBase, caps);
        showTexts(edits, pricing::capTextsShown(caps.configCaps, typed));
    } else {
        if (ConfigFile)
            showTexts(edits, pricing::readCapTexts(*ConfigFile));
        for (QLineEdit* edit : edits)
            edit->setEnabled(true);
        serviceTab.PriceTypeForJV->setEnabled(true);
    }
}

void TMainForm::MarginControlClick()
{
    const std::array<QLineEdit*, 6> edits = bandEdits(*this);
    const bool bands = serviceTab.MarginControl->isChecked();
    for (QLineEdit* edit : edits)
        edit->setEnabled(bands);
    serviceTab.KindOfPrice->setEnabled(bands);
    if (ConfigFile) {
        ConfigFile->writeBool(configini::kCalculate, configini::calculate::kRascen, bands);
        if (bands)
            showTexts(edits, pricing::readBandTexts(*ConfigFile));
        else
            pricing::writeBandTexts(*ConfigFile, textsOf(edits));
    }
    billsTab.MarginPercentSpin->setEnabled(!bands);
}

// ---------------------------------------------------------------------------------------------------------
// Single lines of the open invoice

void TMainForm::NakladnyeTableEhKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!BillOpened || !DataBase || billsTab.NakladnyeTableEh->rowCount() == 0)
        return;
    const pricing::Settings settings = settingsOf(*this);
    const PercentKey percentKey = pricing::percentKeyFromQt(key, modifiers);
    if (pricing::choicesMade(settings) && percentKey.kind != PercentKey::Other)
        pricing::applyPercentKey(*DataBase, currentBillLine(), settings, percentKey, *percentTyping);
    // Every key shows the lines as stored, the tag count column included.
    reopenBillLines(true, billsTab.NakladnyeTableEh->currentRow());
}

void TMainForm::NakladnyeTableEhCellMouseClick(int column)
{
    if (!BillOpened || !DataBase || billsTab.NakladnyeTableEh->rowCount() == 0)
        return;
    const pricing::Settings settings = settingsOf(*this);
    if (!pricing::choicesMade(settings))
        return;
    const QString field = billsTab.NakladnyeTableEh->model()->columnName(column);
    if (field == kTagCountColumn) {
        pricing::InvoiceLine line;
        line.code = billLineValue(QStringLiteral("Код")).toString();
        line.doc = billLineValue(QStringLiteral("doc")).toString();
        line.producer = billLineValue(QStringLiteral("producer")).toString();
        line.line = billLineValue(QStringLiteral("line")).toLongLong();
        const std::optional<double> count = pricing::numberOf(billLineValue(kTagCountColumn));
        if (!dialogs.CenCountForm->askCount(count ? int(*count) : 1))
            return;
        pricing::setTagCount(*DataBase, line, dialogs.CenCountForm->TagCount);
        reopenBillLines(true, 0);
    } else if (field == kRetailColumn) {
        dialogs.InputForm->exec();
        if (dialogs.InputForm->EnteredPrice.isEmpty())
            return;
        const int row = billsTab.NakladnyeTableEh->currentRow();
        pricing::applyRetailPrice(*DataBase, currentBillLine(), settings, dialogs.InputForm->EnteredPrice);
        reopenBillLines(false, row);
    }
}
