#pragma once

#include "peers/PeerProcess.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One request as the certificate service received it.
struct HttpPeerRequest {
    QString method;
    QString path;                   // as sent, percent escapes included
    QString version;                // "HTTP/1.0"
    QMap<QString, QString> headers; // names in lower case
    QByteArray body;
};

// The wholesaler's certificate service (tests/peers/cert_service.py) on 127.0.0.1 and a free port:
// POST "/sert_json.php" answers per code, files are served by GET, and helper paths give redirections
// ("/redirect/<n>/<path>", "/redirect-to?url=<url>"), big bodies ("/big/<n>", "/big-unsized/<n>") and any
// status ("/status/<code>"); an unknown path gives 404. Stopped on destruction; every wait is bounded.
class HttpPeer
{
  public:
    HttpPeer();
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    int port() const { return port_; }
    QString host() const;                   // "127.0.0.1:<port>", the form the client's setting takes
    QString url(const QString& path) const; // "http://127.0.0.1:<port>" + path

    // The reply body for a code, sent as it is (it need not be JSON).
    void setReply(const QString& code, const QByteArray& body);
    // {"col": links.size(), "link_array": links} for a code.
    void setCertificate(const QString& code, const QStringList& links);
    // A file served by GET at path ("/img/a b.gif" is fetched as "/img/a%20b.gif").
    void addFile(const QString& path, const QByteArray& content);

    QList<HttpPeerRequest> requests() const;

  private:
    QTemporaryDir dir_;
    PeerProcess process_;
    int port_ = 0;
    QMap<QString, QByteArray> replies_;
};
