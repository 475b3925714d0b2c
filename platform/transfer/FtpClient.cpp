/*
 * Runs an FTP session on libcurl's easy interface, driven through a private multi handle that
 * keeps one control connection open between calls, while the remote current directory is tracked
 * here rather than on the server. Each public call checks the session, resolves remote paths
 * against currentDir, builds an Impl::Request with an absolute URL and hands it to perform, which
 * resets and configures the easy handle, runs it in run and gathers the server's replies through
 * the header callback. Replies and errorText are cleared at the start of every request, so
 * lastReply and errorText describe only the latest call. connect copies host, user, password and
 * proxy into session fields that later requests use until the next connect. Names travel in
 * Windows-1251, and one that does not survive that encoding, or that holds CR, LF or NUL, is
 * refused before any request.
 */
#include "platform/transfer/FtpClient.h"

#include "platform/core/CodePage.h"
#include "platform/core/DiskSpace.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QTime>
#include <cctype>
#include <curl/curl.h>
#include <mutex>
#include <poll.h>

namespace
{

// The first Impl built in the process runs curl_global_init; every later one skips it.
std::once_flag curlInit;

// Both clients of the window may trace into the same file.
QMutex& traceMutex()
{
    // A function-local static, created on first use and shared by every client in the process, so
    // trace writes from several clients never interleave.
    static QMutex mutex;
    return mutex;
}

// Owns a curl_slist and frees it at scope end; curl_slist_append returns the new head, so add
// replaces list each time.
struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

// One server reply: its three-digit code and all of its lines, first to last, with line endings
// removed.
struct Reply {
    int code = 0;
    QList<QByteArray> lines;
};

// A name that would end the command early or break the URL never leaves the client.
bool safeBytes(const QByteArray& bytes)
{
    return !bytes.contains('\r') && !bytes.contains('\n') && !bytes.contains('\0');
}

// Example: current "/a/b" and path "../c/./d" join to "/a/b/../c/./d", whose segments reduce to a,
// c, d, giving "/a/c/d". A ".." at the root stays at the root, and the result starts with one
// slash and has no trailing slash except for "/" itself.
QString resolvePath(const QString& current, const QString& path)
{
    const QString joined = path.startsWith(QLatin1Char('/')) ? path : current + QLatin1Char('/') + path;
    QStringList segments;
    for (const QString& segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments << segment;
    }
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// Failures of the connection or of local I/O; for these, describeFailure does not trust the last
// server reply, which may belong to an earlier, successful step.
bool transportFailure(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_PROXY:
        return true;
    default:
        return false;
    }
}

// libcurl's notes on its own bookkeeping say nothing about the session.
bool bookkeeping(const QByteArray& line)
{
    // Matched against the start of the line after trimming; the DNS cache note is matched anywhere
    // in the line.
    for (const char* prefix :
         {"Found bundle for host", "Re-using existing connection", "Remembering we are in dir", "ftp_perform ends with",
          "Request has same path", "Maxdownload", "Getting file with size", "Connect data stream passively"}) {
        if (line.startsWith(prefix))
            return true;
    }
    return line.contains("was found in DNS cache");
}

// The comparison is made on an uppercase copy, so "pass x" is masked too. Example: "PASS secret"
// becomes "PASS ****", and "Authorization: Basic abc" keeps its header name and becomes
// "Authorization: ****".
QByteArray maskedCommand(const QByteArray& line)
{
    const QByteArray upper = line.toUpper();
    if (upper.startsWith("PASS ") || upper.startsWith("ACCT "))
        return line.left(5) + "****";
    for (const char* header : {"PROXY-AUTHORIZATION:", "AUTHORIZATION:"}) {
        if (upper.startsWith(header))
            return line.left(qsizetype(qstrlen(header))) + " ****";
    }
    return line;
}

} // namespace

// Holds the curl handles, the settings, their copies for the open session and the per-request
// state that the static callbacks reach through their user pointer.
struct FtpClient::Impl {
    // One request's options. source, sink and buffer are borrowed and used only while perform
    // runs; when both buffer and sink are set, onWrite fills buffer.
    struct Request {
        QByteArray url;
        bool noBody = false;
        bool fresh = false;
        bool forbidReuse = false;
        QList<QByteArray> postQuote;
        QByteArray customRequest;
        bool upload = false;
        bool append = false;
        QIODevice* source = nullptr;
        qint64 sourceSize = -1;
        QIODevice* sink = nullptr;
        QByteArray* buffer = nullptr;
    };

    // A remote path split into its directory and its last name, both ready for the wire.
    struct Target {
        QString dir;
        QByteArray name; // Windows-1251
    };

