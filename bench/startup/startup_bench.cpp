// Start-up time and idle memory of the program, headless.
//
// The program runs in this process through the user-interface model with
// the test driver as its user and the fake clock, so the 2.0 s splash costs
// no time: what is measured is the rest of start-up (INI files, resource and
// language files, background panel, menu bar, toolbar, main panel). The
// first run counts from the start of the process (/proc/self/stat, in clock
// ticks) and from main(); later runs show the warm cost. The resident set is
// read when the program first waits for input, and again after all runs.
//
//   startup_bench [runs]      (default 20)
//
// startup_bench_qt (built with the Qt view) runs the program once with the
// view on the offscreen platform (QT_QPA_PLATFORM=offscreen unless set) and
// the real clock, and subtracts the 2.0 s splash.
//
// The settings go to a temporary folder ($KOLVDESK_HOME); the program folder
// is the build tree's (or $KOLVDESK_PROJECT_DIR).

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "runtime/clock.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#if KOLV_BENCH_QT
#include "runtime/qt/view.h"
#endif

using Clock = std::chrono::steady_clock;

namespace {

// Seconds since this process started (clock-tick resolution).
double secondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long start = 0;
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) start = std::stoull(field);
    std::ifstream up("/proc/uptime");
    double uptime = 0;
    up >> uptime;
    return uptime - static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct Run {
    double toMainPanel = 0;  // seconds from the call to the main panel shown
    double sinceProcess = 0; // seconds from process start to the main panel shown
    Clock::time_point shownAt;
    long idleKiB = 0;
    bool shown = false;
};

[[maybe_unused]] Run runOnce() {
    Run r;
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
    const auto t0 = Clock::now();
    ui.then([&] {
        r.shownAt = Clock::now();
        r.toMainPanel = std::chrono::duration<double>(r.shownAt - t0).count();
        r.sinceProcess = secondsSinceProcessStart();
        r.shown = ui.visible(kolv::MainPanel) && ui.visible(kolv::BkgndPanel);
        r.idleKiB = residentKiB();
        QuitUserInterface(0);
    });
    char arg0[] = "kolvdesk";
    char* argv[] = {arg0, nullptr};
    kolv::KolvMain(1, argv);
    return r;
}

#if KOLV_BENCH_QT
// One real start-up with the view; the splash waits 2.0 s on the real clock.
int benchWithView(char** argv) {
    constexpr double splash = 2.0;
    Run r;
    const auto t0 = Clock::now();
    rt::setIdleHook([&](double) {
        if (r.shown) return false;
        r.shownAt = Clock::now();
        r.toMainPanel = std::chrono::duration<double>(r.shownAt - t0).count();
        r.sinceProcess = secondsSinceProcessStart();
        const rt::ui::Panel* main = rt::ui::panel(kolv::MainPanel);
        r.shown = main && main->visible;
        r.idleKiB = residentKiB();
        QuitUserInterface(0);
        return true;
    });
    const int rc = kolv::KolvMain(1, argv);
    rt::setIdleHook(nullptr);
    if (!r.shown) {
        std::printf("startup_bench_qt: the main panel was not shown (result %d)\n", rc);
        return 1;
    }
    std::printf("Start-up to the main panel shown, Qt view (offscreen), real clock, less the %.1f s splash\n", splash);
    std::printf("  process start -> main panel shown:  %8.1f ms (in clock ticks of %ld ms)\n",
                (r.sinceProcess - splash) * 1e3, 1000 / sysconf(_SC_CLK_TCK));
    std::printf("  start-up call -> main panel shown:  %8.1f ms\n", (r.toMainPanel - splash) * 1e3);
    std::printf("Resident memory once idle:            %8ld KiB\n", r.idleKiB);
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if KOLV_BENCH_QT
    (void)argc;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string tmplQt = (std::filesystem::temp_directory_path() / "kolvbench.XXXXXX").string();
    const std::string homeQt = mkdtemp(tmplQt.data());
    setenv("KOLVDESK_HOME", homeQt.c_str(), 1);
    const int rc = benchWithView(argv);
    std::filesystem::remove_all(homeQt);
    return rc;
#else
    const auto mainStart = Clock::now();
    const double atMain = secondsSinceProcessStart();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    std::string tmpl = (std::filesystem::temp_directory_path() / "kolvbench.XXXXXX").string();
    const std::string home = mkdtemp(tmpl.data());
    setenv("KOLVDESK_HOME", home.c_str(), 1);

    std::vector<Run> all;
    for (int i = 0; i < runs; ++i) all.push_back(runOnce());
    const long endKiB = residentKiB();
    std::filesystem::remove_all(home);

    const Run& first = all.front();
    if (!first.shown) {
        std::printf("startup_bench: the main panel was not shown (is the program folder complete?)\n");
        return 1;
    }
    std::vector<double> warm;
    for (std::size_t i = 1; i < all.size(); ++i) warm.push_back(all[i].toMainPanel);
    std::sort(warm.begin(), warm.end());
    const double mainToPanel = std::chrono::duration<double>(first.shownAt - mainStart).count();

    std::printf("Start-up to the main panel shown, headless model, splash delay not counted (fake clock)\n");
    std::printf("  process start -> main():                %8.1f ms (in clock ticks of %ld ms)\n", atMain * 1e3,
                1000 / sysconf(_SC_CLK_TCK));
    std::printf("  main() -> main panel shown (first run):  %8.2f ms\n", mainToPanel * 1e3);
    std::printf("  of which the start-up call itself:       %8.2f ms\n", first.toMainPanel * 1e3);
    if (!warm.empty())
        std::printf("  later start-ups (%zu): median %.2f ms, min %.2f ms, max %.2f ms\n", warm.size(),
                    warm[warm.size() / 2] * 1e3, warm.front() * 1e3, warm.back() * 1e3);
    std::printf("Resident memory\n");
    std::printf("  first idle (main panel up):  %ld KiB\n", first.idleKiB);
    std::printf("  idle in the last run:        %ld KiB\n", all.back().idleKiB);
    std::printf("  after %d start-ups:          %ld KiB\n", runs, endKiB);
    return 0;
#endif
}
