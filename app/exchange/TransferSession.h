#pragma once

#include "platform/core/BlockingCall.h"

#include <QObject>
#include <QScopeGuard>
#include <QString>
#include <type_traits>
#include <utility>

// One transfer client of the main window, FTP or SFTP. Each request runs on a helper thread while the calling
// (GUI) thread keeps the window painting, so events reach the window during the wait; one of them may make a
// second request of the same session. That request raises Busy (constructed from the session's busy text) and
// reaches neither the client nor the running request, whose result and error text stay its own. Call it from
// the thread that owns it; the client's settings are set through client() between requests.
template <class Client, class Busy> class TransferSession : public QObject
{
  public:
    Client& client() { return client_; }
    const Client& client() const { return client_; }

  protected:
    template <class... ClientArgs>
    TransferSession(QString busyText, QObject* parent, ClientArgs&&... clientArgs)
        : QObject(parent), client_(std::forward<ClientArgs>(clientArgs)...), busyText_(std::move(busyText))
    {
    }

    bool running() const { return running_; }

    // Runs work(client()) on the helper thread and returns its result; its exception is raised again here.
    template <class Work> auto run(Work work) -> decltype(work(std::declval<Client&>()))
    {
        using Result = decltype(work(std::declval<Client&>()));
        if (running_)
            throw Busy(busyText_);
        running_ = true;
        const auto idle = qScopeGuard([this] { running_ = false; });
        if constexpr (std::is_void_v<Result>) {
            runWhileResponsive([&] { work(client_); });
        } else {
            Result result{};
            runWhileResponsive([&] { result = work(client_); });
            return result;
        }
    }

    Client client_;

  private:
    QString busyText_;
    bool running_ = false;
};
