/*
 * An SFTP client built on libssh, where a watchdog thread enforces the caller's stop flag and a
 * time-out. open connects its own non-blocking TCP socket, hands it to libssh, and keeps a
 * duplicate descriptor for the watchdog. It then verifies the host key, authenticates and starts
 * SFTP. Each network operation holds a Busy guard that arms the watchdog and touches it on
 * progress. When the stop flag rises or the deadline passes, the watchdog shuts the socket down,
 * the blocked libssh call fails, and Private::fail turns that failure into SftpStopped or a
 * time-out SftpError. shutdown tears the session down in a fixed order, starting with the
 * watchdog.
 */
#include "platform/transfer/SftpClient.h"

#include "platform/core/DiskSpace.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

SftpError::SftpError(const QString& text) : std::runtime_error(text.toStdString()) {}

SftpStopped::SftpStopped() : SftpError(QStringLiteral("The operation was stopped")) {}

// The message names the remote path and both byte counts; received() and expected() keep the
// numbers for callers such as the road.
SftpSizeError::SftpSizeError(const QString& remote, qint64 received, qint64 expected)
    : SftpError(
          QStringLiteral("\"%1\": %2 bytes received, the server gives %3").arg(remote).arg(received).arg(expected)),
      received_(received), expected_(expected)
{
}

