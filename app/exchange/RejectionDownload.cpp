/*
 * takeRejections lists a server directory and keeps each distinct plain name that belongs to the
 * client. For each one it downloads the file, loads it through hooks.load, deletes the local copy,
 * and removes the server file once it is loaded. The hooks are consulted at every point where the
 * run may end. GetRejections wraps this for the button with status, log lines and the end of the
 * connection, and it stops at the first failed download.
 */
#include "app/exchange/RejectionDownload.h"

#include "app/exchange/LoadedFiles.h"
#include "app/exchange/RejectionLoader.h"
#include "platform/transfer/Road.h"

#include <QFile>

namespace rejectiondownload
{

namespace
{

bool stopped(const Hooks& hooks)
{
    // An empty hook means the caller never stops the run.
    return hooks.stopped && hooks.stopped();
}

} // namespace

Taken takeRejections(Road& road, const QString& dir, const QString& mask, const servernames::ClientCodes& client,
                     const QString& localDir, const Hooks& hooks)
{
    Taken taken;
    const QStringList listed = road.list(dir, mask);
    taken.listed = listed.size();
    QStringList names;
    // A name listed twice is kept once, so each file is fetched and loaded only once.
    for (const QString& name : listed)
        if (servernames::isPlainName(name) && rejections::takesRejection(name, client) && !names.contains(name))
            names << name;
    if (names.isEmpty())
        return taken;
    // The found hook is asked only once, and only when at least one of the client's files is
    // waiting.
    if (hooks.found && !hooks.found()) {
        taken.ended = true;
        return taken;
    }
    for (const QString& name : std::as_const(names)) {
        const QString remote = dir + QLatin1Char('/') + name;
        const QString local = servernames::localPath(localDir, name);
        try {
            if (road.download(remote, local) < 0)
                taken.unmeasured << name;
        } catch (const RoadStopped&) {
            taken.ended = true;
            return taken;
        } catch (const RoadError& e) {
            // A missing fetchFailed hook, like a stop, ends the run at the first failed download.
            if (stopped(hooks) || !hooks.fetchFailed || !hooks.fetchFailed(e)) {
                taken.ended = true;
                return taken;
            }
            continue; // it stays on the server for the next attempt
        }
        const bool loaded = hooks.load(local);
        // The local copy is deleted whether or not it loaded; a file that did not load stays on
        // the server.
        QFile::remove(local);
        if (stopped(hooks)) {
            taken.ended = true;
            return taken;
        }
        if (!loaded)
            continue; // it stays on the server for the next attempt
        // The file is counted before its removal, so one the server refuses to remove still counts
        // as loaded.
        ++taken.loaded;
        try {
            road.remove(remote);
        } catch (const RoadStopped&) {
            taken.ended = true;
            return taken;
        } catch (const RoadError&) {
            // Its rows are in; the next download finds the same bytes and only removes the file then.
            taken.unremoved << name;
        }
    }
    return taken;
}

void GetRejections(Road& road, const servernames::ClientCodes& client, const QString& workDir,
                   const exchange::Callbacks& callbacks, const std::function<bool(const QString&)>& load)
{
    callbacks.setStatus(QStringLiteral("Загрузка отказов..."));
    Hooks hooks;
    hooks.load = load;
    // This handler always returns false, so the first failed download shows its error, enables the
    // buttons and ends the run.
    hooks.fetchFailed = [&](const RoadError& e) {
        callbacks.say(QStringLiteral("Ошибка полчучения файла отказов ") + e.text());
        callbacks.failedTransfer();
        return false;
    };
    const Taken taken =
        takeRejections(road, QStringLiteral("rejections"), rejections::rejectionMask(client), client, workDir, hooks);
    for (const QString& name : taken.unmeasured)
        callbacks.logLine(QStringLiteral("Получение отказов"), loadedfiles::unmeasuredNote(name));
    // After an early end there is no summary line, and the road is left open for the caller.
    if (taken.ended)
        return;
    callbacks.setProgress(0);
    callbacks.logLine(QStringLiteral("Получение отказов"),
                      QStringLiteral("Получено успешно ") + QString::number(taken.loaded) + QStringLiteral(" отказов"));
    road.close();
    callbacks.say(QStringLiteral("Обмен завершен") + loadedfiles::unremovedNotice(taken.unremoved));
}

} // namespace rejectiondownload
