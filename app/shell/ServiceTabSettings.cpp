// The service tab's settings: what start-up and the show step put into its controls, and what closing writes back.

#include "app/MainContext.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/ConfigRow.h"
#include "app/shell/ServiceTab.h"
#include "platform/core/Ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

using configini::calculate::kBandKeys;
using configini::calculate::kCapKeys;

// Needs a loaded settings file. The stored size, 8 when missing, is held to 4..18: a stored 25
// shows as 18, a stored 2 as 4.
void ServiceTab::loadFontSize()
{
    FontSize->setValue(std::clamp(ctx.ConfigFile->readInteger(configini::kFont, configini::font::kFontSize, 8), 4, 18));
}

void ServiceTab::applyConfigRow(const configrow::ConfigRow& row)
{
    // Choosing an item by code runs none of the combo boxes' handlers.
    const QSignalBlocker blocker(PriceTypeForJV);
    // A null price type picks the first item; any other value is taken as the item's index.
    PriceTypeForJV->setCurrentIndex(row.jvtype.isNull() ? 0 : int(row.jvtype.value.toLongLong()));
}

// Needs a loaded settings file. When there is a database, its row fills the three server caps (a
// null cap leaves its edit's text) and the region.
void ServiceTab::loadCapsAndConnection()
{
    IniFile& ini = *ctx.ConfigFile;
    QVariant autojv;
    if (ctx.DataBase) {
        const configrow::ConfigRow row = configrow::read(*ctx.DataBase);
        const std::pair<QLineEdit*, const configrow::Value*> serverCaps[] = {
            {MarginJVBefore50Edit, &row.m50},
            {MarginJVOver50Before500Edit, &row.o50d500},
            {MarginJVOver500Edit, &row.o500}};
        for (const auto& [edit, cap] : serverCaps) {
            if (!cap->isNull())
                edit->setText(QString::number(cap->value.toLongLong()));
        }
        if (!row.Region.isNull())
            Region->setText(QStringLiteral("Регион: ") + row.Region.value.toString());
        autojv = row.autojv.value;
    }
    const std::array<QLineEdit*, 3> caps = capEdits();
    // When the file turns automatic caps off, the caps typed into the file replace whatever the
    // database row put in.
    if (!ini.readBool(configini::kCalculate, configini::calculate::kJvAuto, true))
        for (std::size_t i = 0; i < caps.size(); ++i)
            caps[i]->setText(ini.readString(configini::kCalculate, QLatin1String(kCapKeys[i]), QString()));

    // A file below version 1 gets SFTP and direct connection turned on once and is stamped version
    // 1, so later starts keep whatever the user chose since.
    if (ini.readInteger(configini::kVersion, configini::version::kConfigVesion, 0) < 1) {
        ini.writeBool(configini::kConnection, configini::connection::kSftp, true);
        ini.writeBool(configini::kConnection, configini::connection::kDirectConnection, true);
        ini.writeInteger(configini::kVersion, configini::version::kConfigVesion, 1);
    }

    CheckBox1->setChecked(ini.readBool(configini::kConnection, configini::connection::kDirectConnection, true));
    CheckBox2->setChecked(ini.readBool(configini::kConnection, configini::connection::kTestConnection, false));
    CheckBox3->setChecked(ini.readBool(configini::kConnection, configini::connection::kFtpActive, false));
    SFTPCheckBox->setChecked(ini.readBool(configini::kConnection, configini::connection::kSftp, true));
    JVControl->setChecked(!autojv.isNull() && autojv.toLongLong() != 0);
    BillDeleteCheckBox->setChecked(ini.readBool(configini::kConnection, configini::connection::kBillDelete, false));
    JVControl->setChecked(ini.readBool(configini::kCalculate, configini::calculate::kJvAuto, true));

    // The caps and the price type can be edited only while the automatic check box is off.
    const bool typedCaps = !JVControl->isChecked();
    for (QLineEdit* edit : caps)
        edit->setEnabled(typedCaps);
    PriceTypeForJV->setEnabled(typedCaps);
    // Lets saveSettings write the caps and the automatic flag only after these controls were
    // filled from the file.
    capsLoaded_ = true;
}

void ServiceTab::loadBandsAndProxy()
{
    {
        // Blocked, so setting the stored price kind (3 when missing) runs no handler.
        const QSignalBlocker blocker(KindOfPrice);
        KindOfPrice->setCurrentIndex(
            ctx.ConfigFile->readInteger(configini::kCalculate, configini::calculate::kKindOfPrice, 3));
    }
    loadBandsIntoControls();
    // Each flag is set only after its section is filled, so a save before loading leaves that
    // section of the file untouched.
    bandsLoaded_ = true;

    loadProxyIntoControls();
    proxyLoaded_ = true;
}

