// Figures of the spreadsheet export, printed for a person to read (it
// asserts nothing):
//
//   build/bench/workbook/workbook_bench
//
// The module logger window (headless) shows a sequence of 200000 records of
// 3 channels; ExportToExcelOstra writes it from the filled lists into a
// closed workbook of three sheets, aim < 3 s. The desktop opener is a
// stand-in that does nothing.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Kolv.h"
#include "app/Language.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "logger/ExcelInt.h"
#include "logger/LoggerOstra.h"
#include "logger/LoggerWindow.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

using namespace kolv;

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Peak resident size of this process in MB.
double peakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// 200000 records of U1N, I1 and P a minute apart, up to 2027-03-02 10:00 UTC.
LfxStore Sequence(std::uint32_t records) {
    LfxStore s;
    s.NumLogSeq = 1;
    std::snprintf(s.DevName, sizeof s.DevName, "Bench module");
    LogSequence& q = s.LS[0];
    q.Channels = 3;
    q.Codes[0] = 2, q.Codes[1] = 9, q.Codes[2] = 13;
    q.Interval = 1;
    q.Records = records;
    const std::uint32_t end = 1803981600;
    for (std::uint32_t i = 0; i < records; ++i) {
        s.LogStamp.push_back(end - (records - 1 - i) * 60);
        s.LogVal.push_back(230.0f + (i % 100) * 0.1f);
        s.LogVal.push_back(5.0f + (i % 37) * 0.01f);
        s.LogVal.push_back(3000.0f + (i % 500));
    }
    q.StartStamp = s.LogStamp.front() + rt::kUnixTo1900;
    q.StopStamp = s.LogStamp.back() + rt::kUnixTo1900;
    FinishLoggerOstra(s);
    return s;
}

}  // namespace

int main() {
    const std::string home = std::filesystem::temp_directory_path() / ("kolv-workbook-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home + "/bin");
    setenv("KOLVDESK_HOME", home.c_str(), 1);
    setenv("KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources", 0);
    std::ofstream(home + "/bin/xdg-open") << "#!/bin/sh\nexit 0\n";
    chmod((home + "/bin/xdg-open").c_str(), 0755);
    setenv("PATH", (home + "/bin:/usr/bin:/bin").c_str(), 1);

    ResetProgramState();
    RegisterCallbacks();
    if (ChangeLanguage(1) != 1) return 1;
    CommType = LinkOstrabox;
    CmLoggerAcquisition(menuHandle, MenuLoggerFileOnly, nullptr, BkgndPanel);
    if (logdisp <= 0) return 1;
    auto t0 = Clock::now();
    TakeLoggerOstra(Sequence(200000), "bench.lfx");
    std::printf("lists filled with 200000 records x 3 channels: %.2f s\n", seconds(t0));

    const double before = peakMB();
    t0 = Clock::now();
    const std::clock_t c0 = std::clock();
    ExportToExcelOstra(LogSeq);
    const double took = seconds(t0);
    const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    std::uintmax_t size = 0;
    for (const auto& e : std::filesystem::directory_iterator(ExportFolder())) size += e.file_size();
    std::printf("ExportToExcelOstra, 200000 records x 3 channels on 3 sheets, to the closed file: %.2f s (aim < 3 s), %.2f s of CPU; "
                "%.1f MB file; peak resident %.0f MB before, %.0f MB after\n",
                took, cpu, size / 1e6, before, peakMB());
    std::filesystem::remove_all(home);
    return 0;
}