    CURL* curl = nullptr;
    // Our own multi handle holds the connection between requests; its loop wakes often enough that a data
    // connection libcurl forgot to watch starts without waiting for its one-second poll.
    CURLM* multi = nullptr;
    // The control connection's socket, recorded by run after a request that finished;
    // CURL_SOCKET_BAD when no connection is held.
    curl_socket_t socket = CURL_SOCKET_BAD;
    // libcurl writes its latest message here; perform clears the first byte before each request,
    // so an old message is never reported again.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Settings for the next connect. Requests use the session copies below, so a setter called
    // mid-session takes effect only after a reconnect.
    QString host;
    int port = 21;
    QString user;
    QString password;
    ProxySettings proxy;

    // What the open session was made with.
    QString sessionHost;
    int sessionPort = 21;
    QString sessionUser;
    QString sessionPassword;
    ProxySettings sessionProxy;

    bool passive = true;
    bool binary = true;
    int timeoutMs = 45000;
    // Borrowed flag, read before each request, in the progress callback and on each pass of run's
    // loop.
    const std::atomic_bool* stop = nullptr;
    Progress progress;
    ReplyLine replyHandler;
    QString logPath;

    bool connected = false;
    QString currentDir = QStringLiteral("/");
    // The directory part of the last request's URL; quit reuses it so that closing the session
    // does not change directory first.
    QByteArray lastDirUrl;

    // Replies of the running request; a multi-line reply is gathered until its last line.
    QList<Reply> replies;
    // The reply being gathered; code 0 means no reply has started yet.
    Reply pending;
    QString errorText;
    QString localError;
    // Starts at -1 so that the first progress call is reported even when 0 bytes have moved.
    qint64 reportedBytes = -1;
    // Set only while run works, so a callback that fires outside a request sees null and does
    // nothing.
    Request* running = nullptr;

    // Either handle may be null if initialisation fails; connect, quit and checkConnected test for
    // that before any request.
    Impl()
    {
        std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        curl = curl_easy_init();
        newMulti();
    }

    ~Impl()
    {
        curl_easy_cleanup(curl);
        curl_multi_cleanup(multi);
    }

    // MAXCONNECTS 1 lets the multi handle cache a single connection: the session's own.
    void newMulti()
    {
        multi = curl_multi_init();
        if (multi)
            curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
    }

    // --- replies

