// The export buttons of the main window: the chosen invoice ("Экспорт") and the price list ("Экспорт Прайса").

#include "app/MainContext.h"
#include "app/documents/Exports.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/InvoicesTab.h"
#include "app/documents/Progress.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/PriceTab.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"

#include <QPushButton>
#include <QScopeGuard>

// With an invoice open, the key comes from the current line's hidden "doc" and "producer". In the
// list, it comes from the current row. With no current row, the key stays empty and the dialog
// starts with an empty file name.
void InvoicesTab::BillExportButtonClick()
{
    if (!ctx.DataBase || NakladnyeTableEh->rowCount() == 0)
        return;
    InvoiceKey invoice;
    if (ctx.BillOpened) {
        invoice = billLineInvoice();
    } else {
        const int row = NakladnyeTableEh->currentRow();
        if (row >= 0)
            invoice = listedInvoice(row);
    }
    QString fileName = invoice.doc;
    if (!ctx.executeSaveDialog(QString::fromUtf8(exports::kInvoiceFilter), fileName) || fileName.isEmpty())
        return;
    // The progress window is created on first export and kept for later ones.
    if (!ctx.dialogs.ProgressForm)
        ctx.dialogs.ProgressForm = new TProgressForm(&ctx.mainWindow());
    // A failed export does not leave the window standing (it cannot be closed by hand).
    const auto closer = qScopeGuard([this] { ctx.dialogs.ProgressForm->hide(); });
    // Every progress callback goes through the progress window, which knows the record total after
    // `started` and is moved forward by `advanced`.
    exports::Progress progress;
    progress.started = [this](int total) {
        ctx.dialogs.ProgressForm->begin(QStringLiteral("Экспорт данных"),
                                        QStringLiteral("Экспортируем данные, всего %1 записей").arg(total), total);
    };
    progress.advanced = [this](int record) { ctx.dialogs.ProgressForm->step(record); };
    // ctx.saveDialogFilterIndex, the filter left by the save dialog, is passed on to choose the
    // export's form.
    exports::exportInvoice(*ctx.DataBase, invoice, ctx.saveDialogFilterIndex, fileName, progress);
}

// The filter index (default 2) and the file name are restored from the config file before the
// dialog. They are written back even when the dialog is cancelled, because the write comes before
// the check.
void PriceTab::PriceExportButtonClick()
{
    ctx.saveDialogFilterIndex =
        ctx.ConfigFile->readInteger(configini::kSaveDialog, configini::savedialog::kFilterIndex, 2);
    QString fileName = ctx.ConfigFile->readString(configini::kSaveDialog, configini::savedialog::kFileName, QString());
    const bool confirmed = ctx.executeSaveDialog(QString::fromUtf8(exports::kPriceFilter), fileName);
    ctx.ConfigFile->writeInteger(configini::kSaveDialog, configini::savedialog::kFilterIndex,
                                 ctx.saveDialogFilterIndex);
    ctx.ConfigFile->writeString(configini::kSaveDialog, configini::savedialog::kFileName, fileName);
    if (!confirmed || fileName.isEmpty() || !ctx.DataBase)
        return;
    // The titled form is used when the install setting names a client that
    // exports::isTitledPriceClient accepts.
    const bool titled = exports::isTitledPriceClient(
        *ctx.DataBase, InstallSettings(ctx.paths.exeDir).value(installini::kTitledPriceExportClient));
    exports::exportPrice(*ctx.DataBase, ctx.saveDialogFilterIndex, fileName, titled);
}
