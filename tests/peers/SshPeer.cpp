/*
 * Runs the SFTP server script in a QProcess of its own and builds its arguments from Options.
 * Tests get direct access to the served directory and to the authentication log the script writes.
 * launch waits for the script's port line, and finish stops it by closing standard input before
 * killing it if needed. restart stops the process, optionally drops the host key file, and starts
 * again with the port it had before. The host key file stays in dir_ across restarts, so the same
 * key is reused unless restart removes it.
 */
#include "peers/SshPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

namespace
{

// Starts a peer script and waits for its "PORT <n>" line; the script exits when its standard input closes.
// Its standard error goes to a file: a pipe nobody reads could fill up and stall the server.
int launch(QProcess& process, const QStringList& arguments, const QProcessEnvironment& environment,
           const QString& errorFile)
{
    // Standard error goes to a file, so a failed start can report it.
    process.setStandardErrorFile(errorFile);
    process.setProgram(QStringLiteral("/usr/bin/python3"));
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForStarted(10000))
        throw std::runtime_error("cannot start /usr/bin/python3: " + process.errorString().toStdString());
    // The deadline is 30 s; the exit check comes after each read, so output from a child that has
    // just exited is still examined once.
    const QDeadlineTimer deadline(30000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
        const qsizetype end = out.indexOf('\n');
        // Only a first line starting with "PORT " counts, e.g. "PORT 2222\n" gives 2222.
        if (end >= 0 && out.startsWith("PORT ")) {
            bool ok = false;
            const int port = out.mid(5, end - 5).trimmed().toInt(&ok);
            if (ok && port > 0)
                return port;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    // On timeout or exit the child is killed; the exception carries both the standard output read
    // so far and all of the error file.
    process.kill();
    process.waitForFinished(2000);
    QFile errors(errorFile);
    const QByteArray err = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
    throw std::runtime_error("peer " + arguments.value(0).toStdString() + " did not start: " + out.toStdString() +
                             err.toStdString());
}

void finish(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    // There is no SIGTERM step: the script gets 3 s to end after its input closes, then it is
    // killed.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

} // namespace

SshPeer::SshPeer() : SshPeer(Options{}) {}

SshPeer::SshPeer(Options options) : options_(std::move(options))
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory for the SFTP peer");
    // The root must exist before the server starts, because it is passed as --root.
    QDir().mkpath(root());
    start();
}

SshPeer::~SshPeer()
{
    stop();
}

QString SshPeer::root() const
{
    // Unlike FtpPeer, the root is always a directory of the peer; there is no option to choose
    // one.
    return dir_.filePath(QStringLiteral("root"));
}

QString SshPeer::path(const QString& relative) const
{
    return root() + QLatin1Char('/') + relative;
}

void SshPeer::write(const QString& relative, const QByteArray& content) const
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + file.toStdString());
}

QByteArray SshPeer::read(const QString& relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool SshPeer::exists(const QString& relative) const
{
    return QFileInfo::exists(path(relative));
}

QStringList SshPeer::authLog() const
{
    QFile f(dir_.filePath(QStringLiteral("auth.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SshPeer::start()
{
    QStringList methods;
    // e.g. Password | KeyboardInteractive gives "--auth password,kbdint"; with neither flag the
    // value is an empty string.
    if (options_.methods & Password)
        methods << QStringLiteral("password");
    if (options_.methods & KeyboardInteractive)
        methods << QStringLiteral("kbdint");
    // --port receives the current port_. After a restart this is the port reported by the previous
    // run, so clients reconnect at the same address.
    QStringList arguments{QStringLiteral(ZELVANO_PEERS_DIR "/sftp_server.py"),
                          QStringLiteral("--port"),
                          QString::number(port_),
                          QStringLiteral("--root"),
                          root(),
                          QStringLiteral("--host-key"),
                          dir_.filePath(QStringLiteral("host_key")),
                          QStringLiteral("--key-type"),
                          options_.keyType,
                          QStringLiteral("--user"),
                          options_.user,
                          QStringLiteral("--auth"),
                          methods.join(QLatin1Char(',')),
                          QStringLiteral("--log"),
                          dir_.filePath(QStringLiteral("auth.log"))};
    // Empty masks add no flag, here and in the table below.
    if (!options_.shortUploadMask.isEmpty())
        arguments << QStringLiteral("--short-upload") << options_.shortUploadMask;
    if (!options_.stallMask.isEmpty())
        arguments << QStringLiteral("--stall") << options_.stallMask;
    // Each entry becomes "name:count", in key order.
    for (auto it = options_.cutRead.cbegin(); it != options_.cutRead.cend(); ++it)
        arguments << QStringLiteral("--cut-read") << it.key() + QLatin1Char(':') + QString::number(it.value());
    for (auto it = options_.sizeOffset.cbegin(); it != options_.sizeOffset.cend(); ++it)
        arguments << QStringLiteral("--size-offset") << it.key() + QLatin1Char(':') + QString::number(it.value());
    for (const auto& [option, mask] :
         {std::pair{"--drop-after-upload", options_.dropAfterUploadMask},
          std::pair{"--stall-after-upload", options_.stallAfterUploadMask},
          std::pair{"--close-error", options_.closeErrorMask}, std::pair{"--refuse-remove", options_.refuseRemoveMask},
          std::pair{"--refuse-name", options_.refuseNameMask}})
        if (!mask.isEmpty())
            arguments << QLatin1String(option) << mask;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, keeping it out of the argument list.
    environment.insert(QStringLiteral("ZELVANO_SFTP_PASSWORD"), options_.password);
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    // Each start creates a new QProcess; assigning it destroys the one from a previous run, which
    // restart has already stopped.
    process_ = std::make_unique<QProcess>();
    // port_ becomes the port the script reports.
    port_ = launch(*process_, arguments, environment, dir_.filePath(QStringLiteral("stderr.log")));
}

void SshPeer::stop()
{
    // Does nothing when no process was ever created.
    if (process_)
        finish(*process_);
}

bool SshPeer::running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void SshPeer::restart(bool newHostKey, const QString& keyType)
{
    stop();
    if (!keyType.isEmpty())
        options_.keyType = keyType;
    // The host key file is deleted when a new key or a key type is requested; otherwise the
    // restarted server gets the same file.
    if (newHostKey || !keyType.isEmpty())
        QFile::remove(dir_.filePath(QStringLiteral("host_key")));
    start();
}
