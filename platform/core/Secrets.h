#pragma once

#include <QString>

// Per-user protection of passwords kept in files: libsodium secretbox under a key file of the user's own
// (mode 0600) in the user's configuration directory. The protected form is printable text.
namespace secrets
{

// "" stays "". Raises std::runtime_error, protecting nothing, when the user's key cannot be made, or when the key
// file is there but cannot be read or does not hold a key of the right length.
QString protect(const QString& plain);
// A value that cannot be unprotected (another user's key, a damaged key file, damaged text) reads as empty.
QString unprotect(const QString& stored);
// True when `stored` is empty or unprotects with this user's key.
bool canUnprotect(const QString& stored);

// Where the key lives; tests point it into a temporary directory. Default:
// $XDG_CONFIG_HOME (or ~/.config)/zelvano/secret.key
void setKeyFile(const QString& path);
QString keyFile();

} // namespace secrets
