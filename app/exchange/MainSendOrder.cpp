// The main window's order sending and re-sending. The order file is uploaded first; the archive and the
// current order change only once the server holds the whole file.

#include "app/Main.h"

#include "app/exchange/Connection.h"
#include "app/exchange/OrderFile.h"
#include "app/exchange/Questions.h"
#include "app/exchange/ServerNames.h"
#include "app/shell/Attention.h"
#include "platform/gui/Application.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <exception>

namespace
{

const QString kSendFailed =
    QStringLiteral("Отправка не удалась.Проверьте Интеренет соединение и попробуйте отправить заказ снова");
const QString kSendEvent = QStringLiteral("Отправка заказа");

QString sftpFailure(const SftpError& e)
{
    return QStringLiteral("Sftp connection failed with message [") + e.text() + QStringLiteral("]");
}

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

// An upload and the size the server then reports for the file; -1 when the upload failed or no size came.
struct Upload {
    bool stored = false;
    qint64 remoteSize = -1;
};

Upload uploadOverFtp(FtpSession& ftp, const QString& local, const QString& remote)
{
    Upload result;
    ftp.changeDir(QStringLiteral("/"));
    result.stored = ftp.put(local, remote);
    if (result.stored)
        result.remoteSize = ftp.size(remote).value_or(-1);
    return result;
}

Upload uploadOverSftp(SftpSession& sftp, const QString& local, const QString& remote)
{
    Upload result;
    try {
        sftp.upload(local, remote, SftpClient::UploadMode::Overwrite);
        result.stored = true;
        result.remoteSize = sftp.attributes(remote).size;
    } catch (const SftpError& e) {
        showMessage(sftpFailure(e));
    }
    return result;
}

// A file the server must not pick up: removed on a best-effort basis, since the connection may be gone.
void removeRemote(bool sftp, FtpSession& ftp, SftpSession& sftpSession, const QString& remote)
{
    if (!sftp) {
        ftp.remove(remote);
        return;
    }
    try {
        if (sftpSession.isOpen())
            sftpSession.remove(remote);
    } catch (const SftpError&) {
    }
}

} // namespace

int TMainForm::GetFileSizes(const QString& FileName) const
{
    return orderfile::GetFileSizes(FileName);
}