void ServiceTab::loadBandsIntoControls()
{
    // Every band edit gets its stored text, or "20" when its key is missing.
    const auto fill = [this] {
        const std::array<QLineEdit*, 6> bands = bandEdits();
        for (std::size_t i = 0; i < bands.size(); ++i)
            bands[i]->setText(
                ctx.ConfigFile->readString(configini::kCalculate, QLatin1String(kBandKeys[i]), QStringLiteral("20")));
    };
    if (ctx.ConfigFile->readBool(configini::kCalculate, configini::calculate::kRascen, false)) {
        MarginControl->setChecked(true);
        fill();
    } else {
        fill();
        MarginControl->setChecked(false);
    }
}

void ServiceTab::loadProxyIntoControls()
{
    const IniFile& ini = *ctx.ConfigFile;
    // The edits and the authentication kind are filled for every kind, so that a kind which fills fewer
    // fields cannot make the next save wipe the stored ones.
    ProxyServerEdit->setText(ini.readString(configini::kProxy, configini::proxy::kServer, QString()));
    ProxyPortEdit->setText(ini.readString(configini::kProxy, configini::proxy::kPort, QString()));
    ProxyLoginEdit->setText(ini.readString(configini::kProxy, configini::proxy::kLogin, QString()));
    ProxyPasswordEdit->setText(ini.readSecret(configini::kProxy, configini::proxy::kPassword));
    {
        // Both indexes are set with signals blocked, so no handler writes back or changes the
        // edits while loading.
        const QSignalBlocker b1(ProxyType), b2(ProxyAuthType);
        ProxyType->setCurrentIndex(ini.readInteger(configini::kProxy, configini::proxy::kType, 0));
        ProxyAuthType->setCurrentIndex(ini.readInteger(configini::kProxy, configini::proxy::kAuth, 1));
    }
    // Only an enabled proxy runs the kind handler, which decides which fields may be edited; with
    // the proxy off the edits keep the state they had.
    if (ini.readBool(configini::kProxy, configini::proxy::kEnable, false))
        ProxyTypeChange();
}

void ServiceTab::saveSettings()
{
    IniFile& ini = *ctx.ConfigFile;
    ini.writeInteger(configini::kFont, configini::font::kFontSize, FontSize->value());
    const std::array<QLineEdit*, 3> caps = capEdits();
    // Typed caps are written only when they were loaded and the automatic check box is off;
    // otherwise the stored ones stay.
    if (capsLoaded_ && !JVControl->isChecked())
        for (std::size_t i = 0; i < caps.size(); ++i)
            ini.writeString(configini::kCalculate, QLatin1String(kCapKeys[i]), caps[i]->text());
    // Bands, their on-off flag and the price kind are written together, and only once
    // loadBandsAndProxy has filled them.
    if (bandsLoaded_) {
        ini.writeBool(configini::kCalculate, configini::calculate::kRascen, MarginControl->isChecked());
        const std::array<QLineEdit*, 6> bands = bandEdits();
        for (std::size_t i = 0; i < bands.size(); ++i)
            ini.writeString(configini::kCalculate, QLatin1String(kBandKeys[i]), bands[i]->text());
        ini.writeInteger(configini::kCalculate, configini::calculate::kKindOfPrice, KindOfPrice->currentIndex());
    }
    if (capsLoaded_)
        ini.writeBool(configini::kCalculate, configini::calculate::kJvAuto, JVControl->isChecked());
    saveProxySettings();
}

void ServiceTab::saveProxySettings()
{
    // Does nothing before the proxy controls were filled, so empty edits never overwrite stored
    // values.
    if (!proxyLoaded_ || !ctx.ConfigFile)
        return;
    IniFile& ini = *ctx.ConfigFile;
    ini.writeString(configini::kProxy, configini::proxy::kServer, ProxyServerEdit->text());
    ini.writeString(configini::kProxy, configini::proxy::kPort, ProxyPortEdit->text());
    ini.writeString(configini::kProxy, configini::proxy::kLogin, ProxyLoginEdit->text());
    // The protected form differs at every write; an unchanged password leaves the file alone.
    if (ini.readSecret(configini::kProxy, configini::proxy::kPassword) != ProxyPasswordEdit->text() ||
        !ini.hasKey(configini::kProxy, configini::proxy::kPassword))
        ini.writeSecret(configini::kProxy, configini::proxy::kPassword, ProxyPasswordEdit->text());
    // Enabled means any kind but 0, as in ProxyTypeChange.
    ini.writeBool(configini::kProxy, configini::proxy::kEnable, ProxyType->currentIndex() != 0);
    ini.writeInteger(configini::kProxy, configini::proxy::kType, ProxyType->currentIndex());
    ini.writeInteger(configini::kProxy, configini::proxy::kAuth, ProxyAuthType->currentIndex());
}
