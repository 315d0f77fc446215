// The machine's serial ports on termios.
//
// Opening: the device is opened non-blocking without becoming the
// controlling terminal, claimed exclusively (TIOCEXCL against other opens,
// an flock against other programs that honour it, and against ourselves),
// and set up raw with every setting in one tcsetattr. The descriptor stays
// non-blocking: every wait is a poll with a deadline, so no call can hang on
// an unplugged adapter.
//
// Reading: ComRd waits up to the port time-out for the first byte. Once the
// reply has begun, the rest may take its wire time at the port's baud rate
// (11 bits a character) plus a margin, even when that ends after the
// time-out: a 137-byte reply takes 157 ms at 9600 baud, and counting that
// inside a 200 ms time-out that also covers the device's turnaround could
// never succeed. ComRd never gives up before the time-out.
//
// The waits are real time: the bytes come from a device (or a test peer on a
// pseudo-terminal) that does not follow a fake clock.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/rs232/rs232.h"

namespace rt {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "ttyUSB10" sorts after "ttyUSB2".
bool naturalLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        size_t d = s.size();
        while (d > 0 && s[d - 1] >= '0' && s[d - 1] <= '9') --d;
        const std::string digits = s.substr(d);
        return std::make_pair(s.substr(0, d), digits.empty() ? -1L : std::strtol(digits.c_str(), nullptr, 10));
    };
    const auto sa = split(a), sb = split(b);
    if (sa.first != sb.first) return sa.first < sb.first;
    if (sa.second != sb.second) return sa.second < sb.second;
    return a < b;
}

// A legacy ttyS node that the kernel reports as having no UART
// (/sys/class/tty/ttySn/type 0) is not a port.
bool legacyPortPresent(const std::string& sysDir, const std::string& name) {
    std::ifstream in(sysDir + "/" + name + "/type");
    int type = -1;
    if (!(in >> type)) return true;  // nothing to tell: count it
    return type != 0;
}

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Waits for the descriptor until the deadline; the poll events, 0 when the
// deadline passed first.
short waitFor(int fd, short events, double deadline) {
    for (;;) {
        const double left = deadline - now();
        const int ms = left <= 0 ? 0 : static_cast<int>(left * 1000.0) + 1;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        if (r > 0) return p.revents;
        if (r < 0) return POLLERR;
        if (left <= 0 || now() >= deadline) return 0;
    }
}

speed_t speedOf(long baud) {
    switch (baud) {
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return 0;
    }
}

bool isPseudoTerminal(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;  // Unix98 pty slaves
}

struct Port {
    int fd = -1;
    long baud = 9600;
    double timeout = 5.0;  // seconds
};

class TermiosBackend : public ComBackend {
public:
    ~TermiosBackend() override {
        for (int p = 1; p <= 16; ++p)
            if (ports_[p].fd >= 0) close(p);
    }

