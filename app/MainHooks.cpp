// Operations of the main window that start-up calls and whose areas are not in the client yet. Each one is
// removed from this file when its area defines it in its own file.

#include "app/Main.h"

#include <QComboBox>
#include <QLineEdit>

void createDialogs(TMainForm*) {}

void TMainForm::connectDocumentHandlers()
{
    connectInvoiceHandlers();
    connectPricingHandlers();
}

void TMainForm::ConvertDataBase() {}

void TMainForm::N4Click() {}