namespace
{

// The bytes moved per sftp_read or sftp_write call. Progress is reported once per chunk.
constexpr qint64 chunkSize = 32 * 1024;

// Codes not listed give empty text, so fail falls back to libssh's own error string.
QString sftpStatusText(int code)
{
    switch (code) {
    case SSH_FX_EOF:
        return QStringLiteral("End of file");
    case SSH_FX_NO_SUCH_FILE:
        return QStringLiteral("No such file");
    case SSH_FX_PERMISSION_DENIED:
        return QStringLiteral("Permission denied");
    case SSH_FX_FAILURE:
        return QStringLiteral("Failure");
    case SSH_FX_BAD_MESSAGE:
        return QStringLiteral("Bad message");
    case SSH_FX_NO_CONNECTION:
        return QStringLiteral("No connection");
    case SSH_FX_CONNECTION_LOST:
        return QStringLiteral("Connection lost");
    case SSH_FX_OP_UNSUPPORTED:
        return QStringLiteral("Operation unsupported");
    case SSH_FX_INVALID_HANDLE:
        return QStringLiteral("Invalid handle");
    case SSH_FX_NO_SUCH_PATH:
        return QStringLiteral("No such path");
    case SSH_FX_FILE_ALREADY_EXISTS:
        return QStringLiteral("File already exists");
    case SSH_FX_WRITE_PROTECT:
        return QStringLiteral("Write protected");
    case SSH_FX_NO_MEDIA:
        return QStringLiteral("No media");
    default:
        return {};
    }
}

// A field is filled only when its flag says the server sent it; otherwise it keeps SftpAttributes'
// default. Directory-ness is taken from the permission bits when present, else from the entry
// type.
SftpAttributes toAttributes(sftp_attributes a)
{
    SftpAttributes r;
    if (a->flags & SSH_FILEXFER_ATTR_SIZE)
        r.size = static_cast<qint64>(a->size);
    if (a->flags & SSH_FILEXFER_ATTR_ACMODTIME) {
        r.modified = QDateTime::fromSecsSinceEpoch(a->mtime).toUTC();
        r.accessed = QDateTime::fromSecsSinceEpoch(a->atime).toUTC();
    }
    if (a->flags & SSH_FILEXFER_ATTR_PERMISSIONS)
        r.isDirectory = (a->permissions & S_IFMT) == S_IFDIR;
    else
        r.isDirectory = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
    return r;
}

// The deleters release libssh handles on every path, including when an exception is thrown.
struct AttributesDeleter {
    void operator()(sftp_attributes a) const { sftp_attributes_free(a); }
};
using AttributesPtr = std::unique_ptr<sftp_attributes_struct, AttributesDeleter>;

struct FileDeleter {
    void operator()(sftp_file f) const { sftp_close(f); }
};
using FilePtr = std::unique_ptr<sftp_file_struct, FileDeleter>;

struct DirDeleter {
    void operator()(sftp_dir d) const { sftp_closedir(d); }
};
using DirPtr = std::unique_ptr<sftp_dir_struct, DirDeleter>;

// '*' matches any run, including an empty one, '?' matches any single character, and other
// characters must be equal (case-sensitive). An empty mask matches only an empty name. Example:
// mask "a*c" against name "abcc". The '*' first matches nothing, so 'c' fails on 'b'. It
// back-tracks so that '*' takes "b", and 'c' matches the first 'c', but the name is not finished.
// It back-tracks again so that '*' takes "bc", and 'c' matches the last 'c': true.
bool wildcardMatch(const QChar* n, const QChar* nEnd, const QChar* m, const QChar* mEnd)
{
    // Iterative matching with one back-tracking point: linear in practice, no recursion on long names.
    const QChar* starM = nullptr;
    const QChar* starN = nullptr;
    while (n != nEnd) {
        if (m != mEnd && *m == QLatin1Char('*')) {
            starM = ++m;
            starN = n;
        } else if (m != mEnd && (*m == QLatin1Char('?') || *m == *n)) {
            ++m;
            ++n;
        } else if (starM) {
            m = starM;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty remainder.
    while (m != mEnd && *m == QLatin1Char('*'))
        ++m;
    return m == mEnd;
}

// Interrupts a blocked libssh call by shutting the socket down, when the caller's stop flag rises or the
// server stays silent past the time-out. libssh has no other way to be woken from another thread.
class Watchdog
{
  public:
    enum Reason { None, Stopped, TimedOut };

    // The thread starts in the constructor body, after every member, including those declared
    // after thread_, has been initialized.
    Watchdog(int socket, const std::atomic_bool* stop) : socket_(socket), stop_(stop)
    {
        thread_ = std::thread([this] { run(); });
    }
    // Setting quit_ under the lock and notifying lets run leave its wait at once; join ensures the
    // thread no longer touches socket_ once the destructor returns.
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Starts a watch of `timeout`; touch pushes the deadline out by the same amount from now.
    // disarm stops the checks but does not clear fired_.
    void arm(std::chrono::milliseconds timeout)
    {
        const std::lock_guard lock(mutex_);
        timeout_ = timeout;
        deadline_ = Clock::now() + timeout;
        armed_ = true;
    }
    void touch()
    {
        const std::lock_guard lock(mutex_);
        deadline_ = Clock::now() + timeout_;
    }
    void disarm()
    {
        const std::lock_guard lock(mutex_);
        armed_ = false;
    }
    // fired_ is set only by run and never reset, so a watchdog fires at most once; open creates a
    // new one for each session.
    Reason fired() const { return fired_.load(); }

  private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            // Wakes at least every 50 ms, so a raised stop flag or a passed deadline is acted on
            // within about that long.
            wake_.wait_for(lock, std::chrono::milliseconds(50));
            if (quit_ || !armed_ || fired_.load() != None)
                continue;
            Reason reason = None;
            if (stop_ && stop_->load())
                reason = Stopped;
            else if (Clock::now() > deadline_)
                reason = TimedOut;
            if (reason != None) {
                // shutdown acts on the socket itself, not on one descriptor, so the shutdown on
                // the duplicate makes libssh's own reads and writes fail too.
                fired_ = reason;
                ::shutdown(socket_, SHUT_RDWR);
            }
        }
    }

    const int socket_;
    const std::atomic_bool* const stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    bool armed_ = false;
    std::chrono::milliseconds timeout_{0};
    Clock::time_point deadline_;
    std::atomic<Reason> fired_{None};
};

// RAII: the watchdog watches exactly while a call may block on the network.
class Busy
{
  public:
    // A null watchdog (no open session) means nothing is watched. The destructor disarms even when
    // the guarded call throws.
    Busy(Watchdog* watchdog, int timeoutMs) : watchdog_(watchdog)
    {
        if (watchdog_)
            watchdog_->arm(std::chrono::milliseconds(timeoutMs));
    }
    ~Busy()
    {
        if (watchdog_)
            watchdog_->disarm();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    void touch()
    {
        if (watchdog_)
            watchdog_->touch();
    }

  private:
    Watchdog* watchdog_;
};

} // namespace

struct SftpClient::Private {
    explicit Private(HostKeyStore store) : hostKeys(std::move(store)) {}

    HostKeyStore hostKeys;
    // Used both as the connect deadline and as the silence allowed to each Busy guard; setTimeout
    // keeps it at 100 ms or more.
    int timeoutMs = 60000;
    // Not owned; only read, by the watchdog thread as well as by this thread.
    const std::atomic_bool* stop = nullptr;
    Progress progress;

