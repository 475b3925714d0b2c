#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

// The control of `window` named `name` (its objectName), as the operator sees it there: a control of a dialog that
// lives beside the window (a child window of its own, other than a menu) does not count. The test fails when there is
// none.
template <typename T> T* control(const QWidget& window, const char* name)
{
    const auto inWindow = [&window](const QObject* object) {
        for (const QObject* parent = object->parent(); parent && parent != &window; parent = parent->parent()) {
            const auto* widget = qobject_cast<const QWidget*>(parent);
            if (widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget))
                return false;
        }
        return true;
    };
    for (T* found : window.findChildren<T*>(QString::fromLatin1(name))) {
        const auto* widget = qobject_cast<const QWidget*>(found);
        if (inWindow(found) && !(widget && widget->isWindow()))
            return found;
    }
    ADD_FAILURE() << "the window has no control " << name;
    throw std::logic_error(name);
}