    void replyLine(QByteArray line)
    {
        // A multi-line reply begins with "211-" and ends at a line beginning "211 ". Example:
        // "211-Features", " MDTM", "211 End" form one Reply with code 211 and three lines.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (pending.code == 0) {
            // While no reply is pending, a line must begin with three digits to start one.
            if (line.size() < 3 || !isdigit(uchar(line[0])) || !isdigit(uchar(line[1])) || !isdigit(uchar(line[2])))
                return; // libcurl's own header lines, not the server's
            pending.code = line.left(3).toInt();
            pending.lines = {line};
            // A dash after the code opens a multi-line reply; the line is passed on but the reply
            // stays pending.
            if (line.size() > 3 && line[3] == '-') {
                notify(line);
                return;
            }
        } else {
            pending.lines << line;
            // Only a line with the same code followed by a space closes the reply; inner lines,
            // even ones beginning with another code, are gathered.
            if (!(line.size() >= 4 && line.left(3).toInt() == pending.code && line[3] == ' ')) {
                notify(line);
                return;
            }
        }
        // Every line reaches the handler as it arrives, decoded from Windows-1251, whether or not
        // it ends its reply.
        notify(line);
        replies << pending;
        pending = Reply();
    }

    void notify(const QByteArray& line)
    {
        if (replyHandler)
            replyHandler(codepage::fromCp1251(line));
    }

    // Points into replies, so it is valid only until the next request clears that list.
    const Reply* lastReply() const { return replies.isEmpty() ? nullptr : &replies.last(); }

    // Joins the lines with spaces, turning a multi-line reply into one line of error text.
    static QString replyText(const Reply& reply)
    {
        QStringList lines;
        for (const QByteArray& line : reply.lines)
            lines << codepage::fromCp1251(line);
        return lines.join(QLatin1Char(' '));
    }

    // --- trace

    void trace(curl_infotype type, const char* data, size_t size)
    {
        // Only libcurl's own notes, incoming replies and outgoing commands are traced; transferred
        // data is skipped.
        const char* prefix = nullptr;
        switch (type) {
        case CURLINFO_TEXT:
            prefix = "";
            break;
        case CURLINFO_HEADER_IN:
            prefix = "< ";
            break;
        case CURLINFO_HEADER_OUT:
            prefix = "> ";
            break;
        default:
            return;
        }
        QByteArray entry;
        // One stamp serves every line of the chunk, so lines that arrive together share a time.
        const QString stamp = QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz "));
        for (QByteArray line : QByteArray(data, qsizetype(size)).split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            if (type == CURLINFO_HEADER_OUT)
                line = maskedCommand(line);
            else if (type == CURLINFO_TEXT)
                line = line.trimmed();
            if (type == CURLINFO_TEXT && bookkeeping(line))
                continue;
            // Each line is decoded from Windows-1251, re-encoded as UTF-8 and ended with CRLF,
            // after a stamp and "< " for the server or "> " for the client.
            entry += stamp.toUtf8() + prefix + codepage::fromCp1251(line).toUtf8() + "\r\n";
        }
        writeTrace(entry);
    }

    // A failure found here, before or beside libcurl's work; the trace gets it too.
    void fail(const QString& text)
    {
        // Overwrites errorText, so the last failure of a call is the one reported.
        errorText = text;
        writeTrace(QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz ")).toUtf8() + text.toUtf8() + "\r\n");
    }

    void writeTrace(const QByteArray& entry)
    {
        // An empty path turns tracing off. The file is opened and appended per entry under the
        // shared mutex, so it is not held open between writes.
        if (logPath.isEmpty() || entry.isEmpty())
            return;
        QMutexLocker lock(&traceMutex());
        QFile file(logPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(entry);
    }

    // --- callbacks

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        // Returning the full count tells libcurl the data was taken; any other count would abort
        // the transfer.
        static_cast<Impl*>(self)->replyLine(QByteArray(data, qsizetype(size * count)));
        return size * count;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        static_cast<Impl*>(self)->trace(type, data, size);
        return 0;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        // A buffer takes precedence over a sink. A short write to the sink returns 0, which makes
        // libcurl stop the transfer, and localError keeps the local reason that describeFailure
        // then reports first.
        Impl* d = static_cast<Impl*>(self);
        const qint64 bytes = qint64(size) * qint64(count);
        if (d->running && d->running->buffer) {
            d->running->buffer->append(data, bytes);
            return size_t(bytes);
        }
        if (d->running && d->running->sink) {
            if (d->running->sink->write(data, bytes) == bytes)
                return size_t(bytes);
            // errno is read straight after the failed write, before other calls can change it.
            const int error = errno;
            const auto* file = qobject_cast<QFileDevice*>(d->running->sink);
            d->localError = file ? diskspace::writeError(*file, error, QString()) : d->running->sink->errorString();
            return 0;
        }
        return size_t(bytes); // libcurl's own information lines of a request without a body
    }

    static size_t onRead(char* data, size_t size, size_t count, void* self)
    {
        Impl* d = static_cast<Impl*>(self);
        // Returning 0 at the end of the file ends the upload; a missing source or a read error
        // aborts it, keeping the device's message in localError.
        if (!d->running || !d->running->source)
            return CURL_READFUNC_ABORT;
        const qint64 read = d->running->source->read(data, qint64(size) * qint64(count));
        if (read < 0) {
            d->localError = d->running->source->errorString();
            return CURL_READFUNC_ABORT;
        }
        return size_t(read);
    }

    static int onProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
    {
        Impl* d = static_cast<Impl*>(self);
        // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which
        // describeFailure reports as "Stopped".
        if (d->stop && d->stop->load())
            return 1;
        // Only transfers with a body report progress: uploads report the upload counters, all
        // others the download counters, and a count equal to the last reported one is skipped, so
        // repeated calls with the same count reach the callback only once.
        if (d->progress && d->running && (d->running->sink || d->running->buffer || d->running->upload)) {
            const bool up = d->running->upload;
            const qint64 done = up ? upNow : downNow;
            if (done != d->reportedBytes) {
                d->reportedBytes = done;
                d->progress(done, up ? upTotal : downTotal);
            }
        }
        return 0;
    }

    // --- addresses

    QByteArray escape(const QByteArray& raw) const
    {
        // curl_easy_escape percent-encodes every byte outside letters, digits and "-._~",
        // including "/", so a name cannot add a path segment.
        char* escaped = curl_easy_escape(curl, raw.constData(), int(raw.size()));
        QByteArray result(escaped);
        curl_free(escaped);
        return result;
    }

    QByteArray baseUrl() const
    {
        const bool viaFtpProxy = sessionProxy.kind == ProxySettings::Kind::FtpProxy;
        const QString h = viaFtpProxy ? sessionProxy.host : sessionHost;
        const int p = viaFtpProxy ? sessionProxy.port : sessionPort;
        const QByteArray hostPart = h.contains(QLatin1Char(':')) ? "[" + h.toUtf8() + "]" : h.toUtf8();
        return "ftp://" + hostPart + ":" + QByteArray::number(p) + "/";
    }

    // Absolute URL paths ("%2F...") keep libcurl from walking back to the login directory before each request.
    bool dirUrl(const QString& dir, QByteArray& url)
    {
        // Example: dir "/in box/2" gives base + "%2F" + "in%20box/" + "2/"; the trailing slash
        // makes libcurl treat the URL as a directory.
        url = baseUrl() + "%2F";
        for (const QString& segment : dir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QByteArray bytes;
            if (!wireName(segment, bytes))
                return false;
            url += escape(bytes) + "/";
        }
        return true;
    }

    bool wireName(const QString& name, QByteArray& bytes)
    {
        // A character that Windows-1251 cannot hold does not decode back to the same string, so
        // the round-trip check refuses it.
        bytes = codepage::toCp1251(name);
        if (!safeBytes(bytes) || codepage::fromCp1251(bytes) != name) {
            fail(QStringLiteral("Invalid remote name: %1").arg(name));
            return false;
        }
        return true;
    }

    // Example: with currentDir "/pub", remote "a/b.txt" resolves to "/pub/a/b.txt", giving dir
    // "/pub/a" and name "b.txt"; for "/x", dir is empty, which dirUrl turns into the root.
    bool target(const QString& remote, Target& t)
    {
        if (!checkConnected())
            return false;
        const QString path = resolvePath(currentDir, remote);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        t.dir = path.left(slash);
        const QString name = path.mid(slash + 1);
        // Only a path that resolves to the root "/" leaves an empty name.
        if (name.isEmpty()) {
            fail(QStringLiteral("Invalid remote name: %1").arg(remote));
            return false;
        }
        return wireName(name, t.name);
    }

    bool checkConnected()
    {
        // Clearing these first means that a refusal here does not leave the previous call's reply
        // or error in view.
        replies.clear();
        errorText.clear();
        if (!curl || !multi) {
            fail(QStringLiteral("The FTP client could not be created"));
            return false;
        }
        if (!connected) {
            fail(QStringLiteral("Not connected"));
            return false;
        }
        return true;
    }

    // --- the open connection

    // The control connection's socket as libcurl left it after the last request; nothing touches it between
    // requests.
    curl_socket_t heldSocket() const { return socket; }

    // A server that closed the session (or said something unasked, as "421" before closing) leaves the
    // socket readable while the client is idle.
    bool holdsLiveConnection() const
    {
        // poll with a zero timeout returns at once: 0 means nothing is waiting, so the idle
        // connection is alive; a readable socket (data or end of stream) or a poll error counts as
        // a lost connection.
        const curl_socket_t socket = heldSocket();
        if (socket == CURL_SOCKET_BAD)
            return false;
        pollfd p{socket, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }

    // Destroying the multi handle closes its cached connection; a new handle is made at once so
    // later requests can still run.
    void forgetConnection()
    {
        curl_multi_cleanup(multi);
        newMulti();
        socket = CURL_SOCKET_BAD;
        connected = false;
    }

    // --- requests

    static long seconds(int milliseconds) { return std::max(1L, long((milliseconds + 999) / 1000)); }

    bool applyProxy()
    {
        // An FTP proxy is reached through the URL and the login name, so libcurl's own proxy is
        // set to "", which also keeps proxies from the environment out.
        const ProxySettings& p = sessionProxy;
        const QByteArray proxyHost = p.host.toUtf8();
        switch (p.kind) {
        case ProxySettings::Kind::None:
        case ProxySettings::Kind::FtpProxy:
        case ProxySettings::Kind::OwnServer:
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
            return true;
        case ProxySettings::Kind::Socks4:
            curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_SOCKS4));
            break;
        case ProxySettings::Kind::Socks4A:
            curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_SOCKS4A));
            break;
        case ProxySettings::Kind::Socks5:
            // The SOCKS5 variant that sends the host name, so the proxy resolves it.
            curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_SOCKS5_HOSTNAME));
            curl_easy_setopt(curl, CURLOPT_SOCKS5_AUTH, long(CURLAUTH_BASIC));
            break;
        case ProxySettings::Kind::Http:
            curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
            curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
            // Keeps the proxy's CONNECT response out of the header callback, leaving only FTP
            // replies there.
            curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
            break;
        }
        curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(p.port));
        // An environment's no_proxy list must not send a configured proxy's traffic around it.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        const bool withUser = !p.user.isEmpty();
        // Only SOCKS5 and HTTP proxies get a password; a SOCKS4 proxy gets the user name alone.
        const bool withPassword = p.kind == ProxySettings::Kind::Socks5 || p.kind == ProxySettings::Kind::Http;
        if (p.kind == ProxySettings::Kind::Http) {
            // Indexed by the value of httpAuth, so this order must follow that enum;
            // HttpAuth::None returns before any credentials are set, so no user name is sent.
            static constexpr unsigned long schemes[] = {CURLAUTH_ANY, CURLAUTH_NONE, CURLAUTH_BASIC, CURLAUTH_DIGEST,
                                                        CURLAUTH_NTLM};
            if (p.httpAuth == ProxySettings::HttpAuth::None)
                return true;
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, schemes[int(p.httpAuth)]);
        }
        if (withUser) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, p.user.toUtf8().constData());
            if (withPassword)
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, p.password.toUtf8().constData());
        }
        return true;
    }

    QByteArray loginName() const
    {
        // Example: through an FTP proxy, user "anon" for host "h" on port 2121 logs in as
        // "anon@h:2121"; port 21 adds no port. The user is encoded as Windows-1251 but the host as
        // UTF-8.
        QByteArray name = codepage::toCp1251(sessionUser);
        if (sessionProxy.kind == ProxySettings::Kind::FtpProxy) {
            name += "@" + sessionHost.toUtf8();
            if (sessionPort != 21)
                name += ":" + QByteArray::number(sessionPort);
        }
        return name;
    }

    CURLcode perform(Request& r)
    {
        // Per-request state is cleared first, so the callbacks and describeFailure see only this
        // request.
        replies.clear();
        pending = Reply();
        errorText.clear();
        localError.clear();
        errorBuffer[0] = 0;
        reportedBytes = -1;
        if (stop && stop->load()) {
            fail(QStringLiteral("Stopped"));
            return CURLE_ABORTED_BY_CALLBACK;
        }

        // curl_easy_reset drops every option, so all of them are set again below; the connection
        // cached by the multi handle survives the reset.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_URL, r.url.constData());
        // Only ftp is allowed, so no URL built here can switch the handle to another scheme.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        const QByteArray login = loginName();
        const QByteArray secret = codepage::toCp1251(sessionPassword);
        curl_easy_setopt(curl, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData());
        applyProxy();

        // One CWD to the whole directory path, then the command, rather than one CWD per segment.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        // The plain IPv4 commands, as the wholesaler's server and the FTP proxies expect them.
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
        // "-" has libcurl choose the local address for active mode; a proxy that forces passive
        // mode keeps passive mode.
        if (!passive && !sessionProxy.forcesPassive())
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
        // A size announced by the server does not cut a download short; the caller compares sizes itself.
        curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);

        // One timeout drives connecting, waiting for replies, accepting the data connection and
        // stalling. seconds rounds up with a floor of 1: 45000 ms gives 45 s, 1500 ms gives 2 s,
        // 100 ms gives 1 s.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(timeoutMs));
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(timeoutMs));
        // A transfer that moves less than 1 byte per second for the whole timeout is aborted.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds(timeoutMs));

        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        // The debug callback is called only in verbose mode, so tracing depends on this option.
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::onDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

        if (r.noBody)
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        if (r.fresh)
            curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        if (r.forbidReuse)
            curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        SList quote;
        for (const QByteArray& command : r.postQuote)
            quote.add("*" + command); // judged by its reply here, so that a refusal keeps the session
        if (quote.list)
            curl_easy_setopt(curl, CURLOPT_POSTQUOTE, quote.list);
        if (!r.customRequest.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.customRequest.constData());
        if (r.upload) {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            // With an upload, the size is the file's size, or -1 when it is unknown.
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(r.sourceSize));
            if (r.append)
                curl_easy_setopt(curl, CURLOPT_APPEND, 1L);
        }

        // running is set only around run, so the callbacks see this request while it works and
        // nothing afterwards.
        running = &r;
        const CURLcode rc = run();
        running = nullptr;
        // The URL up to its last slash: a directory URL as it stands, a file URL without its file
        // name.
        lastDirUrl = r.url.left(r.url.lastIndexOf('/') + 1);
        // A request that ended without a connection to hold leaves the session closed.
        if (heldSocket() == CURL_SOCKET_BAD)
            connected = false;
        if (rc != CURLE_OK)
            describeFailure(rc);
        return rc;
    }

    // Drives the one easy handle to completion through the multi handle, waiting at most 20 ms
    // between steps so that the stop flag is read often. Only a finished request records
    // ACTIVESOCKET; a stopped one leaves the socket bad. Removing the handle keeps its connection
    // cached in the multi handle for the next request.
    CURLcode run()
    {
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        bool done = false;
        while (!done) {
            int active = 0;
            if (curl_multi_perform(multi, &active) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                    rc = message->data.result;
                    done = true;
                }
            }
            if (!done && stop && stop->load()) {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (!done)
                curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        }
        socket = CURL_SOCKET_BAD;
        if (done && curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK)
            socket = CURL_SOCKET_BAD;
        curl_multi_remove_handle(multi, curl);
        return rc;
    }

    // Order of preference: a local error, then a stop, then a server reply of 400 or higher when
    // the failure is not a transport one, then libcurl's message, then the text for the code.
    // Example: a download that fills the disk reports the disk error rather than
    // CURLE_WRITE_ERROR.
    void describeFailure(CURLcode rc)
    {
        const Reply* reply = lastReply();
        if (!localError.isEmpty())
            errorText = localError;
        else if (rc == CURLE_ABORTED_BY_CALLBACK && stop && stop->load())
            errorText = QStringLiteral("Stopped");
        else if (!transportFailure(rc) && reply && reply->code >= 400)
            errorText = replyText(*reply);
        else if (errorBuffer[0])
            errorText = QString::fromUtf8(errorBuffer).trimmed();
        else
            errorText = QString::fromUtf8(curl_easy_strerror(rc));
    }

    // A command sent after the request's own steps; its reply decides.
    bool command(const QString& dir, const QByteArray& line, int expected, const Reply** reply = nullptr)
    {
        // The request goes to dir without a body and carries the command as a post-quote step, so
        // the command's reply is the last one gathered.
        Request r;
        if (!dirUrl(dir, r.url))
            return false;
        r.noBody = true;
        r.postQuote = {line};
        if (perform(r) != CURLE_OK)
            return false;
        const Reply* last = lastReply();
        // Only the first digit is compared, so an expected 250 accepts any 2xx reply.
        if (!last || last->code / 100 != expected / 100) {
            errorText = last ? replyText(*last) : QStringLiteral("No reply to %1").arg(QString::fromLatin1(line));
            return false;
        }
        if (reply)
            *reply = last;
        return true;
    }

    // The local file is opened before the URL is built and lives until perform returns; its size
    // becomes the announced upload size.
    bool upload(const QString& localPath, const QString& remote, bool append)
    {
        Target t;
        if (!target(remote, t))
            return false;
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("Cannot open %1: %2").arg(localPath, file.errorString()));
            return false;
        }
        Request r;
        if (!dirUrl(t.dir, r.url))
            return false;
        r.url += escape(t.name);
        r.upload = true;
        r.append = append;
        r.source = &file;
        r.sourceSize = file.size();
        return perform(r) == CURLE_OK;
    }
};

