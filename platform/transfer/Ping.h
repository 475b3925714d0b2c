#pragma once

#include <QByteArray>
#include <QString>

// ICMP echo (IPv4) for the link test: a datagram ICMP socket where the system allows one to this user
// (net.ipv4.ping_group_range), a raw socket otherwise (needs root or CAP_NET_RAW).
namespace ping
{

struct Result {
    bool ok = false;    // an echo reply came back in time
    int elapsedMs = -1; // round trip of the reply; -1 without one
    QString error;      // why it failed: time-out, an error reply, no socket, unknown host
};

// One echo request carrying data, waiting at most timeoutMs for its reply. Never throws.
Result echo(const QString& host, int timeoutMs, const QByteArray& data = QByteArrayLiteral("32"));

} // namespace ping
