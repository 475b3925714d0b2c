// The main window's invoice download: the connection, the listing on the main server (or the reserve one),
// and the files' download and load.

#include "app/Main.h"

#include "app/exchange/Connection.h"
#include "app/exchange/InvoiceDownload.h"
#include "app/exchange/InvoiceLoader.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/exchange/Questions.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/RoadWays.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace
{

const QString kNoInvoices = QStringLiteral("На сервере нет готовых накладных");
const QString kExchangeDone = QStringLiteral("Обмен завершен");

// The reserve server, when the main one has no invoices and the operator agrees. False when the reserve
// client could not be connected (its error was shown).
bool fromReserve(TMainForm& form, const QString& mask)
{
    form.Log(*form.FtpClientWWW, QString(), invoicedownload::kEvent,
             QStringLiteral("На сервере нет готовых накладных, смотрим на домашнем"));
    if (!questions::askYesNo(&form, QStringLiteral("На сервере нет готовых накладных, проверить на запасном?")) ||
        !form.PrepareConnection(QStringLiteral("home")))
        return true;
    if (!form.FtpClientHome->isConnected()) {
        showMessage(form.FtpClientHome->errorText());
        return false;
    }
    FtpRoadOver<FtpSession> reserve(*form.FtpClientHome);
    form.GetBill(reserve.list(QString(), mask), form.FtpClientHome);
    form.priceTab().setProgress(0);
    reserve.close();
    return true;
}

} // namespace

void TMainForm::GetBillButtonClick()
{
    const servernames::ClientCodes codes = servernames::readClientCodes(*DataBase);
    if (codes.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    ExchangeGuard guard(*this, PriceTab::ExchangeButton::GetBill);
    if (!guard)
        return;
    const auto clearStatus = qScopeGuard([this] { setStatusText(QString()); });

    const exchange::OpenedRoad road = mainRoads().open(exchange::MainRoads::Loss::Told);
    if (!road)
        return;
    setStatusText(QStringLiteral("Загрузка накладных..."));
    const QString mask = invoices::invoiceMask(codes);
    const QStringList names = road->list(QString(), mask);
    if (!names.isEmpty()) {
        GetBill(names, nullptr);
        price_->setProgress(0);
        road->close();
    } else if (!exchange::waysOf(*road).invoiceReserve) {
        questions::askYesNo(this, kNoInvoices);
    } else if (!fromReserve(*this, mask)) {
        return;
    }
    showMessage(kExchangeDone);
}

void TMainForm::GetBill(const QStringList& FileList, FtpSession* ftp)
{
    const servernames::ClientCodes codes = servernames::readClientCodes(*DataBase);
    FtpSession& logClient = ftp ? *ftp : *FtpClientWWW;

    invoicedownload::Window window;
    window.message = [](const QString& text) { showMessage(text); };
    window.error = [](const QString& text) { showErrorBox(text); };
    window.log = [this, &logClient](const QString& type, const QString& text) {
        Log(logClient, QString(), type, text);
    };
    window.progress = price_->progressSteps();
    window.loaded = [this] {
        price_->setProgress(0);
        price_->Order(QStringLiteral("0"));
        QCoreApplication::processEvents();
    };
    window.transferFailed = [this] { enableExchangeButtons(); };

    std::unique_ptr<Road> road;
    if (ftp)
        road = std::make_unique<FtpRoadOver<FtpSession>>(*ftp);
    else
        road = mainRoads().chosen();
    invoicedownload::GetBill(*DataBase, FileList, codes, service_->billDeleteChosen(), paths.workDir, *road, window);
}
