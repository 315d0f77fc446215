// Figures of the Modbus/TCP link, printed for a person to read. The link
// waits through the pump the program uses: the Qt view is started (on Qt's
// offscreen platform when there is no DISPLAY), so every wait runs Qt's loop.
//
// 1. CPU time of this process while one Read waits 1.9 s for a delayed
//    reply (the fault peer, --fault late), as a share of the wall time; aim
//    under 0.5 %.
// 2. ReadMeasurands round trips through Read against the simulator (acting
//    as a gateway) on loopback, beside libmodbus (modbus_read_registers) and
//    a plain socket client sending the same frames, alternating in rounds of
//    10 on one connection each (each client first in turn); time and CPU per
//    round trip (user and system), and the spread of the ratio over the
//    rounds. Aim: the link at most 1.1 x libmodbus.
//
//   build/bench/tcp/bench_tcp [round trips]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef KOLV_HAVE_LIBMODBUS
#include <modbus.h>
#endif

#include "app/DeviceConfig.h"
#include "bench/common/plain_modbus.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#ifdef KOLV_BENCH_QT
#include "runtime/qt/view.h"
#endif
#include "runtime/ui/userint.h"
#include "tests/support/peer.h"
#include "tests/support/tcp_hosts.h"

namespace {

using namespace kolv;
using kolv::bench::plainConnect;
using kolv::bench::plainRoundTrip;
using kolv::test::Peer;
using Clock = std::chrono::steady_clock;

struct Cpu {
    double user = 0, system = 0;
    double total() const { return user + system; }
};

Cpu cpuNow() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6, u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6};
}

double cpuSeconds() { return cpuNow().total(); }

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void useLink(const Peer& p) {
    TCPPort = p.port();
    CommType = LinkGateway;
    GatewayIndex = 0;
    kolv::test::SetGatewayHost(GatewayIndex, p.host());
    TCPDevAddr = 1;
    RecTimeout = 1000;
}

int waitShare() {
    auto peer = Peer::faultPeer({"--tcp", "0", "--fault", "late", "--delay", "1.9"});
    if (!peer->ready()) {
        std::fprintf(stderr, "fault peer: %s\n", peer->error().c_str());
        return 1;
    }
    useLink(*peer);
    std::printf("wait for a reply delayed 1.9 s:\n");
    for (int i = 0; i < 3; ++i) {
        const double c0 = cpuSeconds();
        const auto t0 = Clock::now();
        const int ok = Read(Lese, ReadDevStatus, 0);
        const double wall = since(t0), cpu = cpuSeconds() - c0;
        std::printf("  run %d: result %d, wall %.3f s, cpu %.4f s, share %.3f %% (aim < 0.5 %%)\n", i + 1, ok, wall,
                    cpu, 100.0 * cpu / wall);
    }
    CloseTCPConnection(AllTCPSlots);
    return 0;
}

int roundTrips(int count) {
    auto sim = Peer::simulator({"--tcp", "0", "--unit", "1", "--freeze"});
    if (!sim->ready()) {
        std::fprintf(stderr, "simulator: %s\n", sim->error().c_str());
        return 1;
    }
    useLink(*sim);
    for (int i = 0; i < 20; ++i) Read(Lese, ReadMeasurands, 0);  // warm up both sides

    const unsigned char req[12] = {0, 0, 0, 0, 0, 6, 1, 3, 0x00, 0x63, 0x00, 0x42};
    const int fd = plainConnect(sim->host(), sim->port());
    if (fd < 0) return 1;
    for (int i = 0; i < 20; ++i) plainRoundTrip(fd, req, 12, 141);

#ifdef KOLV_HAVE_LIBMODBUS
    modbus_t* mb = modbus_new_tcp(sim->host().c_str(), sim->port());
    if (!mb || modbus_connect(mb) != 0) {
        std::fprintf(stderr, "libmodbus: cannot connect\n");
        return 1;
    }
    modbus_set_slave(mb, 1);
    uint16_t regs[0x42];
    for (int i = 0; i < 20; ++i) modbus_read_registers(mb, 0x63, 0x42, regs);
#endif

    // Alternate in short rounds, each client first in turn, so a drift of
    // the simulator or of the machine's load counts for all three alike.
    struct Figure {
        double wall = 0, user = 0, system = 0;
        int failed = 0;
    } link, lib, plain;
    auto timed = [](Figure& f, int n, const auto& one) {
        const Cpu c0 = cpuNow();
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) f.failed += one() ? 0 : 1;
        f.wall += since(t0);
        const Cpu c1 = cpuNow();
        f.user += c1.user - c0.user;
        f.system += c1.system - c0.system;
    };
    constexpr int PerRound = 10;
    const int Rounds = std::max(1, count / PerRound);
    std::vector<double> roundRatios;   // link / libmodbus in each round
    for (int r = 0; r < Rounds; ++r) {
        const int n = count / Rounds + (r < count % Rounds ? 1 : 0);
        const double linkBefore = link.wall, libBefore = lib.wall;
        for (int k = 0; k < 3; ++k) {
            switch ((r + k) % 3) {
                case 0: timed(link, n, [] { return Read(Lese, ReadMeasurands, 0) != 0; }); break;
                case 1:
#ifdef KOLV_HAVE_LIBMODBUS
                    timed(lib, n, [&] { return modbus_read_registers(mb, 0x63, 0x42, regs) == 0x42; });
#endif
                    break;
                default: timed(plain, n, [&] { return plainRoundTrip(fd, req, 12, 141); }); break;
            }
        }
#ifdef KOLV_HAVE_LIBMODBUS
        roundRatios.push_back((link.wall - linkBefore) / (lib.wall - libBefore));
#endif
    }
    std::sort(roundRatios.begin(), roundRatios.end());
    close(fd);
#ifdef KOLV_HAVE_LIBMODBUS
    modbus_close(mb);
    modbus_free(mb);
#endif
    CloseTCPConnection(AllTCPSlots);

    std::printf("%d ReadMeasurands round trips each against the simulator on loopback, in %d rounds of %d "
                "(time and CPU each):\n",
                count, Rounds, count / Rounds);
    auto line = [count](const char* what, const Figure& f) {
        std::printf("  %-26s %.3f s (%.1f us, cpu %.1f us: user %.1f, system %.1f), %d failed\n", what, f.wall,
                    1e6 * f.wall / count, 1e6 * (f.user + f.system) / count, 1e6 * f.user / count,
                    1e6 * f.system / count, f.failed);
    };
    line("Read over the link (Qt):", link);
#ifdef KOLV_HAVE_LIBMODBUS
    line("libmodbus:", lib);
    std::printf("  ratio link / libmodbus:    %.3f (aim <= 1.1); in the %d rounds min %.3f, median %.3f, max %.3f\n",
                link.wall / lib.wall, Rounds, roundRatios.front(), roundRatios[roundRatios.size() / 2],
                roundRatios.back());
#else
    std::printf("  libmodbus: not built (libmodbus-dev missing)\n");
#endif
    line("plain socket client:", plain);
    std::printf("  ratio link / plain:        %.3f\n", link.wall / plain.wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef KOLV_BENCH_QT
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (InitCVIRTEEx(0, argv, 0) != 1) return 1;   // the Qt pump, as in the program
#else
    (void)argv;
    std::printf("built without the Qt view: the link waits through the poll() pump\n");
#endif
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    int rc = waitShare();
    rc |= roundTrips(count > 0 ? count : 1000);
    return rc;
}
