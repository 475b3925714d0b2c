/*
 * Tests HttpClient against one HttpPeer shared by the whole suite. It checks the exact form POST
 * and its headers, GET with its head and data callbacks, error statuses, redirection limits, the
 * body size cap, ignoring environment proxies, and the static URL and form encoders. The peer's
 * request log grows across tests, so checks compare against counts taken before the call or look
 * at the last request.
 */
#include "platform/transfer/HttpClient.h"

#include "peers/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace
{

class HttpClientTest : public ::testing::Test
{
  protected:
    // Created once for the suite and deleted after the last test.
    static void SetUpTestSuite() { peer = new HttpPeer(); }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }

    static HttpPeer* peer;
    HttpClient client;
};

HttpPeer* HttpClientTest::peer = nullptr;

// Returns the text of an HttpError thrown by call, or "<no error>" when none is thrown. Other
// exceptions pass through.
QString errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HttpError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

TEST_F(HttpClientTest, PostSendsTheFormAsTheServiceExpects)
{
    const QString code = QStringLiteral("12 345&Ж");
    const QStringList links{peer->url("/img/1.gif"), peer->url("/img/2.jpg")};
    peer->setCertificate(code, links);
    // The shared peer already holds requests from earlier tests.
    const int before = int(peer->requests().size());

    const QByteArray body =
        client.post(QStringLiteral("http://%1/sert_json.php").arg(peer->host()), {{QStringLiteral("code"), code}});
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    // col is the number of links set for the code, here 2.
    EXPECT_EQ(reply.value("col").toInt(), 2);
    EXPECT_EQ(reply.value("link_array").toArray().size(), 2);

    const QList<HttpPeerRequest> requests = peer->requests();
    ASSERT_EQ(requests.size(), before + 1);
    const HttpPeerRequest& r = requests.last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/sert_json.php");
    EXPECT_EQ(r.version, "HTTP/1.0");
    EXPECT_EQ(r.headers.value("user-agent"), "Mozilla/4.0 (compatible; ICS)");
    EXPECT_EQ(r.headers.value("accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
    // The space becomes %20, '&' becomes %26, and Ж is written as its UTF-8 bytes.
    EXPECT_EQ(r.body, "code=12%20345%26%D0%96");

    // A code the service does not know.
    EXPECT_EQ(QJsonDocument::fromJson(client.post(peer->url("/sert_json.php"), {{"code", "0"}}))
                  .object()
                  .value("col")
                  .toInt(-1),
              0);
}

TEST_F(HttpClientTest, GetCollectsTheBodyAndReportsHeadAndData)
{
    QByteArray image("GIF89a");
    // 6 + 100000 = 100006 bytes.
    image += QByteArray(100000, '\x7f');
    peer->addFile(QStringLiteral("/img/сертификат 1.gif"), image);
    QList<HttpReplyHead> heads;
    qint64 received = 0;
    client.setHeaderEnd([&](const HttpReplyHead& h) { heads.append(h); });
    client.setDocData([&](qint64 length) { received += length; });

    const QString address = HttpClient::encodeUrl(peer->url(QStringLiteral("/img/сертификат 1.gif")));
    EXPECT_EQ(client.get(address), image);
    // The header callback fires exactly once per reply.
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(heads[0].status, 200);
    EXPECT_EQ(heads[0].contentLength, image.size());
    EXPECT_GT(heads[0].headerBytes, 40);
    EXPECT_EQ(client.lastReply().headerBytes, heads[0].headerBytes);
    // The data callback's lengths add up to the whole body.
    EXPECT_EQ(received, image.size());
    // encodeUrl escaped the Cyrillic letters and the space in the path.
    EXPECT_EQ(peer->requests().last().path,
              "/img/%D1%81%D0%B5%D1%80%D1%82%D0%B8%D1%84%D0%B8%D0%BA%D0%B0%D1%82%201.gif");

    try {
        client.get(peer->url("/img/missing.gif"));
        ADD_FAILURE() << "a 404 was taken as a reply";
    } catch (const HttpError& e) {
        // A 404 is thrown as HttpError carrying the status and the status line.
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.text(), "404 Not Found");
    }

    // A handler's exception ends the request and reaches the caller.
    client.setDocData([](qint64) { throw std::runtime_error("cancelled"); });
    // The handler's own exception type reaches the caller unchanged.
    EXPECT_THROW(client.get(address), std::runtime_error);
    // Clearing the handler makes the next GET succeed again.
    client.setDocData({});
    EXPECT_EQ(client.get(address), image);
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirectionsToHttpOnly)
{
    peer->addFile("/img/a.jpg", "jpeg");
    // Five redirections are still followed.
    EXPECT_EQ(client.get(peer->url("/redirect/5/img/a.jpg")), "jpeg");

    // The sixth exceeds the limit.
    EXPECT_TRUE(errorText([&] { client.get(peer->url("/redirect/6/img/a.jpg")); }).startsWith("Too many redirections"));
    // Redirections to ftp: or file: are rejected with a "Request to " error.
    for (const char* target : {"ftp://127.0.0.1:1/a.jpg", "file:///etc/passwd"}) {
        const QString text = errorText([&] { client.get(peer->url("/redirect-to?url=") + target); });
        EXPECT_TRUE(text.startsWith("Request to ")) << target << ": " << text.toStdString();
    }
    EXPECT_TRUE(errorText([&] { client.get("file:///etc/passwd"); }).startsWith("Request to "));
}

TEST_F(HttpClientTest, RefusesBodiesLargerThanTwentyMegabytes)
{
    // A body of exactly maxBodyBytes is accepted, with or without a Content-Length header.
    const qint64 limit = HttpClient::maxBodyBytes;
    EXPECT_EQ(client.get(peer->url(QStringLiteral("/big-unsized/%1").arg(limit))).size(), limit);
    for (const char* kind : {"big", "big-unsized"}) {
        const QString text =
            errorText([&] { client.get(peer->url(QStringLiteral("/%1/%2").arg(kind).arg(limit + 1))); });
        // One byte over the limit is refused, whether the length is announced in advance or only
        // known after reading.
        EXPECT_TRUE(text.contains("is larger than 20 MB")) << kind << ": " << text.toStdString();
    }
}

TEST_F(HttpClientTest, IgnoresProxiesOfTheEnvironment)
{
    // Port 1 has no listener, so following these variables would fail.
    qputenv("http_proxy", "http://127.0.0.1:1");
    qputenv("HTTP_PROXY", "http://127.0.0.1:1");
    peer->addFile("/p.jpg", "p");
    // The EXPECT runs inside the lambda. The variables are cleared before the error text is
    // checked.
    const QString text = errorText([&] { EXPECT_EQ(client.get(peer->url("/p.jpg")), "p"); });
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    EXPECT_EQ(text, "<no error>");
}

TEST(HttpClientEncoding, EscapesWhatAUrlCannotCarry)
{
    // Pairs of input and expected output. Spaces, quotes, angle brackets, non-ASCII letters and a
    // '%' not followed by two hex digits are escaped ("100%" becomes "100%25", "%2" becomes
    // "%252"). A valid escape such as %20, the query and the fragment stay as they are.
    const std::pair<QString, QString> cases[] = {
        {"http://h/a b.jpg", "http://h/a%20b.jpg"},
        {"http://h:8080/x?a=1&b=%20#f", "http://h:8080/x?a=1&b=%20#f"},
        {"http://h/Сер\"т<>.gif", "http://h/%D0%A1%D0%B5%D1%80%22%D1%82%3C%3E.gif"},
        {"http://h/100%.gif", "http://h/100%25.gif"},
        {"http://h/a%2", "http://h/a%252"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HttpClient::encodeUrl(in), out);
    // '+' becomes %2B and a space becomes %20. An empty value still yields "x=", and pairs are
    // joined with '&'.
    EXPECT_EQ(HttpClient::formEncode({{"code", "a+b c"}, {"x", ""}}), "code=a%2Bb%20c&x=");
}

} // namespace
