/*
 * Runs HTTP GET and POST through one reusable libcurl easy handle per client. perform resets the
 * handle, sets every option again and runs the transfer synchronously; libcurl calls onHeader for
 * each header line, onData for each body chunk and onProgress periodically, all with Private as
 * their data. Header lines fill current, which is copied to last when each head ends, so after
 * redirections last holds the final reply's head. The body builds up in memory, and any failure,
 * whether a handler exception, a transport error or a non-2xx status, discards it and throws.
 */
#include "platform/transfer/HttpClient.h"

#include <QUrl>
#include <cctype>
#include <curl/curl.h>
#include <exception>
#include <mutex>
#include <utility>

HttpError::HttpError(const QString& text, int status) : std::runtime_error(text.toStdString()), status_(status) {}

namespace
{

const char* const userAgent = "Mozilla/4.0 (compatible; ICS)";
const char* const acceptHeader = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
const char* const formHeader = "Content-Type: application/x-www-form-urlencoded";

// curl_global_init runs once per process, before the first easy handle is created by any client.
std::once_flag curlInit;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

struct HttpClient::Private {
    CURL* curl = nullptr;
    int timeoutMs = 30000;
    HeaderEnd headerEnd;
    DocData docData;
    const std::atomic_bool* stop = nullptr;

    // State of the request under way.
    QByteArray body;
    // Set only by onData's size cap; returning 0 there makes libcurl report a write error, so this
    // flag tells the cap apart from other failures.
    bool tooLarge = false;
    HttpReplyHead current;
    HttpReplyHead last;
    // Status line of the latest head, used to word the error for a non-2xx status.
    QByteArray statusLine;
    char errorText[CURL_ERROR_SIZE] = {};
    // An exception of a handler cannot cross libcurl; it ends the transfer and is thrown again afterwards.
    std::exception_ptr handlerError;

    // Returns false with the exception kept in handlerError; the callback then returns 0 so that
    // libcurl aborts the transfer.
    template <typename Call> bool guarded(Call&& call)
    {
        try {
            call();
            return true;
        } catch (...) {
            handlerError = std::current_exception();
            return false;
        }
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* d = static_cast<Private*>(self);
        const size_t length = size * count;
        const QByteArray line(data, static_cast<qsizetype>(length));
        // Each reply, including each redirection, starts with its status line, so a fresh head
        // begins here.
        if (line.startsWith("HTTP/")) {
            d->current = {};
            d->statusLine = line.trimmed();
        }
        // Raw length with the line end, e.g. "HTTP/1.0 200 OK\r\n" adds 17; the empty closing line
        // adds its 2 bytes too.
        d->current.headerBytes += static_cast<qint64>(length);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:")) {
            bool ok = false;
            // "content-length:" is 15 characters, so "Content-Length: 512" yields 512; an
            // unparsable or negative value leaves the previous value, -1 by default.
            const qint64 value = trimmed.mid(15).trimmed().toLongLong(&ok);
            if (ok && value >= 0)
                d->current.contentLength = value;
        }
        // The empty line ends a head. The status is read from libcurl here and last is updated
        // before the handler runs, so lastReply() reflects this head even if the handler throws.
        if (trimmed.isEmpty()) {
            long status = 0;
            curl_easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &status);
            d->current.status = static_cast<int>(status);
            d->last = d->current;
            if (d->headerEnd && !d->guarded([d] { d->headerEnd(d->current); }))
                return 0;
        }
        return length;
    }

    static size_t onData(char* data, size_t size, size_t count, void* self)
    {
        auto* d = static_cast<Private*>(self);
        const size_t length = size * count;
        // Checked before appending, so the body never exceeds maxBodyBytes; a chunk that would
        // pass it aborts the whole transfer.
        if (d->body.size() + static_cast<qint64>(length) > maxBodyBytes) {
            d->tooLarge = true;
            return 0;
        }
        d->body.append(data, static_cast<qsizetype>(length));
        if (d->docData && !d->guarded([d, length] { d->docData(static_cast<qint64>(length)); }))
            return 0;
        return length;
    }

    // libcurl calls this even while no data flows, so a set stop flag ends a waiting request too;
    // a nonzero return gives CURLE_ABORTED_BY_CALLBACK.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto* d = static_cast<Private*>(self);
        return d->stop && d->stop->load() ? 1 : 0;
    }

    QByteArray perform(const QString& url, const QByteArray* form);
};

