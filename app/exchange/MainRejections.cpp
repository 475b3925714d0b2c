// The main window's rejection download: the button "Отказы" fetches the client's rejection files from the
// server and appends them to `Rejection`.

#include "app/Main.h"

#include "app/exchange/Callbacks.h"
#include "app/exchange/Connection.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/exchange/RejectionDownload.h"
#include "app/exchange/RejectionLoader.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/ServerNames.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

void TMainForm::LoadRejection(const QString& FileName)
{
    const auto atEnd = qScopeGuard([this] { price_->setProgress(0); });
    rejections::LoadRejection(*DataBase, FileName, price_->progressSteps());
    price_->Order(QStringLiteral("0"));
}

void TMainForm::GetRejectionButtonClick()
{
    const servernames::ClientCodes client = servernames::readClientCodes(*DataBase);
    if (client.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    ExchangeGuard guard(*this, PriceTab::ExchangeButton::GetRejection);
    if (!guard)
        return;
    const auto atEnd = qScopeGuard([this] { setStatusText(QString()); });

    const exchange::OpenedRoad road = mainRoads().open(exchange::MainRoads::Loss::Told);
    if (!road)
        return;
    // A file whose rows are in the table is removed on the server; one that does not load stays there for
    // the next attempt. The local copy goes either way.
    rejectiondownload::GetRejections(*road, client, paths.workDir, exchangeCallbacks(), [this](const QString& local) {
        return runShowingErrors([&] { LoadRejection(local); });
    });
}
