#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

// A failed request: no connection, a time-out, too many or refused redirections, an oversized reply, or an
// HTTP status other than 2xx (status() then holds it). what() holds the text shown to the operator (UTF-8).
class HttpError : public std::runtime_error
{
  public:
    explicit HttpError(const QString& text, int status = 0);
    QString text() const { return QString::fromUtf8(what()); }
    int status() const { return status_; }

  private:
    int status_;
};

// The head of one reply, as it ends (each redirection gives one too).
struct HttpReplyHead {
    int status = 0;
    qint64 contentLength = -1; // -1 when the reply gives none
    qint64 headerBytes = 0;    // status line and header lines with their line ends, and the empty line
};

// HTTP/1.0 client on libcurl for the certificate service: replies in memory, redirections followed (at most
// five, to http and https only), never through a proxy, a reply body larger than maxBodyBytes refused.
class HttpClient
{
  public:
    using Fields = QList<QPair<QString, QString>>;
    using HeaderEnd = std::function<void(const HttpReplyHead&)>;
    using DocData = std::function<void(qint64 length)>;

    static constexpr qint64 maxBodyBytes = 20 * 1024 * 1024;
    static constexpr int maxRedirections = 5;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Time allowed to connect, and for silence while a reply arrives; 30000 by default.
    // An exception thrown by a handler ends the request and reaches the caller of post or get.
    void setTimeout(int milliseconds);
    void setHeaderEnd(HeaderEnd handler);
    void setDocData(DocData handler);
    void setStopFlag(const std::atomic_bool* stop);

    // POST of the form fields (UTF-8, application/x-www-form-urlencoded); returns the reply body.
    QByteArray post(const QString& url, const Fields& fields);
    // GET; the URL is used as given (see encodeUrl).
    QByteArray get(const QString& url);

    // Head of the last reply of the last request (after its redirections).
    HttpReplyHead lastReply() const;

    // The address with every character that a URL cannot carry (blanks, non-ASCII letters as UTF-8 bytes,
    // quotes ...) written as a %XX escape; what URLs use for their syntax ("/", "?", "%", "&" ...) stays.
    static QString encodeUrl(const QString& address);
    // name=value pairs joined by "&", both percent-encoded from UTF-8.
    static QByteArray formEncode(const Fields& fields);

  private:
    struct Private;
    std::unique_ptr<Private> d;
};
