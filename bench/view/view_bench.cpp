// Figures of the Qt view, printed for a person to read (it asserts nothing).
// Run it under an X server for figures a user sees, e.g.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/view/view_bench [measurements|cells|lists|cycles]
//
// (without DISPLAY it uses Qt's offscreen platform). Each figure is beside
// the same calls with no view installed (the model alone):
// 1. a refresh of the measurements window (every shown value of the extended
//    four-wire meter: its text and colours), from the first change until it is
//    painted, aim <= 10 ms;
// 2. an 84-cell table and 84 bars refreshed and painted, aim <= 30 ms;
// 3. list fills of 1000 / 16000 / 300000 lines, shown and painted; aims: 16000
//    lines <= 2 x the model alone, 300000 <= 1 s and <= 200 MB peak, linear;
// 4. widgets and resident size after 200 opens and closes of the measurements
//    window and of the display-page editor's panel, aim within 2 MB.

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/Kolv.h"
#include "app/PanelIds.h"
#include "link/Telegrams.h"
#include "measure/MeasDisp.h"
#include "measure/MeasTables.h"
#include "measure/Scaling.h"
#include "runtime/qt/view.h"
#include "runtime/ui/userint.h"

using namespace kolv;

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// VmRSS or VmHWM of this process in MB.
double memMB(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size() + 1) / 1024.0;
    return 0;
}

// Runs body with the view (painted at the end) and with the model alone;
// returns {view ms, model ms} of the best of `runs`.
struct Pair {
    double view = 1e30, model = 1e30;
};
Pair both(int runs, const std::function<void(int run)>& body) {
    Pair p;
    rt::ui::View* v = rt::ui::view();
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        body(r);
        rt::ui::flushView();
        p.view = std::min(p.view, ms(t0));
        rt::ui::setView(nullptr);
        t0 = Clock::now();
        body(r);
        p.model = std::min(p.model, ms(t0));
        rt::ui::setView(v);
    }
    return p;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        ProcessSystemEvents();
        QCoreApplication::processEvents();
    }
}

int openMeas() {
    measdisp = LoadPanel(0, UirFile, PnlMeas);
    if (measdisp <= 0) return 0;
    DisplayPanel(measdisp);
    InitMeasDisp();
    SetCtrlAttribute(measdisp, MEAS_TIMER, ATTR_ENABLED, 0);
    return measdisp;
}

void measurements() {
    Lese.setSystem(4);
    Lese.setDevType(1);
    if (!openMeas()) {
        std::printf("measurements window: cannot be loaded\n");
        return;
    }
    settle();
    auto refresh = [](int run) {
        for (int i = 0; i < MeasCountExtended; ++i) {
            if (!MsdShown(i, anschl_ix)) continue;
            const MeasValueRow& row = msd[i];
            const float value = 230.0f + static_cast<float>((run * 7 + i) % 50) / 10.0f;
            CheckMeas(i, value, Skalierung[row.group], Stellen[row.group], measdisp, row.control, NumberingMeasurands);
        }
    };
    Pair p = both(30, refresh);
    std::printf("measurements window refresh (best of 30): painted %.2f ms, model alone %.3f ms (aim <= 10 ms)\n",
                p.view, p.model);
    DiscardPanel(measdisp);
    measdisp = 0;
}

void cellsAndBars() {
    int h = NewPanel(0, "Harmonics", 40, 40, 600, 900);
    int table = NewCtrl(h, CTRL_TABLE, "", 20, 10);
    InsertTableColumns(h, table, -1, 2, VAL_CELL_NUMERIC);
    InsertTableRows(h, table, -1, 42, VAL_CELL_NUMERIC);
    SetCtrlAttribute(h, table, ATTR_VISIBLE_ROWS, 20);
    int graph = NewCtrl(h, CTRL_GRAPH, "", 20, 300);
    SetCtrlAttribute(h, graph, ATTR_WIDTH, 560);
    SetCtrlAttribute(h, graph, ATTR_HEIGHT, 400);
    DisplayPanel(h);
    settle();
    auto refresh = [&](int run) {
        for (int r = 1; r <= 42; ++r)
            for (int c = 1; c <= 2; ++c) SetTableCellVal(h, table, MakePoint(c, r), (run * 3 + r * c) % 100 / 10.0);
        DeleteGraphPlot(h, graph, -1, VAL_DELAYED_DRAW);
        for (int k = 0; k < 84; ++k)
            PlotRectangle(h, graph, k + 0.1, 0, k + 0.9, ((run + k) % 20) / 2.0, VAL_BLUE, VAL_BLUE);
    };
    Pair p = both(30, refresh);
    std::printf("84 cells + 84 bars refresh (best of 30): painted %.2f ms, model alone %.3f ms (aim <= 30 ms)\n", p.view,
                p.model);
    DiscardPanel(h);
}

