/*
 * Starts a helper program as a child process and lets a test steer it. The constructor spawns it,
 * waits for the READY line on its standard output and takes the ports from that line; command()
 * then opens a TCP control connection when first needed and trades one text line for one reply
 * line, and the register and log calls are built on it. The child's standard error goes to an
 * unnamed file, which the destructor prints when the test has failed. The free functions at the
 * end need no Peer: they exchange raw frames over a socket or a pseudo-terminal and build Modbus
 * RTU and TCP frames.
 */
#include "tests/support/peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

extern char** environ;

#ifndef KOLV_SOURCE_DIR
#error "KOLV_SOURCE_DIR must name the source tree"
#endif

namespace kolv::test {
namespace {

// An absolute path, since posix_spawn() does not search PATH.
constexpr const char* kPython = "/usr/bin/python3";
// Bounds the wait for a whole reply line, not each single read.
constexpr std::chrono::milliseconds kControlTimeout{5000};

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative time-out as "wait for ever". Less than one full
// millisecond left counts as 0, that is, as expired.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Reads a port number, with 0 for anything that is not one: "502" gives 502, while "", "80x", "0"
// and "65536" all give 0.
int toInt(const std::string& s) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    return (end && *end == '\0' && v > 0 && v < 65536) ? static_cast<int>(v) : 0;
}

}  // namespace

std::string sourcePath(const std::string& relative) {
    return std::string(KOLV_SOURCE_DIR) + "/" + relative;
}

std::unique_ptr<Peer> Peer::simulator(const Args& args, std::chrono::milliseconds readyTimeout) {
    return std::make_unique<Peer>(simulatorArgv(args), readyTimeout);
}

std::unique_ptr<Peer> Peer::faultPeer(const Args& args, std::chrono::milliseconds readyTimeout) {
    return std::make_unique<Peer>(faultPeerArgv(args), readyTimeout);
}

// Runs the program in the network namespace of the process named by KV_DEVNS_PID. With -n alone
// nsenter replaces itself by the program, so the signals of stop() reach the program itself.
std::unique_ptr<Peer> Peer::onDeviceSide(const Args& argv, std::chrono::milliseconds readyTimeout) {
    const char* pid = std::getenv("KV_DEVNS_PID");
    if (!pid || !*pid) {
        // The empty argument list makes the constructor return before it starts anything. The
        // caller gets an object with an error text instead of a null pointer.
        auto none = std::make_unique<Peer>(Args{}, readyTimeout);
        none->error_ = "no device side: run the test through tools/privnet.sh";
        return none;
    }
    Args full{"/usr/bin/nsenter", "-t", pid, "-n"};
    full.insert(full.end(), argv.begin(), argv.end());
    return std::make_unique<Peer>(full, readyTimeout);
}

