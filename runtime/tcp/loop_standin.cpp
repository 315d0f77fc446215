// STAND-IN for the event loop's descriptor watching (see loop_standin.h).

#include "runtime/tcp/loop_standin.h"

#if !__has_include("runtime/ui/loop.h")

#include <poll.h>

#include <chrono>
#include <vector>

#include "runtime/clock.h"

namespace rt {
namespace {

// Holds descriptors with their callbacks; each ProcessSystemEvents call polls them together once
// and runs the ready ones' callbacks on the caller's thread, where they may add or remove watches.
struct Watch {
    int id;
    int fd;
    std::function<void()> onReadable;
};
std::vector<Watch> watches;
// Ids only count up, so an id whose watch was removed can't match a later watch, even one on the
// same descriptor number.
int nextId = 1;

}  // namespace

int watchFd(int fd, std::function<void()> onReadable) {
    const int id = nextId++;
    watches.push_back({id, fd, std::move(onReadable)});
    return id;
}

void unwatchFd(int id) {
    for (auto it = watches.begin(); it != watches.end(); ++it) {
        if (it->id == id) {
            watches.erase(it);
            return;
        }
    }
}

}  // namespace rt

int ProcessSystemEvents() {
    using namespace std::chrono;
    constexpr int waitMs = 5;
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (const auto& w : rt::watches) {
        fds.push_back({w.fd, POLLIN, 0});
        ids.push_back(w.id);
    }
    const auto start = steady_clock::now();
    // With no watches this just sleeps 5 ms, so a caller's polling loop doesn't spin, and yields
    // 0.
    const int r = fds.empty() ? (::poll(nullptr, 0, waitMs), 0) : ::poll(fds.data(), fds.size(), waitMs);
    // A fake clock is moved on by the real time spent polling, about 0.005 s for a quiet call, so
    // time-outs measured on it still expire.
    if (rt::clock().isFake()) {
        const double waited = duration<double>(steady_clock::now() - start).count();
        static_cast<rt::FakeClock&>(rt::clock()).advance(waited);
    }
    if (r <= 0) return 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        // Hang-ups and errors also run the callback.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // The watch may have gone while an earlier callback ran.
        std::function<void()> fn;
        // Copies the callback, so it stays alive if it removes its own watch or the vector
        // reallocates while it runs.
        for (const auto& w : rt::watches)
            if (w.id == ids[i]) fn = w.onReadable;
        if (fn) fn();
    }
    return 0;
}

#endif
