#include "app/exchange/Connection.h"

#include "support/TempDir.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// A server of the test's own that accepts a connection and says nothing. The accepting reaches the test on its
// own thread while the session's first request waits for the server's greeting, so `duringWait` runs while
// that request is still running; the connection is then dropped, which ends the request.
class SilentServer
{
  public:
    explicit SilentServer(std::function<void()> duringWait)
    {
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, duringWait = std::move(duringWait)] {
            QTcpSocket* socket = server_.nextPendingConnection();
            duringWait();
            socket->abort();
        });
    }
    bool listening() const { return listening_; }
    int port() const { return server_.serverPort(); }

  private:
    QTcpServer server_;
    bool listening_ = false;
};

TEST(TransferSessionTest, FtpRequestMadeWhileAnotherRunsRaisesAndLeavesThatOneItsOwnResult)
{
    FtpSession ftp;
    bool raised = false;
    QString busyText;
    SilentServer server([&] {
        try {
            ftp.size("version");
        } catch (const SessionBusy& e) {
            raised = true;
            busyText = e.text();
        }
    });
    ASSERT_TRUE(server.listening());
    ftp.client().setHost("127.0.0.1");
    ftp.client().setPort(server.port());
    ftp.client().setUser("user");
    ftp.client().setPassword("secret");
    ftp.client().setTimeout(20000);

    EXPECT_FALSE(ftp.connect());
    EXPECT_TRUE(raised);
    EXPECT_EQ(busyText, "The FTP client is busy with another request");
    // The dropped connection is the first request's own failure, told by its own text.
    EXPECT_FALSE(ftp.errorText().isEmpty());
    EXPECT_FALSE(ftp.isConnected());
}

TEST(TransferSessionTest, SftpRequestMadeWhileAnotherRunsRaisesAsWell)
{
    TempDir keys;
    SftpSession sftp(HostKeyStore(keys.file("known_hosts")));
    bool raised = false;
    SilentServer server([&] {
        try {
            sftp.exists("version");
        } catch (const SftpError& e) {
            raised = e.text() == "The SFTP client is busy with another request";
        }
    });
    ASSERT_TRUE(server.listening());
    sftp.client().setTimeout(20000);

    EXPECT_THROW(sftp.open("127.0.0.1", server.port(), "user", "secret"), SftpError);
    EXPECT_TRUE(raised);
    EXPECT_FALSE(sftp.isOpen());
}

} // namespace
