/*
 * Builds a child test's environment from this process's own, dropping every variable whose name
 * starts with GTEST_.
 */
#include "support/ChildTest.h"

#include <QStringList>

QProcessEnvironment childTestEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys())
        if (name.startsWith(QLatin1String("GTEST_")))
            environment.remove(name);
    return environment;
}
