/*
 * Maps each installini::Key to its name in the file through kNames, indexed by the key's value,
 * and builds the other lookups on that table: the list of every key, lookup by name ignoring case,
 * and which keys are secret, judged by a name ending in "Password".
 */
#include "platform/core/InstallIni.h"

#include <array>

namespace installini
{

namespace
{

// In the order of Key.
constexpr std::array<const char*, 20> kNames = {
    "DirectFtpHost",    "DirectSftpAddress",   "DirectServerUser",        "DirectServerPassword", "HostingFtpHost",
    "HostingFtpUser",   "HostingFtpPassword",  "HostingSftpHost",         "HostingSftpUser",      "HostingSftpPassword",
    "CertServiceHost",  "SupportRepeaterHost", "WebSiteAddress",          "SupportContacts",      "DeveloperName",
    "SupplierOkpoCode", "SupplierFooterLine",  "TitledPriceExportClient", "RegistrationCode",     "CodFilial",
};
// Ties the table's fixed size to the number of keys, counted through kCodFilial being the last of
// them.
static_assert(kNames.size() == std::size_t(kCodFilial) + 1, "a name for every key");

} // namespace

QString name(Key key)
{
    return QString::fromLatin1(kNames[std::size_t(key)]);
}

const QList<Key>& all()
{
    static const QList<Key> keys = [] {
        QList<Key> list;
        for (std::size_t i = 0; i < kNames.size(); ++i)
            list << Key(i);
        return list;
    }();
    return keys;
}

std::optional<Key> named(const QString& text)
{
    for (const Key key : all())
        if (name(key).compare(text, Qt::CaseInsensitive) == 0)
            return key;
    return std::nullopt;
}

bool isSecret(Key key)
{
    return name(key).endsWith(QLatin1String("Password"));
}

} // namespace installini
