// The main window's invoice download: the connection, the listing on the main server (or the reserve one),
// and the files' download and load.

#include "app/Main.h"

#include "app/exchange/Connection.h"
#include "app/exchange/InvoiceDownload.h"
#include "app/exchange/InvoiceLoader.h"
#include "app/exchange/Questions.h"
#include "app/exchange/RoadProgress.h"
#include "platform/gui/Application.h"
#include "platform/transfer/Road.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

namespace
{

const QString kNoInvoices = QStringLiteral("На сервере нет готовых накладных");
const QString kExchangeDone = QStringLiteral("Обмен завершен");

QStringList listFtp(FtpSession& ftp, const QString& mask)
{
    QStringList names;
    // A server that lists nothing for the mask may answer with an error instead of an empty list.
    if (!ftp.list(mask, names))
        names.clear();
    return names;
}

} // namespace

void TMainForm::GetBillButtonClick()
{
    const servernames::ClientCodes codes = servernames::readClientCodes(*DataBase);
    if (codes.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    ExchangeGuard guard(*this, GetBillButton);
    if (!guard)
        return;
    struct ClearStatus {
        TMainForm* form;
        ~ClearStatus() { form->setStatusText(QString()); }
    } clearStatus{this};

    const QString mask = invoices::invoiceMask(codes);
    if (SFTPCheckBox->isChecked()) {
        if (!PrepareSFTPConnection() || !SFTPClient->isOpen())
            return;
        setStatusText(QStringLiteral("Загрузка накладных..."));
        const QStringList names =
            SFTPClient->listDirectory(CheckBox1->isChecked() ? QStringLiteral(".") : sftp_home, mask);
        if (!names.isEmpty()) {
            GetBill(names, nullptr);
            OperationProgress->setValue(0);
            SFTPClient->close();
        } else {
            questions::askYesNo(this, kNoInvoices);
        }
        showMessage(kExchangeDone);
        return;
    }

    if (!PrepareConnection(QString()))
        return;
    if (!FtpClientWWW->isConnected()) {
        showMessage(FtpClientWWW->errorText());
        return;
    }
    setStatusText(QStringLiteral("Загрузка накладных..."));
    const QStringList names = listFtp(*FtpClientWWW, mask);
    if (!names.isEmpty()) {
        GetBill(names, FtpClientWWW);
        OperationProgress->setValue(0);
        FtpClientWWW->quit();
    } else {
        Log(*FtpClientWWW, QString(), invoicedownload::kEvent,
            QStringLiteral("На сервере нет готовых накладных, смотрим на домашнем"));
        if (questions::askYesNo(this, QStringLiteral("На сервере нет готовых накладных, проверить на запасном?")) &&
            PrepareConnection(QStringLiteral("home"))) {
            if (!FtpClientHome->isConnected()) {
                showMessage(FtpClientHome->errorText());
                return;
            }
            GetBill(listFtp(*FtpClientHome, mask), FtpClientHome);
            OperationProgress->setValue(0);
            FtpClientHome->quit();
        }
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
    window.progress = road::progressTo(OperationProgress);
    window.loaded = [this] {
        OperationProgress->setValue(0);
        Order(QStringLiteral("0"));
        QCoreApplication::processEvents();
    };
    window.downloadFailed = [this] { enableExchangeButtons(); };

    std::unique_ptr<Road> road;
    if (ftp)
        road = std::make_unique<FtpRoadOver<FtpSession>>(*ftp);
    else
        road = mainRoad(true);
    invoicedownload::GetBill(*DataBase, FileList, codes, BillDeleteCheckBox->isChecked(), paths.workDir, *road, window);
}
