/*
 * Runs a blocking job on a helper thread while the calling thread spins a local event loop that
 * holds back user input, then joins and deletes the thread and raises any exception the job threw.
 * postTo queues a callable onto the thread of a QObject.
 */
#include "platform/core/BlockingCall.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <exception>

void runWhileResponsive(const std::function<void()>& work)
{
    std::exception_ptr failure;
    QEventLoop loop;
    QThread* thread = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Queued, so the quit is delivered inside the loop even when the thread finishes before exec
    // starts.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    // The user may not start another action meanwhile: input is held back, painting goes on.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    if (failure)
        std::rethrow_exception(failure);
}

void postTo(QObject* context, std::function<void()> f)
{
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}
