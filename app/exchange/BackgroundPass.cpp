#include "app/exchange/BackgroundPass.h"

#include "app/exchange/PriceList.h"
#include "app/exchange/RejectionDownload.h"
#include "app/exchange/RejectionLoader.h"
#include "app/exchange/RoadWays.h"
#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "platform/transfer/Road.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace background
{

namespace
{

const QString kAccepted = QStringLiteral("Принят!");
const QString kReceiptSuffix = QStringLiteral(".otk");
const QString kVersionFile = QStringLiteral("version");
const QString kRejections = QStringLiteral("rejections");

constexpr int kBusyWaitMs = 5000;
constexpr int kBusyStepMs = 20;

// In place of SQLite's busy timeout: the same wait, but it gives up at once when the pass is stopped.
int busyWait(void* stopFlag, int attempt)
{
    if (static_cast<const std::atomic_bool*>(stopFlag)->load() || attempt * kBusyStepMs >= kBusyWaitMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMs));
    return 1;
}

} // namespace

// The blocking calls of one pass onto the main thread, and the pass's stop flag.
class MainThreadCalls : public std::enable_shared_from_this<MainThreadCalls>
{
  public:
    MainThreadCalls(QObject* context, std::function<bool()> exchangeRunning, int retryMs)
        : context_(context), exchangeRunning_(std::move(exchangeRunning)), retryMs_(retryMs)
    {
    }

    const std::atomic_bool* stopFlag() const { return &stopped_; }
    // How often a call found a handler's exchange running and was put off (main thread).
    int deferredCalls() const { return deferred_; }
    bool stopped() const { return stopped_.load(); }

    // Any thread. No call is posted afterwards; a waiting worker returns at once.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
    }

    // Worker thread: runs `work` on the main thread once no handler's exchange runs there, and waits for it.
    // False when the pass was stopped first. An exception of `work` is raised again here.
    bool call(std::function<void()> work)
    {
        auto pending = std::make_shared<Pending>();
        pending->work = std::move(work);
        std::unique_lock lock(mutex_);
        if (stopped_)
            return false;
        // Posted under the lock, so that stop() (which comes before the context goes) cannot pass in between.
        auto self = shared_from_this();
        QMetaObject::invokeMethod(
            context_, [self, pending] { self->runOnMain(pending); }, Qt::QueuedConnection);
        wake_.wait(lock, [&] { return pending->done || stopped_.load(); });
        if (!pending->done)
            return false;
        if (pending->failure)
            std::rethrow_exception(pending->failure);
        return true;
    }

  private:
    struct Pending {
        std::function<void()> work;
        bool done = false;
        std::exception_ptr failure;
    };

    void runOnMain(const std::shared_ptr<Pending>& pending)
    {
        if (stopped())
            return;
        // A handler waiting for its transfer runs a local event loop; the call must not run inside its work.
        if (exchangeRunning_ && exchangeRunning_()) {
            ++deferred_;
            auto self = shared_from_this();
            QTimer::singleShot(retryMs_, context_, [self, pending] { self->runOnMain(pending); });
            return;
        }
        std::exception_ptr failure;
        try {
            pending->work();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            pending->failure = failure;
            pending->done = true;
        }
        wake_.notify_all();
    }

    QObject* const context_;
    const std::function<bool()> exchangeRunning_;
    const int retryMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic_bool stopped_{false};
    int deferred_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// PassWorker

PassWorker::PassWorker(PassCopies c, std::shared_ptr<MainThreadCalls> calls, MainThreadTargets targets)
    : version(c.version), copies(std::move(c)), calls_(std::move(calls)), targets_(std::move(targets))
{
}

PassWorker::~PassWorker() = default;

bool PassWorker::stopped() const
{
    return calls_->stopped();
}

const std::atomic_bool* PassWorker::stopFlag() const
{
    return calls_->stopFlag();
}

bool PassWorker::callMain(const std::function<void()>& work)
{
    try {
        return calls_->call(work);
    } catch (...) {
        return false;
    }
}

bool PassWorker::SyncShowNewVersion(const QString& newest)
{
    return callMain([this, newest] {
        if (targets_.showNewVersion)
            targets_.showNewVersion(newest);
    });
}

bool PassWorker::SyncShowRejectionNotice()
{
    return callMain([this] {
        if (targets_.showRejectionNotice)
            targets_.showRejectionNotice();
    });
}

bool PassWorker::SyncLoadRejection()
{
    const QString file = Rejection;
    return callMain([this, file] {
        if (targets_.loadRejection)
            targets_.loadRejection(file);
    });
}

bool PassWorker::prepareLocal()
{
    try {
        database_ = db::open(copies.databaseFile);
        sqlite3_busy_handler(database_->getHandle(), busyWait,
                             const_cast<void*>(static_cast<const void*>(calls_->stopFlag())));
        // A database made before receipts were kept due gets their table here as at start-up.
        schema::createLeftReceiptTable(*database_);
    } catch (const std::exception&) {
        return false;
    }
    scratch_ = std::make_unique<QTemporaryDir>(QDir(copies.workDir).filePath(QStringLiteral("bgpass-XXXXXX")));
    return scratch_->isValid();
}

