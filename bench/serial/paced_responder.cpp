/*
 * Plays a paced Modbus RTU device in a forked child. The constructor opens the pseudo-terminal,
 * puts it in raw mode and forks; the child then stays in serve(), which collects request bytes,
 * checks them and sends the reply one character at a time against absolute monotonic deadlines.
 * Lateness figures build up in the child's memory, so take() has to fetch them over a pair of
 * pipes: one byte asks, one Turnaround struct comes back. Closing the asking pipe also tells the
 * child to end.
 */
#include "bench/serial/paced_responder.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kolv::bench {

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The deadline is absolute, so a sleep cut short by a signal resumes towards the same instant and
// delays do not add up over a reply. clock_nanosleep returns its error code directly and does not
// set errno.
void sleepUntil(double when) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(when);
    t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// Modbus CRC-16, bit by bit with the reflected polynomial: start value 0xFFFF, low bit shifted out
// first.
uint16_t crc16(const unsigned char* p, int n) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

bool writeAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = ::write(fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        c += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// End of file counts as failure too, so a struct cut short is never taken for a whole one.
bool readAll(int fd, void* p, size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t r = ::read(fd, c, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        c += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Length of the request that starts frame[0..have), 0 while it cannot be
// told yet, -1 for a function this stand-in does not know.
int requestLength(const unsigned char* frame, int have) {
    if (have < 2) return 0;
    switch (frame[1]) {
        case 0x03:
        case 0x08: return 8;
        // Byte 6 holds the data byte count, so seven bytes must be in before the length is known.
        // Seven header bytes plus two of CRC make 9: writing two registers (4 data bytes) gives
        // 13.
        case 0x10: return have < 7 ? 0 : 9 + frame[6];
        default: return -1;
    }
}

// The reply to a whole, checked request; its length, 0 for none.
int reply(const unsigned char* req, unsigned char* out) {
    int n = 0;
    if (req[1] == 0x03) {
        const int start = (req[2] << 8) | req[3];
        const int count = (req[4] << 8) | req[5];
        // 125 registers is the most whose byte count (250) fits one byte; the whole reply is then
        // 255 bytes, within the caller's 300.
        if (count < 1 || count > 125) return 0;
        out[0] = req[0];
        out[1] = 0x03;
        out[2] = static_cast<unsigned char>(2 * count);
        for (int k = 0; k < count; ++k) {
            // Registers go high byte first: start 0x0102 with count 2 yields 01 02 01 03. The CRC
            // below goes low byte first.
            out[3 + 2 * k] = static_cast<unsigned char>((start + k) >> 8);
            out[4 + 2 * k] = static_cast<unsigned char>(start + k);
        }
        n = 3 + 2 * count;
    } else {  // 0x08 is echoed, 0x10 acknowledged: both with the request's first six bytes
        std::memcpy(out, req, 6);
        n = 6;
    }
    const uint16_t crc = crc16(out, n);
    out[n] = static_cast<unsigned char>(crc & 0xFF);
    out[n + 1] = static_cast<unsigned char>(crc >> 8);
    return n + 2;
}

struct Totals {
    int replies = 0;
    double sum = 0, max = 0;
};

[[noreturn]] void serve(int master, int ask, int answer, const std::vector<int>& units, long baud) {
    prctl(PR_SET_TIMERSLACK, 1UL);  // wake-ups on time, not up to 50 us late
    // A meter's UART does not wait for a scheduler: where the machine allows
    // it, the stand-in runs before ordinary processes (the program does not).
    sched_param prio{};
    prio.sched_priority = 10;
    const bool realTime = sched_setscheduler(0, SCHED_FIFO, &prio) == 0;
    const double charTime = 11.0 / static_cast<double>(baud);
    unsigned char frame[512];
    int have = 0;
    double first = 0;  // when the frame's first byte was read
    Totals totals;
    for (;;) {
        pollfd p[2] = {{master, POLLIN, 0}, {ask, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            _exit(1);
        }
        // Answered between requests only: a question that arrives while a reply is being sent
        // waits until its last character is out. Each answer resets the totals.
        if (p[1].revents) {
            char c;
            if (::read(ask, &c, 1) != 1) _exit(0);  // the bench has gone
            PacedResponder::Turnaround t;
            t.realTime = realTime;
            t.replies = totals.replies;
            t.mean = totals.replies ? totals.sum / totals.replies : 0;
            t.max = totals.max;
            totals = Totals{};
            if (!writeAll(answer, &t, sizeof t)) _exit(1);
        }
        // Waiting input is read even when an error flag is up as well. An error alone ends the
        // child, because poll would keep returning at once.
        if (!(p[0].revents & POLLIN)) {
            if (p[0].revents & (POLLERR | POLLNVAL)) _exit(1);
            continue;
        }
        const double arrived = now();
        const ssize_t r = ::read(master, frame + have, sizeof frame - static_cast<size_t>(have));
        if (r <= 0) continue;
        // Only the read that starts a frame sets its time; later pieces of the same request leave
        // it alone.
        if (have == 0) first = arrived;
        have += static_cast<int>(r);
        for (;;) {
            const int len = requestLength(frame, have);
            if (len < 0 || (len == 0 && have >= static_cast<int>(sizeof frame))) {
                have = 0;  // not a request of ours: dropped
                break;
            }
            if (len == 0 || have < len) break;
            const double heard = first + len * charTime;
            const uint16_t crc = crc16(frame, len - 2);
            const bool whole = frame[len - 2] == (crc & 0xFF) && frame[len - 1] == (crc >> 8);
            const bool ours = std::find(units.begin(), units.end(), frame[0]) != units.end();
            unsigned char out[300];
            // A bad CRC or another unit's address gets silence, yet the frame is still removed
            // below so that the next one starts at frame[0].
            const int n = whole && ours ? reply(frame, out) : 0;
            for (int i = 0; i < n; ++i) {
                // At 9600 baud a character takes about 1.146 ms: an 8-byte request is heard 9.17
                // ms after its first byte, the first reply character leaves at 10.31 ms and the
                // last of seven at 17.19 ms.
                sleepUntil(heard + (i + 1) * charTime);
                if (!writeAll(master, out + i, 1)) break;
            }
            if (n > 0) {
                const double late = now() - (heard + n * charTime);
                ++totals.replies;
                totals.sum += late;
                totals.max = std::max(totals.max, late);
            }
            std::memmove(frame, frame + len, static_cast<size_t>(have - len));
            have -= len;
            first = arrived;  // whatever followed came with the same read
        }
    }
}

}  // namespace

PacedResponder::PacedResponder(const std::vector<int>& units, long baud) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error_ = "no pseudo-terminal";
        if (master >= 0) ::close(master);
        return;
    }
    const char* name = ptsname(master);
    const std::string path = name ? name : "";
    // Held open by the child, so the line stays up while the program closes and reopens it.
    const int slave = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        error_ = "cannot open " + path;
        ::close(master);
        if (slave >= 0) ::close(slave);
        return;
    }
    // Raw mode, set before the child starts, keeps the terminal layer from echoing or translating
    // the binary frames. The speed set here does not pace anything; serve() does that from baud.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(slave, TCSANOW, &tio);
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        ::close(master);
        ::close(slave);
        return;
    }
    child_ = fork();
    // The child must drop its copy of the asking pipe's write end, or it would never see end of
    // file when the parent closes its own.
    if (child_ == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // Does not return: the child leaves through _exit, so it neither runs the parent's
        // destructors nor flushes copied stdio buffers.
        serve(master, toChild[0], fromChild[1], units, baud);
    }
    ::close(master);
    ::close(slave);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ask_ = toChild[1];
    answer_ = fromChild[0];
    if (child_ < 0) {
        error_ = "cannot fork";
        return;
    }
    // Set last, since ready() tests only this: after any earlier return it stays empty.
    path_ = path;
}

PacedResponder::~PacedResponder() {
    if (ask_ >= 0) ::close(ask_);  // the child ends when it sees the pipe close
    if (answer_ >= 0) ::close(answer_);
    // The test matters beyond skipping a failed start: kill with -1 would signal every process the
    // user may signal. The wait reaps the child.
    if (child_ > 0) {
        ::kill(child_, SIGTERM);
        ::waitpid(child_, nullptr, 0);
    }
}

// Blocks until the child answers. A failed start or a broken pipe gives all zeros, the same as no
// replies. The struct can cross as raw bytes because both ends are the same forked program.
PacedResponder::Turnaround PacedResponder::take() {
    Turnaround t;
    if (ask_ < 0 || !writeAll(ask_, "?", 1) || !readAll(answer_, &t, sizeof t)) return {};
    return t;
}

}  // namespace kolv::bench
