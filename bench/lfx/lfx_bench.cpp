// The cost of reading a full module logger download into its window.
//
// The file is what a module's 4 MiB buffer holds at most with one channel:
// records of 14 octets (wrapper, stamp, one value), 15 minutes apart, in one
// sequence. The window (panel 17, English) is loaded as the shell loads it;
// a run counts from the bytes in memory through ParseLoggerOstra and
// TakeLoggerOstra (statistics, scaling, both lists filled) to the return of
// ProcessSystemEvents after it, which paints what is left to paint. Peak
// memory is the process's resident high-water mark (getrusage).
//
//   lfx_bench [runs]      (default 3; QT_QPA_PLATFORM=offscreen unless set)

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "logger/LoggerHttp.h"
#include "logger/LoggerOstra.h"
#include "runtime/qt/view.h"
#include "runtime/ui/userint.h"

using Clock = std::chrono::steady_clock;

namespace {

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A file of one sequence, channel code 2 (a voltage), as many records as fit.
std::string FullDownload(std::size_t* records) {
    std::string f = "\x60\x80";
    f += std::string("\x41\x06\x00\x0e\x8c\x01\x02\x03", 8);
    f += "\x42\x0b" "Kolv module";
    f += "\x63\x80";
    f += std::string("\x44\x01\x02\x45\x01\x0f", 6);
    const std::size_t tail = 4;  // the end-of-contents of sequence and file
    const std::size_t n = (kolv::BufferDataSize - f.size() - tail) / 14;
    const std::uint32_t first = 1803945600u - static_cast<std::uint32_t>(n) * 900u;
    for (std::size_t i = 0; i < n; ++i) {
        f += "\x30\x0c\x80\x04";
        put32(f, first + static_cast<std::uint32_t>(i) * 900u);
        f += "\x81\x04";
        float v = 228.0f + static_cast<float>(i % 50) * 0.1f;
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(f, bits);
    }
    f += std::string("\x00\x00\x00\x00", 4);
    *records = n;
    return f;
}

double PeakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kolv;
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!rt::qt::startView(argv)) {
        std::fprintf(stderr, "lfx_bench: no display\n");
        return 1;
    }
    RegisterCallbacks();
    if (LoadLocalizedPanel(0, "MainPan.uir", PnlBackground, "lang\\kolveng.lwl", &BkgndPanel) < 0 ||
        LoadLocalizedPanel(BkgndPanel, "MainPan.uir", PnlLoggerOstra, "lang\\kolveng.lwl", &logdisp) < 0)
        return 1;
    logpanel = PnlLoggerOstra;
    DisplayPanel(BkgndPanel);
    DisplayPanel(logdisp);
    ProcessSystemEvents();

    std::size_t records = 0;
    const std::string file = FullDownload(&records);
    const double before = PeakMB();
    std::vector<double> ms, parse;
    double firstPeak = 0;
    int lines = 0;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = Clock::now();
        LfxStore fresh;
        if (!ParseLoggerOstra(file, fresh)) {
            std::fprintf(stderr, "lfx_bench: the file was refused\n");
            return 1;
        }
        const auto t1 = Clock::now();
        TakeLoggerOstra(std::move(fresh), "bench.lfx");
        ProcessSystemEvents();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        parse.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        GetNumListItems(logdisp, OstraMeasuredList, &lines);
        if (run == 0) firstPeak = PeakMB();
    }
    std::sort(parse.begin(), parse.end());
    std::sort(ms.begin(), ms.end());
    std::printf("module logger window, a full download: %zu octets, %zu one-channel records, %d runs, "
                "QT_QPA_PLATFORM=%s:\n", file.size(), records, runs, getenv("QT_QPA_PLATFORM"));
    std::printf("  lines in the measured list: %d\n", lines);
    std::printf("  min %.0f ms, median %.0f ms, max %.0f ms (aim: under 1000 ms)\n", ms.front(), ms[ms.size() / 2],
                ms.back());
    std::printf("  of which parse and statistics: median %.0f ms; the rest fills and paints both lists\n",
                parse[parse.size() / 2]);
    std::printf("  peak resident %.0f MB after the first read, %.0f MB after all (%.0f MB before; aim: under 200 MB)\n",
                firstPeak, PeakMB(), before);
    return 0;
}
