/*
 * Owns one child server process. launch starts it with standard error sent to a file and a
 * parent-death signal set. startScript then waits for a "PORT <n>" line on standard output, while
 * startDaemon polls a given port until a connection succeeds. Any failure goes through fail, which
 * stops the child and throws with the tail of the error file.
 */
#include "peers/PeerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>

PeerProcess::PeerProcess() = default;

PeerProcess::~PeerProcess()
{
    stop();
}

void PeerProcess::launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                         const QString& errorFile)
{
    // A second launch stops the previous child first and replaces it.
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setStandardErrorFile(errorFile);
    process_->setProgram(program);
    process_->setArguments(arguments);
    process_->setProcessEnvironment(environment);
    // Runs in the child before exec: PR_SET_PDEATHSIG makes the kernel send SIGKILL to it when its
    // parent dies.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start();
    if (!process_->waitForStarted(10000))
        fail(QStringLiteral("cannot start ") + program + QStringLiteral(": ") + process_->errorString(), errorFile);
}

void PeerProcess::fail(const QString& what, const QString& errorFile)
{
    stop();
    QFile errors(errorFile);
    // Only the last 4000 bytes of the error file go into the message.
    const QByteArray err = errors.open(QIODevice::ReadOnly) ? errors.readAll().right(4000) : QByteArray();
    throw std::runtime_error(what.toStdString() + "\n" + err.toStdString());
}

int PeerProcess::startScript(const QString& script, const QStringList& arguments,
                             const QProcessEnvironment& environment, const QString& errorFile)
{
    launch(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments, environment, errorFile);
    const QDeadlineTimer deadline(20000);
    QByteArray out;
    // The loop ends after 20 s or when the child exits; output is accumulated because a line may
    // arrive in pieces.
    while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
        process_->waitForReadyRead(100);
        out += process_->readAllStandardOutput();
        const qsizetype end = out.indexOf('\n');
        // Only a first line starting with "PORT " counts, e.g. "PORT 40123\n" gives 40123; any
        // other first line never matches, so the wait runs until timeout or exit.
        if (end >= 0 && out.startsWith("PORT ")) {
            bool ok = false;
            const int port = out.mid(5, end - 5).trimmed().toInt(&ok);
            if (ok && port > 0)
                return port;
        }
    }
    fail(QStringLiteral("peer %1 did not start: %2").arg(script, QString::fromUtf8(out)), errorFile);
}

void PeerProcess::startDaemon(const QString& program, const QStringList& arguments, int port, const QString& errorFile)
{
    launch(program, arguments, QProcessEnvironment::systemEnvironment(), errorFile);
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (probe.waitForConnected(200))
            return;
        // Pauses up to 100 ms between probes and returns early if the child exits, which then ends
        // the loop.
        process_->waitForFinished(100);
    }
    fail(QStringLiteral("%1 did not listen on port %2").arg(program).arg(port), errorFile);
}

void PeerProcess::stop()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    // Closing standard input first lets a script end on its own before SIGTERM.
    process_->closeWriteChannel();
    process_->terminate();
    // Allows 3 s after SIGTERM, then sends SIGKILL and waits 2 s more.
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

bool PeerProcess::running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}
