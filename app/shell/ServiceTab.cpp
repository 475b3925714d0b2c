// The service tab: its connections, the operator's choices it offers the window, and the font size.

#include "app/shell/ServiceTab.h"

#include "app/MainContext.h"
#include "app/shell/PriceTab.h"
#include "platform/gui/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

// The context is held by reference for the tab's whole life, so the MainContext passed in must
// outlive this tab.
ServiceTab::ServiceTab(MainContext& context) : ctx(context)
{
    // build() must come first: every control pointer starts as nullptr, so connecting before it
    // would connect nothing.
    build();
    connectHandlers();
}

void ServiceTab::connectHandlers()
{
    // valueChanged fires for any change of the value, so loadFontSize setting the slider at
    // start-up also updates the label and the grid font.
    connect(FontSize, &QSlider::valueChanged, this, guardHandler(this, &ServiceTab::FontSizeChange));

    // Each writes Config.ini, which may not be writable.
    connect(SFTPCheckBox, &QCheckBox::toggled, this, guardHandler(this, &ServiceTab::SFTPCheckBoxClick));
    connect(CheckBox1, &QCheckBox::toggled, this, guardHandler(this, &ServiceTab::CheckBox1Click));
    connect(CheckBox2, &QCheckBox::toggled, this, guardHandler(this, &ServiceTab::CheckBox2Click));
    connect(CheckBox3, &QCheckBox::toggled, this, guardHandler(this, &ServiceTab::CheckBox3Click));
    connect(BillDeleteCheckBox, &QCheckBox::toggled, this, guardHandler(this, &ServiceTab::BillDeleteCheckBoxClick));
    // QComboBox::activated is emitted only for a user's pick, not when code sets the index, so
    // loading the proxy settings does not run these handlers.
    connect(ProxyType, &QComboBox::activated, this, guardHandler(this, &ServiceTab::ProxyTypeChange));
    connect(ProxyAuthType, &QComboBox::activated, this, guardHandler(this, &ServiceTab::ProxyAuthTypeChange));

    // The combo boxes' handlers belong to the operator's choice; start-up sets their items without them.
    connect(PriceTypeForJV, &QComboBox::activated, this, guardHandler(this, &ServiceTab::PriceTypeForJVChange));
    // Its typed text counts as well (start-up sets the item with the box's signals blocked).
    connect(PriceTypeForJV, &QComboBox::editTextChanged, this, guardHandler(this, &ServiceTab::PriceTypeForJVChange));
    // A check box's handler runs for every change of its state, also the start-up's.
    connect(JVControl, &QCheckBox::toggled, this, guardHandler(this, &ServiceTab::JVControlClick));
    connect(MarginControl, &QCheckBox::toggled, this, guardHandler(this, &ServiceTab::MarginControlClick));

    // The two remaining buttons are connected at once; the three dialog buttons wait for
    // connectDialogButtons.
    connect(BitBtn1, &QPushButton::clicked, this, guardHandler(this, &ServiceTab::BitBtn1Click));
    connect(ProgrammUpdateButton, &QPushButton::clicked, this,
            guardHandler(this, &ServiceTab::ProgrammUpdateButtonClick));
}

// Each call adds another connection, so calling it twice would run every handler twice per click.
void ServiceTab::connectDialogButtons()
{
    connect(BitBtn3, &QPushButton::clicked, this, guardHandler(this, &ServiceTab::BitBtn3Click));
    connect(HelpButton, &QPushButton::clicked, this, guardHandler(this, &ServiceTab::HelpButtonClick));
    connect(InstructionButton, &QPushButton::clicked, this, guardHandler(this, &ServiceTab::InstructionButtonClick));
}

// Each of the choice getters reads the control's current state, so it is valid only after build()
// has found the controls.
bool ServiceTab::sftpChosen() const
{
    return SFTPCheckBox->isChecked();
}

bool ServiceTab::directServerChosen() const
{
    return CheckBox1->isChecked();
}

bool ServiceTab::linkCheckChosen() const
{
    return CheckBox2->isChecked();
}

bool ServiceTab::activeModeChosen() const
{
    return CheckBox3->isChecked();
}

QString ServiceTab::sftpAddress() const
{
    return SFtpAddressEdit->text();
}

QString ServiceTab::sftpPortText() const
{
    return SFtpPortEdit->text();
}

bool ServiceTab::autoUpdateChosen() const
{
    return UpdateCheck->isChecked();
}

bool ServiceTab::billDeleteChosen() const
{
    return BillDeleteCheckBox->isChecked();
}

// QComboBox::currentIndex gives -1 when the box has no current item, so callers can receive a
// value outside 0 to 2.
int ServiceTab::importFormat() const
{
    return ImportType->currentIndex();
}

// The fields are listed by price band, lowest band first.
std::array<QLineEdit*, 6> ServiceTab::bandEdits() const
{
    return {MarginBefore50Edit,           MarginOver50Before500Edit,    MarginOver500Before1000Edit,
            MarginOver1000Before3000Edit, MarginOver3000Before7000Edit, MarginOver10000Edit};
}

// The vital-drug cap fields, lowest price band first.
std::array<QLineEdit*, 3> ServiceTab::capEdits() const
{
    return {MarginJVBefore50Edit, MarginJVOver50Before500Edit, MarginJVOver500Edit};
}

void ServiceTab::FontSizeChange()
{
    // A slider value of 12 shows "-12" in the label, and the price grid's font is then set to 12.
    Label3->setText(QStringLiteral("-") + QString::number(FontSize->value()));
    ctx.priceTab().setGridFontSize(FontSize->value());
}
