// The cost of one harmonics refresh in the Qt view.
//
// The window is loaded as the shell loads it (a child of the background
// panel, in English) for a four-wire meter, voltage window: six series, 84
// table cells and 84 bars. The meter is a register image behind the fake
// serial port, so the reads cost next to nothing; each run changes every
// value. A run counts from the tick (CmReadHarmonics) to the return of
// ProcessSystemEvents after it, which paints whatever the refresh left to
// paint.
//
//   harmonics_bench [runs]      (default 20; QT_QPA_PLATFORM=offscreen unless set)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/Kolv.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "measure/Harmonic.h"
#include "runtime/qt/view.h"
#include "runtime/ui/userint.h"
#include "tests/link/fake_com.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    using namespace kolv;
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!rt::qt::startView(argv)) {
        std::fprintf(stderr, "harmonics_bench: no display\n");
        return 1;
    }
    RegisterCallbacks();

    kolvtest::FakeCom com;
    kolvtest::RegisterImage device;
    com.responder = [&](const kolvtest::Bytes& req) { return device.answer(req); };
    CommType = LinkRS232;
    CommPort = 1;
    RecTimeout = 100;
    if (InitInterface(CommPort) != 1) return 1;

    Lese = DeviceConfig{};
    Lese.setSystem(4);
    Lese.setDevType(1);
    if (LoadLocalizedPanel(0, "MainPan.uir", PnlBackground, "lang\\kolveng.lwl", &BkgndPanel) < 0 ||
        LoadLocalizedPanel(BkgndPanel, "MainPan.uir", PnlHarmonics, "lang\\kolveng.lwl", &harmonics) < 0)
        return 1;
    SetPanelAttribute(BkgndPanel, ATTR_WIDTH, 1024);
    SetPanelAttribute(BkgndPanel, ATTR_HEIGHT, 740);
    DisplayPanel(BkgndPanel);
    DisplayPanel(harmonics);
    InitHarmDisp(HarmVoltageItem);
    SetCtrlAttribute(harmonics, HARM_TIMER, ATTR_ENABLED, 0);  // the bench ticks by itself
    ProcessSystemEvents();

    std::vector<double> ms;
    for (int run = 0; run < runs + 1; ++run) {
        for (int r = 600; r < 684; ++r) device.regs[r] = static_cast<uint16_t>(5 + (r * 7 + run * 13) % 240);
        for (int r = 707; r < 791; ++r) device.regs[r] = static_cast<uint16_t>(250 + (r * 5 + run) % 200);
        for (int r = 184; r < 191; ++r) device.regs[r] = static_cast<uint16_t>(30 + run);
        for (int r = 700; r < 707; ++r) device.regs[r] = static_cast<uint16_t>(60 + run);
        const auto t0 = Clock::now();
        CmReadHarmonics(harmonics, HARM_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
        ProcessSystemEvents();
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (run > 0) ms.push_back(t);  // the first run builds the widgets' caches
    }
    std::sort(ms.begin(), ms.end());
    std::printf("harmonics refresh, six series (84 cells, 84 bars), %d runs, QT_QPA_PLATFORM=%s:\n", runs,
                getenv("QT_QPA_PLATFORM"));
    std::printf("  min %.1f ms, median %.1f ms, max %.1f ms (aim: 50 ms or less under Xvfb)\n", ms.front(),
                ms[ms.size() / 2], ms.back());
    CloseInterface();
    return 0;
}
