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

  protected:
    // `shared`: bound with SO_REUSEADDR, so that a server binding the port with SO_REUSEADDR may listen on it.
    explicit ClosedPort(bool shared);

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port kept for a server of the tests that is told its port (a daemon that cannot report the one it
// took, a server restarted on its port): bound with SO_REUSEADDR and never listening, from before the server
// starts until the object goes. The kernel hands the port to no other socket meanwhile (neither a bind of port 0
// nor a connection's own port), and a plain bind of it fails; the server, binding it with SO_REUSEADDR as Dante,
// tinyproxy and Python's servers do, listens on it. While the server is down, a connection to it is refused.
class ReservedPort : public ClosedPort
{
  public:
    ReservedPort() : ClosedPort(true) {}
};
