// The main window's rejection download: the button "Отказы" fetches the client's rejection files from the
// server and appends them to `Rejection`.

#include "app/Main.h"

#include "app/exchange/Connection.h"
#include "app/exchange/RejectionLoader.h"
#include "app/exchange/RoadProgress.h"
#include "app/exchange/ServerNames.h"
#include "platform/gui/Application.h"

#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>

namespace
{

const QString kEvent = QStringLiteral("Получение отказов");
const QString kFetchFailed = QStringLiteral("Ошибка полчучения файла отказов ");
const QString kRejections = QStringLiteral("rejections");

QString summary(qsizetype listed)
{
    return QStringLiteral("Получено успешно ") + QString::number(listed) + QStringLiteral(" отказов");
}

} // namespace

void TMainForm::LoadRejection(const QString& FileName)
{
    struct AtEnd {
        TMainForm* form;
        ~AtEnd() { form->OperationProgress->setValue(0); }
    } atEnd{this};
    rejections::LoadRejection(*DataBase, FileName, road::progressTo(OperationProgress));
    Order(QStringLiteral("0"));
}

void TMainForm::GetRejectionButtonClick()
{
    const servernames::ClientCodes client = servernames::readClientCodes(*DataBase);
    if (client.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }
    ExchangeGuard guard(*this, GetRejectionButton);
    if (!guard)
        return;
    struct AtEnd {
        TMainForm* form;
        ~AtEnd() { form->setStatusText(QString()); }
    } atEnd{this};

    // A file whose rows are in the table is removed on the server; one that does not load stays there for
    // the next attempt. The local copy goes either way.
    const auto load = [this](const QString& local) {
        const bool loaded = runShowingErrors([&] { LoadRejection(local); });
        QFile::remove(local);
        return loaded;
    };
    const auto fetchFailed = [this](const QString& error) {
        showMessage(kFetchFailed + error);
        enableExchangeButtons();
    };

    if (SFTPCheckBox->isChecked()) {
        if (!PrepareSFTPConnection() || !SFTPClient->isOpen())
            return;
        setStatusText(QStringLiteral("Загрузка отказов..."));
        const QString dir = sftp_home + kRejections;
        const QStringList listed = SFTPClient->listDirectory(dir, rejections::rejectionMask(client));
        for (const QString& remoteName : listed) {
            const QString name = StrToANSI(remoteName);
            if (!servernames::isPlainName(name) || !rejections::takesRejection(name, client))
                continue;
            const QString remote = dir + QLatin1Char('/') + remoteName;
            const QString local = servernames::localPath(paths.workDir, name);
            try {
                SFTPClient->download(remote, local);
            } catch (const SftpError& e) {
                fetchFailed(e.text());
                return;
            }
            if (!load(local))
                continue;
            try {
                SFTPClient->remove(remote);
            } catch (const SftpError&) {
                // Its rows are in; the next download finds them there and removes the file then.
            }
        }
        OperationProgress->setValue(0);
        Log(kEvent, summary(listed.size()));
        SFTPClient->close();
        showMessage(QStringLiteral("Обмен завершен"));
        return;
    }

    if (!PrepareConnection())
        return;
    if (!FtpClientWWW->isConnected()) {
        showMessage(FtpClientWWW->errorText());
        return;
    }
    setStatusText(QStringLiteral("Загрузка отказов..."));
    QStringList listed;
    if (!FtpClientWWW->changeDir(QStringLiteral("/") + kRejections) ||
        !FtpClientWWW->list(rejections::rejectionMask(client), listed))
        listed.clear();
    for (const QString& name : std::as_const(listed)) {
        if (!servernames::isPlainName(name) || !rejections::takesRejection(name, client))
            continue;
        const QString local = servernames::localPath(paths.workDir, name);
        if (!FtpClientWWW->get(name, local)) {
            fetchFailed(FtpClientWWW->errorText());
            return;
        }
        if (load(local))
            FtpClientWWW->remove(name);
    }
    OperationProgress->setValue(0);
    FtpClientWWW->changeDir(QStringLiteral("/"));
    Log(kEvent, summary(listed.size()));
    FtpClientWWW->quit();
    showMessage(QStringLiteral("Обмен завершен"));
}
