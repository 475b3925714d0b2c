// Operations of the main window that start-up calls and whose areas are not in the client yet. Each one is
// removed from this file when its area defines it in its own file.

#include "app/Main.h"

#include <QComboBox>
#include <QLineEdit>

void createDialogs(TMainForm*) {}

void TMainForm::connectShellHandlers() {}

void TMainForm::connectExchangeHandlers() {}

void TMainForm::connectDocumentHandlers() {}

// Until the configuration line is applied here, start-up builds only the caption from the `config` row.
void TMainForm::Configuration()
{
    if (const auto caption = configline::captionFromRow(*DataBase))
        setWindowTitle(*caption);
    MainCaption = windowTitle();
}

void TMainForm::GeneratePrice(const QString&) {}

void TMainForm::ConvertDataBase() {}

// Until the exchange area owns the proxy fields: only their enabled state follows the kind (the show step has
// filled them from the settings already).
void TMainForm::ProxyTypeChange()
{
    const int kind = ProxyType->currentIndex();
    if (kind == 6)
        return;
    const bool proxy = kind >= 1 && kind <= 5;
    ProxyServerEdit->setEnabled(proxy);
    ProxyPortEdit->setEnabled(proxy);
    ProxyLoginEdit->setEnabled(proxy);
    ProxyPasswordEdit->setEnabled(kind == 4 || kind == 5);
    ProxyAuthType->setEnabled(kind == 5);
}

void TMainForm::N4Click() {}
