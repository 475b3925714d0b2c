// The main window's price update: the connection, the sequence of app/exchange/PriceUpdate.h over the main
// road, and the window's side of it.

#include "app/Main.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/exchange/PriceList.h"
#include "app/exchange/PriceUpdate.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/ConfigIni.h"
#include "platform/core/Ini.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/transfer/Road.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <functional>

namespace
{

// The window's side of the update: the grid and current order after the load, the settings file's stamp.
priceupdate::Hooks priceHooks(TMainForm& form)
{
    priceupdate::Hooks hooks;
    hooks.priceLoaded = [&form] {
        form.priceTab().Order(QStringLiteral("0"));
        form.priceTab().refreshGrid();
        QCoreApplication::processEvents();
    };
    hooks.recorded = [&form](const QString& stamp) {
        form.ConfigFile->writeString(configini::kPrice, configini::price::kPriceLastUpdate, stamp);
    };
    hooks.updated = [&form] { form.priceTab().GeneratePrice(QString()); };
    return hooks;
}

} // namespace

void TMainForm::UnpackStream(const QString& Price, const QString& Destin)
{
    pricelist::UnpackStream(Price, Destin);
    QCoreApplication::processEvents();
}

void TMainForm::LoadPrice(const QString&)
{
    const pricelist::PriceSettings settings = pricelist::readPriceSettings(*DataBase);
    const auto atEnd = qScopeGuard([this] { price_->setProgress(0); });
    pricelist::LoadPrice(*DataBase, paths.inWorkDir(QStringLiteral("Price.txt")), settings.discount,
                         settings.pharmacyMargin, price_->progressSteps());
    price_->Order(QStringLiteral("0"));
    price_->refreshGrid();
    QCoreApplication::processEvents();
}

void TMainForm::PriceUpdateButtonClick()
{
    QCoreApplication::processEvents();
    ExchangeGuard guard(*this, PriceTab::ExchangeButton::PriceUpdate);
    if (!guard)
        return;
    // Every way out but the ones that hand over or end at once leaves the progress bar at 0 and the current
    // order rebuilt; an error of that work reaches the error box.
    auto finish = qScopeGuard([this] {
        runShowingErrors([this] {
            price_->setProgress(0);
            price_->Order(QStringLiteral("0"));
        });
    });
    priceupdate::Settings settings{
        servernames::readClientCodes(*DataBase), service_->autoUpdateChosen(), ProgramVersion,
        ConfigFile->readString(configini::kPrice, configini::price::kPriceLastUpdate, QString()), paths.workDir};
    if (settings.client.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    const exchange::OpenedRoad road = mainRoads().open();
    if (!road)
        return road.unlinked() ? finish.dismiss() : void();
    const auto result = priceupdate::PriceUpdate(*road, *DataBase, settings, exchangeCallbacks(), priceHooks(*this));
    if (result == priceupdate::Result::HandOver || result == priceupdate::Result::TransferFailed)
        finish.dismiss();
    if (result == priceupdate::Result::HandOver)
        launchUpdater();
}
