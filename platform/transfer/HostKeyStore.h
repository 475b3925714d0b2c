#pragma once

#include <QString>

struct ssh_session_struct;

// The SFTP host keys this installation has met: a known-hosts file of our own (mode 0600) holding one key per
// server address and port. The first key a server presents is stored; a different key later is refused.
// The client and the updater keep one store each. Copies refer to the same file.
class HostKeyStore
{
  public:
    // path: the file; it and its directory are made on the first stored key.
    explicit HostKeyStore(const QString& path);

    const QString& path() const { return path_; }

    // Makes the session use this file as its only known-hosts file and read no ssh configuration, so that
    // nothing outside changes the host, port or keys. Throws SftpError when the session refuses the options.
    void configure(ssh_session_struct* session) const;
    // After the key exchange: accepts a stored key, stores a first one, refuses any other (SftpError).
    void verify(ssh_session_struct* session, const QString& host, int port) const;

    // Whether a key is stored for the address and port (as the client names them when connecting).
    bool contains(const QString& host, int port) const;

  private:
    QString path_;
};
