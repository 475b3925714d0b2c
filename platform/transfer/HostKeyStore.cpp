/*
 * Keeps trust-on-first-use SSH host keys for libssh sessions in one known-hosts file. configure
 * must run before connecting: it points both known-hosts paths at the file and turns off ssh
 * configuration. verify runs after the key exchange, accepting a stored key, appending a first one
 * to a file made private beforehand, and throwing SftpError otherwise. contains reads the file
 * directly; it and verify share one process-wide mutex across all instances.
 */
#include "platform/transfer/HostKeyStore.h"

#include "platform/transfer/SftpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The main window and the background pass may open connections at once; checking and storing must not
// interleave, or a first key could be written twice.
std::mutex storeMutex;

QString endpoint(const QString& host, int port)
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

QString sshError(ssh_session session)
{
    return QString::fromUtf8(ssh_get_error(session));
}

// libssh writes the file with the default mode; we create it first so that it is private from the start.
void createPrivateFile(const QString& path)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw SftpError(QStringLiteral("Cannot create the directory of the host key store %1").arg(dir));
    const QByteArray native = QFile::encodeName(path);
    // O_APPEND without O_TRUNC keeps stored keys. open applies 0600 only to a new file, and the
    // umask may narrow it, so the fchmod below sets exactly 0600 for a new or an existing file.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw SftpError(QStringLiteral("Cannot create the host key store %1").arg(path));
    ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

HostKeyStore::HostKeyStore(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {}

void HostKeyStore::configure(ssh_session session) const
{
    // libssh expands "%" escapes in known-hosts paths and has no escape for "%" itself.
    if (path_.contains(QLatin1Char('%')))
        throw SftpError(QStringLiteral("The host key store path must not contain \"%\": %1").arg(path_));
    const QByteArray native = QFile::encodeName(path_);
    // Both paths name the same file, so no system-wide list is read either; a refusal of any of
    // the three options throws.
    const int processConfig = 0;
    if (ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, native.constData()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, native.constData()) != SSH_OK)
        throw SftpError(QStringLiteral("Cannot use the host key store: %1").arg(sshError(session)));
}

void HostKeyStore::verify(ssh_session session, const QString& host, int port) const
{
    const std::lock_guard lock(storeMutex);
    switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    // OTHER means a key of another type is stored for this server; it is refused like a changed
    // key.
    case SSH_KNOWN_HOSTS_OTHER:
        throw SftpError(QStringLiteral("The host key of %1 differs from the stored one; the server is refused")
                            .arg(endpoint(host, port)));
    case SSH_KNOWN_HOSTS_UNKNOWN:
    // NOT_FOUND is a missing file and UNKNOWN a file without this server; both store the presented
    // key.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        createPrivateFile(path_);
        if (ssh_session_update_known_hosts(session) != SSH_OK)
            throw SftpError(
                QStringLiteral("Cannot store the host key of %1: %2").arg(endpoint(host, port), sshError(session)));
        ::chmod(QFile::encodeName(path_).constData(), 0600);
        return;
    case SSH_KNOWN_HOSTS_ERROR:
        // An error, and any status not listed above, reaches the throw after the switch.
        break;
    }
    throw SftpError(QStringLiteral("Cannot check the host key of %1: %2").arg(endpoint(host, port), sshError(session)));
}

bool HostKeyStore::contains(const QString& host, int port) const
{
    const std::lock_guard lock(storeMutex);
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Names the server as known-hosts lines do: the bare host for port 22, otherwise bracketed,
    // e.g. "[files.local]:2222".
    const QString wanted = port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first blank-separated field holds the entry's comma-separated hosts, compared
        // without regard to case.
        const QStringList hosts = line.section(QLatin1Char(' '), 0, 0).split(QLatin1Char(','));
        if (hosts.contains(wanted, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
