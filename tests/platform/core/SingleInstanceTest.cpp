/*
 * Checks that a SingleInstance lock held by one process refuses a forked child and is free again
 * once its holder is destroyed.
 */
#include "platform/core/SingleInstance.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SingleInstance, OnlyOneHolderUntilItEnds)
{
    TempDir dir;
    {
        SingleInstance first("zelvano_mutex", dir.path());
        ASSERT_TRUE(first.acquired());
        // Another process cannot take it while the first holds it.
        const pid_t child = fork();
        if (child == 0) {
            SingleInstance second("zelvano_mutex", dir.path());
            // The child exits 1 only if it acquired the lock; _exit skips the test framework's
            // exit handlers in the copied process.
            _exit(second.acquired() ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    SingleInstance again("zelvano_mutex", dir.path());
    EXPECT_TRUE(again.acquired());
}
