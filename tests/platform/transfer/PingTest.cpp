#include "platform/transfer/Ping.h"

#include <gtest/gtest.h>

namespace
{

TEST(Ping, LoopbackAnswersAnEchoRequest)
{
    const ping::Result r = ping::echo(QStringLiteral("127.0.0.1"), 2000);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GE(r.elapsedMs, 0);
    EXPECT_LT(r.elapsedMs, 2000);
    EXPECT_TRUE(r.error.isEmpty());

    // Each request carries its own sequence number, so a second one is not confused with the first reply.
    const ping::Result big = ping::echo(QStringLiteral("127.0.0.1"), 2000, QByteArray(1024, 'z'));
    EXPECT_TRUE(big.ok) << big.error.toStdString();
}

} // namespace
