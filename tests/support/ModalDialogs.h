#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>

// Acts on the modal windows that the code under test opens, one action per window in the order they come.
// It lives as long as the test's scope (its poll stops with it) and never hangs the test: a window with no
// action left, or one its action leaves open, is closed and fails the test; an action whose window never
// came fails the test when the helper goes.
//
//     ModalDialogs dialogs{[](QWidget* w) { static_cast<QDialog*>(w)->accept(); }};
//     form->SomeButton->click(); // opens the dialog modally
class ModalDialogs
{
  public:
    using Action = std::function<void(QWidget* window)>;

    ModalDialogs(std::initializer_list<Action> actions = {});
    ~ModalDialogs();
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    // One more window to expect after the ones already expected.
    void then(Action action);
    // Windows acted on so far.
    int handled() const { return handled_; }
    // Actions whose window has not come yet.
    int pending() const { return int(actions_.size()); }

  private:
    void poll();

    std::deque<Action> actions_;
    QTimer timer_;
    int handled_ = 0;
};
