#pragma once
// Loopback listeners in the test process, for tests of TCP clients:
//   Listener l;          a server on 127.0.0.1:l.port that accepts on demand
//   StalledListener s;   a server whose accept queue is full: a connect to
//                        s.port gets no answer until its time-out
//   ClosedPort c;        a port where nobody listens: a connect to c.port
//                        is refused

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace kolv::test {

// A TCP socket bound to a free port of 127.0.0.1, closed at the end.
struct BoundPort {
    int fd = -1;
    int port = 0;
    BoundPort() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = address(0);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~BoundPort() { close(fd); }
    BoundPort(const BoundPort&) = delete;
    BoundPort& operator=(const BoundPort&) = delete;
    static sockaddr_in address(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        return a;
    }
};

struct Listener : BoundPort {
    explicit Listener(int backlog = 8) { listen(fd, backlog); }
    int accept() { return ::accept(fd, nullptr, nullptr); }
};

// Backlog 0 and one connection waiting in the queue, never accepted: the
// kernel drops every further handshake.
struct StalledListener : Listener {
    int filler = -1;
    StalledListener() : Listener(0) {
        const sockaddr_in a = address(port);
        filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connect(filler, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    ~StalledListener() { close(filler); }
};

// Bound and never listening: a connect is refused, and while it lives no
// other socket (a peer or a listener of a test running in parallel) can
// take the port, nor can a connect's own source port be it (a loopback
// connect to a free port may connect to itself).
struct ClosedPort : BoundPort {};

}  // namespace kolv::test
