/*
 * Runs one price update over a Road: an optional version check that can hand over to a program
 * update, then the price file's size and server date, a refusal when it is stale, the download of
 * the zlib stream, the size check, inflating to Price.txt and loading it into the database, and
 * finally the stamp and status. Way-specific texts and flags come from exchange::waysOf(road). A
 * RoadError while fetching becomes TransferFailed after the stream file is removed. A PriceError
 * anywhere in the load becomes Refused, with the old list kept. Only success closes the road and
 * returns Updated.
 */
#include "app/exchange/PriceUpdate.h"

#include "app/exchange/LoadedFiles.h"
#include "app/exchange/PriceList.h"
#include "app/exchange/RoadWays.h"
#include "platform/core/CodePage.h"
#include "platform/transfer/Road.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <limits>

namespace priceupdate
{

namespace
{

const QString kPriceStream = QStringLiteral("Price.abs");
const QString kPriceText = QStringLiteral("Price.txt");
const QString kVersionFile = QStringLiteral("version");

[[noreturn]] void refuse(const QString& text)
{
    throw pricelist::PriceError(text.toStdString());
}

// QSaveFile writes to path only on commit, so a failed open or short write leaves no partial file;
// the line goes out as Windows-1251 with CR LF.
bool writeLine(const QString& path, const QString& line)
{
    QSaveFile file(path);
    const QByteArray bytes = codepage::toCp1251(line) + "\r\n";
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The wholesaler's record of this client's updates (FTP only); a stamp that does not arrive changes nothing.
void sendStamp(Road& road, const QString& workDir, const QString& fileId, const QString& stamp)
{
    // Only an id that servernames::isPlainName accepts is used, both as the local file name and
    // under ClientUpdates/.
    if (!servernames::isPlainName(fileId))
        return;
    const QString local = QDir(workDir).filePath(fileId);
    const QString remote = QStringLiteral("ClientUpdates/") + fileId;
    if (writeLine(local, stamp)) {
        try {
            // Appends to an existing remote record and creates one otherwise; a RoadError from
            // either step is dropped.
            road.upload(local, remote, road.exists(remote) ? Road::UploadMode::Append : Road::UploadMode::Replace);
        } catch (const RoadError&) {
        }
    }
    // The local copy is removed whether or not it was written or uploaded.
    QFile::remove(local);
}

// The file's date on the server; PriceError when the server gives none. A road failure is raised as it is.
QDate serverDate(Road& road, const QString& priceFile)
{
    const exchange::RoadWays& ways = exchange::waysOf(road);
    QDateTime modified;
    try {
        modified = road.modified(priceFile);
    } catch (const RoadError& e) {
        // When the way says so, the failure is rethrown as a RoadError, which PriceUpdate turns
        // into TransferFailed; otherwise it becomes a PriceError, that is, a refusal.
        if (ways.priceDateFailureIsTransfer)
            throw;
        refuse(QStringLiteral("Не удалось получить сведения о файле прайс-листа %1 на сервере: %2")
                   .arg(priceFile, e.text()));
    }
    if (!modified.isValid())
        refuse(QString(ways.priceUndated).replace(QStringLiteral("%1"), priceFile));
    return pricelist::modificationDate(modified);
}

} // namespace

bool versionOffersUpdate(Road& road, const QString& workDir, const QString& programVersion,
                         const exchange::Callbacks& callbacks)
{
    const QString local = QDir(workDir).filePath(kVersionFile);
    if (const QString& status = exchange::waysOf(road).versionStatus; !status.isEmpty())
        callbacks.setStatus(status);
    try {
        // An update is offered only when the server lists both "update" and the version file.
        if (!road.exists(QStringLiteral("update")) || !road.exists(kVersionFile))
            return false;
        // A negative result is only logged as an unmeasured transfer; the downloaded file is still
        // read.
        if (road.download(kVersionFile, local) < 0)
            callbacks.logLine(QStringLiteral("Обновление Прайс-листа"), loadedfiles::unmeasuredNote(kVersionFile));
    } catch (const RoadError&) {
        // A listed version file that cannot be read offers no update.
        return false;
    }
    const std::optional<QString> version = pricelist::readVersionLine(local);
    // The local version file is removed before the result is decided, so each check downloads it
    // afresh.
    QFile::remove(local);
    return pricelist::offersUpdate(version, programVersion);
}

Result PriceUpdate(Road& road, SQLite::Database& database, const Settings& settings,
                   const exchange::Callbacks& callbacks, const Hooks& hooks, const QDateTime& now)
{
    // Hands over only when the check is on, the versions differ and the user agrees; the road is
    // closed first.
    if (settings.versionCheck && versionOffersUpdate(road, settings.workDir, settings.programVersion, callbacks) &&
        callbacks.ask(QStringLiteral("Вам необходимо обновить программу для продолжения работы, это может "
                                     "занять несколько минут"))) {
        road.close();
        return Result::HandOver;
    }

    callbacks.setStatus(QStringLiteral("Загрузка прайс-листов..."));
    const QDir dir(settings.workDir);
    const QString stream = dir.filePath(kPriceStream);
    const exchange::RoadWays& ways = exchange::waysOf(road);
    // An invalid `now` means the real current date; a valid one fixes the day the freshness test
    // uses.
    const QDate today = now.isValid() ? now.date() : QDate::currentDate();
    // Removes any partial stream before reporting, so no stale Price.abs is left behind.
    const auto transferFailed = [&](const QString& text) {
        QFile::remove(stream);
        callbacks.say(text);
        callbacks.failedTransfer();
        return Result::TransferFailed;
    };
    try {
        const pricelist::PriceSettings price = pricelist::readPriceSettings(database);
        const QString priceFile = pricelist::priceFileName(price.priceNumber);
        qint64 serverSize = -1;
        QDate fileDate;
        try {
            serverSize = road.size(priceFile);
            fileDate = serverDate(road, priceFile);
        } catch (const RoadError& e) {
            return transferFailed(ways.priceFetchFailed + e.text());
        }
        // A file dated before today is not loaded; nothing is downloaded.
        if (!pricelist::isFresh(fileDate, today)) {
            callbacks.say(pricelist::staleMessage(today, fileDate));
            callbacks.setStatus(pricelist::staleStatus(settings.lastUpdate));
            return Result::Stale;
        }

        // In bytes, the bar's maximum is the server size clamped to int: -1 gives 0, 3 000 000 000
        // gives 2 147 483 647.
        callbacks.setProgress(0, ways.progressInBytes
                                     ? int(qBound<qint64>(0, serverSize, qint64(std::numeric_limits<int>::max())))
                                     : 100);
        try {
            road.download(priceFile, stream);
        } catch (const RoadSizeError& e) {
            // A size error from the road is a refusal with the old list kept, not a transfer
            // failure.
            refuse(e.describeAs(QStringLiteral("Файл прайс-листа"), QStringLiteral("файла прайс-листа")));
        } catch (const RoadError& e) {
            return transferFailed(ways.priceFetchFailed + e.text());
        }
        qint64 lines = -1;
        try {
            // An unknown server size (-1) never matches, so such a download is refused here.
            pricelist::requireCompleteDownload(stream, serverSize);
            callbacks.setStatus(QStringLiteral("Обрабатываем прайс-листы..."));
            lines = pricelist::UnpackStream(stream, dir.filePath(kPriceText));
        } catch (const pricelist::PriceError&) {
            // The stream is removed on a refusal too, then the error goes to the outer handler.
            QFile::remove(stream);
            throw;
        }
        QFile::remove(stream);
        // Resets the progress even when LoadPrice throws.
        const auto atEnd = qScopeGuard([&callbacks] { callbacks.setProgress(0); });
        // Passing UnpackStream's line count lets LoadPrice read the text only once.
        pricelist::LoadPrice(database, dir.filePath(kPriceText), price.discount, price.pharmacyMargin,
                             callbacks.progress, lines);
        if (hooks.priceLoaded)
            hooks.priceLoaded();
    } catch (const pricelist::PriceError& e) {
        callbacks.setStatus(pricelist::staleStatus(settings.lastUpdate));
        callbacks.showError(QStringLiteral("Прайс-лист не обновлен, прежний прайс-лист сохранен.\n") +
                            QString::fromUtf8(e.what()));
        return Result::Refused;
    }
    callbacks.setProgress(0);

    const QString stamp = pricelist::updateStamp(now.isValid() ? now : QDateTime::currentDateTime());
    // The stamp is sent only on ways that record it.
    if (ways.stampSent)
        sendStamp(road, settings.workDir, settings.client.fileId(), stamp);
    callbacks.setStatus(QStringLiteral("Ваш прайс обновлен на ") + stamp);
    if (hooks.recorded)
        hooks.recorded(stamp);
    callbacks.say(QStringLiteral("Обмен с сервером завершен!"));
    if (hooks.updated)
        hooks.updated();
    callbacks.logLine(QStringLiteral("Обновление Прайс-листа"), QStringLiteral("Обновлено успешно"));
    road.close();
    return Result::Updated;
}

} // namespace priceupdate
