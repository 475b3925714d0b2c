// The price tab's price update: the connection, the sequence of app/exchange/PriceUpdate.h over the main
// road, and the window's side of it.

#include "app/MainContext.h"
#include "app/shell/ConfigLine.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ServiceTab.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/exchange/PriceList.h"
#include "app/exchange/PriceUpdate.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/WindowExchange.h"
#include "app/shell/ConfigIni.h"
#include "platform/core/Ini.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/transfer/Road.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <functional>

namespace
{

// The window's side of the update: the grid and current order after the load, the settings file's stamp.
priceupdate::Hooks priceHooks(PriceTab& tab, MainContext& ctx)
{
    priceupdate::Hooks hooks;
    hooks.priceLoaded = [&tab] {
        tab.Order(QStringLiteral("0"));
        tab.refreshGrid();
        QCoreApplication::processEvents();
    };
    hooks.recorded = [&ctx](const QString& stamp) {
        ctx.ConfigFile->writeString(configini::kPrice, configini::price::kPriceLastUpdate, stamp);
    };
    hooks.updated = [&tab] { tab.GeneratePrice(QString()); };
    return hooks;
}

} // namespace

void PriceTab::UnpackStream(const QString& Price, const QString& Destin)
{
    pricelist::UnpackStream(Price, Destin);
    QCoreApplication::processEvents();
}

void PriceTab::LoadPrice(const QString&)
{
    const pricelist::PriceSettings settings = pricelist::readPriceSettings(*ctx.DataBase);
    const auto atEnd = qScopeGuard([this] { setProgress(0); });
    pricelist::LoadPrice(*ctx.DataBase, ctx.paths.inWorkDir(QStringLiteral("Price.txt")), settings.discount,
                         settings.pharmacyMargin, progressSteps());
    Order(QStringLiteral("0"));
    refreshGrid();
    QCoreApplication::processEvents();
}

void PriceTab::PriceUpdateButtonClick()
{
    if (!ctx.DataBase)
        return; // the start left no database; its error box has told why
    QCoreApplication::processEvents();
    WindowExchange& ex = ctx.exchange();
    WindowExchange::ExchangeGuard guard(ex, PriceUpdateButton);
    if (!guard)
        return;
    // Every way out but the ones that hand over or end at once leaves the progress bar at 0 and the current
    // order rebuilt; an error of that work reaches the error box.
    auto finish = qScopeGuard([this] {
        runShowingErrors([this] {
            setProgress(0);
            Order(QStringLiteral("0"));
        });
    });
    priceupdate::Settings settings{
        servernames::readClientCodes(*ctx.DataBase), ctx.serviceTab().autoUpdateChosen(), configline::ProgramVersion,
        ctx.ConfigFile->readString(configini::kPrice, configini::price::kPriceLastUpdate, QString()),
        ctx.paths.workDir};
    if (settings.client.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    const exchange::OpenedRoad road = ex.mainRoads().open();
    if (!road)
        return road.unlinked() ? finish.dismiss() : void();
    const auto result =
        priceupdate::PriceUpdate(*road, *ctx.DataBase, settings, ex.exchangeCallbacks(), priceHooks(*this, ctx));
    if (result == priceupdate::Result::HandOver || result == priceupdate::Result::TransferFailed)
        finish.dismiss();
    if (result == priceupdate::Result::HandOver)
        ex.launchUpdater();
}
