// The main window's price update: the connection, the sequence of app/exchange/PriceUpdate.h over the main
// road, and the window's side of it.

#include "app/Main.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/PriceList.h"
#include "app/exchange/PriceUpdate.h"
#include "app/exchange/RoadProgress.h"
#include "app/exchange/ServerNames.h"
#include "platform/core/Ini.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"
#include "platform/transfer/Road.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace
{

const QString kPrice = QStringLiteral("Price");
const QString kPriceLastUpdate = QStringLiteral("PriceLastUpdate");

} // namespace

void TMainForm::UnpackStream(const QString& Price, const QString& Destin)
{
    pricelist::UnpackStream(Price, Destin);
    QCoreApplication::processEvents();
}

void TMainForm::LoadPrice(const QString&)
{
    const pricelist::PriceSettings settings = pricelist::readPriceSettings(*DataBase);
    struct AtEnd {
        TMainForm* form;
        ~AtEnd() { form->OperationProgress->setValue(0); }
    } atEnd{this};
    pricelist::LoadPrice(*DataBase, paths.inWorkDir(QStringLiteral("Price.txt")), settings.discount,
                         settings.pharmacyMargin, road::progressTo(OperationProgress));
    Order(QStringLiteral("0"));
    PriceTableEh->view()->viewport()->update();
    QCoreApplication::processEvents();
}

void TMainForm::PriceUpdateButtonClick()
{
    QCoreApplication::processEvents();
    ExchangeGuard guard(*this, PriceUpdateButton);
    if (!guard)
        return;
    // Every way out but the ones that hand over or end at once leaves the progress bar at 0 and the current
    // order rebuilt.
    bool finish = true;
    struct Finish {
        TMainForm* form;
        bool& run;
        ~Finish()
        {
            if (run)
                runShowingErrors([this] {
                    form->OperationProgress->setValue(0);
                    form->Order(QStringLiteral("0"));
                });
        }
    } finishing{this, finish};

    priceupdate::Settings settings{servernames::readClientCodes(*DataBase), UpdateCheck->isChecked(), ProgramVersion,
                                   ConfigFile->readString(kPrice, kPriceLastUpdate, QString()), paths.workDir};
    if (settings.client.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    const bool sftp = SFTPCheckBox->isChecked();
    if (!(sftp ? PrepareSFTPConnection() : PrepareConnection()))
        return;
    if (!(sftp ? SFTPClient->isOpen() : FtpClientWWW->isConnected())) {
        finish = false;
        return;
    }
    priceupdate::Hooks hooks;
    hooks.priceLoaded = [this] {
        Order(QStringLiteral("0"));
        PriceTableEh->view()->viewport()->update();
        QCoreApplication::processEvents();
    };
    hooks.recorded = [this](const QString& stamp) { ConfigFile->writeString(kPrice, kPriceLastUpdate, stamp); };
    hooks.updated = [this] { GeneratePrice(QString()); };
    const auto result = priceupdate::PriceUpdate(*mainRoad(sftp), *DataBase, settings, exchangeCallbacks(), hooks);
    if (result == priceupdate::Result::HandOver || result == priceupdate::Result::TransferFailed)
        finish = false;
    if (result == priceupdate::Result::HandOver)
        launchUpdater();
}
