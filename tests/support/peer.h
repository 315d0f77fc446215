// Test peers as child processes: the device simulator (tools/kolvsim) and the
// scripted fault peer (tools/peers/faultpeer.py), run with /usr/bin/python3.
//
//   auto sim = kolv::test::Peer::simulator({"--tcp", "0", "--unit", "1"});
//   ASSERT_TRUE(sim->ready()) << sim->error();
//   connect to sim->host() : sim->port()  (or open sim->ptyPath() for --rtu)
//   sim->setFloat(1, 100, 230.0f);          // control channel
//   auto seen = sim->requests();            // the requests it received
//   auto gw = Peer::simulator({"--tcp", "0", "--unit", "1", "--unit", "5:basic"});
//   auto bad = Peer::faultPeer({"--tcp", "0", "--fault", "wrongunit"});
//   auto line = Peer::simulator({"--rtu", "--baud", "9600", "--pace"});
//     setenv("KOLVDESK_COM1", line->ptyPath().c_str(), 1);
//
// Command lines, the READY line and the control commands of both programs are
// described in tools/README.md.
//
// The child is started with its stderr kept in a temporary file; it is
// stopped on destruction (SIGTERM, then SIGKILL after 3 s) and its log is
// printed when the running test has failed.  Everything listens on loopback.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kolv::test {

using Bytes = std::vector<std::uint8_t>;

// One request as the simulator logged it (control command "log").
struct LoggedRequest {
    int seq = 0;
    std::string transport;          // "tcp" or "rtu"
    int unit = 0;
    int fc = 0;
    int reg = -1;                   // register number (start address + 1); -1 when none
    int count = -1;
    std::vector<int> values;        // written words
    std::string reply;              // "ok", "none" or "exception N"
    std::string raw;                // the request re-encoded, hex
};

class Peer {
public:
    using Args = std::vector<std::string>;
    static constexpr std::chrono::milliseconds kReadyTimeout{15000};

    // /usr/bin/python3 tools/kolvsim <args>
    static std::unique_ptr<Peer> simulator(const Args& args,
                                           std::chrono::milliseconds readyTimeout = kReadyTimeout);
    // /usr/bin/python3 tools/peers/faultpeer.py <args>
    static std::unique_ptr<Peer> faultPeer(const Args& args,
                                           std::chrono::milliseconds readyTimeout = kReadyTimeout);

    // The argument vectors of those two.
    static Args simulatorArgv(const Args& args);
    static Args faultPeerArgv(const Args& args);
    // Starts argv on the device side of the private network the test runs in
    // (tools/privnet.sh: nsenter into $KV_DEVNS_PID); without one, a peer that
    // is not ready and says why.
    static std::unique_ptr<Peer> onDeviceSide(const Args& argv,
                                              std::chrono::milliseconds readyTimeout = kReadyTimeout);

    // Starts argv (argv[0] is the program path) and waits for its READY line.
    explicit Peer(const Args& argv, std::chrono::milliseconds readyTimeout = kReadyTimeout);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    const std::string& readyLine() const { return readyLine_; }
    const std::string& kind() const { return kind_; }        // "tcp", "ostrabox", "http" or "rtu"
    const std::string& host() const { return host_; }        // TCP kinds
    int port() const { return port_; }                       // TCP kinds
    const std::string& ptyPath() const { return ptyPath_; }  // "rtu"
    int controlPort() const { return controlPort_; }
    int httpPort() const { return httpPort_; }               // the module's web server (ostrabox), or 0

    // One control command; returns the reply after "OK " and sets *ok.
    // A reply "ERR ..." or a broken channel gives ok = false and the reply text.
    std::string command(const std::string& line, bool* ok = nullptr);
    bool setRegisters(int unit, int reg, const std::vector<std::uint16_t>& words);
    bool setRegister(int unit, int reg, std::uint16_t word) { return setRegisters(unit, reg, {word}); }
    bool setFloat(int unit, int reg, float value);
    std::string requestLog();   // JSON array
    std::vector<LoggedRequest> requests();   // the same, parsed (simulator only)
    bool clearLog();

    std::string log() const;    // the child's stderr so far
    void stop();                // idempotent
    bool running() const { return pid_ > 0; }

private:
    bool waitReady(std::chrono::milliseconds timeout);
    bool connectControl();

    int pid_ = -1;
    int outFd_ = -1;
    int logFd_ = -1;
    int ctlFd_ = -1;
    bool ready_ = false;
    std::string error_;
    std::string readyLine_;
    std::string kind_;
    std::string host_;
    int port_ = 0;
    std::string ptyPath_;
    int controlPort_ = 0;
    int httpPort_ = 0;
    std::string command_;
};

// True when this process runs in a private network (/proc/net/dev lists lo
// and kv* interfaces only, as inside tools/privnet.sh): the only place tests
// may broadcast.
bool privateNetwork();

// Path of a file in the source tree.
std::string sourcePath(const std::string& relative);

// Raw helpers for checking peers without the program's own link code.
// Connects to 127.0.0.1:port, sends the request and collects the reply until
// `expect` bytes arrived, the peer closed, or nothing came for timeoutMs.
Bytes tcpExchange(int port, const Bytes& request, std::size_t expect, int timeoutMs = 2000);
// Opens a pseudo-terminal path raw; -1 on failure. Close it with close().
int openPty(const std::string& path);
// Writes the frame to fd and reads like tcpExchange.
Bytes fdExchange(int fd, const Bytes& frame, std::size_t expect, int timeoutMs = 2000);
// The Modbus RTU CRC (low byte first) appended to a frame.
Bytes withCrc(Bytes frame);
// A Modbus/TCP frame: MBAP header (transaction 0) + unit + pdu.
Bytes mbap(std::uint8_t unit, const Bytes& pdu);

}  // namespace kolv::test
