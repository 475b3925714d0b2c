#include "app/exchange/InvoiceDownload.h"

#include "app/exchange/Connection.h"
#include "app/exchange/InvoiceLoader.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace invoicedownload
{

void FtpRoad::download(const QString& name, const QString& localPath)
{
    if (!ftp_.get(QStringLiteral("/") + name, localPath))
        throw RoadError(ftp_.errorText());
}

qint64 FtpRoad::size(const QString& name)
{
    return ftp_.size(QStringLiteral("/") + name).value_or(-1);
}

void FtpRoad::remove(const QString& name)
{
    if (!ftp_.remove(QStringLiteral("/") + name))
        throw RoadError(ftp_.errorText());
}

void SftpRoad::download(const QString& name, const QString& localPath)
{
    try {
        sftp_.download(home_ + name, localPath);
    } catch (const SftpError& e) {
        throw RoadError(e.text());
    }
}

qint64 SftpRoad::size(const QString& name)
{
    try {
        return sftp_.attributes(home_ + name).size;
    } catch (const SftpError& e) {
        throw RoadError(e.text());
    }
}

void SftpRoad::remove(const QString& name)
{
    try {
        sftp_.remove(home_ + name);
    } catch (const SftpError& e) {
        throw RoadError(e.text());
    }
}

namespace
{

template <class F, class... Args> void call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

} // namespace

Outcome GetBill(SQLite::Database& database, const QStringList& FileList, const servernames::ClientCodes& client,
                bool billDelete, const QString& workDir, Road& road, const Window& window)
{
    Outcome outcome;
    const bool sftp = road.isSftp();
    for (const QString& name : FileList) {
        if (!invoices::takesInvoice(name, client))
            continue;
        const QString local = servernames::localPath(workDir, name);

        qint64 serverSize = -1;
        try {
            road.download(name, local);
            serverSize = road.size(name);
        } catch (const RoadError& e) {
            QFile::remove(local);
            call(window.message, kDownloadFailed + e.text());
            call(window.downloadFailed);
            outcome.stopped = true;
            return outcome;
        }

        const qint64 localSize = QFileInfo(local).exists() ? QFileInfo(local).size() : -1;
        if (serverSize < 0 || localSize != serverSize) {
            if (!sftp || client.isBranch())
                call(window.log, kEvent, kSizeMismatch);
            call(window.message, kSizeMismatch);
            QFile::remove(local);
            outcome.kept << name;
            continue;
        }

        try {
            invoices::LoadBill(database, local, window.progress);
        } catch (const std::exception& e) {
            // Nothing of the file was written; the server keeps it for the next download.
            QFile::remove(local);
            call(window.progress, 0, 0);
            call(window.error, name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            outcome.kept << name;
            continue;
        }
        outcome.loaded << name;

        if (invoices::deletesInvoice(name, client, billDelete)) {
            try {
                road.remove(name);
            } catch (const RoadError& e) {
                // The copy left on the server is loaded again next time and replaces this one.
                call(window.message, QStringLiteral("Накладная %1 не удалена на сервере: %2").arg(name, e.text()));
            }
        }
        if (!sftp || !client.isBranch())
            call(window.log, kEvent,
                 QStringLiteral("Получено ") + QString::number(FileList.size()) + QStringLiteral(" накладных"));
        if (!sftp) {
            call(window.log, QStringLiteral("Загрузка накладных в базу"), QStringLiteral("Успешно"));
            call(window.log, QStringLiteral("Загрузка в базу документа накладной"), QStringLiteral("Успешно"));
        }
        QFile::remove(local);
        call(window.loaded);
    }
    return outcome;
}

} // namespace invoicedownload
