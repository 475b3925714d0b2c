// The order sending of the price tab and the re-sending of the orders tab. The order file is uploaded first; the
// archive and the current order change only once the server holds the whole file.

#include "app/MainContext.h"
#include "app/shell/OrdersTab.h"
#include "app/shell/PriceTab.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/OrderFile.h"
#include "app/exchange/OrderSending.h"
#include "app/exchange/Questions.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/WindowExchange.h"
#include "app/shell/Attention.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <exception>

namespace
{

// Fills the warning dialog and shows it modally; the operator's choice stays in its Accepted.
void warn(TAttentionForm& dialog, const QString& line2, const QString& line3, const QString& line4,
          const QStringList& names)
{
    dialog.Label1->setText(QStringLiteral("Внимание!!!"));
    dialog.Label2->setText(line2);
    dialog.Label3->setText(line3);
    dialog.Label4->setText(line4);
    dialog.Memo1->clear();
    for (const QString& name : names)
        dialog.Memo1->appendPlainText(name);
    dialog.exec();
}

// Connects for the sending; a failed road (after its messages) when the sending cannot go on.
exchange::OpenedRoad connectToSend(WindowExchange& ex)
{
    exchange::OpenedRoad road = ex.mainRoads().open(exchange::MainRoads::Loss::Told);
    if (road.unprepared()) {
        road.endSession();
        showMessage(QStringLiteral("Обмен завершен"));
    }
    return road;
}

// The current order shown anew after an earlier sending was settled; `sent` after this one.
ordersending::Hooks sendingHooks(MainContext& ctx, std::function<void()> sent)
{
    ordersending::Hooks hooks;
    hooks.settled = [&ctx] { ctx.priceTab().Order(QStringLiteral("0")); };
    hooks.sent = std::move(sent);
    return hooks;
}

} // namespace

int PriceTab::GetFileSizes(const QString& FileName) const
{
    return orderfile::GetFileSizes(FileName);
}

void PriceTab::SendOrderButtonClick()
{
    if (!ctx.DataBase)
        return; // the start left no database; its error box has told why
    if (!ctx.dialogs.AttentionForm)
        ctx.dialogs.AttentionForm = new TAttentionForm(&ctx.mainWindow());
    TAttentionForm& attention = *ctx.dialogs.AttentionForm;
    attention.Accepted = 0;
    if (!questions::askYesNo(&ctx.mainWindow(), QStringLiteral("Текущий заказ будет отправлен! Продолжить?")))
        return;
    const servernames::ClientCodes codes = servernames::readClientCodes(*ctx.DataBase);
    if (codes.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    WindowExchange& ex = ctx.exchange();
    WindowExchange::ExchangeGuard guard(ex, SendOrderButton);
    if (!guard)
        return;
    const auto atEnd = qScopeGuard([this] { setProgress(0); });
    const exchange::Callbacks callbacks = ex.exchangeCallbacks();
    const auto warning = [&](const QString& line2, const QString& line3, const QString& line4,
                             const QStringList& names) {
        warn(attention, line2, line3, line4, names);
        return attention.Accepted != 0;
    };
    if (!ordersending::checkOrder(*ctx.DataBase, callbacks, warning))
        return;
    attention.Accepted = 1;
    const exchange::OpenedRoad road = connectToSend(ex);
    if (!road)
        return;
    ordersending::SendOrder(*road, *ctx.DataBase, ctx.paths.workDir, codes.fileId(), orderComment(), callbacks,
                            sendingHooks(ctx, [this] {
                                clearOrderComment();
                                Order(QStringLiteral("0"));
                            }));
}

void OrdersTab::ReSendOrderButtonClick()
{
    if (!questions::askYesNo(&ctx.mainWindow(),
                             QStringLiteral("Вы действительно хотите повторно отправить текущий заказ?")))
        return;
    const QString number = currentArchivedOrder();
    if (!orderListHasRows() || number.isEmpty())
        return;
    // One exchange at a time; the re-sending has no button of its own to disable.
    WindowExchange& ex = ctx.exchange();
    WindowExchange::ExchangeGuard guard(ex, nullptr);
    if (!guard)
        return;
    const QDateTime moment = QDateTime::currentDateTime();
    const QString fileId = servernames::readClientCodes(*ctx.DataBase).fileId();
    // Relative to the SFTP login directory, not below sftp_home.
    const exchange::OpenedRoad road = ex.mainRoads().open(exchange::MainRoads::Loss::Silent, QStringLiteral("./"));
    if (!road)
        return;
    ordersending::ReSendOrder(*road, *ctx.DataBase, number.toLongLong(), ctx.paths.workDir, fileId,
                              ex.exchangeCallbacks(), sendingHooks(ctx, [this] { OrderBase(); }), moment);
}
