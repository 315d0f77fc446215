// Figures of the device logger read-out, printed for a person to read:
//
// 1. A full read of the logger (16000 values: one channel, and 14 channels
//    = 15988 values) from the simulator (acting as a gateway) on loopback
//    into the record list of the logger window, shown by the Qt view on the
//    offscreen platform, beside a plain socket client sending the same
//    requests (the status read, then the blocks) on one connection; the
//    program's own CPU time in the read is shown too. The ratio should be at
//    most 1.2. The read
//    must also wait 0.1 s with the status LED on after its status read (the
//    status display's rule); a second ratio counts that wait on the plain
//    client's side as well.
// 2. Selecting a record of the filled list (first, middle, last, then rows
//    spread over it) as the list hands a click over: the time until the
//    callback has shown its date and time and the window is painted; at most
//    16 ms.
//
//   QT_QPA_PLATFORM=offscreen build/bench/logger/bench_logger [values]
//
// values (default 16000) sizes the logger for a shorter run.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/Language.h"
#include "app/Shell.h"
#include "app/Transfer.h"
#include "bench/common/plain_modbus.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "logger/Logger.h"
#include "runtime/qt/view.h"
#include "runtime/ui/model.h"
#include "runtime/ui/userint.h"
#include "tests/support/peer.h"
#include "tests/support/tcp_hosts.h"

namespace {

using namespace kolv;
using kolv::bench::plainConnect;
using kolv::bench::plainRead;
using kolv::test::Peer;
using Clock = std::chrono::steady_clock;

// What the status display waits with its LED on after a status read.
constexpr double StatusLedWait = 0.1;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// CPU seconds of this process (the program's side; the simulator runs apart).
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The requests of a read: the status read, then the blocks from the top down.
double plainFullRead(const Peer& sim, int values, int n) {
    const int fd = plainConnect(sim.host(), sim.port());
    if (fd < 0) return -1;
    const auto t0 = Clock::now();
    plainRead(fd, 949, 12);
    const int B = LogBlockRegs(n);
    int start = 2 * values + 999;
    for (long r = 2L * (values / n) * n; r > 0; r -= B) {
        const int regs = r > B ? B : static_cast<int>(r);
        start -= regs;
        plainRead(fd, start, regs);
    }
    const double t = since(t0);
    close(fd);
    return t;
}

int fullRead(Peer& sim, const char* what, uint16_t logger, std::vector<uint16_t> meanCodes, uint16_t meanLog,
             int seed) {
    sim.command("logger 1 reset");
    sim.setRegister(1, 540, logger);
    sim.setRegisters(1, 565, meanCodes);
    sim.setRegister(1, 564, meanLog);
    sim.command("logger 1 seed " + std::to_string(seed));
    if (InitInterface(CommPort) == 0 || LeseKonfiguration() == 0) {
        std::fprintf(stderr, "no configuration from the simulator\n");
        return 1;
    }
    logdata = 1;
    HidePanel(MainPanel);
    if (!ShowPanel(PnlLogger)) return 1;
    InitLogger();
    ProcessSystemEvents();
    const int n = Dev.NumChannels;
    // Alternate the two, so a drift of the simulator counts for both.
    constexpr int Rounds = 3;
    double link = 0, plain = 0, cpu = 0;
    int rows = 0, requests = 0;
    for (int r = 0; r < Rounds; ++r) {
        sim.clearLog();
        const auto t0 = Clock::now();
        const double c0 = cpuSeconds();
        CmReadLoggerData(menuHandle, LogMenuRead, nullptr, 0);
        ProcessSystemEvents();
        cpu += cpuSeconds() - c0;
        link += since(t0);
        GetNumListItems(logdisp, LogRecordList, &rows);
        for (const auto& q : sim.requests()) requests += q.fc == 3 ? 1 : 0;
        plain += plainFullRead(sim, LogCapacity(n) < seed * n ? LogCapacity(n) : seed * n, n);
    }
    std::printf("%s (%d channels, %d records listed, %d requests a read on each side):\n", what, n, rows,
                requests / Rounds);
    std::printf("  read into the list:   %.3f s\n", link / Rounds);
    std::printf("  of it the program's CPU: %.3f s\n", cpu / Rounds);
    std::printf("  plain socket client:  %.3f s\n", plain / Rounds);
    std::printf("  ratio read / plain:   %.3f\n", link / plain);
    std::printf("  ratio with the 0.1 s status wait on both sides: %.3f\n",
                link / (plain + Rounds * StatusLedWait));

    // Selecting a record as a click hands it over (the list's new index as
    // input), until the loop has run the callback and painted what it
    // changed: first, middle and last, then rows spread over the list.
    std::vector<int> picks = {0, rows / 2, rows - 1};
    for (int k = 1; k <= 30; ++k) picks.push_back(static_cast<int>((static_cast<long>(rows) * (k * 7 % 31)) / 31));
    std::vector<double> ms;
    for (int k : picks) {
        rt::ui::Input in;
        in.type = rt::ui::Input::ValueChanged;
        in.panel = logdisp;
        in.ctrl = LogRecordList;
        in.index = k;
        const auto t0 = Clock::now();
        rt::ui::postInput(in);
        ProcessSystemEvents();
        ms.push_back(1e3 * since(t0));
        if (ms.size() <= 3) std::printf("  select record %5d:  %.2f ms\n", k, ms.back());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  select, %zu rows:     min %.2f ms, median %.2f ms, max %.2f ms (aim: at most 16 ms)\n", ms.size(),
                ms.front(), ms[ms.size() / 2], ms.back());
    CmCloseLogDisplay(menuHandle, LogMenuBack, nullptr, 0);
    ProcessSystemEvents();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int values = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 16000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string tmpl = (std::filesystem::temp_directory_path() / "kolvbench.XXXXXX").string();
    const std::string home = mkdtemp(tmpl.data());
    setenv("KOLVDESK_HOME", home.c_str(), 1);
    auto sim = Peer::simulator({"--tcp", "0", "--unit", "1", "--freeze", "--network", "4"});
    if (!sim->ready()) {
        std::fprintf(stderr, "simulator: %s\n", sim->error().c_str());
        return 1;
    }
    if (InitCVIRTEEx(0, argv, 0) == 0) return 1;
    RegisterCallbacks();
    LoadINIDefault();
    InitNeueDatei();
    if (ChangeLanguage(1) != 1) return 1;
    TCPPort = sim->port();
    CommType = LinkGateway;
    GatewayIndex = 0;
    kolv::test::SetGatewayHost(GatewayIndex, sim->host());
    TCPDevAddr = 1;
    RecTimeout = 1000;
    int rc = fullRead(*sim, "One channel", 0x0800 | 0x200, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0, values);
    rc |= fullRead(*sim, "Fourteen channels", 0x7C00 | 0x200, {0x0001, 0x0203, 0x0405, 0x0607, 0x08FF}, 0x1FF,
                   values / 14);
    CloseTCPConnection(AllTCPSlots);
    std::filesystem::remove_all(home);
    return rc;
}
