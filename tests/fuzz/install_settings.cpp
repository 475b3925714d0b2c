// The installation's settings file (Install.ini) as the settings tool or a hand left it, and the server
// addresses in it ("host", "host:port", "[v6]:port"): every known key reads; an address's port is 1 to 65535 or
// the default, and a host and port written back as an address read as the same. A file that cannot be decoded
// raises IniFile::ReadError for every key.
#include "FuzzSupport.h"
#include "platform/core/Ini.h"
#include "platform/core/InstallSettings.h"

#include <QDir>

namespace
{

void checkAddress(const QString& text)
{
    for (const int defaultPort : {21, 22}) {
        const HostPort hp = splitHostPort(text, defaultPort);
        fuzz::require(hp.port == defaultPort || (hp.port > 0 && hp.port < 65536), "a port is a port");
        if (hp.host.isEmpty() || hp.host.startsWith(u'[') || hp.host.contains(u']') || hp.host != hp.host.trimmed())
            continue;
        const QString written = hp.host.contains(u':') ? u'[' + hp.host + QStringLiteral("]:") : hp.host + u':';
        const HostPort again = splitHostPort(written + QString::number(hp.port), defaultPort);
        fuzz::require(again.host == hp.host && again.port == hp.port, "an address written back reads the same");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::useFixedKey();
    fuzz::writeInput(QString::fromLatin1(InstallSettings::kFileName), data, size);
    const InstallSettings settings(fuzz::scratch().path());
    try {
        for (const installini::Key key : installini::all()) {
            const QString value = settings.value(key);
            settings.isSet(key);
            settings.isUnreadable(key);
            const QString name = installini::name(key);
            if (name.endsWith(QLatin1String("Host")) || name.endsWith(QLatin1String("Address")))
                checkAddress(value);
        }
    } catch (const IniFile::ReadError&) {
        // A file that cannot be decoded is refused for every key, never read as empty.
        bool refused = false;
        try {
            settings.value(installini::all().constLast());
        } catch (const IniFile::ReadError&) {
            refused = true;
        }
        fuzz::require(refused, "a file that cannot be decoded is refused for every key");
    }
    // The address on its own, as typed into the connection settings.
    checkAddress(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
