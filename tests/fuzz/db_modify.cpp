// The server's list of one-shot database flags ("DbModify.abf") written to the settings file.
#include "FuzzSupport.h"
#include "app/exchange/DbModify.h"
#include "platform/core/Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString ini = fuzz::file(QStringLiteral("Config.ini"));
    // The file is removed first so that every input starts from an empty Config.ini, and a key set
    // by an earlier input cannot pass for this one.
    QFile::remove(ini);
    IniFile config(ini);
    const QString path = fuzz::writeInput(QStringLiteral("DbModify.abf"), data, size);
    const QStringList written = dbmodify::applyDbModify(config, path);
    // An empty list checks nothing; each key reported must be known and must read back as true
    // under DataBase.
    for (const QString& key : written) {
        fuzz::require(dbmodify::knownKeys().contains(key), "only known keys are written");
        fuzz::require(config.readBool(QStringLiteral("DataBase"), key, false), "a named key is set");
    }
    return 0;
}
