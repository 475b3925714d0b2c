// The main window's order imports: the direct import of a text or Excel order ("Импорт" of the orders tab)
// and the staged import window ("Импорт заказа" of the price tab).

#include "app/Main.h"
#include "app/shell/LoadOrder.h"
#include "app/shell/Order.h"
#include "app/shell/OrderImport.h"
#include "app/shell/PriceTab.h"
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
    if (ctx.dialogs.LoadOrderForm) {
        ctx.dialogs.LoadOrderForm->show();
        ctx.dialogs.LoadOrderForm->raise();
    }
}

void TMainForm::ImportOrderButtonClick()
{
    const int format = service_->importFormat();
    if ((format != 0 && format != 2) || !DataBase || !chooseImportFile)
        return;
    const QString file = chooseImportFile();
    if (file.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();

    if (format == 0) {
        const QStringList lines = configline::readAnsiLines(file);
        orderimport::stamp(*DataBase, now);
        const int added = orderimport::addTextLines(*DataBase, lines);
        price_->Order(QStringLiteral("0"));
        // A file that gave no line (a wrong file, another format) is the operator's only copy of the order.
        if (added > 0)
            QFile::remove(file);
        price_->setOrderComment(orderimport::importNote(now));
    } else {
        orderimport::stamp(*DataBase, now);
        const xls::Sheet sheet = xls::readSheet(file, orderimport::kSheetColumns);
        setActiveTab(0);
        price_->setProgressMaximum(sheet.rows);
        int added = 0;
        {
            const auto reset = qScopeGuard([this] { price_->setProgress(0); });
            added = orderimport::addSheetRows(*DataBase, sheet, [this](int row) { price_->setProgress(row); });
        }
        if (added > 0)
            QFile::remove(file);
        price_->setGoodsDescription(orderimport::importNote(now));
        price_->Order(QStringLiteral("0"));
    }
    showMessage(QStringLiteral("Заявка импортированна!!!"));
    if (dialogs.OrderForm)
        dialogs.OrderForm->exec();
    price_->GeneratePrice(QString());
}
