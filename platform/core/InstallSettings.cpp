/*
 * Keeps the installation's values in the "Install" section of Install.ini through a new IniFile on
 * each call, with password keys going through readSecret and writeSecret; splitHostPort separately
 * parses an address text into a host and a port.
 */
#include "platform/core/InstallSettings.h"

#include "platform/core/Ini.h"
#include "platform/core/Secrets.h"

#include <QDir>

namespace
{
const QString kSection = QStringLiteral("Install");
}

InstallSettings::InstallSettings(const QString& dir) : path_(QDir(dir).filePath(QString::fromLatin1(kFileName))) {}

QString InstallSettings::value(installini::Key key) const
{
    IniFile ini(path_);
    const QString name = installini::name(key);
    return installini::isSecret(key) ? ini.readSecret(kSection, name) : ini.readString(kSection, name, QString());
}

bool InstallSettings::isSet(installini::Key key) const
{
    // Reads the stored text as it is, without unprotecting it, so a password this user cannot
    // unprotect still counts as set.
    return !IniFile(path_).readString(kSection, installini::name(key), QString()).isEmpty();
}

bool InstallSettings::isUnreadable(installini::Key key) const
{
    // isSecret is tested first, so a plain key never opens the file.
    return installini::isSecret(key) &&
           !secrets::canUnprotect(IniFile(path_).readString(kSection, installini::name(key), QString()));
}

void InstallSettings::setValue(installini::Key key, const QString& value)
{
    IniFile ini(path_);
    if (installini::isSecret(key))
        ini.writeSecret(kSection, installini::name(key), value);
    else
        ini.writeString(kSection, installini::name(key), value);
}

namespace
{

// A port number from 1 to 65535, or 0.
int portOf(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : 0;
}

} // namespace

HostPort splitHostPort(const QString& text, int defaultPort)
{
    const QString t = text.trimmed();
    HostPort hp{t, defaultPort};
    // A bracketed IPv6 address: "[::1]:2121" gives "::1" and 2121, "[::1]" keeps the default port,
    // and "[::1]:x" stays whole as the host.
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            // A port that is no port keeps the whole text as the host, as below: the connection then fails naming it.
            const bool withPort = t.mid(close + 1).startsWith(QLatin1Char(':'));
            const int port = withPort ? portOf(t.mid(close + 2)) : 0;
            if (withPort && port == 0)
                return hp;
            hp.host = t.mid(1, close - 1);
            if (port > 0)
                hp.port = port;
        }
        return hp;
    }
    const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
    // Only a single colon, and not one at the start, separates a port: "host:21" splits, while
    // "::1" or ":21" stay whole with the default port.
    if (colon > 0 && t.indexOf(QLatin1Char(':')) == colon) {
        if (const int port = portOf(t.mid(colon + 1))) {
            hp.host = t.left(colon);
            hp.port = port;
        }
    }
    return hp;
}
