// TCP client connections on POSIX sockets, their events delivered through
// the event loop's descriptor watching.

#include "runtime/tcp/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <map>

#include "runtime/ui/loop.h"
#include "runtime/ui/model.h"
#include "runtime/ui/userint.h"

namespace {

struct Connection {
    int fd = -1;
    tcpFuncPtr callback = nullptr;
    void* callbackData = nullptr;
    int watchId = 0;             // 0 while not watched
    int mode = TCP_DISCONNECT_AUTO;
    bool closedByPeer = false;   // end of stream (or a broken connection) seen
    bool inCallback = false;
    // What the loop's look at the socket has read and ClientTCPRead has not
    // handed over yet: one read tells whether data came or the peer closed,
    // and usually brings the whole reply with it.
    std::array<unsigned char, 4096> in{};
    std::size_t inStart = 0, inEnd = 0;
    std::size_t held() const { return inEnd - inStart; }
};

std::map<unsigned, Connection> connections;
unsigned nextHandle = 1;

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; the events seen, 0 on time-out,
// -1 on a poll error.
int waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, msLeft(deadline));
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

Connection* find(unsigned handle) {
    auto it = connections.find(handle);
    return it == connections.end() ? nullptr : &it->second;
}

void release(unsigned handle) {
    auto it = connections.find(handle);
    if (it == connections.end()) return;
    if (it->second.watchId) rt::unwatchFd(it->second.watchId);
    rt::closeWatchedFd(it->second.fd);
    connections.erase(it);
}

void onReadable(unsigned handle);

void watch(unsigned handle, Connection& c) {
    // A connection without a callback is not watched (nobody would read it).
    if (c.watchId == 0 && !c.closedByPeer && c.callback)
        c.watchId = rt::watchFd(
            c.fd, [handle] { onReadable(handle); },
            [handle] {
                const Connection* x = find(handle);
                return x && x->held() > 0;
            });
}

void unwatch(Connection& c) {
    if (c.watchId) rt::unwatchFd(c.watchId);
    c.watchId = 0;
}

// Runs the callback with the connection's watch suspended, so a nested loop
// inside it cannot deliver the same connection again. A read of the callback
// that met the peer's close (everything has been read) brings the
// disconnect right after it.
void deliver(unsigned handle, int event, int error) {
    Connection* c = find(handle);
    if (!c || !c->callback) return;
    const tcpFuncPtr cb = c->callback;
    void* data = c->callbackData;
    if (c->watchId) rt::suspendWatch(c->watchId, true);
    c->inCallback = true;
    cb(handle, event, error, data);
    c = find(handle);  // the callback may have disconnected
    if (!c) return;
    c->inCallback = false;
    if (event == TCP_DISCONNECT) {
        if (c->mode == TCP_DISCONNECT_AUTO) release(handle);
        return;
    }
    if (c->closedByPeer && c->held() == 0) {
        unwatch(*c);
        deliver(handle, TCP_DISCONNECT, 0);
        return;
    }
    if (c->watchId) rt::suspendWatch(c->watchId, false);
    else watch(handle, *c);
}

void onReadable(unsigned handle) {
    Connection* c = find(handle);
    if (!c || c->inCallback) return;
    if (c->held() > 0) {
        deliver(handle, TCP_DATAREADY, 0);
        return;
    }
    c->inStart = c->inEnd = 0;
    const ssize_t r = ::recv(c->fd, c->in.data(), c->in.size(), MSG_DONTWAIT);
    if (r > 0) {
        c->inEnd = static_cast<std::size_t>(r);
        deliver(handle, TCP_DATAREADY, 0);
        return;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // End of stream with nothing left unread, or a broken connection.
    const int error = r == 0 ? 0 : TCP_ERR_IO;
    c->closedByPeer = true;
    unwatch(*c);
    deliver(handle, TCP_DISCONNECT, error);
}

}  // namespace

