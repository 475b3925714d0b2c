#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class QTranslator;

// The client's application object. No exception crosses the event loop: every handler runs under notify(),
// which shows the application's standard error box with the error text, and the program goes on.
// Standard buttons and dialogs speak Russian (Qt's own translations); the windows get their Tahoma and Enter
// presses a focused button (platform/gui/DesktopHabits.h). Freed memory stays with the process for its next
// allocations (platform/core/HeapReuse.h).
class Application : public QApplication
{
    Q_OBJECT
  public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

// Loads Qt's Russian translations into the running application; null when they are not installed.
// The translator belongs to the application object.
QTranslator* installRussianTranslations();

// The application's standard error box: the error text, an error icon, "OK"; modal.
void showErrorBox(const QString& text);

// The application's plain message (an information icon, "OK"); modal.
void showMessage(const QString& text);

// Where error boxes go instead of the screen (tests, headless runs); an empty function restores the box.
using ErrorBoxSink = std::function<void(const QString& text)>;
void setErrorBoxSink(ErrorBoxSink sink);
// Where plain messages go instead of the screen; an empty function restores the box.
void setMessageSink(ErrorBoxSink sink);

// Runs `step` and shows its exception, if any, in the error box. True when it ran through.
bool runShowingErrors(const std::function<void()>& step);

class QFileDialog;
// Shows the file dialog modally: the first file chosen, "" when cancelled.
QString chosenFile(QFileDialog* dialog);
// The dialog in `slot`, made on its first use as a child of `parent` named `name`, for opening one existing
// file or (`save`) for saving one. A file dialog reads and, when it goes, writes Qt's own settings and lists
// the current directory: a window that merely may need one does not make it at start.
QFileDialog* fileDialog(QFileDialog*& slot, QWidget* parent, const char* name, bool save = false);

// The error guard of a connected handler: a member function of `object`, called with the signal's arguments
// under runShowingErrors, so that no exception crosses Qt's signal code.
template <typename Object, typename... Args> auto guardHandler(Object* object, void (Object::*handler)(Args...))
{
    return [object, handler](Args... args) { runShowingErrors([&] { (object->*handler)(args...); }); };
}