    ssh_session session = nullptr;
    sftp_session sftp = nullptr;
    int watchSocket = -1; // our own descriptor of the connection's socket, for the watchdog
    std::unique_ptr<Watchdog> watchdog;

    bool stopRequested() const { return stop && stop->load(); }
    void checkStop() const
    {
        if (stopRequested())
            throw SftpStopped();
    }

    // An error of the last libssh call, explained by the watchdog when it cut the connection.
    [[noreturn]] void fail(const QString& what) const
    {
        if (watchdog && watchdog->fired() == Watchdog::Stopped)
            throw SftpStopped();
        if (watchdog && watchdog->fired() == Watchdog::TimedOut)
            throw SftpError(what + QStringLiteral(": the server did not answer within %1 s").arg(timeoutMs / 1000.0));
        if (stopRequested())
            throw SftpStopped();
        QString reason;
        // The SFTP status is read only while the session is still connected.
        if (sftp && connected())
            reason = sftpStatusText(sftp_get_error(sftp));
        if (reason.isEmpty() && session)
            reason = QString::fromUtf8(ssh_get_error(session));
        if (reason.isEmpty())
            throw SftpError(what);
        throw SftpError(what + QStringLiteral(": ") + reason);
    }

    bool connected() const { return session && ssh_is_connected(session); }
    // The last SFTP request was answered with "no such file" (not cut off by a transport failure).
    bool notFound() const
    {
        // Counts only while the connection is up and the watchdog has not fired, so that an error
        // caused by a cut connection is not taken for an absent file.
        const int code = sftp_get_error(sftp);
        return connected() && (!watchdog || watchdog->fired() == Watchdog::None) &&
               (code == SSH_FX_NO_SUCH_FILE || code == SSH_FX_NO_SUCH_PATH);
    }

    void requireOpen() const
    {
        if (!sftp)
            throw SftpError(QStringLiteral("The SFTP connection is not open"));
        checkStop();
    }

    int connectSocket(const QString& host, int port);
    void authenticate(const QString& user, const QString& password, Authentication authentication);
    void shutdown();
};

// Resolves the host in any address family and tries each address in order with a non-blocking
// connect. It polls in 100 ms steps so that the stop flag is checked in between. One deadline
// covers all addresses, so an address that hangs for the whole time-out leaves the next one
// ETIMEDOUT at its first check.
int SftpClient::Private::connectSocket(const QString& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0)
        throw SftpError(QStringLiteral("Cannot resolve %1: %2").arg(host, QString::fromUtf8(gai_strerror(rc))));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QString lastError = QStringLiteral("no address");
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            // When poll reports the socket ready, SO_ERROR gives the result (0 ends the loop as
            // connected). When poll times out, error stays EINPROGRESS and the loop goes on.
            while (error == EINPROGRESS || error == EINTR) {
                if (stopRequested()) {
                    ::close(fd);
                    throw SftpStopped();
                }
                if (Clock::now() >= deadline) {
                    error = ETIMEDOUT;
                    break;
                }
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 100) > 0) {
                    socklen_t len = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                        error = errno;
                }
            }
        }
        if (error == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        lastError = QString::fromLocal8Bit(std::strerror(error));
        ::close(fd);
    }
    throw SftpError(QStringLiteral("Cannot connect to %1:%2: %3").arg(host).arg(port).arg(lastError));
}

// Tries "none" first, then a password if offered, else keyboard-interactive when the caller allows
// it, answering every prompt with the password. SSH_AUTH_ERROR goes through fail, since it may
// come from a cut connection. Any other result that is not a success reports access denied for the
// user.
void SftpClient::Private::authenticate(const QString& user, const QString& password, Authentication authentication)
{
    const QByteArray secret = password.toUtf8();
    int rc = ssh_userauth_none(session, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return;
    if (rc == SSH_AUTH_ERROR)
        fail(QStringLiteral("Authentication failed"));
    const int methods = ssh_userauth_list(session, nullptr);
    const bool keyboard = authentication == Authentication::PasswordOrKeyboardInteractive;
    if (methods & SSH_AUTH_METHOD_PASSWORD) {
        rc = ssh_userauth_password(session, nullptr, secret.constData());
    } else if (keyboard && (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
        rc = ssh_userauth_kbdint(session, nullptr, nullptr);
        // A server may send further requests, some without prompts; a bound keeps a looping one out.
        for (int round = 0; rc == SSH_AUTH_INFO && round < 32; ++round) {
            const int prompts = ssh_userauth_kbdint_getnprompts(session);
            for (int i = 0; i < prompts; ++i)
                if (ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i), secret.constData()) < 0)
                    fail(QStringLiteral("Authentication failed"));
            rc = ssh_userauth_kbdint(session, nullptr, nullptr);
        }
    } else {
        throw SftpError(
            QStringLiteral("Authentication failed: the server offers no %1 authentication")
                .arg(keyboard ? QStringLiteral("password or keyboard-interactive") : QStringLiteral("password")));
    }
    if (rc == SSH_AUTH_SUCCESS)
        return;
    if (rc == SSH_AUTH_ERROR)
        fail(QStringLiteral("Authentication failed"));
    throw SftpError(QStringLiteral("Authentication failed: access denied for user \"%1\"").arg(user));
}

