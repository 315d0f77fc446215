// Windows opened and closed again and again leave no widget and no memory
// behind: a discarded panel's widgets are freed when DiscardPanel returns.

#include <QApplication>

#include <fstream>
#include <string>

#include "app/DispMode.h"
#include "app/Kolv.h"
#include "app/PanelIds.h"
#include "measure/MeasDisp.h"
#include "program.h"

using namespace kolv;

namespace {

// Resident size of this process in MB.
double residentMB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

using WindowCycles = viewprog::ViewProgram;

TEST_F(WindowCycles, TwoHundredOpensAndClosesLeaveWidgetsAndMemoryWhereTheyWere) {
    bool checked = false;
    then([&] {
        auto cycle = [] {
            ASSERT_NE(ShowPanel(PnlMeas), 0);
            InitMeasDisp();
            SetCtrlAttribute(measdisp, MEAS_TIMER, ATTR_ENABLED, 0);
            CmCloseAcquisition(measdisp, 0, EVENT_COMMIT, nullptr, 0, 0);
            CmDispMode(MainPanel, 0, EVENT_COMMIT, nullptr, 0, 0);
            ASSERT_GT(dispmode, 0);
            CmDispModeDone(dispmode, 0, EVENT_COMMIT, nullptr, 0, 0);
            ProcessSystemEvents();
        };
        for (int i = 0; i < 10; ++i) cycle();   // fonts, pictures and caches are loaded once
        const int widgets = QApplication::allWidgets().size();
        const double rss = residentMB();
        for (int i = 0; i < 200; ++i) cycle();
        EXPECT_EQ(QApplication::allWidgets().size(), widgets);
        EXPECT_LT(residentMB() - rss, 2.0) << "resident " << rss << " MB before, " << residentMB() << " MB after";
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

}  // namespace