    int open(int port, const std::string& deviceName, long baudRate, int parity, int dataBits, int stopBits,
             int, int) override {
        if (port < 1 || port > 16) return COM_ERR_INVALID_PORT;
        const speed_t speed = speedOf(baudRate);
        if (speed == 0 || parity < COM_PARITY_NONE || parity > COM_PARITY_SPACE || dataBits < 5 || dataBits > 8 ||
            (stopBits != 1 && stopBits != 2))
            return COM_ERR_PARAMETER;
        if (ports_[port].fd >= 0) close(port);

        // "COMn" names the port n; anything else falls back to the port number.
        int n = port;
        if ((deviceName.size() == 4 || deviceName.size() == 5) &&
            (deviceName.compare(0, 3, "COM") == 0 || deviceName.compare(0, 3, "com") == 0)) {
            const int k = std::atoi(deviceName.c_str() + 3);
            if (k >= 1 && k <= 16) n = k;
        }
        const std::string path = comDevicePath(n);
        if (path.empty()) return COM_ERR_NO_PORT;

        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return (errno == ENOENT || errno == ENODEV || errno == ENXIO) ? COM_ERR_NO_PORT : COM_ERR_CANNOT_OPEN;
        if (!::isatty(fd)) {
            ::close(fd);
            return COM_ERR_NO_PORT;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return COM_ERR_CANNOT_OPEN;
        }
        ::ioctl(fd, TIOCEXCL);

        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) {
            ::close(fd);
            return COM_ERR_CANNOT_OPEN;
        }
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
        tio.c_cflag |= CLOCAL | CREAD | HUPCL;
        tio.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
        if (parity != COM_PARITY_NONE) tio.c_cflag |= PARENB;
        if (parity == COM_PARITY_ODD || parity == COM_PARITY_MARK) tio.c_cflag |= PARODD;
        if (parity == COM_PARITY_MARK || parity == COM_PARITY_SPACE) tio.c_cflag |= CMSPAR;
        if (stopBits == 2) tio.c_cflag |= CSTOPB;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
        // With O_NONBLOCK an empty queue reads as EAGAIN; VMIN 1 makes a
        // read of 0 mean that the line hung up.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
            // A pseudo-terminal has no parity. Some kernels refuse a request
            // whose only change is parity instead of ignoring it (a port
            // reopened for RS-232 after RS-485); ask again without it.
            bool set = false;
            if (isPseudoTerminal(fd)) {
                tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
                set = ::tcsetattr(fd, TCSANOW, &tio) == 0;
            }
            if (!set) {
                ::close(fd);
                return COM_ERR_PARAMETER;
            }
        }
        // A real port must have taken every setting. A pseudo-terminal
        // always runs 8 data bits without parity, whatever it is told.
        termios got{};
        if (::tcgetattr(fd, &got) == 0 && !isPseudoTerminal(fd)) {
            const tcflag_t mask = CSIZE | PARENB | PARODD | CSTOPB;
            if ((got.c_cflag & mask) != (tio.c_cflag & mask) || ::cfgetospeed(&got) != speed) {
                ::close(fd);
                return COM_ERR_PARAMETER;
            }
        }
        ::tcflush(fd, TCIOFLUSH);
        ports_[port].fd = fd;
        ports_[port].baud = baudRate;
        ports_[port].timeout = 5.0;
        return 0;
    }

    int close(int port) override {
        Port* p = get(port);
        if (!p) return port < 1 || port > 16 ? COM_ERR_INVALID_PORT : COM_ERR_NOT_OPEN;
        // Drop what is still queued so the close cannot wait on a stalled line.
        ::tcflush(p->fd, TCIOFLUSH);
        ::ioctl(p->fd, TIOCNXCL);
        ::close(p->fd);
        p->fd = -1;
        return 0;
    }

    int setTimeout(int port, double seconds) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        if (!(seconds >= 0.0)) return COM_ERR_PARAMETER;
        p->timeout = seconds;
        return 0;
    }

    int setCtsMode(int port, int mode) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        if (mode != 0 && mode != 1) return COM_ERR_PARAMETER;
        termios tio{};
        if (::tcgetattr(p->fd, &tio) != 0) return COM_ERR_IO;
        const bool want = mode == 1;
        if (((tio.c_cflag & CRTSCTS) != 0) == want) return 0;  // already so: no second tcsetattr
        if (want)
            tio.c_cflag |= CRTSCTS;
        else
            tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        return ::tcsetattr(p->fd, TCSANOW, &tio) == 0 ? 0 : COM_ERR_PARAMETER;
    }

    int flushIn(int port) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        return ::tcflush(p->fd, TCIFLUSH) == 0 ? 0 : COM_ERR_IO;
    }

    int flushOut(int port) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        return ::tcflush(p->fd, TCOFLUSH) == 0 ? 0 : COM_ERR_IO;
    }

    int write(int port, const char* buffer, int count) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        if (!buffer || count < 0) return COM_ERR_PARAMETER;
        const double deadline = now() + p->timeout + wireTime(*p, count);
        int sent = 0;
        while (sent < count) {
            const ssize_t w = ::write(p->fd, buffer + sent, static_cast<size_t>(count - sent));
            if (w > 0) {
                sent += static_cast<int>(w);
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno != EAGAIN) return sent > 0 ? sent : COM_ERR_IO;
            const short ev = waitFor(p->fd, POLLOUT, deadline);
            if (ev == 0) break;
            if ((ev & (POLLERR | POLLHUP | POLLNVAL)) && !(ev & POLLOUT)) return sent > 0 ? sent : COM_ERR_IO;
        }
        return sent;
    }

    int read(int port, char* buffer, int count) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        if (!buffer || count < 0) return COM_ERR_PARAMETER;
        if (count == 0) return 0;
        double deadline = now() + p->timeout;
        bool started = false;
        int got = 0;
        while (got < count) {
            const ssize_t r = ::read(p->fd, buffer + got, static_cast<size_t>(count - got));
            if (r > 0) {
                if (!started) {
                    // The reply has begun: its whole length may take its wire time.
                    started = true;
                    const double margin = 0.05 + 3.0 * 11.0 / static_cast<double>(p->baud);
                    deadline = std::max(deadline, now() + wireTime(*p, count) + margin);
                }
                got += static_cast<int>(r);
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            // An error or end of file: the device went away (unplugged, peer closed).
            if (r == 0 || errno != EAGAIN) return got > 0 ? got : COM_ERR_IO;
            const short ev = waitFor(p->fd, POLLIN, deadline);
            if (ev == 0) break;
            if ((ev & (POLLERR | POLLHUP | POLLNVAL)) && !(ev & POLLIN)) return got > 0 ? got : COM_ERR_IO;
        }
        return got;
    }

    int outQueueLength(int port) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        int n = 0;
        if (::ioctl(p->fd, TIOCOUTQ, &n) != 0) return (errno == ENOTTY || errno == EINVAL) ? 0 : COM_ERR_IO;
        return n;
    }

    int escape(int port, int code) override {
        Port* p = get(port);
        if (!p) return notOpen(port);
        int bits = 0;
        unsigned long req = 0;
        switch (code) {
            case COM_SETRTS: req = TIOCMBIS; bits = TIOCM_RTS; break;
            case COM_CLRRTS: req = TIOCMBIC; bits = TIOCM_RTS; break;
            case 5: req = TIOCMBIS; bits = TIOCM_DTR; break;  // set DTR
            case 6: req = TIOCMBIC; bits = TIOCM_DTR; break;  // clear DTR
            default: return COM_ERR_PARAMETER;
        }
        if (::ioctl(p->fd, req, &bits) != 0 && errno != ENOTTY && errno != EINVAL) return COM_ERR_IO;
        return 0;
    }

