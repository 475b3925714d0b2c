// The price tab's invoice download: the connection, the listing on the main server (or the reserve one),
// and the files' download and load.

#include "app/MainContext.h"
#include "app/shell/PriceTab.h"
#include "app/shell/ServiceTab.h"

#include "app/exchange/Connection.h"
#include "app/exchange/InvoiceDownload.h"
#include "app/exchange/InvoiceLoader.h"
#include "app/exchange/LoadProgressBar.h"
#include "app/exchange/Questions.h"
#include "app/exchange/RoadOpening.h"
#include "app/exchange/RoadWays.h"
#include "app/exchange/ServerNames.h"
#include "app/exchange/WindowExchange.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace
{

// Used as the question when the road has no reserve way; the answer is not read, so either reply
// goes on to the final message.
const QString kNoInvoices = QStringLiteral("На сервере нет готовых накладных");
const QString kExchangeDone = QStringLiteral("Обмен завершен");

// The reserve server, when the main one has no invoices and the operator agrees. False when the reserve
// client could not be connected (its error was shown).
bool fromReserve(PriceTab& tab, MainContext& ctx, const QString& mask)
{
    // The notice is logged through the main client before the operator is asked about the reserve
    // server.
    WindowExchange& ex = ctx.exchange();
    ex.Log(*ex.FtpClientWWW, QString(), invoicedownload::kEvent,
           QStringLiteral("На сервере нет готовых накладных, смотрим на домашнем"));
    // Declining, or a failed PrepareConnection, returns true, so the caller still shows its
    // closing message. Only the unconnected reserve client below returns false and skips it.
    if (!questions::askYesNo(&ctx.mainWindow(),
                             QStringLiteral("На сервере нет готовых накладных, проверить на запасном?")) ||
        !ex.PrepareConnection(QStringLiteral("home")))
        return true;
    if (!ex.FtpClientHome->isConnected()) {
        showMessage(ex.FtpClientHome->errorText());
        return false;
    }
    // The reserve road wraps the home client. GetBill is handed that client, so its log lines and
    // its download go over the same session.
    FtpRoadOver<FtpSession> reserve(*ex.FtpClientHome);
    tab.GetBill(reserve.list(QString(), mask), ex.FtpClientHome);
    tab.setProgress(0);
    reserve.close();
    return true;
}

} // namespace

void PriceTab::GetBillButtonClick()
{
    // Checked before the codes are read, since readClientCodes dereferences the database.
    if (!ctx.DataBase)
        return; // the start left no database; its error box has told why
    const servernames::ClientCodes codes = servernames::readClientCodes(*ctx.DataBase);
    if (codes.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    WindowExchange& ex = ctx.exchange();
    WindowExchange::ExchangeGuard guard(ex, GetBillButton);
    if (!guard)
        return;
    // From here on, every return clears the status text, the early ones included.
    const auto clearStatus = qScopeGuard([this] { ctx.setStatusText(QString()); });

    const exchange::OpenedRoad road = ex.mainRoads().open(exchange::MainRoads::Loss::Told);
    if (!road)
        return;
    ctx.setStatusText(QStringLiteral("Загрузка накладных..."));
    const QString mask = invoices::invoiceMask(codes);
    const QStringList names = road->list(QString(), mask);
    // Three cases follow. Files are found and downloaded from the main road. There is no reserve
    // way, so the operator is only told. Otherwise the reserve server is tried.
    if (!names.isEmpty()) {
        GetBill(names, nullptr);
        setProgress(0);
        road->close();
    } else if (!exchange::waysOf(*road).invoiceReserve) {
        questions::askYesNo(&ctx.mainWindow(), kNoInvoices);
    } else if (!fromReserve(*this, ctx, mask)) {
        return;
    }
    // Reached after a download, after the no-invoice notice, or after the reserve step returned
    // true.
    showMessage(kExchangeDone);
}

void PriceTab::GetBill(const QStringList& FileList, FtpSession* ftp)
{
    const servernames::ClientCodes codes = servernames::readClientCodes(*ctx.DataBase);
    WindowExchange& ex = ctx.exchange();
    // With no session given, log lines go to the main client; with the reserve session, they go to
    // it.
    FtpSession& logClient = ftp ? *ftp : *ex.FtpClientWWW;

    invoicedownload::Window window;
    window.message = [](const QString& text) { showMessage(text); };
    window.error = [](const QString& text) { showErrorBox(text); };
    window.log = [&ex, &logClient](const QString& type, const QString& text) {
        ex.Log(logClient, QString(), type, text);
    };
    window.progress = progressSteps();
    // After each loaded file the progress bar is reset and the current order rebuilt. Processing
    // events lets the window repaint between files.
    window.loaded = [this] {
        setProgress(0);
        Order(QStringLiteral("0"));
        QCoreApplication::processEvents();
    };
    window.transferFailed = [this] { enableExchangeButtons(); };

    // A given session means the reserve server, carried over FTP; otherwise the road the main
    // roads have chosen is used.
    std::unique_ptr<Road> road;
    if (ftp)
        road = std::make_unique<FtpRoadOver<FtpSession>>(*ftp);
    else
        road = ex.mainRoads().chosen();
    invoicedownload::GetBill(*ctx.DataBase, FileList, codes, ctx.serviceTab().billDeleteChosen(), ctx.paths.workDir,
                             *road, window);
}
