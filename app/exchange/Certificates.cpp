#include "app/exchange/Certificates.h"

#include "platform/report/Report.h"
#include "platform/transfer/HttpClient.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>

namespace certificates
{

namespace
{

// Reads the bytes strictly in one format: the reader may not guess another from the content.
QImage readAs(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

} // namespace

QString serviceUrl(const QString& host)
{
    return QStringLiteral("http://") + host + QStringLiteral("/sert_json.php");
}

ServiceReply parseReply(const QByteArray& body)
{
    ServiceReply reply;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return reply;
    const QJsonObject object = document.object();
    const QJsonValue col = object.value(QStringLiteral("col"));
    if (col.isDouble()) {
        const double n = col.toDouble();
        // A whole number beyond int does not count either: converting it would be undefined.
        if (n >= double(INT_MIN) && n <= double(INT_MAX) && n == std::trunc(n))
            reply.col = int(n);
    } else if (col.isString()) {
        bool ok = false;
        const int n = col.toString().trimmed().toInt(&ok);
        if (ok)
            reply.col = n;
    }
    const QJsonValue links = object.value(QStringLiteral("link_array"));
    if (links.isArray())
        for (const QJsonValue& link : links.toArray())
            if (link.isString())
                reply.links << link.toString();
    return reply;
}

QStringList requestLinks(HttpClient& http, const QString& host, const QStringList& codes)
{
    QStringList links;
    for (const QString& code : codes)
        links << parseReply(http.post(serviceUrl(host), {{QStringLiteral("code"), code}})).links;
    return links;
}

bool isWebAddress(const QString& link)
{
    const QString scheme = QUrl(link.trimmed()).scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QImage pagePicture(const QByteArray& bytes)
{
    if (bytes.startsWith("GIF")) {
        const QImage gif = readAs(bytes, "gif");
        if (gif.isNull())
            throw PictureError(kCannotConvert);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(100);
        // A transparent GIF pixel would come out black in JPEG; paper is white.
        QImage opaque(gif.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        {
            QPainter painter(&opaque);
            painter.drawImage(0, 0, gif);
        }
        if (!writer.write(opaque))
            throw PictureError(kCannotConvert);
        buffer.close();
        const QImage converted = readAs(jpeg, "jpeg");
        if (converted.isNull())
            throw PictureError(kCannotConvert);
        return converted;
    }
    const QImage picture = readAs(bytes, "jpeg");
    if (picture.isNull())
        throw PictureError(kCannotLoad);
    return picture;
}

void addPicturePage(ReportDocument& document, const QImage& picture)
{
    ReportPage& page = document.newPage(ReportOrientation::Portrait);
    constexpr double left = 20, top = 20, side = 1050;
    const double width = std::min(side, page.width() - left);
    const double height = std::min(side, page.height() - top);
    page.addPicture(left, top, width, height, picture, ReportPictureFit::KeepAspect);
}

QString failuresText(const QList<Failure>& failures)
{
    QStringList lines;
    for (const Failure& failure : failures)
        lines << failure.text + QStringLiteral(": ") + failure.link;
    return lines.join(u'\n');
}

} // namespace certificates