private:
    Port* get(int port) {
        if (port < 1 || port > 16 || ports_[port].fd < 0) return nullptr;
        return &ports_[port];
    }
    static int notOpen(int port) { return port < 1 || port > 16 ? COM_ERR_INVALID_PORT : COM_ERR_NOT_OPEN; }
    static double wireTime(const Port& p, int count) {
        return static_cast<double>(count) * 11.0 / static_cast<double>(p.baud);
    }

    Port ports_[17];
};

}  // namespace

std::vector<std::string> serialDevices(const std::string& devDir, const std::string& sysDir) {
    std::vector<std::string> usb, acm, legacy;
    if (DIR* d = ::opendir(devDir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            auto numbered = [&](const char* prefix) {
                const size_t n = std::strlen(prefix);
                return startsWith(name, prefix) && name.size() > n &&
                       std::all_of(name.begin() + static_cast<long>(n), name.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
            };
            if (numbered("ttyUSB")) usb.push_back(name);
            else if (numbered("ttyACM")) acm.push_back(name);
            else if (numbered("ttyS") && legacyPortPresent(sysDir, name)) legacy.push_back(name);
        }
        ::closedir(d);
    }
    std::vector<std::string> all;
    for (auto* group : {&usb, &acm, &legacy}) {
        std::sort(group->begin(), group->end(), naturalLess);
        for (const std::string& name : *group) all.push_back(devDir + "/" + name);
    }
    return all;
}

std::string comDevicePath(int port) {
    if (port < 1 || port > 16) return {};
    const std::string var = "KOLVDESK_COM" + std::to_string(port);
    if (const char* env = std::getenv(var.c_str()); env && *env) return env;
    const std::vector<std::string> all = serialDevices("/dev", "/sys/class/tty");
    return static_cast<size_t>(port) <= all.size() ? all[static_cast<size_t>(port) - 1] : std::string();
}

ComBackend& systemComBackend() {
    static TermiosBackend backend;
    return backend;
}

}  // namespace rt
