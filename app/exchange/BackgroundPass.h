#pragma once

#include "app/exchange/Connection.h"
#include "app/exchange/ServerNames.h"
#include "platform/transfer/FtpClient.h"
#include "platform/transfer/ProxySettings.h"
#include "platform/transfer/SftpClient.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QThread;
class Road;
class QTemporaryDir;
namespace SQLite
{
class Database;
}

// The pass that looks at the server every few minutes without the operator: receipts of sent orders,
// a newer client version and new rejection files. It runs on a worker thread with its own server connection
// and its own database connection, and reaches the window only through blocking calls onto the main thread.
namespace background
{

// What a pass works on, copied on the main thread when the timer ticks. A worker reads nothing else of
// the window, the settings file or the main thread's database connection.
struct PassCopies {
    QString version;                 // the running client's version
    servernames::ClientCodes client; // RegistrationCode, CodFilial
    bool sftp = true;                // the SFTP road; otherwise FTP
    // SFTP road: always the direct server, at the operator's address and port.
    QString sftpAddress; // empty: the installed address
    int sftpPort = 2222;
    // FTP road
    bool directServer = true; // otherwise the hosting server
    bool activeMode = false;
    ProxySettings proxy;
    // The installation
    exchange::ServerSettings servers;
    QString hostKeyFile;  // the client's SFTP host key store
    QString databaseFile; // the local database, opened anew by the worker
    QString workDir;      // the worker's scratch directory is made inside it
    int ftpTimeout = 45000;
    int sftpTimeout = 60000;
};

// What the main thread does on behalf of a pass. Each runs on the main thread, only while no handler's
// exchange is running; the worker waits for it. An exception raised here goes back to the worker.
struct MainThreadTargets {
    std::function<void(const QString& newest)> showNewVersion;
    std::function<void()> showRejectionNotice;
    // Loads a downloaded rejection file into `Rejection`; raises when it cannot.
    std::function<void(const QString& localFile)> loadRejection;
    // True while a handler's exchange runs.
    std::function<bool()> exchangeRunning;
};

class MainThreadCalls;

// One pass of one road; lives on its worker thread for that pass only.
class PassWorker
{
  public:
    PassWorker(PassCopies copies, std::shared_ptr<MainThreadCalls> calls, MainThreadTargets targets);
    virtual ~PassWorker();
    PassWorker(const PassWorker&) = delete;
    PassWorker& operator=(const PassWorker&) = delete;

    // The whole pass. Never raises: whatever fails ends the pass (or skips a file) without a word.
    virtual void Execute() = 0;

  protected:
    // The blocking calls onto the main thread; false when the pass was stopped or the call failed there.
    bool SyncShowNewVersion(const QString& newest);
    bool SyncShowRejectionNotice();
    // Loads the file named by `Rejection`; true when its rows are in the table (now or from before).
    bool SyncLoadRejection();

    bool stopped() const;
    const std::atomic_bool* stopFlag() const;
    // The worker's own database connection and scratch directory; false when either cannot be had.
    bool prepareLocal();
    // GUIDs of the archived orders not yet accepted, each once, in the table's order; an order whose receipt is
    // still due for removal is not among them.
    QStringList openOrderGuids();
    // GUIDs of accepted orders whose receipt is still due for removal on the server.
    QStringList leftReceipts();
    // Commits "Принят!" for the orders of the GUID and records their receipt as due for removal, in one
    // transaction; raises on a database failure (nothing changed then).
    void markAccepted(const QString& guid);
    // The receipt of the GUID is gone from the server: it is due no more.
    void receiptRemoved(const QString& guid);
    // Removes the receipt of the GUID; a refusal leaves it due for a later pass. False when the pass was stopped.
    bool removeReceipt(Road& road, const QString& guid);
    QString scratchPath(const QString& name) const; // raises servernames::UnsafeNameError
    // Handles a downloaded "version" file; false when the pass was stopped.
    bool checkVersion(const QString& localFile);
    // The pass over a connected road: receipts, version, rejections.
    void passOver(Road& road);

    const QString version;
    QString Rejection; // local file handed to SyncLoadRejection
    const PassCopies copies;

  private:
    bool callMain(const std::function<void()>& work);

    std::shared_ptr<MainThreadCalls> calls_;
    MainThreadTargets targets_;
    std::unique_ptr<SQLite::Database> database_;
    std::unique_ptr<QTemporaryDir> scratch_;
};

// The SFTP road: the direct server's account, paths relative to its start directory.
class SFTPThread : public PassWorker
{
  public:
    SFTPThread(PassCopies copies, std::shared_ptr<MainThreadCalls> calls, MainThreadTargets targets);
    void Execute() override;

  private:
    void pass();
    SftpClient SFtpClientStream;
};

// The FTP road: the copied server choice, paths relative to the login directory.
class FTPThread : public PassWorker
{
  public:
    FTPThread(PassCopies copies, std::shared_ptr<MainThreadCalls> calls, MainThreadTargets targets);
    void Execute() override;

  private:
    void pass();
    FtpClient FtpClientStream;
};

// Starts the passes, one at a time, and ends a running one when the window closes. Lives on the main thread.
class BackgroundPass : public QObject
{
  public:
    explicit BackgroundPass(MainThreadTargets targets, QObject* parent = nullptr);
    ~BackgroundPass() override; // stops a running pass

    bool running() const { return thread_ != nullptr; }
    // Starts a pass on a worker thread of lower-than-normal priority; false (and nothing started) while a pass
    // is running.
    bool start(PassCopies copies);
    // Ends a running pass: its transfers and database waits stop, a call waiting for the main thread returns
    // at once. Waits at most `waitMs` for the worker thread to end; true when it ended (or none ran).
    bool stop(int waitMs = 5000);
    // How often the running pass's calls found a handler's exchange running and were put off.
    int deferredCalls() const;
    // Whether a call of the last pass may still run on the main thread (one is queued or put off).
    bool callsPending() const;

    int startedPasses() const { return started_; }
    int finishedPasses() const { return finished_; }
    // How often a call of the pass looks again whether the main thread's exchange has ended.
    void setRetryInterval(int milliseconds) { retryMs_ = milliseconds; }

  private:
    void finished(quint64 generation);

    MainThreadTargets targets_;
    std::shared_ptr<MainThreadCalls> calls_;
    std::weak_ptr<MainThreadCalls> lastCalls_;
    QThread* thread_ = nullptr;
    quint64 generation_ = 0;
    int started_ = 0;
    int finished_ = 0;
    int retryMs_ = 100;
};

} // namespace background
