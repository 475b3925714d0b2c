#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class HttpClient;
class ReportDocument;
struct ReportImage;

// Quality certificates from the wholesaler's certificate service: asked with a product code, it answers with
// the addresses of the certificate's scanned pictures; each picture becomes one printable page. Reading the
// pictures themselves takes Qt Gui: CertificatePicture.h.
namespace certificates
{

inline const QString kCannotLoad = QStringLiteral("Не удалось загрузить изображение сертификата");
inline const QString kCannotConvert = QStringLiteral("Не удалось преобразовать GIF в JPEG");

// "http://" + host ("host" or "host:port") + "/sert_json.php".
QString serviceUrl(const QString& host);

// What the service answered for one code. A reply that is not a JSON object gives nothing; "col" counts only
// when it is an integer; only the texts of a "link_array" array are links.
struct ServiceReply {
    int col = 0;
    QStringList links;
};
ServiceReply parseReply(const QByteArray& body);

// Asks the service for every code in turn (the form field "code"), the links in the order of the codes and
// of each reply. A failed request raises HttpError.
QStringList requestLinks(HttpClient& http, const QString& host, const QStringList& codes);

// Only addresses of http and https are fetched.
bool isWebAddress(const QString& link);

// A picture that cannot become a page; what() is the text shown to the operator.
class PictureError : public std::runtime_error
{
  public:
    explicit PictureError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// One page (A4 portrait) holding the picture in the box at 20, 20 of 1050 × 1050 units, as far as the box lies
// on the paper: the picture keeps its proportions inside that part of the box.
void addPicturePage(ReportDocument& document, const ReportImage& picture);

// A picture that did not become a page, with the reason shown to the operator.
struct Failure {
    QString link;
    QString text;
};
// One line per failure: the reason, then the address.
QString failuresText(const QList<Failure>& failures);

} // namespace certificates
