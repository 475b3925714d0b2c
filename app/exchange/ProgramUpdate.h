#pragma once

#include "app/exchange/Callbacks.h"

#include <QString>

class IniFile;
class Road;

// The hand-over to the updater over a connected road: the pending database changes from the server and a new
// updater when the server offers one and the operator agrees. Starting the updater is the caller's.
namespace programupdate
{

// The updater's file in the installation directory.
inline const QString kUpdater = QStringLiteral("Update.exe");

// Sets [DataBase] <line> := 1 in `config` for each line of the server's "DbModify.abf" (fetched into
// `workDir`), then offers the new updater; a taken updater replaces the installed one in `exeDir` only when
// complete. The road is closed when the updater was offered and accepted.
void HandOver(Road& road, IniFile& config, const QString& workDir, const QString& exeDir,
              const exchange::Callbacks& callbacks);

} // namespace programupdate
