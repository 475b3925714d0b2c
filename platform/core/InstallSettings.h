#pragma once

#include "platform/core/InstallIni.h"

#include <QString>

// Values chosen at installation (servers, accounts, service addresses), kept in one file beside the programs,
// read by the client and by the updater and written by the zelvano-settings tool. Passwords are kept
// protected for the user who runs the programs (see secrets::protect); none is built into the programs.
class InstallSettings
{
  public:
    static constexpr const char* kFileName = "Install.ini";

    // `dir`: the installation directory (where the executables lie).
    explicit InstallSettings(const QString& dir);

    // The keys are installini's (platform/core/InstallIni.h).

    // The value (a password unprotected); "" when missing or when it cannot be unprotected.
    QString value(installini::Key key) const;
    // True when the key is set (a password: also when it cannot be unprotected by this user).
    bool isSet(installini::Key key) const;
    // True when a stored password cannot be unprotected by the user running this.
    bool isUnreadable(installini::Key key) const;
    void setValue(installini::Key key, const QString& value);

    const QString& path() const { return path_; }

  private:
    QString path_;
};

// "host" or "host:port"; an address without a port takes `defaultPort`. An IPv6 address is written "[::1]:21". A
// port is 1 to 65535: a text with another after its colon is all host, with `defaultPort`.
struct HostPort {
    QString host;
    int port = 0;
};
HostPort splitHostPort(const QString& text, int defaultPort);
