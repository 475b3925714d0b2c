/*
 * Checks that shell finds a file whatever the case of its name, starts it in a given working
 * directory, and fails with an error text on a file that is not a program.
 */
#include "platform/core/Shell.h"
#include "support/TempDir.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

TEST(Shell, FindsAFileIgnoringCaseAndStartsItByPath)
{
    TempDir dir;
    dir.write("Update.exe", "#!/bin/sh\necho started > \"$PWD/ran.txt\"\n");
    QFile::setPermissions(dir.file("Update.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString found = shell::findIgnoringCase(dir.path(), "update.exe");
    EXPECT_EQ(found, dir.file("Update.exe"));
    EXPECT_EQ(shell::findIgnoringCase(dir.path(), "missing.exe"), "");

    ASSERT_TRUE(shell::startProgram(found, dir.path()));
    // startProgram returns before the script has run, so this polls for its output up to 100 times
    // 20 ms, two seconds in all.
    for (int i = 0; i < 100 && !QFile::exists(dir.file("ran.txt")); ++i)
        QThread::msleep(20);
    EXPECT_EQ(dir.read("ran.txt"), "started\n");

    dir.write("plain.txt", "not a program");
    QString error;
    EXPECT_FALSE(shell::startProgram(dir.file("plain.txt"), dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
}
