#include "platform/core/Secrets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace secrets {
namespace {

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

bool readKey(const QString& path, unsigned char* key)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::read(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    return n == ssize_t(crypto_secretbox_KEYBYTES);
}

// The user's key, made on first use: only this user may read it.
bool loadKey(unsigned char* key, bool create)
{
    QMutexLocker lock(&keyMutex());
    const QString path = keyFile();
    if (readKey(path, key))
        return true;
    if (!create)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return readKey(path, key); // another process made it at the same moment
    crypto_secretbox_keygen(key);
    const bool ok = ::write(fd, key, crypto_secretbox_KEYBYTES) == ssize_t(crypto_secretbox_KEYBYTES);
    ::fsync(fd);
    ::close(fd);
    if (!ok)
        throw std::runtime_error("Cannot write the key file " + path.toStdString());
    return true;
}

void ensureSodium()
{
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
    if (plain.isEmpty())
        return {};
    ensureSodium();
    unsigned char key[crypto_secretbox_KEYBYTES];
    loadKey(key, true);
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.constData()),
                          message.size(), nonce, key);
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
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(kPrefix.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    ensureSodium();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, false))
        return {};
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return {};
    return QString::fromUtf8(plain);
}

bool canUnprotect(const QString& stored) { return stored.isEmpty() || !unprotect(stored).isEmpty(); }

} // namespace secrets