QStringList PassWorker::openOrderGuids()
{
    QStringList guids;
    {
        // An order whose receipt is still due for removal was marked by it already.
        SQLite::Statement ABSQueryFTP(*database_, "SELECT guid FROM orderlist WHERE status IS NOT :accepted AND "
                                                  "guid NOT IN (SELECT guid FROM LeftReceipt)");
        db::bind(ABSQueryFTP, ":accepted", kAccepted);
        while (ABSQueryFTP.executeStep()) {
            const QString guid = db::text(ABSQueryFTP, 0);
            // A GUID names a file on the server: only a plain name may.
            if (!guid.isEmpty() && !guids.contains(guid) && servernames::isPlainName(guid + kReceiptSuffix))
                guids << guid;
        }
    } // no read lock stays while the server is asked
    return guids;
}

QStringList PassWorker::leftReceipts()
{
    QStringList guids;
    SQLite::Statement query(*database_, "SELECT guid FROM LeftReceipt ORDER BY rowid");
    while (query.executeStep())
        if (const QString guid = db::text(query, 0); servernames::isPlainName(guid + kReceiptSuffix))
            guids << guid;
    return guids;
}

void PassWorker::markAccepted(const QString& guid)
{
    // The receipt is recorded as due for removal with the mark, so that a removal that fails (or a pass that
    // ends) before it leaves the receipt to a later pass, which only removes it.
    SQLite::Transaction transaction(*database_);
    SQLite::Statement ABSQueryFTP1(*database_, "UPDATE orderlist SET status = :accepted WHERE guid = :guid");
    db::bind(ABSQueryFTP1, ":accepted", kAccepted);
    db::bind(ABSQueryFTP1, ":guid", guid);
    ABSQueryFTP1.exec();
    SQLite::Statement left(*database_, "INSERT OR IGNORE INTO LeftReceipt (guid) VALUES (:guid)");
    db::bind(left, ":guid", guid);
    left.exec();
    transaction.commit();
}

void PassWorker::receiptRemoved(const QString& guid)
{
    SQLite::Statement forget(*database_, "DELETE FROM LeftReceipt WHERE guid = :guid");
    db::bind(forget, ":guid", guid);
    forget.exec();
}

bool PassWorker::removeReceipt(Road& road, const QString& guid)
{
    try {
        road.remove(guid + kReceiptSuffix);
    } catch (const RoadStopped&) {
        return false;
    } catch (const RoadError&) {
        return !stopped(); // it stays due; a later pass tries again
    }
    receiptRemoved(guid);
    return !stopped();
}

QString PassWorker::scratchPath(const QString& name) const
{
    return servernames::localPath(scratch_->path(), name);
}

bool PassWorker::checkVersion(const QString& localFile)
{
    const std::optional<QString> newest = pricelist::readVersionLine(localFile);
    QFile::remove(localFile);
    if (pricelist::offersUpdate(newest, version))
        SyncShowNewVersion(*newest);
    return !stopped();
}

void PassWorker::passOver(Road& road)
{
    for (const QString& guid : leftReceipts()) {
        try {
            if (!road.exists(guid + kReceiptSuffix)) {
                receiptRemoved(guid);
                continue;
            }
        } catch (const RoadStopped&) {
            return;
        } catch (const RoadError&) {
            continue;
        }
        if (!removeReceipt(road, guid))
            return;
    }
    for (const QString& guid : openOrderGuids()) {
        const QString receipt = guid + kReceiptSuffix;
        bool present = false;
        try {
            present = road.exists(receipt);
        } catch (const RoadStopped&) {
            return;
        } catch (const RoadError&) {
            present = false;
        }
        if (stopped())
            return;
        if (!present)
            continue;
        markAccepted(guid);
        if (!removeReceipt(road, guid))
            return;
    }

    // A version file that cannot be asked for or fetched ends the pass where the road says so; else the pass
    // goes on without it.
    if (road.exists(kVersionFile)) {
        const QString local = scratchPath(kVersionFile);
        bool fetched = false;
        try {
            road.download(kVersionFile, local);
            fetched = true;
        } catch (const RoadError&) {
            if (exchange::waysOf(road).passEndsOnFetchFailure)
                throw;
        }
        if (fetched && !checkVersion(local))
            return;
    }
    if (stopped() || copies.client.registrationCode.isEmpty())
        return;

    rejectiondownload::Hooks hooks;
    hooks.found = [this] { return SyncShowRejectionNotice(); };
    hooks.load = [this](const QString& local) {
        Rejection = local;
        return SyncLoadRejection();
    };
    // A file that cannot be fetched ends the pass where the road says so; else the next one is tried.
    hooks.fetchFailed = [this, ends = exchange::waysOf(road).passEndsOnFetchFailure](const RoadError&) {
        return !ends && !stopped();
    };
    hooks.stopped = [this] { return stopped(); };
    rejectiondownload::takeRejections(road, kRejections, rejections::backgroundRejectionMask(copies.client),
                                      copies.client, scratch_->path(), hooks);
}

