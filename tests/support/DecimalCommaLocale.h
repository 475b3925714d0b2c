#pragma once

// A C library locale whose decimal point is "," (Russian), as Qt takes it from a pharmacy's environment, set for
// LC_NUMERIC while the object lives. It is built with localedef into a temporary folder, so that it needs no
// locale installed on the machine; active() is false when it could not be built or set.

#include "support/TempDir.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <clocale>
#include <cstring>
#include <string>

class DecimalCommaLocale
{
  public:
    DecimalCommaLocale() : locpath_(qgetenv("LOCPATH")), numeric_(setlocale(LC_NUMERIC, nullptr))
    {
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         dir_.file("ru_RU.UTF-8")});
        if (!localedef.waitForFinished(120000) || !QFileInfo(dir_.file("ru_RU.UTF-8")).isDir())
            return;
        qputenv("LOCPATH", dir_.path().toLocal8Bit());
        active_ = setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr && std::strcmp(localeconv()->decimal_point, ",") == 0;
    }
    ~DecimalCommaLocale()
    {
        setlocale(LC_NUMERIC, numeric_.c_str());
        if (locpath_.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", locpath_);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return active_; }

  private:
    TempDir dir_;
    QByteArray locpath_;
    std::string numeric_;
    bool active_ = false;
};
