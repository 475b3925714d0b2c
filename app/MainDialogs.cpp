// The dialogs that live beside the main window: those that come with the window itself, those the program's entry
// has made after it, and the exports' file dialog.

#include "app/Main.h"
#include "app/documents/ArchiveCen.h"
#include "app/documents/CenCount.h"
#include "app/documents/ClientForm.h"
#include "app/documents/InputCen.h"
#include "app/documents/Progress.h"
#include "app/exchange/ProcessCert.h"
#include "app/shell/Attention.h"
#include "app/shell/ChangeQnt.h"
#include "app/shell/LoadOrder.h"
#include "app/shell/Order.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"
#include "platform/transfer/HttpClient.h"

#include <QFileDialog>
#include <algorithm>

namespace
{

// "text|mask|text|mask" as the dialog's name filters; a last text without its mask is dropped.
QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]));
    return filters;
}

} // namespace

void TMainForm::createWindowDialogs()
{
    dialogs.Arhive = new TArhive(this, resources(), [this] { return invoices_->billLineValue(QStringLiteral("Код")); });
    dialogs.ProgressSertForm = new TProgressSertForm(this);
    HttpCli = std::make_shared<HttpClient>();
    dialogs.Arhive->ArhiveGrid->model()->setFormatter(QStringLiteral("Дата"), isoDateFormat());
    dialogs.InputForm = new TInputForm(this);
    dialogs.CenCountForm = new TCenCountForm(this);
}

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

void TMainForm::createImportDialogs()
{
    if (importDialogsCreated)
        return;
    importDialogsCreated = true;
    if (!dialogs.LoadOrderForm) {
        TLoadOrderForm::Hooks hooks;
        hooks.loadedIntoOrder = [this] {
            price_->Order(QStringLiteral("0"));
            if (dialogs.OrderForm)
                dialogs.OrderForm->show();
        };
        hooks.chooseQuantity = [this] {
            if (dialogs.ChangeQntForm)
                dialogs.ChangeQntForm->exec();
        };
        dialogs.LoadOrderForm = new TLoadOrderForm(this, resources(), std::move(hooks));
    }
    if (!dialogs.ChangeQntForm)
        dialogs.ChangeQntForm = new TChangeQntForm(this, *dialogs.LoadOrderForm);
    orders_->connectImport();
    price_->connectStagedImport();
}

bool TMainForm::executeSaveDialog(const QString& filter, QString& fileName)
{
    if (!dialogs.SaveDialog1) {
        fileDialog(dialogs.SaveDialog1, this, "SaveDialog1", true);
        dialogs.SaveDialog1->setFileMode(QFileDialog::AnyFile);
        // The file written is the chosen name with an extension appended, not the chosen name itself.
        dialogs.SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    }
    dialogs.SaveDialog1->setNameFilters(nameFilters(filter));
    // The entries are chosen by their place in the dialog's own list: the dialog keeps its filters with blanks
    // collapsed ("xls  (*.xls)" becomes "xls (*.xls)"), so the texts given to it would match none of them.
    const QStringList shown = dialogs.SaveDialog1->nameFilters();
    if (!shown.isEmpty())
        dialogs.SaveDialog1->selectNameFilter(shown[std::clamp(saveDialogFilterIndex, 1, int(shown.size())) - 1]);
    dialogs.SaveDialog1->selectFile(fileName);
    if (dialogs.SaveDialog1->exec() != QDialog::Accepted)
        return false;
    fileName = dialogs.SaveDialog1->selectedFiles().value(0);
    const qsizetype chosen = shown.indexOf(dialogs.SaveDialog1->selectedNameFilter());
    if (chosen >= 0)
        saveDialogFilterIndex = int(chosen) + 1;
    return true;
}
