/*
 * Opens a blocking TCP connection and runs one Modbus/TCP request and reply at a time over it; the
 * caller owns the descriptor, passes it to each read and closes it.
 */
#include "bench/common/plain_modbus.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace kolv::bench {

int plainConnect(const std::string& host, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Parses a dotted IPv4 address only; host names are not looked up.
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool plainRoundTrip(int fd, const unsigned char* req, int len, int expect) {
    // MSG_NOSIGNAL makes a closed peer an error return, not a process-ending SIGPIPE.
    if (send(fd, req, static_cast<size_t>(len), MSG_NOSIGNAL) != len) return false;
    unsigned char buf[512];
    int have = 0;
    while (have < expect) {
        if (have >= static_cast<int>(sizeof buf)) return false;   // more than a Modbus/TCP frame
        pollfd p{fd, POLLIN, 0};
        // The 2 s limit starts afresh for each chunk.
        if (poll(&p, 1, 2000) <= 0) return false;
        const ssize_t n = recv(fd, buf + have, sizeof buf - static_cast<size_t>(have), 0);
        if (n <= 0) return false;
        have += static_cast<int>(n);
    }
    return true;
}

bool plainRead(int fd, int start, int count) {
    const unsigned char req[12] = {0, 1, 0, 0, 0, 6, 1, 3, static_cast<unsigned char>(start >> 8),
                                   static_cast<unsigned char>(start), 0, static_cast<unsigned char>(count)};
    // The reply is 7 header octets, function code, byte count and two octets per register: 12
    // registers give 33.
    return plainRoundTrip(fd, req, 12, 9 + 2 * count);
}

}  // namespace kolv::bench
