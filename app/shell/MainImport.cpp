// The main window's order imports: the direct import of a text or Excel order ("Импорт" of the orders tab)
// and the staged import window ("Импорт заказа" of the price tab).

#include "app/Main.h"
#include "app/shell/LoadOrder.h"
#include "app/shell/Order.h"
#include "app/shell/OrderImport.h"
#include "app/shell/OrdersTab.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ServiceTab.h"
#include "platform/formats/XlsReader.h"
#include "platform/gui/Application.h"

#include <QDateTime>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

void PriceTab::connectStagedImport()
{
    connect(LoadOrderBtn, &QPushButton::clicked, this, [this] { runShowingErrors([this] { LoadOrderBtnClick(); }); });
}

void PriceTab::LoadOrderBtnClick()
{
    // The window may not exist. If it does, the same instance is shown and raised, so its grids
    // and state persist between openings.
    if (ctx.dialogs.LoadOrderForm) {
        ctx.dialogs.LoadOrderForm->show();
        ctx.dialogs.LoadOrderForm->raise();
    }
}

void OrdersTab::connectImport()
{
    // The default chooser is set only when none was given, so a replacement installed beforehand
    // stays in place.
    if (!chooseImportFile)
        chooseImportFile = [this] {
            return chosenFile(fileDialog(ctx.dialogs.OpenDialog1, &ctx.mainWindow(), "OpenDialog1"));
        };
    connect(ImportOrderButton, &QPushButton::clicked, this,
            [this] { runShowingErrors([this] { ImportOrderButtonClick(); }); });
}

void OrdersTab::ImportOrderButtonClick()
{
    const int format = ctx.serviceTab().importFormat();
    // Only format 0, which reads text lines, and format 2, which reads a sheet, are imported; any
    // other format leaves the button inert.
    if ((format != 0 && format != 2) || !ctx.DataBase || !chooseImportFile)
        return;
    const QString file = chooseImportFile();
    if (file.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();

    if (format == 0) {
        const QStringList lines = configline::readAnsiLines(file);
        // The import is stamped with the same time that importNote records below.
        orderimport::stamp(*ctx.DataBase, now);
        const int added = orderimport::addTextLines(*ctx.DataBase, lines);
        ctx.priceTab().Order(QStringLiteral("0"));
        // A file that gave no line (a wrong file, another format) is the operator's only copy of the order.
        if (added > 0)
            QFile::remove(file);
        ctx.priceTab().setOrderComment(orderimport::importNote(now));
    } else {
        orderimport::stamp(*ctx.DataBase, now);
        const xls::Sheet sheet = xls::readSheet(file, orderimport::kSheetColumns);
        ctx.setActiveTab(0);
        ctx.priceTab().setProgressMaximum(sheet.rows);
        int added = 0;
        {
            // The guard resets the price tab's progress even when addSheetRows throws.
            const auto reset = qScopeGuard([this] { ctx.priceTab().setProgress(0); });
            added =
                orderimport::addSheetRows(*ctx.DataBase, sheet, [this](int row) { ctx.priceTab().setProgress(row); });
        }
        if (added > 0)
            QFile::remove(file);
        ctx.priceTab().setGoodsDescription(orderimport::importNote(now));
        ctx.priceTab().Order(QStringLiteral("0"));
    }
    showMessage(QStringLiteral("Заявка импортированна!!!"));
    if (ctx.dialogs.OrderForm)
        ctx.dialogs.OrderForm->exec();
    // After the optional order dialog, the price list is regenerated with an empty argument.
    ctx.priceTab().GeneratePrice(QString());
}
