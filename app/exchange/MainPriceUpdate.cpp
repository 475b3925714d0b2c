// The main window's price update: the version check, the choice and freshness of the price file, its download,
// the load into `price` and the stamp of the update on the server and in the settings file.

#include "app/Main.h"

#include "app/exchange/Connection.h"
#include "app/exchange/PriceList.h"
#include "app/exchange/Questions.h"
#include "app/exchange/RoadProgress.h"
#include "app/exchange/ServerNames.h"
#include "platform/core/CodePage.h"
#include "platform/core/Ini.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataGrid.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <limits>

namespace
{

const QString kPrice = QStringLiteral("Price");
const QString kPriceLastUpdate = QStringLiteral("PriceLastUpdate");
const QString kPriceStream = QStringLiteral("Price.abs");
const QString kPriceText = QStringLiteral("Price.txt");
const QString kVersionFile = QStringLiteral("version");

[[noreturn]] void refuse(const QString& text)
{
    throw pricelist::PriceError(text.toStdString());
}

bool writeLine(const QString& path, const QString& line)
{
    QSaveFile file(path);
    const QByteArray bytes = codepage::toCp1251(line) + "\r\n";
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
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
    const QString text = paths.inWorkDir(kPriceText);
    struct AtEnd {
        TMainForm* form;
        ~AtEnd() { form->OperationProgress->setValue(0); }
    } atEnd{this};
    pricelist::LoadPrice(*DataBase, text, settings.discount, settings.pharmacyMargin,
                         road::progressTo(OperationProgress));
    Order(QStringLiteral("0"));
    PriceTableEh->view()->viewport()->update();
    QCoreApplication::processEvents();
}

bool TMainForm::priceVersionOffersUpdate(bool sftp)
{
    const QString local = paths.inWorkDir(kVersionFile);
    bool fetched = false;
    if (sftp) {
        setStatusText(QStringLiteral("Проверка версии программы..."));
        try {
            if (SFTPClient->exists(sftp_home + QStringLiteral("update")) &&
                SFTPClient->exists(sftp_home + kVersionFile)) {
                SFTPClient->download(sftp_home + kVersionFile, local);
                fetched = true;
            }
        } catch (const SftpError&) {
            // A listed version file that cannot be read offers no update.
            fetched = false;
        }
    } else {
        FtpClientWWW->changeDir(QStringLiteral("/"));
        if (FtpClientWWW->size(QStringLiteral("update"))) {
            FtpClientWWW->changeDir(QStringLiteral("/"));
            if (FtpClientWWW->size(kVersionFile))
                fetched = FtpClientWWW->get(kVersionFile, local);
        }
    }
    if (!fetched)
        return false;
    const std::optional<QString> version = pricelist::readVersionLine(local);
    QFile::remove(local);
    return pricelist::offersUpdate(version, ProgramVersion);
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

    const servernames::ClientCodes codes = servernames::readClientCodes(*DataBase);
    if (codes.registrationCode.isEmpty()) {
        showMessage(QStringLiteral("Нет кода клиента"));
        return;
    }

    const bool sftp = SFTPCheckBox->isChecked();
    if (sftp) {
        if (!PrepareSFTPConnection())
            return;
        if (!SFTPClient->isOpen()) {
            finish = false;
            return;
        }
    } else {
        if (!PrepareConnection())
            return;
        if (!FtpClientWWW->isConnected()) {
            finish = false;
            return;
        }
    }
    const auto disconnect = [&] {
        if (sftp)
            SFTPClient->close();
        else
            FtpClientWWW->quit();
    };

    if (UpdateCheck->isChecked() && priceVersionOffersUpdate(sftp) &&
        questions::askYesNo(this, QStringLiteral("Вам необходимо обновить программу для продолжения работы, это "
                                                 "может занять несколько минут"))) {
        disconnect();
        finish = false;
        launchUpdater();
        return;
    }

    setStatusText(QStringLiteral("Загрузка прайс-листов..."));
    const QString lastUpdate = ConfigFile->readString(kPrice, kPriceLastUpdate, QString());
    const QString stream = paths.inWorkDir(kPriceStream);
    try {
        const QString priceFile = pricelist::priceFileName(pricelist::readPriceSettings(*DataBase).priceNumber);
        const QDate today = QDate::currentDate();
        QDate fileDate;
        qint64 serverSize = -1;
        SftpAttributes attributes;
        const QString remote = sftp ? sftp_home + StrFromANSI(priceFile) : priceFile;
        if (sftp) {
            try {
                attributes = SFTPClient->attributes(remote);
            } catch (const SftpError& e) {
                showMessage(QStringLiteral("Ошибка полчучения файла прайс-листа ") + e.text());
                enableExchangeButtons();
                finish = false;
                return;
            }
            if (!attributes.modified.isValid())
                refuse(QStringLiteral("Сервер не сообщил дату изменения файла прайс-листа ") + priceFile);
            fileDate = pricelist::modificationDate(attributes.modified);
            serverSize = attributes.size;
        } else {
            FtpClientWWW->changeDir(QStringLiteral("/"));
            serverSize = FtpClientWWW->size(priceFile).value_or(-1);
            QStringList features;
            FtpClientWWW->feat(features);
            FtpResponse.clear();
            FtpResponseFlag = true;
            QString facts;
            const bool listed = FtpClientWWW->mlst(priceFile, facts);
            FtpResponseFlag = false;
            if (!listed)
                refuse(QStringLiteral("Не удалось получить сведения о файле прайс-листа %1 на сервере: %2")
                           .arg(priceFile, FtpClientWWW->errorText()));
            fileDate = pricelist::mlstModifyDate(FtpResponse + QLatin1Char('\n') + facts);
        }
        if (!pricelist::isFresh(fileDate, today)) {
            showMessage(pricelist::staleMessage(today, fileDate));
            setStatusText(pricelist::staleStatus(lastUpdate));
            return;
        }

        if (sftp) {
            OperationProgress->setMaximum(100);
            try {
                SFTPClient->download(remote, stream);
            } catch (const SftpError& e) {
                QFile::remove(stream);
                showMessage(QStringLiteral("Ошибка полчучения файла прайс-листа ") + e.text());
                enableExchangeButtons();
                finish = false;
                return;
            }
        } else {
            OperationProgress->setMaximum(int(qBound<qint64>(0, serverSize, qint64(std::numeric_limits<int>::max()))));
            if (!FtpClientWWW->get(priceFile, stream)) {
                showMessage(QStringLiteral("Ошибка ") + FtpClientWWW->errorText());
                enableExchangeButtons();
                finish = false;
                return;
            }
        }
        try {
            pricelist::requireCompleteDownload(stream, serverSize);
        } catch (const pricelist::PriceError&) {
            QFile::remove(stream);
            throw;
        }

        setStatusText(QStringLiteral("Обрабатываем прайс-листы..."));
        const QString text = paths.inWorkDir(kPriceText);
        try {
            UnpackStream(stream, text);
        } catch (const pricelist::PriceError&) {
            QFile::remove(stream);
            throw;
        }
        QFile::remove(stream);
        LoadPrice(QString());
    } catch (const pricelist::PriceError& e) {
        setStatusText(pricelist::staleStatus(lastUpdate));
        showErrorBox(QStringLiteral("Прайс-лист не обновлен, прежний прайс-лист сохранен.\n") +
                     QString::fromUtf8(e.what()));
        return;
    }
    OperationProgress->setValue(0);

    const QString stamp = pricelist::updateStamp(QDateTime::currentDateTime());
    if (!sftp) {
        // The wholesaler's record of this client's updates; a stamp that does not arrive changes nothing here.
        const QString fileId = codes.fileId();
        if (servernames::isPlainName(fileId)) {
            const QString local = paths.inWorkDir(fileId);
            if (writeLine(local, stamp) && FtpClientWWW->changeDir(QStringLiteral("/ClientUpdates"))) {
                if (FtpClientWWW->size(fileId))
                    FtpClientWWW->append(local, fileId);
                else
                    FtpClientWWW->put(local, fileId);
            }
            QFile::remove(local);
        }
    }
    setStatusText(QStringLiteral("Ваш прайс обновлен на ") + stamp);
    ConfigFile->writeString(kPrice, kPriceLastUpdate, stamp);
    showMessage(QStringLiteral("Обмен с сервером завершен!"));
    GeneratePrice(QString());
    Log(QStringLiteral("Обновление Прайс-листа"), QStringLiteral("Обновлено успешно"));
    disconnect();
}
