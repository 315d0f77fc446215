// Datagram sockets on POSIX sockets.
//
// Two differences from Windows Sockets are handled here: Linux does not take
// a receive time-out as an int of milliseconds (SO_RCVTIMEO wants a timeval;
// an int would leave reads without end), so every read waits with poll and
// a deadline; and Linux truncates a datagram longer than the buffer without
// an error, so the read asks for the real length (MSG_TRUNC) and fails then.

#include "runtime/sockets/sockets.h"

#include "runtime/ui/model.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

std::map<int, int> sockets;  // handle -> descriptor
int nextHandle = 1;
char error_string[64];

int fdOf(int handle) {
    auto it = sockets.find(handle);
    return it == sockets.end() ? -1 : it->second;
}

// Windows Sockets numbers are 10000 + the BSD errno; this system's errno
// values differ from BSD's for most of them.
int wsaError(int e) {
    static const std::map<int, int> bsd = {
        {EINTR, 4},          {EBADF, 9},           {EACCES, 13},          {EFAULT, 14},
        {EINVAL, 22},        {EMFILE, 24},         {ENFILE, 24},          {EWOULDBLOCK, 35},
        {EINPROGRESS, 36},   {EALREADY, 37},       {ENOTSOCK, 38},        {EDESTADDRREQ, 39},
        {EMSGSIZE, 40},      {EPROTOTYPE, 41},     {ENOPROTOOPT, 42},     {EPROTONOSUPPORT, 43},
        {ESOCKTNOSUPPORT, 44}, {EOPNOTSUPP, 45},   {EPFNOSUPPORT, 46},    {EAFNOSUPPORT, 47},
        {EADDRINUSE, 48},    {EADDRNOTAVAIL, 49},  {ENETDOWN, 50},        {ENETUNREACH, 51},
        {ENETRESET, 52},     {ECONNABORTED, 53},   {ECONNRESET, 54},      {ENOBUFS, 55},
        {ENOMEM, 55},        {EISCONN, 56},        {ENOTCONN, 57},        {ESHUTDOWN, 58},
        {ETIMEDOUT, 60},     {ECONNREFUSED, 61},   {EHOSTDOWN, 64},       {EHOSTUNREACH, 65},
    };
    auto it = bsd.find(e);
    // Without a BSD counterpart the number is reported as 10000 + errno: its
    // text then says "Unknown System Error" with that number.
    return 10000 + (it == bsd.end() ? e : it->second);
}

sockaddr_in ipv4(std::uint32_t address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
    a.sin_addr.s_addr = address;
    return a;
}

}  // namespace

int UDPOpen(int port, int* socket) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return wsaError(errno);
    const sockaddr_in a = ipv4(htonl(INADDR_ANY), port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int e = errno;
        ::close(fd);
        return wsaError(e);
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    const int h = nextHandle++;
    sockets[h] = fd;
    if (socket) *socket = h;
    return 0;
}

int UDPRead(int socket, void* buffer, int size, int timeoutMs, int* received, std::uint32_t* senderAddress,
            int* senderPort) {
    if (received) *received = 0;
    const int fd = fdOf(socket);
    if (fd < 0 || size < 0 || (size > 0 && !buffer)) return 1;
    rt::ui::flushView();   // the wait blocks without events: what changed before is shown first
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (r == 0) return 1;
        if (r < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer, static_cast<std::size_t>(size), MSG_TRUNC | MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return 1;
        }
        if (received) *received = static_cast<int>(n);  // the datagram's real length
        if (n > size) return 1;  // longer than the buffer: consumed, and a failed read
        if (senderAddress) *senderAddress = from.sin_addr.s_addr;
        if (senderPort) *senderPort = ntohs(from.sin_port);
        return 0;
    }
}

int UDPWrite(int socket, const void* data, int length, std::uint32_t address, int port) {
    const int fd = fdOf(socket);
    if (fd < 0) return 10038;
    if (length < 0 || (length > 0 && !data)) return 10014;
    const sockaddr_in a = ipv4(address, port);
    for (;;) {
        const ssize_t n = ::sendto(fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&a), sizeof a);
        if (n >= 0) return 0;
        if (errno != EINTR) return wsaError(errno);
    }
}

int UDPClose(int socket) {
    auto it = sockets.find(socket);
    if (it != sockets.end()) {
        ::close(it->second);
        sockets.erase(it);
    }
    return 0;
}

const char* UDPErrorString(int code) {
    switch (code) {
    case 0: return "No Error.";
    case 10024: return "Not Enough Available Socket Resources.";
    case 10036: return "Another Windows Socket Operation is in Progress.";
    case 10038: return "Not a Socket.";
    case 10040: return "The data was to large to fit in the specified buffer and has been truncated.";
    case 10048: return "Socket address is already in use.";
    case 10050: return "The network subsystem has failed.";
    case 10053: return "The connection has been aborted";
    case 10054: return "The connection was reset by the remote site.";
    case 10055: return "Another Windows Socket Operation is in Progress.";
    case 10058: return "The Socket has been Shutdown.";
    case 10060: return "The connection timed out.";
    default:
        std::snprintf(error_string, sizeof error_string, "Unknown System Error %i", code);
        return error_string;
    }
}

int UDPLocalPort(int socket) {
    const int fd = fdOf(socket);
    if (fd < 0) return -1;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    return ntohs(a.sin_port);
}

int UDPIsOwnAddress(std::uint32_t address) {
    if (address == htonl(INADDR_ANY)) return 1;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return 0;
    int own = 0;
    for (ifaddrs* i = list; i && !own; i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == address)
            own = 1;
    }
    ::freeifaddrs(list);
    return own;
}

namespace rt {
int udpOpenSockets() { return static_cast<int>(sockets.size()); }
}  // namespace rt
