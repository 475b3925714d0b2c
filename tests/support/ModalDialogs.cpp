/*
 * A 5 ms timer polls for the active modal widget and hands each one to the next queued action. The
 * test fails for a window with no action left, for a window its action leaves open, and for
 * actions still queued at destruction.
 */
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

namespace
{

std::string nameOf(QWidget* window)
{
    const QString name =
        window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : window->objectName();
    return name.toStdString() + " \"" + window->windowTitle().toStdString() + "\"";
}

void closeWindow(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

ModalDialogs::ModalDialogs(std::initializer_list<Action> actions) : actions_(actions)
{
    timer_.setInterval(5);
    // A timeout only fires while an event loop runs, such as the one a modal exec starts, so
    // polling reaches windows the code under test opens and waits on.
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

ModalDialogs::~ModalDialogs()
{
    timer_.stop();
    if (!actions_.empty())
        ADD_FAILURE() << actions_.size() << " expected modal window(s) did not open";
}

void ModalDialogs::then(Action action)
{
    actions_.push_back(std::move(action));
}

void ModalDialogs::poll()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        return;
    if (actions_.empty()) {
        ADD_FAILURE() << "unexpected modal window " << nameOf(window) << "; closed";
        closeWindow(window);
        return;
    }
    // The action leaves the queue before it runs, so a window it opens in turn is matched to the
    // following action.
    const Action action = std::move(actions_.front());
    actions_.pop_front();
    ++handled_;
    // The guard turns null if the action deletes the window, so the check below never touches a
    // destroyed widget.
    QPointer<QWidget> guard(window);
    action(window);
    if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard.data()) {
        ADD_FAILURE() << "modal window " << nameOf(guard) << " stayed open after its action; closed";
        closeWindow(guard);
    }
}
