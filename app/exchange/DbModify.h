#pragma once

#include <QString>
#include <QStringList>

class IniFile;

// The server's list of one-shot database flags ("DbModify.abf"), acted on at the next start.
namespace dbmodify
{

// The [DataBase] keys the list may set; start-up acts on exactly these.
const QStringList& knownKeys();

// The known keys that the file's lines name (blanks around a line and the case of its letters do not matter),
// each once, in the order of their first line. Every other line is ignored, so that no text of the server
// becomes a key of the settings file. A file that cannot be read names none.
QStringList readDbModify(const QString& path);

// Sets [DataBase] <key> := 1 for each key the file names, then deletes the file. Returns the keys written.
QStringList applyDbModify(IniFile& config, const QString& path);

} // namespace dbmodify
