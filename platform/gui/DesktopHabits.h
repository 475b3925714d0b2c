#pragma once

#include <QString>
#include <QStringList>

// What the desktop the client's windows were drawn for does by itself and Qt on Linux does not. The
// application object sets both up at start; each may be called again, it does its work once.

// Where a metric-compatible Tahoma lies when fontconfig does not know it: Debian's fonts-wine folder.
QStringList tahomaFolders();
// When the system has no "Tahoma", registers tahoma.ttf and tahomabd.ttf (regular and bold) from the first of
// `folders` that holds tahoma.ttf, so that every window asking for Tahoma gets it rather than the wider
// DejaVu Sans, which stays the fall-back when no folder holds it. True when Tahoma is there afterwards.
// Needs a QGuiApplication.
bool registerTahoma(const QStringList& folders = tahomaFolders());

// Return and Enter press the focused push button of any window (a click, as Space gives one), not only the
// default button of a dialog. Keys on other controls are left to them.
void installEnterPressesButtons();
