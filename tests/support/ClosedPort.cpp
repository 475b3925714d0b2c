/*
 * Binds a TCP socket to a loopback port the kernel picks, never listening on it, records that
 * port, and keeps the socket open until the object is destroyed.
 */
#include "support/ClosedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

ClosedPort::ClosedPort() : ClosedPort(false) {}

ClosedPort::ClosedPort(bool shared)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address has port 0, so bind takes a free port, and getsockname reads the chosen
    // one back; any failure closes an open descriptor before throwing.
    if (fd_ < 0 || (shared && ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd_ >= 0)
            ::close(fd_);
        throw std::runtime_error("cannot bind a loopback port for the test");
    }
    port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort()
{
    ::close(fd_);
}
