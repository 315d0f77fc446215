// Figures of the load-profile graph, printed for a person to read (it
// asserts nothing). Offscreen unless DISPLAY is set:
//
//   build/bench/graph/graph_bench
//
// A day of 14 channels at a 10 s interval (8641 samples each, thin step) in
// graph 6 of the load-profile window, the graph at 1600 x 800:
// 1. a full paint of the graph (every curve drawn anew), aim <= 16 ms;
// 2. a move of the reading cursor over it, painted, aim <= 4 ms;
// 3. DisplayProfile of that day, drawn and shown, aim <= 50 ms.
// Each figure is the median of its runs.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "app/Language.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "logger/DispProfile.h"
#include "logger/LoggerFile.h"
#include "logger/LoggerHeader.h"
#include "logger/LoggerWindow.h"
#include "runtime/qt/internal.h"
#include "runtime/qt/view.h"
#include "runtime/ui/model.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

using namespace kolv;

namespace {

using Clock = std::chrono::steady_clock;

double median(int runs, const std::function<void(int)>& body) {
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        body(r);
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        ProcessSystemEvents();
        QCoreApplication::processEvents();
    }
}

constexpr int kChannels = 14;
constexpr int kSeconds = 10;

// Two days of records up to 10:00 at 10 s: the day before is drawn whole.
void FillLogger() {
    const int records = 2 * ProfilePoints(kSeconds) + 3600;
    File = LoggerHeader{};
    File.NumRecords = records;
    File.NumChannels = kChannels;
    std::tm t{};
    t.tm_year = 127, t.tm_mon = 2, t.tm_mday = 1, t.tm_hour = 10, t.tm_isdst = -1;
    ref_time = rt::mktime(&t);
    timeoffset = kSeconds;
    profpoints = ProfilePoints(kSeconds);
    for (int c = 0; c < kChannels; ++c) {
        File.ChanUnit[c] = "kW";
        File.MinVal[c] = -50.0;
        File.MaxVal[c] = 1000.0 + 100 * c;
    }
    Logsrc = &File;
    ClearListCtrl(logdisp, LogRecordList);
    for (int j = 0; j < records; ++j) {
        std::string line;
        for (int c = 0; c < kChannels; ++c) {
            const double v = 500 + 40 * c + 400 * std::sin(j / 900.0 + c) + (j * 7919 % 97) - 48;
            char col[16];
            std::snprintf(col, sizeof col, "%10.1f", v);
            line += col;
        }
        InsertListItem(logdisp, LogRecordList, -1, line.c_str(), line);
    }
}

}  // namespace

int main(int, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string home = std::filesystem::temp_directory_path() / ("kolv-graph-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("KOLVDESK_HOME", home.c_str(), 1);
    setenv("KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources", 0);
    ResetProgramState();
    if (InitCVIRTEEx(0, argv, 0) != 1) return 1;
    RegisterCallbacks();
    if (ChangeLanguage(1) != 1) return 1;
    std::printf("platform: %s\n", QGuiApplication::platformName().toUtf8().constData());

    CmLoggerAcquisition(menuHandle, MenuLoggerFileOnly, nullptr, BkgndPanel);
    if (logdisp <= 0) return 1;
    FillLogger();
    CmDispLogData(menuHandle, LogMenuGraphic, nullptr, BkgndPanel);
    if (loadprof <= 0) return 1;
    // Below the panel's other controls, so a repaint of the graph repaints
    // nothing else.
    SetPanelSize(loadprof, 1420, 1700);
    SetCtrlAttribute(loadprof, ProfGraph, ATTR_LEFT, 10);
    SetCtrlAttribute(loadprof, ProfGraph, ATTR_TOP, 600);
    SetCtrlAttribute(loadprof, ProfGraph, ATTR_WIDTH, 1600);
    SetCtrlAttribute(loadprof, ProfGraph, ATTR_HEIGHT, 800);
    for (int c = 0; c < kChannels; ++c) SetCtrlVal(loadprof, MG_ctrl[c], 1);
    day_nr = 1;
    DisplayProfile();
    rt::ui::flushView();
    settle();
    QWidget* graph = rt::qt::controlWidget(loadprof, ProfGraph);
    if (!graph) return 1;
    std::printf("graph %d x %d, %zu curves, %zu points each\n", graph->width(), graph->height(),
                rt::ui::control(loadprof, ProfGraph)->plots.size(),
                rt::ui::control(loadprof, ProfGraph)->plots.front().x.size());

    // 1. A full paint: the graph drawn into an image of its size, every curve anew.
    QImage image(graph->size(), QImage::Format_ARGB32_Premultiplied);
    const rt::ui::Control* model = rt::ui::control(loadprof, ProfGraph);
    const double full = median(31, [&](int) {
        QPainter p(&image);
        rt::qt::internal::paintGraph(p, graph->rect(), *model);
    });
    // On the widget: a changed y range makes it draw its kept picture anew.
    const double fullWidget = median(31, [&](int r) {
        SetAxisRange(loadprof, ProfGraph, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, gymin - (r % 2), gymax);
        rt::ui::flushView();  // paints what changed, at once
    });
    std::printf("1. full paint of the graph (median of 31): into an image %.2f ms, on the widget %.2f ms (aim <= 16 ms)\n",
                full, fullWidget);

    // 2. The reading cursor moved over the day.
    const double cursor = median(101, [&](int r) {
        SetGraphCursor(loadprof, ProfGraph, 2, 100.0 + 80.0 * (r % 100), 500.0);
        rt::ui::flushView();  // paints what changed, at once
    });
    std::printf("2. cursor move, painted (median of 101): %.2f ms (aim <= 4 ms)\n", cursor);

    // 3. The whole day drawn and shown.
    const double display = median(15, [&](int) {
        DisplayProfile();
        rt::ui::flushView();  // paints what changed, at once
    });
    rt::ui::View* view = rt::ui::view();
    rt::ui::setView(nullptr);
    const double alone = median(15, [&](int) { DisplayProfile(); });
    rt::ui::setView(view);
    rt::ui::flushView();
    std::printf("3. DisplayProfile of the day, drawn and shown (median of 15): %.2f ms, the model alone %.2f ms"
                " (aim <= 50 ms)\n", display, alone);

    DiscardPanel(loadprof);
    loadprof = 0;
    std::filesystem::remove_all(home);
    return 0;
}
