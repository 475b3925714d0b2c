#pragma once

#include <QList>
#include <QString>
#include <optional>

// The keys of the installation's file (Install.ini), named once for every reader and writer, as the settings
// file's are in app/shell/ConfigIni.h. InstallSettings reads and writes only these, so code cannot ask for a key
// outside them, and a key in the file that none of them names is ignored.
namespace installini
{

enum class Key {
    kDirectFtpHost,
    kDirectSftpAddress,
    kDirectServerUser,
    kDirectServerPassword,
    kHostingFtpHost,
    kHostingFtpUser,
    kHostingFtpPassword,
    kHostingSftpHost,
    kHostingSftpUser,
    kHostingSftpPassword,
    kCertServiceHost,
    kSupportRepeaterHost,
    kWebSiteAddress,
    kSupportContacts,
    kDeveloperName,
    kSupplierOkpoCode,
    kSupplierFooterLine,
    kTitledPriceExportClient,
    kRegistrationCode, // the pharmacy's client code, given with the installation
    kCodFilial,        // its branch code, given with it
};
using enum Key;

// The key's name in the file ("DirectFtpHost").
QString name(Key key);
// Every key, in the order above (the settings tool lists them so).
const QList<Key>& all();
// The key of that name, compared ignoring case; nothing for a name no key has.
std::optional<Key> named(const QString& name);
// Whether the value is kept protected (the passwords).
bool isSecret(Key key);

} // namespace installini
