#pragma once
// A gateway stand-in for tests of the connection's lifetime.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace network_test {

// A gateway on a free loopback port that accepts one connection and tells
// when the program closes it.
class LoopbackListener {
public:
    LoopbackListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(listener_, 4) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~LoopbackListener() {
        if (peer_ >= 0) ::close(peer_);
        ::close(listener_);
    }
    int port() const { return port_; }
    bool accept() {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) return false;
        peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    // True when the program's side has closed the connection (waits up to waitMs).
    bool closedByProgram(int waitMs = 2000) {
        pollfd p{peer_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1) return false;
        char b;
        return ::recv(peer_, &b, 1, 0) == 0;
    }

private:
    int listener_ = -1, peer_ = -1, port_ = 0;
};

}  // namespace network_test