namespace {

// The parts of a connect both forms share: the arguments checked, a
// non-blocking socket started towards the server. 0 and *fd, or an error;
// *pending tells whether the connect still has to complete.
int startConnect(unsigned* handle, unsigned port, const char* host, int* fd, bool* pending) {
    if (!handle || !host || port < 1 || port > 65535) return TCP_ERR_BAD_ARGUMENT;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host, &addr.sin_addr) != 1) return TCP_ERR_BAD_HOST;

    *fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (*fd < 0) return TCP_ERR_RESOURCES;
    const int one = 1;
    ::setsockopt(*fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *pending = false;
    if (::connect(*fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return 0;
    if (errno == EINPROGRESS) {
        *pending = true;
        return 0;
    }
    ::close(*fd);
    return TCP_ERR_CONNECT;
}

// The verdict on a connect that signalled completion (poll events ev).
int connectResult(int fd, int ev) {
    int err = 0;
    socklen_t len = sizeof err;
    if (ev < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return TCP_ERR_CONNECT;
    return 0;
}

// Ends a connect: on success the connection is entered and its handle stored.
int finishConnect(int result, int fd, unsigned* handle, tcpFuncPtr callback, void* callbackData) {
    if (result < 0) {
        ::close(fd);
        return result;
    }
    const unsigned h = nextHandle++;
    Connection& c = connections[h];
    c.fd = fd;
    c.callback = callback;
    c.callbackData = callbackData;
    watch(h, c);
    *handle = h;
    return 0;
}

}  // namespace

int ConnectToTCPServer(unsigned* handle, unsigned port, const char* host, tcpFuncPtr callback, void* callbackData,
                       unsigned timeoutMs) {
    if (handle && host && port >= 1 && port <= 65535)
        rt::ui::flushView();  // the connect blocks: what changed before is shown first
    int fd = -1;
    bool pending = false;
    int result = startConnect(handle, port, host, &fd, &pending);
    if (result < 0) return result;
    if (pending) {
        const int ev = waitFor(fd, POLLOUT, Clock::now() + std::chrono::milliseconds(timeoutMs));
        result = ev == 0 ? TCP_ERR_TIMEOUT : connectResult(fd, ev);
    }
    return finishConnect(result, fd, handle, callback, callbackData);
}

namespace rt {

int connectTCPInLoop(unsigned* handle, unsigned port, const char* host, tcpFuncPtr callback, void* callbackData,
                     unsigned timeoutMs, const std::function<bool()>& stop) {
    int fd = -1;
    bool pending = false;
    int result = startConnect(handle, port, host, &fd, &pending);
    if (result < 0) return result;
    if (pending) {
        // The loop watches only for readable descriptors; an epoll set
        // holding the socket for writing becomes readable when the connect
        // completes (or fails).
        const int ep = ::epoll_create1(EPOLL_CLOEXEC);
        if (ep < 0) return finishConnect(TCP_ERR_RESOURCES, fd, handle, callback, callbackData);
        epoll_event want{};
        want.events = EPOLLOUT;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &want);
        bool done = false;
        const int id = rt::watchFd(ep, [&done] { done = true; });
        ProcessSystemEventsUntil(timeoutMs / 1000.0,
                                 [&] { return done || rt::quitRequested() || (stop && stop()); });
        rt::unwatchFd(id);
        ::close(ep);
        const int ev = waitFor(fd, POLLOUT, Clock::now());
        result = ev == 0 ? TCP_ERR_TIMEOUT : connectResult(fd, ev);
    }
    return finishConnect(result, fd, handle, callback, callbackData);
}

}  // namespace rt

int ClientTCPWrite(unsigned handle, const void* buffer, std::size_t size, unsigned timeoutMs) {
    Connection* c = find(handle);
    if (!c) return TCP_ERR_INVALID_HANDLE;
    if (!buffer && size) return TCP_ERR_BAD_ARGUMENT;
    if (c->closedByPeer) return TCP_ERR_CLOSED;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(c->fd, p + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ev = waitFor(c->fd, POLLOUT, deadline);
            if (ev > 0 && !(ev & (POLLERR | POLLHUP))) continue;
            if (ev == 0) break;  // time-out: what was written so far
        }
        if (done == 0) return TCP_ERR_IO;
        break;
    }
    return static_cast<int>(done);
}

int ClientTCPRead(unsigned handle, void* buffer, std::size_t size, unsigned timeoutMs) {
    Connection* c = find(handle);
    if (!c) return TCP_ERR_INVALID_HANDLE;
    if (!buffer || size == 0) return TCP_ERR_BAD_ARGUMENT;
    if (c->held() > 0) {
        const std::size_t n = std::min(size, c->held());
        std::memcpy(buffer, c->in.data() + c->inStart, n);
        c->inStart += n;
        return static_cast<int>(n);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ssize_t n = ::recv(c->fd, buffer, size, MSG_DONTWAIT);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) {
            c->closedByPeer = true;
            return TCP_ERR_CLOSED;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return TCP_ERR_IO;
        if (timeoutMs == 0) return TCP_ERR_TIMEOUT;
        const int ev = waitFor(c->fd, POLLIN, deadline);
        if (ev == 0) return TCP_ERR_TIMEOUT;
        if (ev < 0) return TCP_ERR_IO;
        // readable (or hung up): look again
        if (Clock::now() >= deadline && !(ev & (POLLIN | POLLHUP | POLLERR))) return TCP_ERR_TIMEOUT;
    }
}

int DisconnectFromTCPServer(unsigned handle) {
    if (!find(handle)) return TCP_ERR_INVALID_HANDLE;
    release(handle);
    return 0;
}

int SetTCPDisconnectMode(unsigned handle, int mode) {
    Connection* c = find(handle);
    if (!c) return TCP_ERR_INVALID_HANDLE;
    if (mode != TCP_DISCONNECT_AUTO && mode != TCP_DISCONNECT_MANUAL) return TCP_ERR_BAD_ARGUMENT;
    c->mode = mode;
    return 0;
}

namespace rt {
int tcpOpenConnections() { return static_cast<int>(connections.size()); }
}  // namespace rt