FtpClient::FtpClient() : d(std::make_unique<Impl>()) {}

FtpClient::~FtpClient()
{
    // libcurl would say goodbye on its own at clean-up, but with its own, long patience.
    d->stop = nullptr;
    // Two seconds bounds the goodbye; the stop flag is dropped so that a raised flag cannot cancel
    // it.
    d->timeoutMs = 2000;
    if (d->connected && d->holdsLiveConnection())
        quit();
}

void FtpClient::setHost(const QString& host)
{
    d->host = host;
}

void FtpClient::setPort(int port)
{
    d->port = port;
}

void FtpClient::setUser(const QString& user)
{
    d->user = user;
}

void FtpClient::setPassword(const QString& password)
{
    d->password = password;
}

void FtpClient::setProxy(const ProxySettings& proxy)
{
    d->proxy = proxy;
}

QString FtpClient::host() const
{
    return d->host;
}

int FtpClient::port() const
{
    return d->port;
}

QString FtpClient::user() const
{
    return d->user;
}

ProxySettings FtpClient::proxy() const
{
    return d->proxy;
}

void FtpClient::setPassive(bool passive)
{
    d->passive = passive;
}

bool FtpClient::passive() const
{
    return d->passive;
}

void FtpClient::setBinary(bool binary)
{
    d->binary = binary;
}

