#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QProcess;
class QProcessEnvironment;

// One server process of the tests. Its standard error goes to a file (a pipe nobody reads could fill up and
// stall it); it dies with the test program even when that crashes. Stopped on destruction; every wait is
// bounded.
class PeerProcess
{
  public:
    PeerProcess();
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Runs a script of tests/peers with Debian's interpreter and returns the port of its "PORT <n>" line.
    // The script ends when its standard input closes. Throws std::runtime_error when it does not come up.
    int startScript(const QString& script, const QStringList& arguments, const QProcessEnvironment& environment,
                    const QString& errorFile);
    // Runs a daemon in the foreground and waits until 127.0.0.1:port accepts connections. The port must be one
    // the test keeps for it (ReservedPort), so that only the daemon can be what answers there.
    void startDaemon(const QString& program, const QStringList& arguments, int port, const QString& errorFile);
    void stop();
    bool running() const;

  private:
    void launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                const QString& errorFile);
    [[noreturn]] void fail(const QString& what, const QString& errorFile);

    std::unique_ptr<QProcess> process_;
};
