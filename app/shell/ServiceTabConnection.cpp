// The service tab's connection panel: each choice and the proxy's kind are written to the settings file at once.

#include "app/MainContext.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/ServiceTab.h"
#include "platform/core/Ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

// Writes the box's state under `key` in the connection section as soon as it is clicked; without a
// loaded settings file the choice stays only on screen. The click handlers below differ only in
// the key and the box they pass.
void ServiceTab::storeConnectionChoice(const QString& key, const QCheckBox* box)
{
    if (ctx.ConfigFile)
        ctx.ConfigFile->writeBool(configini::kConnection, key, box->isChecked());
}

void ServiceTab::SFTPCheckBoxClick()
{
    storeConnectionChoice(configini::connection::kSftp, SFTPCheckBox);
}

void ServiceTab::CheckBox1Click()
{
    storeConnectionChoice(configini::connection::kDirectConnection, CheckBox1);
}

void ServiceTab::CheckBox2Click()
{
    storeConnectionChoice(configini::connection::kTestConnection, CheckBox2);
}

void ServiceTab::CheckBox3Click()
{
    storeConnectionChoice(configini::connection::kFtpActive, CheckBox3);
}

void ServiceTab::BillDeleteCheckBoxClick()
{
    storeConnectionChoice(configini::connection::kBillDelete, BillDeleteCheckBox);
}

// Kind 0 means no proxy; kinds 1 to 5 enable server, port and login, 4 and 5 also the password,
// and only 5 the authentication kind. For kind 3, say, server, port and login are enabled and
// refilled from the file while the password stays disabled. An index outside 0 to 5, such as -1
// from an empty list, changes nothing.
void ServiceTab::ProxyTypeChange()
{
    const int kind = ProxyType->currentIndex();
    if (kind < 0 || kind > 5 || !ctx.ConfigFile)
        return;
    IniFile& ini = *ctx.ConfigFile;
    const bool proxy = kind >= 1;
    const bool withPassword = kind == 4 || kind == 5;
    ProxyServerEdit->setEnabled(proxy);
    ProxyPortEdit->setEnabled(proxy);
    ProxyLoginEdit->setEnabled(proxy);
    ProxyPasswordEdit->setEnabled(withPassword);
    ProxyAuthType->setEnabled(kind == 5);
    if (proxy) {
        ProxyServerEdit->setText(ini.readString(configini::kProxy, configini::proxy::kServer, QString()));
        ProxyPortEdit->setText(ini.readString(configini::kProxy, configini::proxy::kPort, QString()));
    }
    if (kind >= 2)
        ProxyLoginEdit->setText(ini.readString(configini::kProxy, configini::proxy::kLogin, QString()));
    if (withPassword)
        ProxyPasswordEdit->setText(ini.readSecret(configini::kProxy, configini::proxy::kPassword));
    ini.writeBool(configini::kProxy, configini::proxy::kEnable, proxy);
    ini.writeInteger(configini::kProxy, configini::proxy::kType, kind);
    // The stored authentication kind is set with signals blocked, then its handler is called once
    // by hand, so login and password follow it and the kind is written back.
    if (kind == 5) {
        {
            const QSignalBlocker blocker(ProxyAuthType);
            ProxyAuthType->setCurrentIndex(ini.readInteger(configini::kProxy, configini::proxy::kAuth, 1));
        }
        ProxyAuthTypeChange();
    }
}

// Authentication index 1 leaves login and password disabled; any other index enables both. The
// index is stored at once.
void ServiceTab::ProxyAuthTypeChange()
{
    const int auth = ProxyAuthType->currentIndex();
    const bool credentials = auth != 1;
    ProxyLoginEdit->setEnabled(credentials);
    ProxyPasswordEdit->setEnabled(credentials);
    if (ctx.ConfigFile)
        ctx.ConfigFile->writeInteger(configini::kProxy, configini::proxy::kAuth, auth);
}