// ---------------------------------------------------------------------------------------------------------
// SFTP road

SFTPThread::SFTPThread(PassCopies c, std::shared_ptr<MainThreadCalls> calls, MainThreadTargets targets)
    : PassWorker(std::move(c), std::move(calls), std::move(targets)), SFtpClientStream(HostKeyStore(copies.hostKeyFile))
{
    SFtpClientStream.setTimeout(copies.sftpTimeout);
    SFtpClientStream.setStopFlag(stopFlag());
}

void SFTPThread::Execute()
{
    try {
        pass();
    } catch (...) {
        // Nothing a pass meets is shown; the next tick tries again.
    }
    SFtpClientStream.close();
}

void SFTPThread::pass()
{
    const exchange::Account account = copies.servers.directSftpAccount(copies.sftpAddress, copies.sftpPort);
    SFtpClientStream.open(account.host, account.port, account.user, account.password,
                          SftpClient::Authentication::Password);
    if (!prepareLocal())
        return;
    SftpRoad road(SFtpClientStream, QStringLiteral("./"));
    passOver(road);
}

// ---------------------------------------------------------------------------------------------------------
// FTP road

FTPThread::FTPThread(PassCopies c, std::shared_ptr<MainThreadCalls> calls, MainThreadTargets targets)
    : PassWorker(std::move(c), std::move(calls), std::move(targets))
{
    const exchange::Account account =
        copies.servers.ftpAccount(copies.directServer ? exchange::Server::Direct : exchange::Server::Hosting);
    FtpClientStream.setHost(account.host);
    FtpClientStream.setPort(account.port);
    FtpClientStream.setUser(account.user);
    FtpClientStream.setPassword(account.password);
    FtpClientStream.setPassive(!copies.activeMode);
    FtpClientStream.setProxy(copies.proxy);
    FtpClientStream.setBinary(true);
    FtpClientStream.setTimeout(copies.ftpTimeout);
    FtpClientStream.setStopFlag(stopFlag());
}

void FTPThread::Execute()
{
    try {
        pass();
    } catch (...) {
        // Nothing a pass meets is shown; the next tick tries again.
    }
    if (FtpClientStream.isConnected() && !stopped())
        FtpClientStream.quit();
}

void FTPThread::pass()
{
    if (!FtpClientStream.connect() || !prepareLocal())
        return;
    FtpRoad road(FtpClientStream);
    passOver(road);
}

// ---------------------------------------------------------------------------------------------------------
// BackgroundPass

BackgroundPass::BackgroundPass(MainThreadTargets targets, QObject* parent)
    : QObject(parent), targets_(std::move(targets))
{
}

BackgroundPass::~BackgroundPass()
{
    stop();
}

int BackgroundPass::deferredCalls() const
{
    return calls_ ? calls_->deferredCalls() : 0;
}

bool BackgroundPass::callsPending() const
{
    return !lastCalls_.expired();
}

bool BackgroundPass::start(PassCopies copies)
{
    if (thread_)
        return false;
    calls_ = std::make_shared<MainThreadCalls>(this, targets_.exchangeRunning, retryMs_);
    lastCalls_ = calls_;
    const quint64 generation = ++generation_;
    thread_ = QThread::create([copies = std::move(copies), calls = calls_, targets = targets_]() mutable {
        std::unique_ptr<PassWorker> worker;
        if (copies.sftp)
            worker = std::make_unique<SFTPThread>(std::move(copies), calls, std::move(targets));
        else
            worker = std::make_unique<FTPThread>(std::move(copies), calls, std::move(targets));
        worker->Execute();
    });
    connect(
        thread_, &QThread::finished, this, [this, generation] { finished(generation); }, Qt::QueuedConnection);
    ++started_;
    thread_->start(QThread::LowPriority);
    return true;
}

void BackgroundPass::finished(quint64 generation)
{
    if (generation != generation_ || !thread_)
        return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    calls_.reset();
    ++finished_;
}

bool BackgroundPass::stop(int waitMs)
{
    if (!thread_)
        return true;
    calls_->stop();
    ++generation_;
    const bool ended = thread_->wait(QDeadlineTimer(waitMs));
    if (ended) {
        delete thread_;
    } else {
        // Still inside a transfer that ignores the stop: it ends on its own and frees its thread then.
        QThread* late = thread_;
        connect(late, &QThread::finished, late, &QObject::deleteLater);
        if (late->isFinished())
            late->deleteLater();
    }
    thread_ = nullptr;
    calls_.reset();
    ++finished_;
    return ended;
}

} // namespace background
