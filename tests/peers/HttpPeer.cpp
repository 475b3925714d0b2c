/*
 * Runs the certificate service script and talks to it through files in a temporary directory.
 * replies.json holds a body per code, files/ holds what GET serves, and requests.log is read back
 * by requests(). setReply rewrites the whole replies.json from replies_ on each call, so the file
 * always lists every code set so far.
 */
#include "peers/HttpPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <stdexcept>

namespace
{

void writeFile(const QString& path, const QByteArray& content)
{
    // Parent directories are made first, so nested paths such as files/img/a.gif work.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a concurrent reader sees
    // either the old or the new content.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

HttpPeer::HttpPeer()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory for the HTTP peer");
    // files/ exists from the start, even before any addFile call.
    QDir().mkpath(dir_.filePath(QStringLiteral("files")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    port_ = process_.startScript(QStringLiteral(ZELVANO_PEERS_DIR "/cert_service.py"),
                                 {QStringLiteral("--dir"), dir_.path()}, environment,
                                 dir_.filePath(QStringLiteral("stderr.log")));
}

HttpPeer::~HttpPeer() = default;

QString HttpPeer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString HttpPeer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void HttpPeer::setReply(const QString& code, const QByteArray& body)
{
    // Inserting again for the same code replaces the earlier body.
    replies_.insert(code, body);
    QJsonObject all;
    for (auto it = replies_.cbegin(); it != replies_.cend(); ++it)
        all.insert(it.key(), QString::fromUtf8(it.value()));
    writeFile(dir_.filePath(QStringLiteral("replies.json")), QJsonDocument(all).toJson());
}

void HttpPeer::setCertificate(const QString& code, const QStringList& links)
{
    QJsonObject reply{{QStringLiteral("col"), int(links.size())},
                      {QStringLiteral("link_array"), QJsonArray::fromStringList(links)}};
    setReply(code, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

void HttpPeer::addFile(const QString& path, const QByteArray& content)
{
    QString relative = path;
    // Leading slashes are stripped so "/img/a.gif" is stored as files/img/a.gif inside dir_.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    writeFile(dir_.filePath(QStringLiteral("files/") + relative), content);
}

QList<HttpPeerRequest> HttpPeer::requests() const
{
    QFile f(dir_.filePath(QStringLiteral("requests.log")));
    QList<HttpPeerRequest> list;
    if (!f.open(QIODevice::ReadOnly))
        return list;
    while (!f.atEnd()) {
        // The log holds one JSON object per line; a line that does not parse yields an empty
        // object and is skipped.
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        if (o.isEmpty())
            continue;
        HttpPeerRequest r;
        r.method = o.value(QStringLiteral("method")).toString();
        r.path = o.value(QStringLiteral("path")).toString();
        r.version = o.value(QStringLiteral("version")).toString();
        const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            r.headers.insert(it.key(), it.value().toString());
        // The body comes back from a JSON string as Latin-1, one byte per character.
        r.body = o.value(QStringLiteral("body")).toString().toLatin1();
        list.append(r);
    }
    return list;
}
