#pragma once

#include <QString>

// The files of the installation directory that one update touches.
namespace update
{

inline const QString kClientName = QStringLiteral("Зельвано.exe");
inline const QString kOldClientName = QStringLiteral("Зельвано.exe.old");
inline const QString kDownloadName = QStringLiteral("Client.exe");
// Where the download lands until it is complete and checked.
inline const QString kPartialName = QStringLiteral("Client.exe.part");

// Accepts the finished download `kPartialName` when its size equals the server's (`expectedSize` >= 0):
// it becomes `kDownloadName`, executable. Otherwise it is removed and false returned with a message.
bool acceptDownload(const QString& dir, qint64 expectedSize, QString* message);

// Puts `kDownloadName` in place of the client: the previous client is kept as `kOldClientName` (only the
// latest one). Each move is checked; when one fails, the previous client is put back and false returned.
bool swapInClient(const QString& dir, QString* message);

} // namespace update
