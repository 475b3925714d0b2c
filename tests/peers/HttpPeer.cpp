#include "peers/HttpPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <stdexcept>

namespace
{

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

HttpPeer::HttpPeer() : process_(std::make_unique<QProcess>())
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory for the HTTP peer");
    QDir().mkpath(dir_.filePath(QStringLiteral("files")));
    const QString errorFile = dir_.filePath(QStringLiteral("stderr.log"));
    // Its standard error goes to a file: a pipe nobody reads could fill up and stall the server.
    process_->setStandardErrorFile(errorFile);
    process_->setProgram(QStringLiteral("/usr/bin/python3"));
    process_->setArguments(
        {QStringLiteral(ZELVANO_PEERS_DIR "/cert_service.py"), QStringLiteral("--dir"), dir_.path()});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process_->setProcessEnvironment(environment);
    process_->start();
    if (!process_->waitForStarted(10000))
        throw std::runtime_error("cannot start /usr/bin/python3: " + process_->errorString().toStdString());
    const QDeadlineTimer deadline(30000);
    QByteArray out;
    while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
        process_->waitForReadyRead(100);
        out += process_->readAllStandardOutput();
        const qsizetype end = out.indexOf('\n');
        if (end >= 0 && out.startsWith("PORT ")) {
            port_ = out.mid(5, end - 5).trimmed().toInt();
            break;
        }
    }
    if (port_ <= 0) {
        process_->kill();
        process_->waitForFinished(2000);
        QFile errors(errorFile);
        throw std::runtime_error("certificate service did not start: " + out.toStdString() +
                                 (errors.open(QIODevice::ReadOnly) ? errors.readAll().toStdString() : std::string()));
    }
}

HttpPeer::~HttpPeer()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->closeWriteChannel();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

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
        r.body = o.value(QStringLiteral("body")).toString().toLatin1();
        list.append(r);
    }
    return list;
}
