// The dialogs that live beside the main window, created at start-up, and the connection of the documents areas'
// handlers.

#include "app/Main.h"
#include "app/documents/ClientForm.h"
#include "app/documents/Progress.h"
#include "app/shell/Attention.h"
#include "app/shell/Order.h"

#include <QComboBox>
#include <QLineEdit>

void TMainForm::createDialogs()
{
    if (!dialogs.OrderForm)
        createOrderForm();
    createImportDialogs();
    createServiceDialogs();
    if (!dialogs.ClientInfoForm)
        dialogs.ClientInfoForm = new TClientInfoForm(this, resources());
    if (!dialogs.ProgressForm)
        dialogs.ProgressForm = new TProgressForm(this);
    if (!dialogs.AttentionForm)
        dialogs.AttentionForm = new TAttentionForm(this);
}

TOrderForm* TMainForm::createOrderForm(std::function<qint64()> clock)
{
    dialogs.OrderForm = new TOrderForm(
        this, [this] { setActiveTab(0); }, std::move(clock));
    return dialogs.OrderForm;
}

void TMainForm::connectDocumentHandlers()
{
    connectInvoiceHandlers();
    connectPricingHandlers();
    connectDocuments2Handlers();
}
