/*
 * Tests certificate printing from the service reply through to the report preview. parseReply
 * turns a reply body into a count and a list of links. pagePicture passes JPEG through, converts
 * GIF, and refuses other formats with a PictureError. LoadPrintSert posts each code to the
 * service, fetches every link, and shows one preview with a picture on each page. The fixture
 * points the installation's certificate host at a local HttpPeer and intercepts the preview to
 * record each page's picture size. Because every served JPEG has its own width, a test can tell
 * from those sizes which link landed on which page and in what order.
 */
#include "app/exchange/Certificates.h"
#include "app/Main.h"
#include "app/exchange/CertificatePicture.h"
#include "app/exchange/ProcessCert.h"
#include "peers/HttpPeer.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/Application.h"
#include "platform/gui/ReportPreview.h"
#include "platform/gui/ReportRenderer.h"
#include "platform/report/Report.h"
#include "platform/transfer/HttpClient.h"
#include "shell/ClientFixture.h"

#include <QBuffer>
#include <QImage>
#include <QProgressBar>

namespace
{

// Draws a one-colour image of the given size and encodes it in memory in the named Qt format. The
// width and height are what the tests later read back to identify each picture.
QByteArray imageBytes(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF with a transparent pixel (Qt reads GIF but does not write it).
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

// Per the cases, col is taken from a number or a numeric string. A fraction, a value beyond int
// range, or a huge negative value gives 0. A non-array link_array gives no links, and non-string
// entries are dropped while the others are kept. A top-level array or a non-JSON body gives 0 and
// no links.
TEST(CertificateReply, TakesTheLinksOfAnObjectOnly)
{
    struct Case {
        const char* body;
        int col;
        QStringList links;
    };
    const Case cases[] = {
        {R"({"col": 2, "link_array": ["http://h/a.jpg", "http://h/b.jpg"]})", 2, {"http://h/a.jpg", "http://h/b.jpg"}},
        {R"({"col": "3", "link_array": ["http://h/a.jpg"]})", 3, {"http://h/a.jpg"}},
        {R"({"col": 0, "link_array": []})", 0, {}},
        {R"({"col": 1.5, "link_array": "http://h/a.jpg"})", 0, {}},
        {R"({"col": 263666666664, "link_array": []})", 0, {}},
        {R"({"col": -1e300, "link_array": []})", 0, {}},
        {R"({"col": 1, "link_array": [7, "http://h/Сертификат.jpg"]})", 1, {"http://h/Сертификат.jpg"}},
        {R"(["http://h/a.jpg"])", 0, {}},
        {"<html>Ошибка</html>", 0, {}},
    };
    // The body is streamed after each expectation so that a failure names the case it came from.
    for (const Case& c : cases) {
        const certificates::ServiceReply reply = certificates::parseReply(QByteArray(c.body));
        EXPECT_EQ(reply.col, c.col) << c.body;
        EXPECT_EQ(reply.links, c.links) << c.body;
    }
}

TEST(CertificatePicture, GifBecomesJpegOtherFormatsAreRefused)
{
    // The GIF returns as a single pixel with no alpha channel, so its transparent pixel is
    // flattened by the conversion rather than kept.
    const QImage gif = decodeReportImage(certificates::pagePicture(kGif));
    EXPECT_EQ(gif.size(), QSize(1, 1));
    EXPECT_FALSE(gif.hasAlphaChannel());
    const QImage jpeg = decodeReportImage(certificates::pagePicture(imageBytes(30, 20, "JPEG")));
    EXPECT_EQ(jpeg.size(), QSize(30, 20));
    // Returns the PictureError text, or a marker when nothing was thrown, so a missing refusal
    // fails the comparison visibly instead of passing silently.
    const auto refusal = [](const QByteArray& bytes) {
        try {
            certificates::pagePicture(bytes);
        } catch (const certificates::PictureError& e) {
            return e.text();
        }
        return QStringLiteral("<none>");
    };
    // PNG and non-picture bytes both get the load-failure text. Bytes that start with a GIF
    // signature but are broken get the conversion-failure text, so the GIF branch is chosen from
    // the header before decoding succeeds.
    EXPECT_EQ(refusal(imageBytes(30, 20, "PNG")), "Не удалось загрузить изображение сертификата");
    EXPECT_EQ(refusal(QByteArray("not a picture")), "Не удалось загрузить изображение сертификата");
    EXPECT_EQ(refusal(QByteArray("GIF89a broken")), "Не удалось преобразовать GIF в JPEG");
}

// Each test gets a started main form, a local HTTP peer standing in for the certificate service,
// and counters fed by the preview interceptor.
class CertificatesTest : public ClientFixture
{
  protected:
    void SetUp() override
    {
        form = start();
        // The host is written after the form starts, so the form has to read it when LoadPrintSert
        // runs for the requests to reach the peer.
        InstallSettings(paths.exeDir).setValue(installini::kCertServiceHost, peer.host());
        // Records one size per page: the single picture's size, or an invalid QSize when a page
        // holds no picture or several. A page with the wrong picture count therefore shows up as a
        // mismatch in sizes.
        ReportPreview::setInterceptor([this](const ReportDocument& document) {
            ++previews;
            for (const ReportPage& page : document.pages()) {
                const auto pictures = page.itemsOf<ReportPicture>();
                sizes << (pictures.size() == 1 ? pictures[0]->image.size() : QSize());
            }
        });
    }
    // Clears the interceptor so that no later preview calls back into this fixture after it is
    // destroyed.
    void TearDown() override { ReportPreview::setInterceptor({}); }

    // A JPEG picture whose width tells it apart.
    QString jpeg(const QString& path, int width)
    {
        // Each picture is 10 pixels high, and its width is chosen per link, so sizes can be
        // compared against the expected order.
        peer.addFile(path, imageBytes(width, 10, "JPEG"));
        return peer.url(path);
    }

    HttpPeer peer;
    std::unique_ptr<TMainForm> form;
    int previews = 0;
    QList<QSize> sizes;
};

// Two codes with two and three links must give five pages: code order first, then link order
// within each code.
TEST_F(CertificatesTest, PagesFollowTheCodesAndTheirLinksInOrder)
{
    peer.setCertificate("100", {jpeg("/c/1.jpg", 11), jpeg("/c/2.jpg", 12)});
    peer.setCertificate("200", {jpeg("/c/3.jpg", 13), jpeg("/c/4 копия.jpg", 14), jpeg("/c/5.jpg", 15)});
    form->LoadPrintSert({"100", "200"});

    // All codes together produce a single preview, not one per code.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(sizes, QList<QSize>({{11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The progress maximum is the total link count over all codes: 2 + 3 = 5.
    EXPECT_EQ(form->dialogs.ProgressSertForm->AllProgressBar->maximum(), 5);
    EXPECT_FALSE(form->dialogs.ProgressSertForm->isVisible());

    QStringList paths;
    for (const HttpPeerRequest& request : peer.requests()) {
        EXPECT_EQ(request.version, "HTTP/1.0");
        paths << request.method + " " + request.path;
    }
    // Both service POSTs come before any picture GET, so every code is asked about before fetching
    // starts. The non-ASCII path goes out percent-encoded as UTF-8.
    EXPECT_EQ(paths, QStringList({"POST /sert_json.php", "POST /sert_json.php", "GET /c/1.jpg", "GET /c/2.jpg",
                                  "GET /c/3.jpg", "GET /c/4%20%D0%BA%D0%BE%D0%BF%D0%B8%D1%8F.jpg", "GET /c/5.jpg"}));
    // The code travels as a form-encoded body, one code per request.
    EXPECT_EQ(peer.requests().at(0).body, "code=100");
    EXPECT_EQ(peer.requests().at(0).headers.value("content-type"), "application/x-www-form-urlencoded");
}

// Six links cover each outcome: a GIF that is shown, a PNG that is refused, a missing file, five
// redirects that are followed, six redirects that are not, and an ftp link that is refused.
TEST_F(CertificatesTest, PicturesThatFailAreReportedWithTheirLinksAndTheOthersShown)
{
    peer.addFile("/c/g.gif", kGif);
    peer.addFile("/c/p.png", imageBytes(40, 10, "PNG"));
    const QString missing = peer.url("/c/missing.jpg");
    const QString tooFar = peer.url("/redirect/6/c/far.jpg");
    jpeg("/c/near.jpg", 21);
    jpeg("/c/far.jpg", 22);
    // "col" claims more than the list holds: only the links received are fetched.
    peer.setReply("100", QStringLiteral(R"({"col": 9, "link_array": ["%1", "%2", "%3", "%4", "%5", "%6"]})")
                             .arg(peer.url("/c/g.gif"), peer.url("/c/p.png"), missing,
                                  peer.url("/redirect/5/c/near.jpg"), tooFar, "ftp://127.0.0.1/c/near.jpg")
                             .toUtf8());
    form->LoadPrintSert({"100"});

    EXPECT_EQ(previews, 1);
    // Only the GIF (1 x 1) and the JPEG reached after five redirects (21 x 10) make it into the
    // preview, in link order.
    EXPECT_EQ(sizes, QList<QSize>({{1, 1}, {21, 10}}));
    // All failures are gathered into one error with one line each, in link order.
    ASSERT_EQ(errors.size(), 1);
    const QStringList lines = errors[0].split('\n');
    ASSERT_EQ(lines.size(), 4) << errors[0].toStdString();
    EXPECT_EQ(lines[0], "Не удалось загрузить изображение сертификата: " + peer.url("/c/p.png"));
    // The missing file and the redirect chain are checked only by suffix, since the text before
    // the link comes from the transfer error.
    EXPECT_TRUE(lines[1].endsWith(": " + missing)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(": " + tooFar)) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Не удалось загрузить изображение сертификата: ftp://127.0.0.1/c/near.jpg");
    // The maximum follows the six links received, not the col of 9 claimed in the reply.
    EXPECT_EQ(form->dialogs.ProgressSertForm->AllProgressBar->maximum(), 6);
}

// A refused connection to the service must give exactly one error, no preview, and a hidden
// progress window.
TEST_F(CertificatesTest, FailedServiceRequestShowsTheErrorAndNothingElse)
{
    // Nothing listens on port 1 of the loopback.
    InstallSettings(paths.exeDir).setValue(installini::kCertServiceHost, "127.0.0.1:1");
    EXPECT_FALSE(runShowingErrors([&] { form->LoadPrintSert({"100"}); }));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(form->dialogs.ProgressSertForm->isVisible());
}

// Drives the progress window's byte counting directly, without any server.
TEST_F(CertificatesTest, ProgressWindowCountsBytesOfTheCurrentPicture)
{
    TProgressSertForm& progress = *form->dialogs.ProgressSertForm;
    progress.begin(3);
    progress.HeaderBytes = 100;
    // ExpectedBytes becomes 300 + HeaderBytes 100 = 400.
    form->HttpCliHeaderEnd({200, 300, 90});
    EXPECT_EQ(progress.ExpectedBytes, 400);
    form->HttpCliDocData(100);
    form->HttpCliDocData(99);
    // 100 + 99 = 199 bytes of 400 gives 49.75 percent, which is shown truncated as 49.
    EXPECT_EQ(progress.LoadFileProgressBar->value(), 49);
    // A 404 header leaves ExpectedBytes at 400, so an error page does not reset the count.
    form->HttpCliHeaderEnd({404, 10, 90});
    EXPECT_EQ(progress.ExpectedBytes, 400);
    EXPECT_FALSE(progress.close()); // the operator cannot close it
    progress.finish();
    EXPECT_FALSE(progress.isVisible());
    // finish both hides the window and resets the file bar to zero.
    EXPECT_EQ(progress.LoadFileProgressBar->value(), 0);
}

} // namespace
