/*
 * Makes Tahoma available and lets Enter click the focused button. registerTahoma returns at once
 * if Tahoma is installed; otherwise it loads the regular and bold files from the first folder
 * holding tahoma.ttf, then checks again. installEnterPressesButtons adds one application-wide key
 * filter and does nothing before the application object exists.
 */
#include "platform/gui/DesktopHabits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace
{

const QString kTahoma = QStringLiteral("Tahoma");

bool hasTahoma()
{
    return QFontDatabase::families().contains(kTahoma, Qt::CaseInsensitive);
}

class EnterPressesButtons : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out so keypad Enter counts, while Shift+Enter or
        // Ctrl+Enter pass through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Check boxes and radio buttons keep Enter for their window, as on the desktop they were drawn for.
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) ||
            !button->isEnabled() || !button->hasFocus())
            return false;
        // Auto-repeats are still consumed without clicking, so holding Enter clicks once.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

QStringList tahomaFolders()
{
    return {QStringLiteral("/usr/share/wine/fonts")};
}

bool registerTahoma(const QStringList& folders)
{
    if (hasTahoma())
        return true;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!QFile::exists(dir.filePath(QStringLiteral("tahoma.ttf"))))
            continue;
        for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
            QFontDatabase::addApplicationFont(dir.filePath(QLatin1String(file)));
        // Later folders are not tried, even if loading from this one failed.
        break;
    }
    return hasTahoma();
}

void installEnterPressesButtons()
{
    // Owned by the application object, so gone with it.
    static QPointer<QObject> installed;
    // The QPointer clears when the application object is deleted, so a later application gets its
    // own filter.
    if (installed || !QCoreApplication::instance())
        return;
    installed = new EnterPressesButtons(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