// The watchdog is joined first, so it cannot shut down a descriptor number that has already been
// closed and reused. The SFTP channel is freed before its session. Each step clears its member, so
// a second call does nothing.
void SftpClient::Private::shutdown()
{
    watchdog.reset();
    if (sftp) {
        sftp_free(sftp);
        sftp = nullptr;
    }
    if (session) {
        if (ssh_is_connected(session))
            ssh_disconnect(session);
        ssh_free(session);
        session = nullptr;
    }
    if (watchSocket >= 0) {
        ::close(watchSocket);
        watchSocket = -1;
    }
}

SftpClient::SftpClient(HostKeyStore hostKeys) : d(std::make_unique<Private>(std::move(hostKeys))) {}

SftpClient::~SftpClient()
{
    d->shutdown();
}

void SftpClient::setTimeout(int milliseconds)
{
    // The value is kept at 100 ms or more; 0 becomes 100.
    d->timeoutMs = std::max(milliseconds, 100);
}

int SftpClient::timeout() const
{
    return d->timeoutMs;
}

// Only the pointer is kept; the flag must outlive every call made while it is set.
void SftpClient::setStopFlag(const std::atomic_bool* stop)
{
    d->stop = stop;
}

void SftpClient::setProgress(Progress progress)
{
    d->progress = std::move(progress);
}

void SftpClient::open(const QString& host, int port, const QString& user, const QString& password,
                      Authentication authentication)
{
    // Any previous session is torn down before a new one is built.
    close();
    d->checkStop();
    if (port <= 0 || port > 65535)
        throw SftpError(QStringLiteral("Invalid port %1").arg(port));
    try {
        d->session = ssh_new();
        if (!d->session)
            throw SftpError(QStringLiteral("Cannot create an SSH session"));
        d->hostKeys.configure(d->session);
        const QByteArray hostBytes = host.toUtf8();
        const QByteArray userBytes = user.toUtf8();
        const unsigned int portValue = static_cast<unsigned>(port);
        // libssh takes the time-out in whole seconds, rounded up: 1500 ms gives 2 s, and 100 ms
        // gives 1 s.
        const long timeoutSeconds = std::max(1, (d->timeoutMs + 999) / 1000);
        if (ssh_options_set(d->session, SSH_OPTIONS_HOST, hostBytes.constData()) != SSH_OK ||
            ssh_options_set(d->session, SSH_OPTIONS_PORT, &portValue) != SSH_OK ||
            ssh_options_set(d->session, SSH_OPTIONS_USER, userBytes.constData()) != SSH_OK ||
            ssh_options_set(d->session, SSH_OPTIONS_TIMEOUT, &timeoutSeconds) != SSH_OK)
            d->fail(QStringLiteral("Cannot set up the SSH session"));

        const int fd = d->connectSocket(host, port);
        // A duplicate gives the watchdog a descriptor of its own, which stays valid however libssh
        // treats fd.
        d->watchSocket = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (d->watchSocket < 0) {
            ::close(fd);
            throw SftpError(QStringLiteral("Cannot set up the connection"));
        }
        socket_t sshSocket = fd;
        // If libssh has not accepted fd, fd is still this code's to close.
        if (ssh_options_set(d->session, SSH_OPTIONS_FD, &sshSocket) != SSH_OK) {
            ::close(fd);
            d->fail(QStringLiteral("Cannot set up the SSH session"));
        }
        // From here on libssh owns fd.
        d->watchdog = std::make_unique<Watchdog>(d->watchSocket, d->stop);
        // A single guard covers the handshake, host-key check, authentication and SFTP start-up;
        // each touch gives the next phase a fresh full time-out.
        Busy busy(d->watchdog.get(), d->timeoutMs);
        if (ssh_connect(d->session) != SSH_OK)
            d->fail(QStringLiteral("Cannot connect to %1:%2").arg(host).arg(port));
        // The host key is checked before any credentials are sent.
        d->hostKeys.verify(d->session, host, port);
        busy.touch();
        d->authenticate(user, password, authentication);
        busy.touch();
        d->sftp = sftp_new(d->session);
        if (!d->sftp)
            d->fail(QStringLiteral("Cannot start SFTP"));
        if (sftp_init(d->sftp) != SSH_OK)
            d->fail(QStringLiteral("Cannot start SFTP"));
    } catch (...) {
        d->shutdown();
        throw;
    }
}

