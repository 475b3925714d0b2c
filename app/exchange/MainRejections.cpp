// The price tab's rejection download: the button "Отказы" fetches the client's rejection files from the
// server and appends them to `Rejection`.

#include "app/MainContext.h"
#include "app/shell/PriceTab.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/exchange/RejectionDownload.h"
#include "app/exchange/RejectionLoader.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/WindowExchange.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QScopeGuard>

void PriceTab::LoadRejection(const QString& FileName)
{
    const auto atEnd = qScopeGuard([this] { setProgress(0); });
    rejections::LoadRejection(*ctx.DataBase, FileName, progressSteps());
    Order(QStringLiteral("0"));
}

void PriceTab::GetRejectionButtonClick()
{
    if (!ctx.DataBase)
        return; // the start left no database; its error box has told why
    const servernames::ClientCodes client = servernames::readClientCodes(*ctx.DataBase);
    if (client.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    WindowExchange& ex = ctx.exchange();
    WindowExchange::ExchangeGuard guard(ex, GetRejectionButton);
    if (!guard)
        return;
    const auto atEnd = qScopeGuard([this] { ctx.setStatusText(QString()); });

    const exchange::OpenedRoad road = ex.mainRoads().open(exchange::MainRoads::Loss::Told);
    if (!road)
        return;
    // A file whose rows are in the table is removed on the server; one that does not load stays there for
    // the next attempt. The local copy goes either way.
    rejectiondownload::GetRejections(
        *road, client, ctx.paths.workDir, ex.exchangeCallbacks(),
        [this](const QString& local) { return runShowingErrors([&] { LoadRejection(local); }); });
}