void lists() {
    int h = NewPanel(0, "Lines", 40, 40, 500, 700);
    int list = NewCtrl(h, CTRL_LIST_BOX, "", 20, 10);
    SetCtrlAttribute(h, list, ATTR_WIDTH, 650);
    SetCtrlAttribute(h, list, ATTR_HEIGHT, 440);
    DisplayPanel(h);
    settle();
    std::printf("list fills, shown and painted, beside the model alone:\n");
    double per[3] = {0, 0, 0};
    int i = 0;
    for (int n : {1000, 16000, 300000}) {
        const double hwm0 = memMB("VmHWM:");
        auto fill = [&](int) {
            char line[64];
            for (int k = 0; k < n; ++k) {
                std::snprintf(line, sizeof line, "%06d 19.12.2026 12:%02d:%02d 230.1 V", k, k / 60 % 60, k % 60);
                InsertListItem(h, list, -1, line, line);
            }
        };
        rt::ui::View* v = rt::ui::view();
        auto t0 = Clock::now();
        fill(0);
        rt::ui::flushView();
        const double view = ms(t0);
        const double hwm = memMB("VmHWM:");
        ClearListCtrl(h, list);
        rt::ui::flushView();
        rt::ui::setView(nullptr);
        int m = NewPanel(0, "Lines", 40, 40, 500, 700);
        int ml = NewCtrl(m, CTRL_LIST_BOX, "", 20, 10);
        t0 = Clock::now();
        {
            char line[64];
            for (int k = 0; k < n; ++k) {
                std::snprintf(line, sizeof line, "%06d 19.12.2026 12:%02d:%02d 230.1 V", k, k / 60 % 60, k % 60);
                InsertListItem(m, ml, -1, line, line);
            }
        }
        const double model = ms(t0);
        DiscardPanel(m);
        rt::ui::setView(v);
        per[i++] = view / n * 1000.0;
        std::printf("  %6d lines: view %8.1f ms, model alone %7.1f ms, ratio %.2f, peak %.0f MB (was %.0f MB)\n", n, view,
                    model, view / model, hwm, hwm0);
    }
    std::printf("  per 1000 lines: %.2f / %.2f / %.2f ms (linear when alike)\n", per[0], per[1], per[2]);
    DiscardPanel(h);
}

void cycles() {
    Lese.setSystem(4);
    Lese.setDevType(1);
    auto cycle = [] {
        if (openMeas()) DiscardPanel(measdisp);
        measdisp = 0;
        int d = LoadPanel(0, UirFile, PnlDispMode);
        if (d > 0) {
            DisplayPanel(d);
            DiscardPanel(d);
        }
        ProcessSystemEvents();
    };
    for (int i = 0; i < 20; ++i) cycle();   // warm up: caches, fonts, pixmaps
    const int w0 = QApplication::allWidgets().size();
    const double rss0 = memMB("VmRSS:");
    for (int i = 0; i < 200; ++i) cycle();
    const int w1 = QApplication::allWidgets().size();
    const double rss1 = memMB("VmRSS:");
    std::printf("200 opens and closes of the measurements window and the display-page editor's panel:\n"
                "  widgets %d -> %d, resident %.1f -> %.1f MB (%+.1f MB, aim within 2 MB)\n",
                w0, w1, rss0, rss1, rss1 - rss0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // One part alone when named: measurements, cells, lists or cycles.
    const std::string only = argc > 1 ? argv[1] : "";
    ResetProgramState();
    if (InitCVIRTEEx(0, argv, 0) != 1) return 1;
    std::printf("platform: %s\n", QGuiApplication::platformName().toUtf8().constData());
    if (only.empty() || only == "measurements") measurements();
    if (only.empty() || only == "cells") cellsAndBars();
    if (only.empty() || only == "lists") lists();
    if (only.empty() || only == "cycles") cycles();
    return 0;
}