void SftpClient::close()
{
    d->shutdown();
}

bool SftpClient::isOpen() const
{
    return d->sftp && ssh_is_connected(d->session);
}

int SftpClient::protocolVersion() const
{
    // 0 when no SFTP session is open.
    return d->sftp ? sftp_server_version(d->sftp) : 0;
}

bool SftpClient::matchesMask(const QString& name, const QString& mask)
{
    return wildcardMatch(name.constData(), name.constData() + name.size(), mask.constData(),
                         mask.constData() + mask.size());
}

// Lists `dir` ("." when empty) and applies the mask here, keeping the server's order. It skips
// ".", ".." and empty names, and names that are not exact UTF-8.
QList<SftpEntry> SftpClient::listEntries(const QString& dir, const QString& mask)
{
    d->requireOpen();
    const QString path = dir.isEmpty() ? QStringLiteral(".") : dir;
    Busy busy(d->watchdog.get(), d->timeoutMs);
    DirPtr handle(sftp_opendir(d->sftp, path.toUtf8().constData()));
    if (!handle)
        d->fail(QStringLiteral("Cannot list \"%1\"").arg(path));
    QList<SftpEntry> entries;
    for (;;) {
        AttributesPtr a(sftp_readdir(d->sftp, handle.get()));
        if (!a) {
            // sftp_readdir returns null both at the end and on an error; sftp_dir_eof tells the
            // two apart.
            if (sftp_dir_eof(handle.get()))
                break;
            d->fail(QStringLiteral("Cannot list \"%1\"").arg(path));
        }
        // Each entry restarts the time-out, so a long listing that keeps arriving does not time
        // out.
        busy.touch();
        const QByteArray raw(a->name ? a->name : "");
        const QString name = QString::fromUtf8(raw);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // A name that is no exact UTF-8 would be asked for again under another spelling: it is left out.
        if (name.toUtf8() != raw)
            continue;
        if (matchesMask(name, mask))
            entries.append({name, toAttributes(a.get())});
    }
    return entries;
}

// Keeps only entries that are not directories.
QStringList SftpClient::listDirectory(const QString& dir, const QString& mask)
{
    QStringList names;
    for (const SftpEntry& e : listEntries(dir, mask))
        if (!e.attributes.isDirectory)
            names.append(e.name);
    return names;
}

// Returns false only when the server clearly answered "no such file" or "no such path"; any other
// failure raises.
bool SftpClient::exists(const QString& path)
{
    d->requireOpen();
    Busy busy(d->watchdog.get(), d->timeoutMs);
    AttributesPtr a(sftp_stat(d->sftp, path.toUtf8().constData()));
    if (a)
        return true;
    if (d->notFound())
        return false;
    d->fail(QStringLiteral("Cannot check \"%1\"").arg(path));
}

SftpAttributes SftpClient::attributes(const QString& path)
{
    d->requireOpen();
    Busy busy(d->watchdog.get(), d->timeoutMs);
    AttributesPtr a(sftp_stat(d->sftp, path.toUtf8().constData()));
    if (!a)
        d->fail(QStringLiteral("Cannot read the attributes of \"%1\"").arg(path));
    return toAttributes(a.get());
}

