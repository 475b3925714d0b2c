#pragma once

#include <QString>
#include <functional>

// The files of the installation directory that one update touches.
namespace update
{

inline const QString kClientName = QStringLiteral("Зельвано.exe");
inline const QString kOldClientName = QStringLiteral("Зельвано.exe.old");
inline const QString kDownloadName = QStringLiteral("Client.exe");
// Where the download lands until it is complete and checked.
inline const QString kPartialName = QStringLiteral("Client.exe.part");

// The message of a download of `received` bytes where the server's size is `expected`: "получен не полностью"
// only when fewer bytes came.
QString sizeMismatchMessage(qint64 received, qint64 expected);

// Accepts the finished download `kPartialName` when its size equals the server's (`expectedSize` >= 0):
// it becomes `kDownloadName`, executable. Otherwise it is removed and false returned with a message.
bool acceptDownload(const QString& dir, qint64 expectedSize, QString* message);

// Where the installed client waits while the new one is started: the last client known to start.
inline const QString kPreviousClientName = QStringLiteral("Зельвано.exe.prev");

// The single-instance lock the client takes when it runs: a new client holding it has shown that it works.
inline const QString kClientLock = QStringLiteral("zelvano_mutex");
// How long a new client that has not taken its lock must keep running to count as started.
inline constexpr int kStartPatienceMs = 5000;

// An update killed between moving the installed client aside and moving the new one in left no client: when
// `kClientName` is missing and `kPreviousClientName` exists, the latter is put back. Run first at every start of
// the updater, whatever the server then does. False when the client is still missing afterwards.
bool restoreClientLeftAside(const QString& dir);

// Starts the client at `clientPath`; false with a text that names the failure.
using StartClient = std::function<bool(const QString& clientPath, QString* error)>;

// Puts `kDownloadName` in place of the client and starts it. The installed client waits as
// `kPreviousClientName` until the new one has started; only then does it become `kOldClientName` (only the
// latest one is kept). When a move or the start fails, the installed client is put back, the new file removed,
// `kOldClientName` left as it was, and false returned with a message naming the failure. A client left aside
// by an update that was killed is put back first (in place of whatever that update had moved in).
bool swapInClient(const QString& dir, const StartClient& start, QString* message);

} // namespace update