Peer::Args Peer::simulatorArgv(const Args& args) {
    Args argv{kPython, sourcePath("tools/kolvsim")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Peer::Args Peer::faultPeerArgv(const Args& args) {
    Args argv{kPython, sourcePath("tools/peers/faultpeer.py")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// True only if every interface is "lo" or has a name starting with "kv": lo and kv0 pass, an
// additional eth0 fails. The first two lines of the table are headings, so a file that cannot be
// read or lists no interface gives false as well.
bool privateNetwork() {
    std::ifstream dev("/proc/net/dev");
    std::string line;
    int n = 0;
    while (std::getline(dev, line)) {
        if (++n <= 2) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) return false;
        auto name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        if (name != "lo" && name.rfind("kv", 0) != 0) return false;
    }
    return n > 2;
}

// Blocks until the peer is ready, has failed or the time is up. Failures to start are reported
// through error_, and each early return leaves an object whose destructor closes what was opened
// so far.
Peer::Peer(const Args& argv, std::chrono::milliseconds readyTimeout) {
    for (const auto& a : argv) command_ += (command_.empty() ? "" : " ") + a;
    if (argv.empty()) {
        error_ = "no program given";
        return;
    }
    char logName[] = "/tmp/kolv-peer-XXXXXX";
    logFd_ = mkostemp(logName, O_CLOEXEC);
    if (logFd_ < 0) {
        error_ = std::string("cannot create the log file: ") + std::strerror(errno);
        return;
    }
    // The file lives on without a name until its last descriptor is closed, so nothing stays in
    // /tmp even if the test process crashes.
    unlink(logName);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not inherit O_CLOEXEC. The child thus keeps its standard streams,
    // while the original descriptors of the pipe and the log close when it starts.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, logFd_, 2);
    std::vector<char*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    // The child writes no byte-code next to the sources it runs from.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        // An inherited setting is left out so that the variable does not appear twice with
        // different values. The 24 characters compared include the "=".
        if (std::strncmp(*e, "PYTHONDONTWRITEBYTECODE=", 24) != 0) env.emplace_back(*e);
    }
    env.emplace_back("PYTHONDONTWRITEBYTECODE=1");
    std::vector<char*> cenv;
    // The pointers are taken only once env is complete: a further emplace_back could move the
    // strings and leave them dangling.
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end. Otherwise read() would never report the end of the
    // pipe, and a child that dies early would be noticed only at the time-out.
    close(out[1]);
    outFd_ = out[0];
    // posix_spawn() returns the error number itself, so errno is not consulted here.
    if (rc != 0) {
        error_ = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return;
    }
    pid_ = pid;
    if (!waitReady(readyTimeout)) stop();
}

// The order matters: stop() comes first so that the log holds the child's last output, and logFd_
// is closed last because log() reads through it.
Peer::~Peer() {
    stop();
    if (::testing::Test::HasFailure()) {
        std::cerr << "---- log of " << command_ << " ----\n" << log() << "---- end of log ----\n";
    }
    if (ctlFd_ >= 0) close(ctlFd_);
    if (outFd_ >= 0) close(outFd_);
    if (logFd_ >= 0) close(logFd_);
}

bool Peer::waitReady(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string line;
    while (line.empty() || line.back() != '\n') {
        int left = remainingMs(deadline);
        if (left == 0) {
            error_ = "no READY line within " + std::to_string(timeout.count()) + " ms";
            return false;
        }
        pollfd p{outFd_, POLLIN, 0};
        int n = poll(&p, 1, left);
        if (n < 0 && errno == EINTR) continue;
        // Nothing is decided here: the next round finds the time used up and reports it.
        if (n <= 0) continue;
        char c;
        ssize_t got = read(outFd_, &c, 1);
        // Reading single bytes leaves whatever follows the newline in the pipe.
        if (got == 1) {
            line += c;
            // Stops a peer that writes on without a newline; what was read so far is then judged
            // like a complete line.
            if (line.size() > 512) break;
        } else if (got == 0) {
            error_ = "the peer ended before its READY line";
            return false;
        } else if (errno != EINTR) {
            error_ = std::string("read: ") + std::strerror(errno);
            return false;
        }
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    readyLine_ = line;
    auto w = split(line);
    // READY tcp HOST PORT control CPORT | READY ostrabox HOST PORT control CPORT [http HPORT]
    // READY http HOST PORT control CPORT | READY rtu PATH control CPORT
    if (w.size() >= 5 && w[0] == "READY" && w[1] == "rtu" && w[3] == "control") {
        kind_ = w[1];
        ptyPath_ = w[2];
        controlPort_ = toInt(w[4]);
    } else if (w.size() >= 6 && w[0] == "READY" && (w[1] == "tcp" || w[1] == "ostrabox" || w[1] == "http") &&
               w[4] == "control") {
        kind_ = w[1];
        host_ = w[2];
        port_ = toInt(w[3]);
        controlPort_ = toInt(w[5]);
        if (w.size() >= 8 && w[6] == "http") httpPort_ = toInt(w[7]);
    }
    // Unknown forms leave kind_ empty and bad numbers arrive as 0 from toInt(). An rtu peer has a
    // path instead of a port; a bad http port is not treated as an error.
    if (kind_.empty() || controlPort_ == 0 || (kind_ != "rtu" && port_ == 0)) {
        error_ = "unexpected first line: " + line;
        return false;
    }
    ready_ = true;
    return true;
}

// Keeps one connection for all commands. When command() finds it broken it resets ctlFd_ to -1, so
// the next command connects anew.
bool Peer::connectControl() {
    if (ctlFd_ >= 0) return true;
    if (controlPort_ == 0) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(controlPort_));
    // The control socket listens where the READY line says (a peer on the
    // device side of a private network is not on loopback).
    if (host_.empty() || inet_pton(AF_INET, host_.c_str(), &addr.sin_addr) != 1)
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    // Commands are short lines that wait for a reply, so they should not be held back to be merged
    // with later data.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ctlFd_ = fd;
    return true;
}

// The result is the peer's reply or, on failure, a text saying what went wrong; only *ok tells the
// two apart. The line must not contain a newline, as that would send two commands where one reply
// is awaited.
std::string Peer::command(const std::string& line, bool* ok) {
    if (ok) *ok = false;
    if (!connectControl()) return "no control channel";
    std::string out = line + "\n";
    for (size_t sent = 0; sent < out.size();) {
        // MSG_NOSIGNAL turns a closed connection into an error return; the SIGPIPE raised
        // otherwise would end the test process. A partial send is continued from where it stopped.
        ssize_t n = send(ctlFd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            close(ctlFd_);
            ctlFd_ = -1;
            return "control channel broken";
        }
        sent += static_cast<size_t>(n);
    }
    const auto deadline = Clock::now() + kControlTimeout;
    std::string reply;
    while (reply.empty() || reply.back() != '\n') {
        pollfd p{ctlFd_, POLLIN, 0};
        int left = remainingMs(deadline);
        if (left == 0 || poll(&p, 1, left) <= 0) {
            if (left == 0) return "control reply timed out";
            continue;
        }
        char buf[4096];
        ssize_t n = recv(ctlFd_, buf, sizeof buf, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            close(ctlFd_);
            ctlFd_ = -1;
            return "control channel closed";
        }
        reply.append(buf, static_cast<size_t>(n));
    }
    reply.pop_back();
    if (reply.rfind("OK", 0) == 0) {
        if (ok) *ok = true;
        // "OK 12" gives "12", a bare "OK" gives an empty string.
        return reply.size() > 3 ? reply.substr(3) : std::string();
    }
    return reply;
}

// Unit 1, register 10 and the words 5 and 6 become "set 1 10 5 6". False means either a refusal by
// the peer or a failed control channel.
bool Peer::setRegisters(int unit, int reg, const std::vector<std::uint16_t>& words) {
    std::string line = "set " + std::to_string(unit) + " " + std::to_string(reg);
    for (auto w : words) line += " " + std::to_string(w);
    bool ok = false;
    command(line, &ok);
    return ok;
}

bool Peer::setFloat(int unit, int reg, float value) {
    char text[64];
    // Nine significant digits are enough to bring any float back unchanged: 0.1f is sent as
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    bool ok = false;
    command("setf " + std::to_string(unit) + " " + std::to_string(reg) + " " + text, &ok);
    return ok;
}

std::string Peer::requestLog() {
    bool ok = false;
    std::string reply = command("log", &ok);
    return ok ? reply : std::string();
}

std::vector<LoggedRequest> Peer::requests() {
    std::vector<LoggedRequest> out;
    // Parsing without exceptions: the empty text of a failed command is no array, so a broken
    // channel looks the same as an empty log.
    auto doc = nlohmann::json::parse(requestLog(), nullptr, false);
    if (!doc.is_array()) return out;
    for (const auto& e : doc) {
        if (!e.is_object()) continue;
        LoggedRequest r;
        // The defaults stand in for missing keys only; a key with a value of the wrong type makes
        // value() throw. For reg and count the default is -1, because 0 can be a real value.
        r.seq = e.value("seq", 0);
        r.transport = e.value("transport", "");
        r.unit = e.value("unit", 0);
        r.fc = e.value("fc", 0);
        r.reg = e.value("reg", -1);
        r.count = e.value("count", -1);
        if (e.contains("values") && e["values"].is_array()) {
            // An entry that is no integer becomes 0 instead of being dropped, so the others keep
            // their positions.
            for (const auto& v : e["values"]) r.values.push_back(v.is_number_integer() ? v.get<int>() : 0);
        }
        r.reply = e.value("reply", "");
        r.raw = e.value("raw", "");
        out.push_back(std::move(r));
    }
    return out;
}

bool Peer::clearLog() {
    bool ok = false;
    command("log clear", &ok);
    return ok;
}

std::string Peer::log() const {
    if (logFd_ < 0) return {};
    std::string text;
    char buf[4096];
    off_t off = 0;
    for (;;) {
        // The child writes through a descriptor that shares its file offset with logFd_. pread()
        // leaves that offset alone, where a seek and read would move the place of the child's next
        // write.
        ssize_t n = pread(logFd_, buf, sizeof buf, off);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        off += n;
    }
    return text;
}

// Ends and reaps the child, giving it three seconds after SIGTERM before SIGKILL. A repeated call
// does nothing, as both ctlFd_ and pid_ are -1 by then.
void Peer::stop() {
    if (ctlFd_ >= 0) {
        close(ctlFd_);
        ctlFd_ = -1;
    }
    // kill() with 0 or a negative number would signal a whole group of processes, not one child.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        // A result of 0 means the child still runs. An error other than EINTR means there is
        // nothing left to wait for.
        if (r == pid_ || (r < 0 && errno != EINTR)) break;
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

// Returns what arrived, which is shorter than expect after a time-out, an error or a close by the
// other side. The time-out applies to each wait anew, so an answer in several pieces can take
// longer in total. With expect 0 the frame is only sent.
Bytes fdExchange(int fd, const Bytes& frame, std::size_t expect, int timeoutMs) {
    Bytes out;
    for (std::size_t sent = 0; sent < frame.size();) {
        ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        // Makes the function work for a pseudo-terminal too, where send() fails because the
        // descriptor is no socket.
        if (n < 0 && errno == ENOTSOCK) n = write(fd, frame.data() + sent, frame.size() - sent);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return out;
        }
        sent += static_cast<std::size_t>(n);
    }
    while (out.size() < expect) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        std::uint8_t buf[512];
        // Never takes more than is still wanted: with 5 of 8 bytes read it asks for 3, and later
        // bytes stay for the next call.
        ssize_t n = read(fd, buf, std::min(sizeof buf, expect - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// Uses a fresh loopback connection for each call. An empty result can mean a failed connect as
// well as a missing answer.
Bytes tcpExchange(int port, const Bytes& request, std::size_t expect, int timeoutMs) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Bytes out;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        out = fdExchange(fd, request, expect, timeoutMs);
    }
    close(fd);
    return out;
}

// The caller owns the descriptor returned, or gets -1. O_NOCTTY keeps the terminal from becoming
// the controlling one of the test process.
int openPty(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        // Raw mode switches off echo, line buffering and the translation of control characters,
        // which would alter binary frames.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    // Drops bytes queued earlier so that they are not taken for the answer to the first request.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

// Appends the Modbus RTU checksum, low byte first: 01 03 00 00 00 01 gets 84 0A. The frame is a
// copy, so the caller's bytes stay as they are.
Bytes withCrc(Bytes frame) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : frame) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// Puts the Modbus TCP header before the PDU, with transaction and protocol number 0. The length
// field counts the unit byte as well: a PDU of 5 bytes gives length 6 and a frame of 12 bytes.
Bytes mbap(std::uint8_t unit, const Bytes& pdu) {
    const std::size_t len = pdu.size() + 1;
    Bytes out;
    out.reserve(6 + len);
    for (std::uint8_t b : {std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0},
                           static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len & 0xFF), unit}) {
        out.push_back(b);
    }
    for (std::uint8_t b : pdu) out.push_back(b);
    return out;
}

}  // namespace kolv::test
