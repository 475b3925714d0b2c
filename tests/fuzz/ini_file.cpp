// The settings file (Config.ini) as the operator or another program may have left it: read and written, or,
// when it cannot be decoded, refused with IniFile::ReadError and left as it was.
#include "FuzzSupport.h"
#include "platform/core/Ini.h"
#include "platform/core/Secrets.h"

#include <QFile>

namespace
{

void readAndWrite(IniFile& ini)
{
    const QString section = QStringLiteral("Connection");
    ini.readString(section, QStringLiteral("SFTP"), QString());
    ini.readInteger(QStringLiteral("Version"), QStringLiteral("ConfigVesion"), 0);
    ini.readBool(section, QStringLiteral("DirectConnection"), true);
    ini.readSecret(section, QStringLiteral("DirectServerPassword"));
    ini.hasKey(QStringLiteral("price"), QStringLiteral("pricelastupdate"));

    // A write is read back as written, whatever the file held around it.
    ini.writeString(QStringLiteral("Price"), QStringLiteral("PriceLastUpdate"), QStringLiteral("16.12.2026 10:00"));
    fuzz::require(ini.readString(QStringLiteral("price"), QStringLiteral("PRICELASTUPDATE"), QString()) ==
                      QStringLiteral("16.12.2026 10:00"),
                  "a written value reads back");
    ini.writeBool(section, QStringLiteral("SFTP"), true);
    fuzz::require(ini.readBool(section, QStringLiteral("sftp"), false), "a written Boolean reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::useFixedKey();
    const QString path = fuzz::writeInput(QStringLiteral("Config.ini"), data, size);
    IniFile ini(path);
    try {
        readAndWrite(ini);
    } catch (const IniFile::ReadError&) {
        QFile file(path);
        fuzz::require(file.open(QIODevice::ReadOnly) && file.readAll() == fuzz::bytes(data, size),
                      "a file that cannot be read stays as it was");
    }
    return 0;
}
