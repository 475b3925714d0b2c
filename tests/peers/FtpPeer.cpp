/*
 * Starts the FTP peer script as a child process and gives tests direct file access to the
 * directory it serves. The constructor turns each fault option into command-line flags and passes
 * the password through the environment. It then takes the port from the script's startup line via
 * PeerProcess. The file helpers resolve every path through root(), so they act on what the server
 * serves, and commands() reads the log the script writes into dir_.
 */
#include "peers/FtpPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <stdexcept>

FtpPeer::FtpPeer() : FtpPeer(Options{}) {}

FtpPeer::FtpPeer(Options options) : options_(std::move(options))
{
    // Unless the options name a root, every path below lives in dir_, so a failed temporary
    // directory stops construction before any server starts.
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory for the FTP peer");
    // Created before launch so the server has a directory to serve; an existing caller's directory
    // is left as it is.
    QDir().mkpath(root());
    QStringList arguments{QStringLiteral("--root"),        root(),
                          QStringLiteral("--user"),        options_.user,
                          QStringLiteral("--command-log"), dir_.filePath(QStringLiteral("commands.log"))};
    // Each map entry becomes "name:count", e.g. shortRetr {"a.xls": 100} gives "--short-retr
    // a.xls:100"; QMap iterates by key, so the argument order is stable.
    for (auto it = options_.shortRetr.cbegin(); it != options_.shortRetr.cend(); ++it)
        arguments << QStringLiteral("--short-retr") << it.key() + QLatin1Char(':') + QString::number(it.value());
    for (auto it = options_.cutRetr.cbegin(); it != options_.cutRetr.cend(); ++it)
        arguments << QStringLiteral("--cut-retr") << it.key() + QLatin1Char(':') + QString::number(it.value());
    for (auto it = options_.sizeOffset.cbegin(); it != options_.sizeOffset.cend(); ++it)
        arguments << QStringLiteral("--size-offset") << it.key() + QLatin1Char(':') + QString::number(it.value());
    for (const QString& name : options_.stallRetr)
        arguments << QStringLiteral("--stall-retr") << name;
    // Empty masks add no flag, so the script only receives faults a test set.
    for (const auto& [option, mask] :
         {std::pair{"--drop-after-stor", options_.dropAfterStor},
          std::pair{"--stall-after-stor", options_.stallAfterStor},
          std::pair{"--error-after-stor", options_.errorAfterStor}, std::pair{"--refuse-dele", options_.refuseDele},
          std::pair{"--refuse-name", options_.refuseName}, std::pair{"--refuse-size", options_.refuseSize}})
        if (!mask.isEmpty())
            arguments << QLatin1String(option) << mask;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, keeping it out of the argument list.
    environment.insert(QStringLiteral("ZELVANO_FTP_PASSWORD"), options_.password);
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    // Blocks until the script prints its port line; otherwise it throws std::runtime_error
    // carrying the end of stderr.log.
    port_ = process_.startScript(QStringLiteral(ZELVANO_PEERS_DIR "/ftp_peer.py"), arguments, environment,
                                 dir_.filePath(QStringLiteral("stderr.log")));
}

FtpPeer::~FtpPeer() = default;

QString FtpPeer::root() const
{
    // An empty Options::root selects the "root" subdirectory of dir_, which the constructor
    // created.
    return options_.root.isEmpty() ? dir_.filePath(QStringLiteral("root")) : options_.root;
}

QString FtpPeer::path(const QString& relative) const
{
    return root() + QLatin1Char('/') + relative;
}

void FtpPeer::write(const QString& relative, const QByteArray& content) const
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // A short write counts as a failure, just like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + file.toStdString());
}

QByteArray FtpPeer::read(const QString& relative) const
{
    QFile f(path(relative));
    // A missing or unreadable file gives an empty array, the same result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool FtpPeer::exists(const QString& relative) const
{
    return QFileInfo::exists(path(relative));
}

void FtpPeer::setModified(const QString& relative, const QDateTime& when) const
{
    QFile f(path(relative));
    // ReadWrite opens without truncating, which WriteOnly would do, and setFileTime acts on an
    // open file.
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot set the time of " + f.fileName().toStdString());
}

QStringList FtpPeer::commands() const
{
    QFile f(dir_.filePath(QStringLiteral("commands.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Before the server logs anything the file may not exist, which gives an empty list; blank
    // lines are dropped.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FtpPeer::stop()
{
    process_.stop();
}

bool FtpPeer::running() const
{
    return process_.running();
}
