/*
 * Walks the listed names and takes only those that takesInvoice accepts for the client. Each one
 * is downloaded into workDir, checked against the server's size, loaded by LoadBill, and then
 * deleted on the server when deletesInvoice allows it. A size or load failure is reported at once
 * and keeps the name. Download errors are collected and reported together after the loop.
 */
#include "app/exchange/InvoiceDownload.h"

#include "app/exchange/InvoiceLoader.h"
#include "app/exchange/RoadWays.h"
#include "platform/core/Database.h"
#include "platform/transfer/Road.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace invoicedownload
{

namespace
{

// Calls a callback only when it is set, since any Window member may be empty.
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
    QStringList failures;
    // The road's ways decide whether every event is logged or only those that the branch rule
    // selects.
    const bool fullyLogged = exchange::waysOf(road).invoicesFullyLogged;
    for (const QString& name : FileList) {
        if (!invoices::takesInvoice(name, client))
            continue;
        const QString local = servernames::localPath(workDir, name);

        // -1 means the size is unknown; it stays -1 when size() throws RoadSizeError, so the check
        // below refuses the file.
        qint64 serverSize = -1;
        try {
            road.download(name, local);
            serverSize = road.size(name);
        } catch (const RoadSizeError&) {
            QFile::remove(local); // nothing of it was taken: the size check below refuses it
        } catch (const RoadError& e) {
            // A name the server will not serve fails alone; the next one follows.
            QFile::remove(local);
            failures << name + QStringLiteral(": ") + e.text();
            outcome.kept << name;
            continue;
        }

        // A missing local file counts as -1, so it never equals a real server size. Likewise, a
        // server size of 1200 against a local size of 1190 is refused.
        const qint64 localSize = QFileInfo(local).exists() ? QFileInfo(local).size() : -1;
        if (serverSize < 0 || localSize != serverSize) {
            // A size mismatch is logged only for fully logged roads or branch clients, but the
            // message is shown every time.
            if (fullyLogged || client.isBranch())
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
            call(window.error, name + QStringLiteral(": ") + db::errorText(e));
            outcome.kept << name;
            continue;
        }
        outcome.loaded << name;

        // Deletion comes only after a successful load, so a file that failed to load is never lost
        // from the server.
        if (invoices::deletesInvoice(name, client, billDelete)) {
            try {
                road.remove(name);
            } catch (const RoadError& e) {
                // The copy left on the server is loaded again next time and replaces this one.
                call(window.message, QStringLiteral("Накладная %1 не удалена на сервере: %2").arg(name, e.text()));
            }
        }
        // The number logged is the size of the whole list, which includes other clients' names,
        // and this event is logged once for each loaded file.
        if (fullyLogged || !client.isBranch())
            call(window.log, kEvent,
                 QStringLiteral("Получено ") + QString::number(FileList.size()) + QStringLiteral(" накладных"));
        if (fullyLogged) {
            call(window.log, QStringLiteral("Загрузка накладных в базу"), QStringLiteral("Успешно"));
            call(window.log, QStringLiteral("Загрузка в базу документа накладной"), QStringLiteral("Успешно"));
        }
        // The local copy is removed only after loading; failure paths remove it earlier.
        QFile::remove(local);
        call(window.loaded);
    }
    if (!failures.isEmpty()) {
        call(window.message, kDownloadFailed + failures.join(QLatin1Char('\n')));
        window.failedTransfer();
        // `failed` counts only download errors; size and load failures appear only in `kept`.
        outcome.failed = int(failures.size());
    }
    return outcome;
}

} // namespace invoicedownload
