// Operations of the main window that start-up calls and whose areas are not in the client yet. Each one is
// removed from this file when its area defines it in its own file.

#include "app/Main.h"
#include "platform/core/Database.h"

#include <QComboBox>
#include <QLineEdit>

void createDialogs(TMainForm*) {}

void TMainForm::connectShellHandlers() {}

void TMainForm::connectExchangeHandlers() {}

void TMainForm::connectDocumentHandlers() {}

// Until the configuration line is applied here, start-up builds only the caption from the `config` row.
void TMainForm::Configuration()
{
    SQLite::Statement row(
        *DataBase, "SELECT CodFilial, RegistrationCode, name, filial, Region FROM config ORDER BY rowid LIMIT 1");
    if (row.executeStep()) {
        const QString head =
            QStringLiteral("Зельвано-Клиент: ") + ProgramVersion + QStringLiteral(" Клиент: ") + db::text(row, 2);
        if (!db::isNull(row, 0) && db::text(row, 0) != QLatin1String("0"))
            setWindowTitle(head + QStringLiteral(" Филиал: ") + db::text(row, 3) + QStringLiteral(" Регион: ") +
                           db::text(row, 4));
        else if (!db::isNull(row, 1))
            setWindowTitle(head + QStringLiteral(" Регион: ") + db::text(row, 4));
    }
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