// The expected size comes from the open handle. When the size is unknown, progress gets a total of
// 0. QSaveFile writes to a temporary file that replaces localPath only on commit. Any throw before
// commit discards it, leaving the local file as it was.
qint64 SftpClient::download(const QString& remote, const QString& localPath)
{
    d->requireOpen();
    Busy busy(d->watchdog.get(), d->timeoutMs);
    FilePtr file(sftp_open(d->sftp, remote.toUtf8().constData(), O_RDONLY, 0));
    if (!file)
        d->fail(QStringLiteral("Cannot open \"%1\"").arg(remote));
    qint64 expected = -1;
    if (AttributesPtr a{sftp_fstat(file.get())}; a && (a->flags & SSH_FILEXFER_ATTR_SIZE))
        expected = static_cast<qint64>(a->size);
    const qint64 total = std::max<qint64>(expected, 0);

    QSaveFile out(localPath);
    if (!out.open(QIODevice::WriteOnly))
        throw SftpError(QStringLiteral("Cannot write \"%1\": %2").arg(localPath, out.errorString()));
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    qint64 done = 0;
    if (d->progress)
        d->progress(0, total);
    for (;;) {
        // The stop flag is checked once per chunk, besides the watchdog's check.
        d->checkStop();
        const ssize_t n = sftp_read(file.get(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0)
            d->fail(QStringLiteral("Cannot read \"%1\"").arg(remote));
        // A read of 0 is the end of the file.
        if (n == 0)
            break;
        busy.touch();
        if (out.write(buffer.constData(), n) != n) {
            const int error = errno;
            throw SftpError(diskspace::writeError(out, error, QStringLiteral("Cannot write \"%1\": ").arg(localPath)));
        }
        done += n;
        if (d->progress)
            d->progress(done, total);
    }
    // The remote handle is closed before the size check and before the commit.
    file.reset();
    // E.g. expected 1000, received 900: SftpSizeError, and nothing is committed.
    if (expected >= 0 && done != expected)
        throw SftpSizeError(remote, done, expected);
    if (!out.commit()) {
        const int error = errno;
        throw SftpError(diskspace::writeError(out, error, QStringLiteral("Cannot write \"%1\": ").arg(localPath)));
    }
    return expected;
}

void SftpClient::upload(const QString& localPath, const QString& remote, UploadMode mode)
{
    d->requireOpen();
    QFile in(localPath);
    if (!in.open(QIODevice::ReadOnly))
        throw SftpError(QStringLiteral("Cannot read \"%1\": %2").arg(localPath, in.errorString()));
    // The local file's size is the total reported to progress.
    const qint64 total = in.size();

    Busy busy(d->watchdog.get(), d->timeoutMs);
    // Append opens without the append flag: libssh 0.10 leaks its own size request there, and writing at the
    // current end works with every server, also with those that ignore the flag.
    const int flags = O_WRONLY | O_CREAT | (mode == UploadMode::Append ? 0 : O_TRUNC);
    FilePtr file(sftp_open(d->sftp, remote.toUtf8().constData(), flags, 0644));
    if (!file)
        d->fail(QStringLiteral("Cannot open \"%1\" for writing").arg(remote));
    // Appending seeks to the server's current size; a size the server does not report is a
    // failure.
    if (mode == UploadMode::Append) {
        AttributesPtr a(sftp_fstat(file.get()));
        if (!a || !(a->flags & SSH_FILEXFER_ATTR_SIZE))
            d->fail(QStringLiteral("Cannot read the size of \"%1\"").arg(remote));
        if (sftp_seek64(file.get(), a->size) != 0)
            d->fail(QStringLiteral("Cannot append to \"%1\"").arg(remote));
    }

    QByteArray buffer(chunkSize, Qt::Uninitialized);
    qint64 done = 0;
    if (d->progress)
        d->progress(0, total);
    for (;;) {
        d->checkStop();
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            throw SftpError(QStringLiteral("Cannot read \"%1\": %2").arg(localPath, in.errorString()));
        if (n == 0)
            break;
        // Retries short writes until the whole chunk is sent; a result of 0 or less fails rather
        // than loop without progress.
        for (qint64 written = 0; written < n;) {
            const ssize_t w = sftp_write(file.get(), buffer.constData() + written, static_cast<size_t>(n - written));
            if (w <= 0)
                d->fail(QStringLiteral("Cannot write \"%1\"").arg(remote));
            written += w;
            busy.touch();
        }
        done += n;
        if (d->progress)
            d->progress(done, total);
    }
    // The server may report a failed write only when the file is closed.
    if (sftp_close(file.release()) != SSH_OK)
        d->fail(QStringLiteral("Cannot write \"%1\"").arg(remote));
}

void SftpClient::remove(const QString& path)
{
    d->requireOpen();
    // The guard also covers the wait for the server's answer to the remove.
    Busy busy(d->watchdog.get(), d->timeoutMs);
    if (sftp_unlink(d->sftp, path.toUtf8().constData()) != 0)
        d->fail(QStringLiteral("Cannot remove \"%1\"").arg(path));
}
