// The buyers editor's button and the two documents printed from the invoices tab: the consignment note and the
// pricing sheet.

#include "app/MainContext.h"
#include "app/documents/ClientForm.h"
#include "app/documents/ConsignmentNote.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/InvoicesTab.h"
#include "app/documents/PricingSheet.h"
#include "app/shell/ServiceTab.h"
#include "platform/core/Database.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"

// The buyers form is created on the first click and reused after that.
void ServiceTab::BitBtn1Click()
{
    if (!ctx.dialogs.ClientInfoForm)
        ctx.dialogs.ClientInfoForm = new TClientInfoForm(&ctx.mainWindow(), ctx.resources());
    ctx.dialogs.ClientInfoForm->exec();
}

// An empty grid gives a null doc. In the list with no current row, row 0 is used.
InvoiceKey InvoicesTab::printedInvoice() const
{
    if (NakladnyeTableEh->rowCount() == 0)
        return {};
    if (ctx.BillOpened)
        return billLineInvoice();
    return listedInvoice(std::max(0, NakladnyeTableEh->currentRow()));
}

void InvoicesTab::BillPrintButtonClick()
{
    if (!ctx.DataBase)
        return;
    const InvoiceKey invoice = printedInvoice();
    // A null doc (an empty grid, or a list row whose number is Null) prints nothing.
    if (invoice.doc.isNull())
        return;
    const InstallSettings install(ctx.paths.exeDir);
    const consignment::SupplierTexts texts{install.value(installini::kSupplierOkpoCode),
                                           install.value(installini::kSupplierFooterLine)};
    // The buyer is the client chosen in the config file, or 0 when there is no config file.
    const ReportDocument note = consignment::build(
        invoicedocs::readInvoice(*ctx.DataBase, invoice, ctx.ConfigFile ? buyers::chosenClient(*ctx.ConfigFile) : 0),
        texts);
    ReportPreview::showModal(note, &ctx.mainWindow());
}

void InvoicesTab::MarginPrintButtonClick()
{
    if (!ctx.DataBase)
        return;
    const InvoiceKey invoice = printedInvoice();
    if (invoice.doc.isNull())
        return;
    // Printed from the list, the invoice is opened first, so that the grid shows the lines that are priced.
    if (!ctx.BillOpened)
        NakladnyeTableEhDblClick();
    // NakladnyeTableEhDblClick opens the same row that printedInvoice read, max(0, currentRow), so
    // the sheet and the grid show one invoice.
    const ReportDocument sheet = pricingsheet::build(
        invoicedocs::readInvoice(*ctx.DataBase, invoice, ctx.ConfigFile ? buyers::chosenClient(*ctx.ConfigFile) : 0));
    ReportPreview::showModal(sheet, &ctx.mainWindow());
}
