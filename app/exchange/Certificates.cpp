/*
 * Builds the certificate service's address, reads its JSON answers, collects the picture links for
 * a list of product codes, decides which links may be fetched, lays one picture onto a new report
 * page and joins the failures into one text for the operator. requestLinks sends each code to
 * serviceUrl and passes every answer body through parseReply.
 */
#include "app/exchange/Certificates.h"

#include "platform/report/Report.h"
#include "platform/transfer/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>

namespace certificates
{

QString serviceUrl(const QString& host)
{
    return QStringLiteral("http://") + host + QStringLiteral("/sert_json.php");
}

ServiceReply parseReply(const QByteArray& body)
{
    ServiceReply reply;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A malformed body, a JSON array or a bare value all leave the default reply: col 0 and no
    // links.
    if (!document.isObject())
        return reply;
    const QJsonObject object = document.object();
    const QJsonValue col = object.value(QStringLiteral("col"));
    // col may come as a number or as text. 3.0 gives 3 and 3.5 is ignored. " 12 " is trimmed and
    // gives 12, while "12a" leaves col at 0.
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
        for (const auto& link : links.toArray())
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

void addPicturePage(ReportDocument& document, const ReportImage& picture)
{
    ReportPage& page = document.newPage(ReportOrientation::Portrait);
    constexpr double left = 20, top = 20, side = 1050;
    // The box is cut to the page: on a page 595 units wide the width would be 595 − 20 = 575
    // rather than 1050.
    const double width = std::min(side, page.width() - left);
    const double height = std::min(side, page.height() - top);
    page.addPicture(left, top, width, height, picture, ReportPictureFit::KeepAspect);
}

QString failuresText(const QList<Failure>& failures)
{
    QStringList lines;
    for (const Failure& failure : failures)
        lines << failure.text + QStringLiteral(": ") + failure.link;
    // Lines are joined by newlines with no trailing one, so an empty list gives an empty text.
    return lines.join(u'\n');
}

} // namespace certificates
