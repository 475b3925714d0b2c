// The dialogs that live beside the main window, created at start-up, and the connection of the documents areas'
// handlers.

#include "app/Main.h"
#include "app/documents/ClientForm.h"
#include "app/documents/Progress.h"
#include "app/shell/Attention.h"
#include "app/shell/Order.h"

#include <QComboBox>
#include <QLineEdit>

// The dialogs that live beside the main window until the program ends; the main window's own areas create
// theirs (price archive, certificate progress, price and tag-count prompts) with the window.
void createDialogs(TMainForm* mainForm)
{
    if (!OrderForm)
        OrderForm = new TOrderForm(mainForm);
    mainForm->createImportDialogs();
    mainForm->createServiceDialogs();
    if (!ClientInfoForm)
        ClientInfoForm = new TClientInfoForm(mainForm);
    if (!ProgressForm)
        ProgressForm = new TProgressForm(mainForm);
    if (!AttentionForm)
        AttentionForm = new TAttentionForm(mainForm);
}

void TMainForm::connectDocumentHandlers()
{
    connectInvoiceHandlers();
    connectPricingHandlers();
    connectDocuments1Handlers();
    connectDocuments2Handlers();
    connectExportHandlers();
}
