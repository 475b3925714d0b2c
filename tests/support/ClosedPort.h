#pragma once

// A loopback TCP port that this test owns and on which nothing listens: the socket is bound but never
// listening, so a connection to it is refused at once, and no other program can take the port while the
// object lives. Use it where a test needs a server that is not there, instead of a fixed port (which another
// program may use) or a port probed free and released (which another program may take meanwhile).
class ClosedPort
{
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};
