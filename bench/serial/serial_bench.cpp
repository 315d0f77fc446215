// Time of one serial exchange against its wire time.
//
// The device simulator answers on a pseudo-terminal, pacing its replies at
// 9600 baud (11 bits a character); the link runs through the machine's
// termios backend. A 1-register read measures the simulator's turnaround
// (its time less the wire time of its 7-byte reply: a pty takes the 8-byte
// request at once, only the reply is paced); a ReadMeasurands exchange is
// then compared with the wire time of its 8 + 137 bytes plus that
// turnaround, and with the wire time of the paced reply alone.
//
//   serial_bench [exchanges]      (default 40 of each kind)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "runtime/rs232/rs232.h"
#include "tests/support/peer.h"

using namespace kolv;
using Clock = std::chrono::steady_clock;

namespace {

struct Stats {
    double median = 0, mean = 0, min = 0, max = 0, p90 = 0;
    int failed = 0;
};

// Times `count` exchanges of a read telegram, in seconds.
Stats timeReads(int telegram, int count) {
    std::vector<double> t;
    Stats s;
    for (int i = 0; i < count + 3; ++i) {
        const auto t0 = Clock::now();
        const int ok = Read(Lese, telegram, 0);
        const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ok) {
            ++s.failed;
            continue;
        }
        if (i >= 3) t.push_back(dt);  // the first exchanges warm up both ends
    }
    if (t.empty()) return s;
    std::sort(t.begin(), t.end());
    s.median = t[t.size() / 2];
    s.p90 = t[std::min(t.size() - 1, t.size() * 9 / 10)];
    s.mean = std::accumulate(t.begin(), t.end(), 0.0) / static_cast<double>(t.size());
    s.min = t.front();
    s.max = t.back();
    return s;
}

void print(const char* name, const Stats& s, double wire) {
    std::printf("%-28s median %7.2f ms  mean %7.2f  min %7.2f  p90 %7.2f  max %7.2f  wire %7.2f ms  failed %d\n",
                name, 1e3 * s.median, 1e3 * s.mean, 1e3 * s.min, 1e3 * s.p90, 1e3 * s.max, 1e3 * wire, s.failed);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    auto sim = kolv::test::Peer::simulator({"--rtu", "--unit", "5", "--freeze", "--baud", "9600", "--pace"});
    if (!sim->ready()) {
        std::fprintf(stderr, "simulator did not start: %s\n%s", sim->error().c_str(), sim->log().c_str());
        return 1;
    }
    setenv("KOLVDESK_COM1", sim->ptyPath().c_str(), 1);

    CommType = LinkRS485;
    CommPort = 1;
    Baudrate = 3;  // 9600
    Parity = 3;    // 8N1
    RTSFlow = 0;
    RecTimeout = 500;
    AutoPortClose = 0;
    CommPortOpen = 0;
    DeviceAddr = 5;
    if (!InitInterface(CommPort)) {
        std::fprintf(stderr, "cannot open %s\n", sim->ptyPath().c_str());
        return 1;
    }

    const long baud = BaudTable[Baudrate];
    const double wireOne = WireTime(8 + 7, baud);
    const double wireOneReply = WireTime(7, baud);
    const double wireMeas = WireTime(8 + 137, baud);
    const double wireMeasReply = WireTime(137, baud);
    std::printf("serial exchange over a pty, simulator pacing at %ld baud, 11 bits a character, %d exchanges each\n",
                baud, count);

    const Stats one = timeReads(ReadDevStatus, count);
    print("1 register (8 + 7 bytes)", one, wireOne);
    const Stats meas = timeReads(ReadMeasurands, count);
    print("ReadMeasurands (8 + 137)", meas, wireMeas);
    RTSFlow = 1;  // the RS-485 release delay overlaps the reply on a pty
    const Stats measRts = timeReads(ReadMeasurands, count);
    print("ReadMeasurands, RTSFlow on", measRts, wireMeas);

    // The pty takes the request at once: only the reply is paced, so the
    // turnaround is the 1-register time less the wire time of its reply.
    const double turnaround = one.median - wireOneReply;
    const double aim = wireMeas + turnaround;
    const double aimReply = wireMeasReply + turnaround;
    std::printf("turnaround (1-register exchange less the %.2f ms of its 7-byte reply): %.2f ms\n",
                1e3 * wireOneReply, 1e3 * turnaround);
    std::printf("ReadMeasurands %.2f ms against wire(8 + 137) + turnaround = %.2f ms: %+.1f %% (aim: within 10 %%)\n",
                1e3 * meas.median, 1e3 * aim, 100.0 * (meas.median - aim) / aim);
    std::printf("ReadMeasurands %.2f ms against wire(137, the paced reply) + turnaround = %.2f ms: %+.1f %%\n",
                1e3 * meas.median, 1e3 * aimReply, 100.0 * (meas.median - aimReply) / aimReply);
    std::printf("with RTSFlow: %.2f ms, %+.1f %% against wire(8 + 137) + turnaround\n", 1e3 * measRts.median,
                100.0 * (measRts.median - aim) / aim);

    AutoPortClose = 1;
    CloseInterface();
    return 0;
}