QByteArray HttpClient::Private::perform(const QString& url, const QByteArray* form)
{
    // Clears every option of the previous request while the handle keeps its open connections, so
    // each option below must be set again.
    curl_easy_reset(curl);
    body.clear();
    tooLarge = false;
    current = {};
    last = {};
    statusLine.clear();
    errorText[0] = '\0';
    handlerError = nullptr;

    const QByteArray address = url.toUtf8();
    // Accept goes with every request and the form type only with a POST; curl_slist_append returns
    // the list head, which the unique_ptr owns again.
    std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, acceptHeader));
    if (form)
        headers.reset(curl_slist_append(headers.release(), formHeader));

    // Rounds up to whole seconds, at least 1: 30000 ms gives 30, 1500 gives 2, 100 gives 1.
    const long seconds = std::max(1, (timeoutMs + 999) / 1000);
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(maxRedirections));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty proxy also keeps the environment's proxy variables out.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    // Less than 1 byte per second for that many seconds fails the transfer, so the limit is on
    // silence, not on the whole download.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    // Refuses a reply whose announced size is too large before its body arrives; onData covers
    // replies that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Private::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (form) {
        // The size is set first so libcurl copies exactly that many bytes instead of stopping at a
        // zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form->size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, form->constData());
    }

    const CURLcode rc = curl_easy_perform(curl);
    // Checked before rc, which after a handler abort only says the write or callback failed.
    if (handlerError) {
        body.clear();
        std::rethrow_exception(std::exchange(handlerError, nullptr));
    }
    if (rc != CURLE_OK) {
        body.clear();
        // With maxBodyBytes of 20971520 the message says 20 MB.
        if (tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            throw HttpError(
                QStringLiteral("The reply from %1 is larger than %2 MB").arg(url).arg(maxBodyBytes / (1024 * 1024)));
        if (rc == CURLE_TOO_MANY_REDIRECTS)
            throw HttpError(
                QStringLiteral("Too many redirections (more than %1) from %2").arg(maxRedirections).arg(url));
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            throw HttpError(QStringLiteral("The request to %1 was stopped").arg(url));
        const QString reason = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc));
        throw HttpError(QStringLiteral("Request to %1 failed: %2").arg(url, reason));
    }
    // Judged on the final reply after redirections; "HTTP/1.0 404 Not Found" gives the text "404
    // Not Found".
    if (last.status < 200 || last.status > 299) {
        body.clear();
        const QString line = QString::fromLatin1(statusLine).section(QLatin1Char(' '), 1);
        throw HttpError(line.isEmpty() ? QStringLiteral("HTTP error %1").arg(last.status) : line, last.status);
    }
    // Moves the body out and leaves the member empty for the next request.
    return std::exchange(body, {});
}

HttpClient::HttpClient() : d(std::make_unique<Private>())
{
    // No easy handle is created before the global initialisation has run.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    d->curl = curl_easy_init();
    if (!d->curl)
        throw HttpError(QStringLiteral("Cannot create an HTTP client"));
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(d->curl);
}

void HttpClient::setTimeout(int milliseconds)
{
    // Values below 100 ms are raised to 100.
    d->timeoutMs = std::max(milliseconds, 100);
}

void HttpClient::setHeaderEnd(HeaderEnd handler)
{
    d->headerEnd = std::move(handler);
}

void HttpClient::setDocData(DocData handler)
{
    d->docData = std::move(handler);
}

void HttpClient::setStopFlag(const std::atomic_bool* stop)
{
    d->stop = stop;
}

QByteArray HttpClient::post(const QString& url, const Fields& fields)
{
    const QByteArray form = formEncode(fields);
    return d->perform(url, &form);
}

QByteArray HttpClient::get(const QString& url)
{
    return d->perform(url, nullptr);
}

HttpReplyHead HttpClient::lastReply() const
{
    return d->last;
}

QString HttpClient::encodeUrl(const QString& address)
{
    // Characters with a meaning in URL syntax, plus the unreserved marks, pass through unchanged.
    static const QByteArray kept = QByteArrayLiteral(":/?#[]@!$&'()*+,;=-._~");
    const QByteArray bytes = address.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Explicit ranges keep the test independent of the C locale.
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // An escape already in the address stays as it is; a lone "%" is escaped itself.
        const bool escape = c == '%' && i + 2 < bytes.size() && std::isxdigit(uchar(bytes[i + 1])) &&
                            std::isxdigit(uchar(bytes[i + 2]));
        if (alnum || kept.contains(c) || escape) {
            out += c;
        } else {
            out += '%';
            // Each other byte becomes two uppercase hex digits: a blank gives "%20", "é" (UTF-8 C3
            // A9) gives "%C3%A9".
            out += QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        }
    }
    return QString::fromLatin1(out);
}

QByteArray HttpClient::formEncode(const Fields& fields)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Blanks become "%20" rather than "+", e.g. "a b&c" gives "a%20b%26c"; an empty field list
        // gives an empty body.
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}