bool FtpClient::binary() const
{
    return d->binary;
}

void FtpClient::setTimeout(int milliseconds)
{
    // The floor is 100 ms; limits that libcurl takes in seconds then round up to 1 s.
    d->timeoutMs = std::max(milliseconds, 100);
}

int FtpClient::timeout() const
{
    return d->timeoutMs;
}

void FtpClient::setStopFlag(const std::atomic_bool* stop)
{
    d->stop = stop;
}

void FtpClient::setProgress(Progress progress)
{
    d->progress = std::move(progress);
}

void FtpClient::setReplyHandler(ReplyLine handler)
{
    d->replyHandler = std::move(handler);
}

void FtpClient::setLogFile(const QString& path)
{
    d->logPath = path;
}

bool FtpClient::connect()
{
    // Connecting again first closes any session or held socket, so one client never holds two
    // connections.
    if (d->connected || d->heldSocket() != CURL_SOCKET_BAD)
        quit();
    d->replies.clear();
    d->errorText.clear();
    if (!d->curl || !d->multi) {
        d->fail(QStringLiteral("The FTP client could not be created"));
        return false;
    }
    d->sessionHost = d->host;
    d->sessionPort = d->port;
    d->sessionUser = d->user;
    d->sessionPassword = d->password;
    d->sessionProxy = d->proxy;
    d->currentDir = QStringLiteral("/");

    // Refuses characters that would change the structure of the URL, such as a path, user or query
    // part.
    const auto validHost = [](const QString& h) {
        if (h.isEmpty())
            return false;
        for (const QChar c : h) {
            if (c.isSpace() || c.unicode() < 0x20 || QStringLiteral("/@?#\\").contains(c))
                return false;
        }
        return true;
    };
    // OwnServer is treated like None: the host is reached directly, so only the server's host is
    // checked.
    const bool viaProxy =
        d->sessionProxy.kind != ProxySettings::Kind::None && d->sessionProxy.kind != ProxySettings::Kind::OwnServer;
    if (!validHost(d->sessionHost) || (viaProxy && !validHost(d->sessionProxy.host))) {
        d->fail(QStringLiteral("Invalid host name"));
        return false;
    }
    // A CR, LF or NUL in any credential is refused before anything is sent.
    if (!safeBytes(d->sessionUser.toUtf8()) || !safeBytes(d->sessionPassword.toUtf8()) ||
        !safeBytes(d->sessionProxy.user.toUtf8()) || !safeBytes(d->sessionProxy.password.toUtf8())) {
        d->fail(QStringLiteral("Invalid user name or password"));
        return false;
    }

    Impl::Request r;
    r.url = d->baseUrl();
    r.noBody = true;
    // A fresh connection is forced instead of a cached one, and with no body the request only logs
    // in.
    r.fresh = true;
    if (d->perform(r) != CURLE_OK) {
        d->connected = false;
        return false;
    }
    d->connected = true;
    // Every 257 reply of the login sequence is checked; the last one whose directory begins with a
    // slash sets currentDir, and otherwise currentDir stays "/".
    for (const Reply& reply : d->replies) {
        // 257 "<dir>" is the login directory; a quote inside the name is doubled.
        if (reply.code != 257)
            continue;
        const QString text = codepage::fromCp1251(reply.lines.first());
        const qsizetype open = text.indexOf(QLatin1Char('"'));
        QString dir;
        // Example: 257 "/a""b" is current gives /a"b; the loop stops at the first single quote,
        // and a reply without any quote yields no directory.
        for (qsizetype i = open + 1; open >= 0 && i < text.size(); ++i) {
            if (text[i] == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    dir += QLatin1Char('"');
                    ++i;
                    continue;
                }
                break;
            }
            dir += text[i];
        }
        if (dir.startsWith(QLatin1Char('/')))
            d->currentDir = resolvePath(QStringLiteral("/"), dir);
    }
    return true;
}

