/*
 * Turns passwords into printable protected text and back with libsodium secretbox, under one key
 * per user kept in a file of its own. protect() gets the key, or makes it on first use, and seals
 * the UTF-8 text under a fresh random nonce. It returns kPrefix plus base64 of the nonce and the
 * sealed bytes. unprotect() reverses each step and yields an empty string when any step fails.
 * Every key access runs through loadKey() under keyMutex(), and ensureSodium() must succeed before
 * any key or random bytes are used.
 */
#include "platform/core/Secrets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace secrets
{
namespace
{

const QByteArray kPrefix = QByteArrayLiteral("sb1:");

QMutex& keyMutex()
{
    static QMutex m;
    return m;
}

QString& keyPathOverride()
{
    static QString path;
    return path;
}

enum class KeyRead { Read, Missing, Unusable };

// Fills `key` only when the file holds exactly crypto_secretbox_KEYBYTES bytes; for Unusable,
// `problem` gets the words that unusableKey() places after the path.
KeyRead readKey(const QString& path, unsigned char* key, std::string* problem)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only an absent file counts as Missing and lets loadKey() make a new key; any other open
        // failure, such as a lack of permission, is Unusable.
        if (errno == ENOENT)
            return KeyRead::Missing;
        *problem = "cannot be read (" + std::string(std::strerror(errno)) + ")";
        return KeyRead::Unusable;
    }
    // One byte more than a key tells a longer file from a key.
    unsigned char buffer[crypto_secretbox_KEYBYTES + 1];
    ssize_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + total, sizeof buffer - size_t(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *problem = "cannot be read (" + std::string(std::strerror(errno)) + ")";
            ::close(fd);
            sodium_memzero(buffer, sizeof buffer);
            return KeyRead::Unusable;
        }
        // A return of 0 is end of file; total reaches sizeof buffer only for a file longer than a
        // key, which the length check below reports with "or more".
        if (n == 0 || (total += n) == ssize_t(sizeof buffer))
            break;
    }
    ::close(fd);
    if (total != ssize_t(crypto_secretbox_KEYBYTES)) {
        *problem = "has the wrong length (" + std::to_string(total) + " bytes" +
                   (total > ssize_t(crypto_secretbox_KEYBYTES) ? " or more" : "") + " instead of " +
                   std::to_string(crypto_secretbox_KEYBYTES) + ")";
        sodium_memzero(buffer, sizeof buffer);
        return KeyRead::Unusable;
    }
    std::memcpy(key, buffer, crypto_secretbox_KEYBYTES);
    sodium_memzero(buffer, sizeof buffer);
    return KeyRead::Read;
}

[[noreturn]] void unusableKey(const QString& path, const std::string& problem)
{
    throw std::runtime_error("The key file " + path.toStdString() + " " + problem +
                             ": no password was protected or stored. Put the user's key file back, or remove it "
                             "and enter every stored password again.");
}

// A new key, written whole under a temporary name and flushed before it takes the key file's name, so that a
// full disk or a crash never leaves a short key behind. The name is taken by a hard link, which never replaces
// a key another process made at the same moment.
bool createKey(const QString& path, unsigned char* key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Cannot create the key file " + path.toStdString() + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    crypto_secretbox_keygen(key);
    const bool written =
        ::write(fd, key, crypto_secretbox_KEYBYTES) == ssize_t(crypto_secretbox_KEYBYTES) && ::fsync(fd) == 0;
    // errno is saved before close(), which may overwrite it.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
        throw std::runtime_error("Cannot write the key file " + path.toStdString() + ": " + std::strerror(writeError));
    }
    // Unlike rename(), link() fails with EEXIST instead of replacing an existing key; the
    // temporary name is removed whatever the outcome, so at most the key file remains.
    const bool linked = ::link(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (!linked) {
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
        if (linkError == EEXIST)
            return false; // another process made it at the same moment
        throw std::runtime_error("Cannot create the key file " + path.toStdString() + ": " + std::strerror(linkError));
    }
    // Syncing the directory makes the new name itself survive a crash, not only the file's bytes.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The user's key, made on first use: only this user may read it. A key file that is there but cannot serve
// raises when a key is to be made (nothing may be protected with a key that is not the user's), and gives no
// key otherwise.
bool loadKey(unsigned char* key, bool create)
{
    QMutexLocker lock(&keyMutex());
    const QString path = keyFile();
    std::string problem;
    switch (readKey(path, key, &problem)) {
    case KeyRead::Read:
        return true;
    case KeyRead::Unusable:
        if (create)
            unusableKey(path, problem);
        return false;
    case KeyRead::Missing:
        break;
    }
    if (!create)
        return false;
    // createKey() returns false when another process linked its key first; that key is then read,
    // so both processes end up with the same key.
    if (createKey(path, key))
        return true;
    if (readKey(path, key, &problem) != KeyRead::Read)
        unusableKey(path, problem.empty() ? std::string("vanished while it was made") : problem);
    return true;
}

void ensureSodium()
{
    // Initialised once as a function-local static; sodium_init() returns 1 when the library is
    // already initialised, which still counts as ready.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot start");
}

} // namespace

void setKeyFile(const QString& path)
{
    QMutexLocker lock(&keyMutex());
    keyPathOverride() = path;
}

QString keyFile()
{
    if (!keyPathOverride().isEmpty())
        return keyPathOverride();
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zelvano/secret.key");
}

QString protect(const QString& plain)
{
    // An empty text needs no key, so protecting it never creates the key file.
    if (plain.isEmpty())
        return {};
    ensureSodium();
    unsigned char key[crypto_secretbox_KEYBYTES];
    loadKey(key, true);
    const QByteArray message = plain.toUtf8();
    // Layout: the nonce first, then the output of crypto_secretbox_easy(), which is the MAC
    // followed by ciphertext as long as the UTF-8 message.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), message.size(), nonce, key);
    sodium_memzero(key, sizeof key);
    return QString::fromLatin1(kPrefix + box.toBase64());
}

QString unprotect(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    const QByteArray text = stored.toLatin1();
    if (!text.startsWith(kPrefix))
        return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(kPrefix.size()), QByteArray::AbortOnBase64DecodingErrors);
    // A box shorter than nonce plus MAC cannot hold a message; rejecting it keeps cipherLen -
    // crypto_secretbox_MACBYTES below from going negative.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    ensureSodium();
    unsigned char key[crypto_secretbox_KEYBYTES];
    // With create false, a missing or unusable key file reads as empty and is never made or
    // reported, unlike in protect().
    if (!loadKey(key, false))
        return {};
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce, key);
    sodium_memzero(key, sizeof key);
    // A non-zero result means the MAC did not match: another user's key, or altered text.
    if (rc != 0)
        return {};
    return QString::fromUtf8(plain);
}

bool canUnprotect(const QString& stored)
{
    // protect() maps "" to "" and any other text to a box whose plaintext is non-empty, so an
    // empty result for a non-empty input can only mean failure.
    return stored.isEmpty() || !unprotect(stored).isEmpty();
}

} // namespace secrets
