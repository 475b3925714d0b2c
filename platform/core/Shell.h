#pragma once

#include <QString>

// Starting other programs as the workstation's shell did, without ever passing through a shell string.
namespace shell
{

// The path of `name` inside `dir`, matched without regard to case ("update.exe" finds "Update.exe");
// "" when there is none. An exact match wins.
QString findIgnoringCase(const QString& dir, const QString& name);

// Starts the program at `absolutePath` with no arguments, detached, with `workDir` as its working directory.
// False (with `error` set) when it cannot be started.
bool startProgram(const QString& absolutePath, const QString& workDir, QString* error = nullptr);

// Starts the program as startProgram() does and waits until it shows that it runs: it holds the single-instance
// lock `lockName` (see SingleInstance), or it is still running after `patienceMs`. False (with `error` set) when
// it cannot be started or ends before either.
bool startProven(const QString& absolutePath, const QString& workDir, const QString& lockName, int patienceMs,
                 QString* error = nullptr);

} // namespace shell
