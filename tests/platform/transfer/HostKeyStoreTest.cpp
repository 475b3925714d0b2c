/*
 * Checks how SftpClient uses a HostKeyStore file when it opens a connection. The first key seen
 * for a host and port is recorded. The same key is accepted again. A different key, even one of
 * another type, makes open() throw SftpError before any password is sent, and the file stays
 * unchanged. Two store files keep separate records.
 */
#include "platform/transfer/HostKeyStore.h"
#include "platform/transfer/SftpClient.h"

#include "peers/SshPeer.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

// Counts the non-blank lines of the store. A file that cannot be opened counts as 0.
int entries(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    return int(std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return !l.trimmed().isEmpty(); }));
}

TEST(HostKeyStore, FirstKeyIsStoredAndADifferentOneRefused)
{
    SshPeer peer;
    TempDir local;
    const QString path = local.file(QStringLiteral("private/known_hosts"));
    // The path lies in a subdirectory that does not exist yet. The stat below shows the file was
    // still created.
    const HostKeyStore store(path);
    SftpClient client{store};
    EXPECT_FALSE(store.contains(peer.host(), peer.port()));

    client.open(peer.host(), peer.port(), peer.user(), peer.password());
    EXPECT_TRUE(store.contains(peer.host(), peer.port()));
    // Entries are keyed by host and port, so the next port is unknown.
    EXPECT_FALSE(store.contains(peer.host(), peer.port() + 1));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The store is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(path), 1);

    // Same server, same key: accepted, nothing added.
    peer.restart(false);
    // The restart keeps the key, so the second open succeeds without adding a line.
    client.open(peer.host(), peer.port(), peer.user(), peer.password());
    EXPECT_TRUE(client.isOpen());
    EXPECT_EQ(entries(path), 1);

    // Same address and port, new key: refused before any password is sent, and the stored key stays.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray keyBefore = before.readAll();
    const int loginsBefore = int(peer.authLog().size());
    // restart(true) gives the peer a new key on the same address and port.
    peer.restart(true);
    try {
        client.open(peer.host(), peer.port(), peer.user(), peer.password());
        ADD_FAILURE() << "a changed host key was accepted";
    } catch (const SftpError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The host key of 127.0.0.1:%1 differs from the stored one; the server is "
                                           "refused")
                                .arg(peer.port()));
    }
    EXPECT_FALSE(client.isOpen());
    // No new entry in the peer's authentication log, so no login was attempted.
    EXPECT_EQ(int(peer.authLog().size()), loginsBefore);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), keyBefore);

    // Another store (the updater's) has its own first meeting with the server.
    SftpClient updater{HostKeyStore(local.file(QStringLiteral("updater/known_hosts")))};
    updater.open(peer.host(), peer.port(), peer.user(), peer.password());
    EXPECT_TRUE(updater.isOpen());
}

TEST(HostKeyStore, AKeyOfAnotherTypeIsRefusedToo)
{
    SshPeer::Options options;
    options.keyType = QStringLiteral("ecdsa-sha2-nistp256");
    SshPeer peer(options);
    TempDir local;
    SftpClient client{HostKeyStore(local.file(QStringLiteral("known_hosts")))};
    client.open(peer.host(), peer.port(), peer.user(), peer.password());

    // The stored key is ECDSA and the new one Ed25519. A change of key type is refused too.
    peer.restart(true, QStringLiteral("ssh-ed25519"));
    EXPECT_THROW(client.open(peer.host(), peer.port(), peer.user(), peer.password()), SftpError);
}

} // namespace