bool FtpClient::quit()
{
    d->replies.clear();
    d->errorText.clear();
    // The directory is reset even when there is no session, so currentDir starts at "/" after any
    // quit.
    d->currentDir = QStringLiteral("/");
    if (!d->curl || !d->multi)
        return true;
    // A dead or missing connection is only forgotten; nothing is sent.
    if (!d->holdsLiveConnection()) {
        if (d->heldSocket() != CURL_SOCKET_BAD)
            d->forgetConnection();
        d->connected = false;
        return true;
    }
    Impl::Request r;
    // Reusing the last directory URL means no CWD is sent before the connection closes;
    // forbidReuse has libcurl close the connection once this request ends.
    r.url = d->lastDirUrl.isEmpty() ? d->baseUrl() : d->lastDirUrl;
    r.noBody = true;
    r.forbidReuse = true;
    const bool ok = d->perform(r) == CURLE_OK;
    d->connected = false;
    return ok;
}

bool FtpClient::isConnected() const
{
    // The socket is probed as well, so a session the server has closed shows as disconnected
    // without a request.
    return d->connected && d->holdsLiveConnection();
}

bool FtpClient::changeDir(const QString& dir)
{
    if (!d->checkConnected())
        return false;
    const QString path = resolvePath(d->currentDir, dir);
    Impl::Request r;
    if (!d->dirUrl(path, r.url))
        return false;
    r.noBody = true;
    if (d->perform(r) != CURLE_OK)
        return false;
    // currentDir changes only after the server has accepted the directory. Example: "/pub" with
    // ".." becomes "/".
    d->currentDir = path;
    return true;
}

