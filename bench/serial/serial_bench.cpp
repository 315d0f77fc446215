// Time of one serial exchange against its wire time.
//
// A stand-in meter (paced_responder.h) answers on a pseudo-terminal and runs
// the line at 9600 baud both ways (11 bits a character): a request counts as
// heard only after its wire time, each reply character is handed over when
// it has crossed the line, and the reply starts as soon as the request is
// heard. The stand-in measures its own turnaround (how late the reply's last
// character left against that schedule) and the bench prints it. The link
// runs through the machine's termios backend. The reference is the wire
// time of the request plus the reply, nothing subtracted: the stand-in's
// turnaround counts against the program. Aim at most 1.05 x.
//
// Then the RS-485 bus search (SearchAddress, range 1..32) against the device
// simulator on a paced bus with meters at 5 and 17, RecTimeout 200 ms and
// RTS switching, against its bound: 31 silent probes of RecTimeout each
// (address 1 is probed twice), and for each of the 33 probes its wire time,
// RTS_Timeout and the 0.01 s pause, plus the wire time of the 2 echoes.
//
//   serial_bench [exchanges]      (default 40 of each kind)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "bench/serial/paced_responder.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "network/SelComm.h"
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

// The bus search against its bound; false when it cannot run or finds the wrong meters.
bool benchSearch() {
    auto bus = kolv::test::Peer::simulator({"--rtu", "--unit", "5", "--unit", "17", "--freeze", "--baud", "9600", "--pace"});
    if (!bus->ready()) {
        std::fprintf(stderr, "bus simulator did not start: %s\n%s", bus->error().c_str(), bus->log().c_str());
        return false;
    }
    setenv("KOLVDESK_COM1", bus->ptyPath().c_str(), 1);
    char home[] = "/tmp/kolv-bench.XXXXXX";
    if (!mkdtemp(home)) return false;
    setenv("KOLVDESK_HOME", home, 1);  // the search keeps its list in Kolv.ini

    CommType = LinkRS485;
    CommPort = 1;
    Baudrate = 3;
    Parity = 3;
    RTSFlow = 1;
    RecTimeout = 200;
    Last_Device = 32;
    const int runs = 3;
    std::vector<double> t;
    bool right = true;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        SearchAddress();
        t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        right = right && Devices485[0] == 5 && Devices485[1] == 17 && Devices485[2] == 0;
    }
    std::sort(t.begin(), t.end());
    const long baud = BaudTable[Baudrate];
    const double probe = WireTime(8, baud) + RTS_Timeout[Baudrate] + 0.01;
    const double bound = 31 * RecTimeout / 1000.0 + 33 * probe + 2 * WireTime(8, baud);
    std::printf("\nbus search 1..32, meters 5 and 17, %ld baud, RecTimeout %d ms, RTS switching, %d runs\n", baud,
                RecTimeout, runs);
    std::printf("SearchAddress median %.3f s (min %.3f, max %.3f) against the bound 31 x %.3f + 33 x %.4f + 2 x %.4f = "
                "%.3f s: %+.1f %% (aim: within 10 %%)%s\n",
                t[t.size() / 2], t.front(), t.back(), RecTimeout / 1000.0, probe, WireTime(8, baud), bound,
                100.0 * (t[t.size() / 2] - bound) / bound, right ? "" : "  WRONG LIST");
    std::filesystem::remove_all(home);
    return right;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const long baud = 9600;
    kolv::bench::PacedResponder meter({5}, baud);
    if (!meter.ready()) {
        std::fprintf(stderr, "stand-in meter did not start: %s\n", meter.error().c_str());
        return 1;
    }
    setenv("KOLVDESK_COM1", meter.ptyPath().c_str(), 1);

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
        std::fprintf(stderr, "cannot open %s\n", meter.ptyPath().c_str());
        return 1;
    }

    std::printf("serial exchange over a pty against a stand-in meter running the line at %ld baud both ways, "
                "11 bits a character, %d exchanges each\n"
                "reference: the wire time of request + reply, nothing subtracted (aim: median at most 1.05 x); "
                "the stand-in's own turnaround, measured at it, counts against the program and is shown beside\n",
                baud, count);
    auto against = [&meter](const char* name, int telegram, int count, double wire) {
        meter.take();
        const Stats s = timeReads(telegram, count);
        const auto peer = meter.take();
        print(name, s, wire);
        std::printf("%-28s ratio median %.3f (min %.3f, p90 %.3f, max %.3f); stand-in turnaround mean %.3f ms, "
                    "max %.3f ms over %d replies%s\n",
                    "", s.median / wire, s.min / wire, s.p90 / wire, s.max / wire, 1e3 * peer.mean, 1e3 * peer.max,
                    peer.replies, peer.realTime ? "" : " (stand-in without real-time priority)");
    };
    against("1 register (8 + 7 bytes)", ReadDevStatus, count, WireTime(8 + 7, baud));
    against("ReadMeasurands (8 + 137)", ReadMeasurands, count, WireTime(8 + 137, baud));
    RTSFlow = 1;  // RS-485: the request's release delay before the reply is read
    against("ReadMeasurands, RTSFlow on", ReadMeasurands, count, WireTime(8 + 137, baud));
    RTSFlow = 0;

    AutoPortClose = 1;
    CloseInterface();
    return benchSearch() ? 0 : 1;
}
