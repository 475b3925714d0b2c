/*
 * Sets up the client's QApplication and routes every exception from event handlers and guarded
 * steps to one error box. notify and runShowingErrors catch everything and turn it into text
 * through currentExceptionText. showErrorBox and showMessage hand that text to a replaceable sink
 * when one is set, and otherwise to a modal box. fileDialog makes a dialog lazily into a slot the
 * caller keeps, and returns that same dialog on later calls.
 */
#include "platform/gui/Application.h"

#include "platform/core/Database.h"
#include "platform/core/HeapReuse.h"
#include "platform/gui/DesktopHabits.h"
#include "platform/gui/GridAccessibility.h"

#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>
#include <exception>
#include <memory>

namespace
{

// Two separate sinks, each a function-local static, so it exists on first use whatever the order
// of static initialisation.
ErrorBoxSink& errorSink()
{
    static ErrorBoxSink sink;
    return sink;
}

ErrorBoxSink& messageSink()
{
    static ErrorBoxSink sink;
    return sink;
}

void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Error texts may carry names from the server: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// This may only be called inside a catch handler: the bare throw rethrows the exception being
// handled.
QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return db::errorText(e);
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    keepFreedHeapForReuse();
    installRussianTranslations();
    installGridAccessibility();
    registerTahoma();
    installEnterPressesButtons();
}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showErrorBox(currentExceptionText());
        // The event counts as not handled, and the loop goes on.
        return false;
    }
}

QTranslator* installRussianTranslations()
{
    // Without an application object there is nothing to install into and nothing to own the
    // translator.
    if (!QCoreApplication::instance())
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    // The application becomes the owner, and release keeps unique_ptr from deleting it; on the
    // failure path above, the unique_ptr deletes it instead.
    translator->setParent(QCoreApplication::instance());
    return translator.release();
}

void showErrorBox(const QString& text)
{
    // An empty std::function tests false, so setting the sink to {} brings the box back.
    if (const ErrorBoxSink& sink = errorSink()) {
        sink(text);
        return;
    }
    showBox(QMessageBox::Critical, text);
}

void showMessage(const QString& text)
{
    if (const ErrorBoxSink& sink = messageSink()) {
        sink(text);
        return;
    }
    showBox(QMessageBox::Information, text);
}

void setMessageSink(ErrorBoxSink sink)
{
    messageSink() = std::move(sink);
}

void setErrorBoxSink(ErrorBoxSink sink)
{
    errorSink() = std::move(sink);
}

bool runShowingErrors(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (...) {
        showErrorBox(currentExceptionText());
        return false;
    }
}

QFileDialog* fileDialog(QFileDialog*& slot, QWidget* parent, const char* name, bool save)
{
    // The slot is reused, so the parent, name and mode from the first call stay for every later
    // call.
    if (slot)
        return slot;
    slot = new QFileDialog(parent);
    slot->setObjectName(QLatin1String(name));
    if (save) {
        slot->setAcceptMode(QFileDialog::AcceptSave);
    } else {
        slot->setFileMode(QFileDialog::ExistingFile);
        slot->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return slot;
}

QString chosenFile(QFileDialog* dialog)
{
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}