QString FtpClient::currentDir() const
{
    return d->currentDir;
}

std::optional<qint64> FtpClient::size(const QString& remote)
{
    Impl::Target t;
    if (!d->target(remote, t))
        return std::nullopt;
    // libcurl's own SIZE step (with TYPE first, as servers refuse SIZE in ASCII mode).
    Impl::Request r;
    if (!d->dirUrl(t.dir, r.url))
        return std::nullopt;
    r.url += d->escape(t.name);
    r.noBody = true;
    if (d->perform(r) != CURLE_OK)
        return std::nullopt;
    // Every reply is scanned for 213 rather than only the last, since later steps of the request
    // may reply after it. Example: "213 1024" gives 1024.
    for (const Reply& reply : d->replies) {
        if (reply.code != 213)
            continue;
        bool ok = false;
        const qint64 bytes = reply.lines.first().mid(4).trimmed().toLongLong(&ok);
        if (ok)
            return bytes;
    }
    const Reply* last = d->lastReply();
    d->errorText = last ? Impl::replyText(*last) : QStringLiteral("No size reported");
    return std::nullopt;
}

bool FtpClient::get(const QString& remote, const QString& localPath, qint64 expected, qint64* received)
{
    // received stays -1 until the transfer has finished.
    if (received)
        *received = -1;
    Impl::Target t;
    if (!d->target(remote, t))
        return false;
    Impl::Request r;
    if (!d->dirUrl(t.dir, r.url))
        return false;
    r.url += d->escape(t.name);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short download leaves an existing file untouched.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        d->fail(QStringLiteral("Cannot create %1: %2").arg(localPath, file.errorString()));
        return false;
    }
    r.sink = &file;
    if (d->perform(r) != CURLE_OK) {
        file.cancelWriting();
        return false;
    }
    const qint64 got = file.size();
    if (received)
        *received = got;
    // A negative expected skips the size check.
    if (expected >= 0 && got != expected) {
        file.cancelWriting();
        d->fail(QStringLiteral("Received %1 bytes of %2: %3").arg(got).arg(expected).arg(remote));
        return false;
    }
    if (!file.commit()) {
        const int error = errno;
        d->fail(diskspace::writeError(file, error, QStringLiteral("Cannot write %1: ").arg(localPath)));
        return false;
    }
    return true;
}

