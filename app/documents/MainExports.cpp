// The export buttons of the main window: the chosen invoice ("Экспорт") and the price list ("Экспорт Прайса").

#include "app/Main.h"
#include "app/documents/Exports.h"
#include "app/documents/InvoiceKey.h"
#include "app/documents/Progress.h"
#include "app/shell/ConfigIni.h"
#include "app/shell/PriceTab.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"
#include "platform/core/Numbers.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridModel.h"

#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>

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
    if (!ctx.dialogs.ProgressForm)
        ctx.dialogs.ProgressForm = new TProgressForm(&ctx.mainWindow());
    // A failed export does not leave the window standing (it cannot be closed by hand).
    const auto closer = qScopeGuard([this] { ctx.dialogs.ProgressForm->hide(); });
    exports::Progress progress;
    progress.started = [this](int total) {
        ctx.dialogs.ProgressForm->begin(QStringLiteral("Экспорт данных"),
                                        QStringLiteral("Экспортируем данные, всего %1 записей").arg(total), total);
    };
    progress.advanced = [this](int record) { ctx.dialogs.ProgressForm->step(record); };
    exports::exportInvoice(*ctx.DataBase, invoice, ctx.saveDialogFilterIndex, fileName, progress);
}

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
    const bool titled = exports::isTitledPriceClient(
        *ctx.DataBase, InstallSettings(ctx.paths.exeDir).value(installini::kTitledPriceExportClient));
    exports::exportPrice(*ctx.DataBase, ctx.saveDialogFilterIndex, fileName, titled);
}
