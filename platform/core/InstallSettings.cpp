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
    return !IniFile(path_).readString(kSection, installini::name(key), QString()).isEmpty();
}

bool InstallSettings::isUnreadable(installini::Key key) const
{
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

HostPort splitHostPort(const QString& text, int defaultPort)
{
    const QString t = text.trimmed();
    HostPort hp{t, defaultPort};
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            hp.host = t.mid(1, close - 1);
            if (t.mid(close + 1).startsWith(QLatin1Char(':'))) {
                bool ok = false;
                const int port = t.mid(close + 2).toInt(&ok);
                if (ok)
                    hp.port = port;
            }
        }
        return hp;
    }
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && t.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const int port = t.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            hp.host = t.left(colon);
            hp.port = port;
        }
    }
    return hp;
}
