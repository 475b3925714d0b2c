/*
 * Reads the server's one-shot flag file and keeps only the known [DataBase] keys it names, then
 * writes each of those keys as 1 into the settings and deletes the file. readDbModify does the
 * filtering, so that no other text from the server becomes a settings key.
 */
#include "app/exchange/DbModify.h"

#include "app/exchange/ServerNames.h"
#include "app/shell/ConfigIni.h"
#include "platform/core/Ini.h"

#include <QFile>

namespace dbmodify
{

const QStringList& knownKeys()
{
    static const QStringList keys = {QStringLiteral("ModifyPrice"), QStringLiteral("ModifyAnnouncement")};
    return keys;
}

QStringList readDbModify(const QString& path)
{
    QStringList lines;
    try {
        lines = servernames::readLines(path);
    } catch (const servernames::FileError&) {
        return {};
    }
    QStringList named;
    for (const QString& line : std::as_const(lines)) {
        const QString key = line.trimmed();
        for (const QString& known : knownKeys())
            if (key.compare(known, Qt::CaseInsensitive) == 0 && !named.contains(known))
                named.append(known);
    }
    return named;
}

QStringList applyDbModify(IniFile& config, const QString& path)
{
    QStringList keys = readDbModify(path);
    // Removal is attempted whatever was read, including nothing, so the flags act only once; its
    // result is not checked.
    QFile::remove(path);
    for (const QString& key : keys)
        config.writeInteger(configini::kDataBase, key, 1);
    return keys;
}

} // namespace dbmodify
