#include "app/ClientSetup.h"

#include <QCoreApplication>
#include <QLocale>

void setUpClientApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Зельвано"));
    // Widgets show "," as decimal separator; our own texts go through the num:: helpers whatever the locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}
