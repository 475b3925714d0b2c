#include "platform/core/InstallSettings.h"

#include "platform/core/Ini.h"
#include "platform/core/Secrets.h"

#include <QDir>

namespace
{
const QString kSection = QStringLiteral("Install");
}

InstallSettings::InstallSettings(const QString& dir) : path_(QDir(dir).filePath(QString::fromLatin1(kFileName))) {}

const QStringList& InstallSettings::knownKeys()
{
    static const QStringList keys = {
        QStringLiteral("DirectFtpHost"),      QStringLiteral("DirectSftpAddress"),
        QStringLiteral("DirectServerUser"),   QStringLiteral("DirectServerPassword"),
        QStringLiteral("HostingFtpHost"),     QStringLiteral("HostingFtpUser"),
        QStringLiteral("HostingFtpPassword"), QStringLiteral("HostingSftpHost"),
        QStringLiteral("HostingSftpUser"),    QStringLiteral("HostingSftpPassword"),
        QStringLiteral("CertServiceHost"),    QStringLiteral("SupportRepeaterHost"),
        QStringLiteral("WebSiteAddress"),     QStringLiteral("SupportContacts"),
        QStringLiteral("DeveloperName"),      QStringLiteral("SupplierOkpoCode"),
        QStringLiteral("SupplierFooterLine"), QStringLiteral("TitledPriceExportClient"),
        QStringLiteral("RegistrationCode"),   QStringLiteral("CodFilial"),
    };
    return keys;
}

bool InstallSettings::isKnown(const QString& key)
{
    return knownKeys().contains(key, Qt::CaseInsensitive);
}

bool InstallSettings::isSecret(const QString& key)
{
    return key.endsWith(QLatin1String("Password"), Qt::CaseInsensitive);
}

QString InstallSettings::value(const QString& key) const
{
    IniFile ini(path_);
    return isSecret(key) ? ini.readSecret(kSection, key) : ini.readString(kSection, key, QString());
}

bool InstallSettings::isSet(const QString& key) const
{
    return !IniFile(path_).readString(kSection, key, QString()).isEmpty();
}

bool InstallSettings::isUnreadable(const QString& key) const
{
    return isSecret(key) && !secrets::canUnprotect(IniFile(path_).readString(kSection, key, QString()));
}

void InstallSettings::setValue(const QString& key, const QString& value)
{
    IniFile ini(path_);
    if (isSecret(key))
        ini.writeSecret(kSection, key, value);
    else
        ini.writeString(kSection, key, value);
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
    if (colon > 0 && t.indexOf(QLatin1Char(':')) == colon) {
        if (const int port = portOf(t.mid(colon + 1))) {
            hp.host = t.left(colon);
            hp.port = port;
        }
    }
    return hp;
}