bool FtpClient::put(const QString& localPath, const QString& remote)
{
    return d->upload(localPath, remote, false);
}

bool FtpClient::append(const QString& localPath, const QString& remote)
{
    return d->upload(localPath, remote, true);
}

bool FtpClient::remove(const QString& remote)
{
    Impl::Target t;
    if (!d->target(remote, t))
        return false;
    // Any 2xx reply to DELE counts as success.
    return d->command(t.dir, "DELE " + t.name, 250);
}

bool FtpClient::list(const QString& mask, QStringList& names)
{
    names.clear();
    if (!d->checkConnected())
        return false;
    QString dir = d->currentDir;
    QString pattern = mask;
    const qsizetype slash = mask.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        dir = resolvePath(d->currentDir, slash == 0 ? QStringLiteral("/") : mask.left(slash));
        pattern = mask.mid(slash + 1);
    }
    QByteArray bytes;
    if (!pattern.isEmpty() && !d->wireName(pattern, bytes))
        return false;
    Impl::Request r;
    if (!d->dirUrl(dir, r.url))
        return false;
    // The custom request replaces libcurl's own listing command; with no pattern, a bare NLST
    // lists the whole directory.
    r.customRequest = bytes.isEmpty() ? QByteArray("NLST") : "NLST " + bytes;
    QByteArray listing;
    r.buffer = &listing;
    if (d->perform(r) != CURLE_OK)
        return false;
    // One name per line, CR stripped, empty lines skipped, each decoded from Windows-1251.
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            names << codepage::fromCp1251(line);
    }
    return true;
}

bool FtpClient::feat(QStringList& lines)
{
    lines.clear();
    if (!d->checkConnected())
        return false;
    const Reply* reply = nullptr;
    if (!d->command(d->currentDir, "FEAT", 211, &reply))
        return false;
    // All lines of the 211 reply are returned, the first and last included.
    for (const QByteArray& line : reply->lines)
        lines << codepage::fromCp1251(line);
    return true;
}

bool FtpClient::mlst(const QString& remote, QString& facts)
{
    facts.clear();
    Impl::Target t;
    if (!d->target(remote, t))
        return false;
    const Reply* reply = nullptr;
    if (!d->command(t.dir, "MLST " + t.name, 250, &reply))
        return false;
    for (const QByteArray& line : reply->lines) {
        // The first line that starts with a space is taken as the fact line, with that space
        // removed.
        if (line.startsWith(' ')) {
            facts = codepage::fromCp1251(line.mid(1));
            return true;
        }
    }
    // A server that does not indent the fact line still puts it between the first and the last line.
    if (reply->lines.size() >= 3) {
        facts = codepage::fromCp1251(reply->lines[1]);
        return true;
    }
    // With no fact line found, the reply itself becomes the error text.
    d->errorText = Impl::replyText(*reply);
    return false;
}

QString FtpClient::errorText() const
{
    return d->errorText;
}

int FtpClient::lastReplyCode() const
{
    // 0 when the last call got no reply at all.
    const Reply* reply = d->lastReply();
    return reply ? reply->code : 0;
}

QString FtpClient::lastReply() const
{
    const Reply* reply = d->lastReply();
    QString text;
    if (reply) {
        // The lines are decoded and each is ended with CRLF, including the last.
        for (const QByteArray& line : reply->lines)
            text += codepage::fromCp1251(line) + QStringLiteral("\r\n");
    }
    return text;
}
