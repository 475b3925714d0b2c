/*
 * Sends one ICMP echo request to an IPv4 host and waits for the reply that answers it. echo
 * resolves the host and opens a datagram ICMP socket, or a raw one when that fails. It builds the
 * request from a random identifier, a sequence number shared by the whole process, the caller's
 * payload and an Internet checksum, then polls until a deadline. A reply counts only if its
 * sequence and payload match, and on a raw socket its identifier too; on a raw socket an
 * unreachable or time-exceeded error that quotes this request ends the wait early.
 */
#include "platform/transfer/Ping.h"

#include <QRandomGenerator>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ping
{
namespace
{

// ICMP message types as they appear in the first byte of a message; icmpHeader is the fixed part
// (type, code, checksum, identifier, sequence) that comes before the payload.
constexpr quint8 echoReply = 0;
constexpr quint8 unreachable = 3;
constexpr quint8 echoRequest = 8;
constexpr quint8 timeExceeded = 11;
constexpr int icmpHeader = 8;

// Shared by all calls and threads; it is atomic so that concurrent echo calls take different
// sequence numbers. After 65535 it wraps to 0.
std::atomic<quint16> nextSequence{1};

// Computes the one's-complement sum of the big-endian 16-bit words, with an odd last byte padded
// by a zero low byte. For example, the bare request 08 00 00 00 00 00 00 00 sums to 0x0800 and
// gives 0xf7ff.
quint16 checksum(const QByteArray& bytes)
{
    quint32 sum = 0;
    const auto* p = reinterpret_cast<const quint8*>(bytes.constData());
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += quint32(p[i]) << 8 | p[i + 1];
    if (i < bytes.size())
        sum += quint32(p[i]) << 8;
    // Folds the carries back into the low 16 bits until none remain, e.g. 0x1fffe becomes 0xfffe +
    // 1 = 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

// Reads a big-endian (network order) 16-bit field.
quint16 read16(const quint8* p)
{
    return static_cast<quint16>(p[0] << 8 | p[1]);
}

// Owns one descriptor and closes it when destroyed. It is not copyable, so the descriptor is
// closed exactly once. A negative value from a failed socket() is held and ignored.
class Socket
{
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// On success ok is true and elapsedMs is set; otherwise error says why. A negative timeoutMs acts
// as 0: the request is still sent, then the loop ends at once with "Request timed out".
Result echo(const QString& host, int timeoutMs, const QByteArray& data)
{
    using Clock = std::chrono::steady_clock;
    Result result;

    addrinfo hints{};
    // IPv4 only, so the first result's address fits the sockaddr_in copied below.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found); rc != 0 || !found) {
        result.error = QStringLiteral("Unknown host %1: %2").arg(host, QString::fromUtf8(gai_strerror(rc)));
        return result;
    }
    sockaddr_in target{};
    std::memcpy(&target, found->ai_addr, sizeof target);
    ::freeaddrinfo(found);

    // A datagram socket needs no privilege where the system allows it; the kernel then owns the identifier
    // and hands this socket only its own replies, without the IP header.
    bool datagram = true;
    // When this socket fails it holds -1 and closes nothing; the raw socket below then owns the
    // descriptor.
    Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    std::unique_ptr<Socket> raw;
    int fd = socket.fd();
    if (fd < 0) {
        datagram = false;
        raw = std::make_unique<Socket>(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
        fd = raw->fd();
        if (fd < 0) {
            result.error = QStringLiteral("Cannot open an ICMP socket: %1").arg(errnoText(errno));
            return result;
        }
    }

    // Range 1..65535, so the identifier is never 0. On a datagram socket the kernel replaces it.
    const quint16 identifier = static_cast<quint16>(QRandomGenerator::global()->bounded(1, 0x10000));
    const quint16 sequence = nextSequence++;
    QByteArray packet(icmpHeader, '\0');
    packet[0] = char(echoRequest);
    packet[4] = char(identifier >> 8);
    packet[5] = char(identifier & 0xff);
    packet[6] = char(sequence >> 8);
    packet[7] = char(sequence & 0xff);
    packet += data;
    // The checksum is taken while bytes 2–3 are still zero, then stored big-endian.
    const quint16 sum = checksum(packet);
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xff);

    const auto started = Clock::now();
    // The deadline and the round trip are both measured from before the send.
    const auto deadline = started + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (::sendto(fd, packet.constData(), static_cast<size_t>(packet.size()), 0,
                 reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
        result.error = QStringLiteral("Cannot send the echo request: %1").arg(errnoText(errno));
        return result;
    }

    QByteArray buffer(65536, Qt::Uninitialized);
    for (;;) {
        // The time left is recomputed on each pass, so replies meant for others do not extend the
        // wait; less than 1 ms left truncates to 0 and ends the loop.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        // A signal interrupted poll: wait again with the time that remains.
        if (ready < 0 && errno == EINTR)
            continue;
        // A result of 0 means the deadline passed; any other poll error also ends with "Request
        // timed out".
        if (ready <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer.data(), static_cast<size_t>(buffer.size()), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            result.error = QStringLiteral("No echo reply: %1").arg(errnoText(errno));
            return result;
        }
        const auto* bytes = reinterpret_cast<const quint8*>(buffer.constData());
        qsizetype offset = 0;
        if (!datagram) {
            if (n < 20)
                continue;
            // On a raw socket the data begins with the IPv4 header. The low nibble counts 32-bit
            // words, so a first byte of 0x45 gives 20 bytes.
            offset = (bytes[0] & 0x0f) * 4;
        }
        if (n < offset + icmpHeader)
            continue;
        const quint8* icmp = bytes + offset;
        const quint8 type = icmp[0];
        if (type == echoReply) {
            // A raw socket sees every echo reply of the machine; a datagram socket gets its own identifier
            // rewritten by the kernel.
            if (read16(icmp + 6) != sequence || (!datagram && read16(icmp + 4) != identifier))
                continue;
            // The payload must equal the one sent, byte for byte. fromRawData only wraps the
            // buffer and does not copy it.
            if (QByteArray::fromRawData(reinterpret_cast<const char*>(icmp + icmpHeader), n - offset - icmpHeader) !=
                data)
                continue;
            result.ok = true;
            result.elapsedMs =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
            return result;
        }
        // Only a raw socket receives these error messages; on a datagram socket they are never
        // looked at.
        if (!datagram && (type == unreachable || type == timeExceeded)) {
            // The error carries the IP header and the first bytes of our request.
            const quint8* inner = icmp + icmpHeader;
            // The inner IPv4 header must be whole before its length field can be trusted.
            if (n < offset + icmpHeader + 20)
                continue;
            const qsizetype innerHeader = (inner[0] & 0x0f) * 4;
            if (n < offset + icmpHeader + innerHeader + icmpHeader)
                continue;
            const quint8* original = inner + innerHeader;
            // The error must quote this call's request, identified by its type, identifier and
            // sequence.
            if (original[0] != echoRequest || read16(original + 4) != identifier || read16(original + 6) != sequence)
                continue;
            result.error = type == unreachable ? QStringLiteral("Destination unreachable")
                                               : QStringLiteral("Time to live exceeded");
            return result;
        }
    }
    // Reached when the deadline passes or poll fails.
    result.error = QStringLiteral("Request timed out");
    return result;
}

} // namespace ping