void TMainForm::SendOrderButtonClick()
{
    if (!AttentionForm)
        AttentionForm = new TAttentionForm(this);
    TAttentionForm& attention = *AttentionForm;
    attention.Accepted = 0;
    if (!questions::askYesNo(this, QStringLiteral("Текущий заказ будет отправлен! Продолжить?")))
        return;
    const servernames::ClientCodes codes = servernames::readClientCodes(*DataBase);
    if (codes.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }

    ExchangeGuard guard(*this, SendOrderButton);
    if (!guard)
        return;
    struct AtEnd {
        TMainForm* form;
        ~AtEnd() { form->OperationProgress->setValue(0); }
    } atEnd{this};

    if (orderfile::currentOrderLines(*DataBase).empty()) {
        showMessage(QStringLiteral("Нет позиций для отправки!!!"));
        return;
    }
    setStatusText(QStringLiteral("Отправляем заказы..."));
    const QString guid = orderfile::createOrderGuid();

    const QStringList special = orderfile::specialItemNames(*DataBase);
    if (special.isEmpty())
        attention.Accepted = 1;
    else
        warn(attention, QStringLiteral("В заказе имеются особые позиции товара!!!"),
             QStringLiteral("Уточняйте иформацию у вашего менеджера"), QStringLiteral("Список особых позиций ниже"),
             special);
    if (attention.Accepted == 0)
        return;
    const QStringList bad = orderfile::badQuantityNames(*DataBase);
    if (!bad.isEmpty()) {
        warn(attention, QStringLiteral("В заказе имеются позиции без указанного количества!!!"),
             QStringLiteral("Ваш заказ не был отправлен"), QStringLiteral("Список ошибочных позиций ниже"), bad);
        return;
    }

    const bool sftp = SFTPCheckBox->isChecked();
    const auto disconnect = [&] {
        if (sftp)
            SFTPClient->close();
        else
            FtpClientWWW->quit();
    };
    if (!(sftp ? PrepareSFTPConnection() : PrepareConnection())) {
        disconnect();
        showMessage(QStringLiteral("Обмен завершен"));
        return;
    }
    if (sftp && !SFTPClient->isOpen())
        return;
    if (!sftp) {
        if (!FtpClientWWW->isConnected()) {
            showMessage(FtpClientWWW->errorText());
            return;
        }
        setStatusText(QStringLiteral("Отправляем заказы..."));
    }

    const orderfile::SentOrder order = orderfile::buildOrderFile(
        *DataBase, paths.workDir, codes.fileId(), MoreInfoMemo->toPlainText(), QDateTime::currentDateTime(), guid);
    const QString remote = sftp ? sftp_home + StrFromANSI(order.fileName) : order.fileName;
    const Upload upload = sftp ? uploadOverSftp(*SFTPClient, order.filePath, remote)
                               : uploadOverFtp(*FtpClientWWW, order.filePath, remote);

    if (!upload.stored || upload.remoteSize != order.size) {
        removeRemote(sftp, *FtpClientWWW, *SFTPClient, remote);
        QFile::remove(order.filePath);
        showMessage(kSendFailed);
        if (!sftp)
            Log(kSendEvent, QStringLiteral("Отправка не удалась"));
        return;
    }

    QFile::remove(order.filePath);
    if (!sftp)
        Log(kSendEvent, QStringLiteral("отправлено успешно"));
    try {
        orderfile::commitSentOrder(*DataBase, order);
    } catch (...) {
        // An order the archive does not know must not be processed by the wholesaler either.
        if (!sftp)
            FtpClientWWW->changeDir(QStringLiteral("/"));
        removeRemote(sftp, *FtpClientWWW, *SFTPClient, remote);
        throw;
    }
    Log(kSendEvent, QStringLiteral("Добавление заказа в БД успешно"));
    MoreInfoMemo->clear();
    Order(QStringLiteral("0"));
    disconnect();
    showMessage(QStringLiteral("Обмен завершен"));
}

void TMainForm::ReSendOrderButtonClick()
{
    if (!questions::askYesNo(this, QStringLiteral("Вы действительно хотите повторно отправить текущий заказ?")))
        return;
    const QString number = currentArchivedOrder();
    if (!orderListHasRows() || number.isEmpty())
        return;
    // One exchange at a time; the re-sending has no button of its own to disable.
    ExchangeGuard guard(*this, nullptr);
    if (!guard)
        return;
    const QDateTime moment = QDateTime::currentDateTime();
    const QString fileId = servernames::readClientCodes(*DataBase).fileId();

    const bool sftp = SFTPCheckBox->isChecked();
    if (sftp) {
        if (!PrepareSFTPConnection() || !SFTPClient->isOpen())
            return;
    } else if (!PrepareConnection() || !FtpClientWWW->isConnected()) {
        return;
    }
    const auto disconnect = [&] {
        if (sftp)
            SFTPClient->close();
        else
            FtpClientWWW->quit();
    };

    const orderfile::ResentOrder resent =
        orderfile::buildResendFile(*DataBase, number.toLongLong(), paths.workDir, fileId, moment);
    // Relative to the SFTP login directory, not below sftp_home.
    const QString remote = sftp ? QStringLiteral("./") + StrFromANSI(resent.fileName) : resent.fileName;
    const Upload upload = sftp ? uploadOverSftp(*SFTPClient, resent.filePath, remote)
                               : uploadOverFtp(*FtpClientWWW, resent.filePath, remote);
    QFile::remove(resent.filePath);
    if (!upload.stored || upload.remoteSize != resent.size) {
        removeRemote(sftp, *FtpClientWWW, *SFTPClient, remote);
        disconnect();
        showMessage(kSendFailed);
        return;
    }
    orderfile::markRepeated(*DataBase, number.toLongLong(), resent.status);
    disconnect();
    OrderBase();
    showMessage(QStringLiteral("Заявка отправлена!!!"));
}
