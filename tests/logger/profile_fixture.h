#pragma once
// The shell in English with a logger window opened without a device (the
// device logger's or the module logger's) and the load-profile window's
// reading back: curves, y range, channel boxes.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "app/Kolv.h"
#include "app/Language.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "logger/DispProfile.h"
#include "logger/LoggerFile.h"
#include "logger/LoggerWindow.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"

namespace profile_test {

// A local time (isdst as the library finds it) as a calendar time.
inline rt::time1900_t Local(int year, int mon, int day, int h, int m = 0) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = mon - 1, t.tm_mday = day, t.tm_hour = h, t.tm_min = m, t.tm_isdst = -1;
    return rt::mktime(&t);
}

class ProfileWindow : public ::testing::Test {
protected:
    // Opens the logger window (files only), of the link type when given.
    void OpenLogger(int linkType = -1) {
        using namespace kolv;
        clk->setWallUnix(1803964050.0);
        home.emplace("KOLVDESK_HOME", homeDir.path().c_str());
        project.emplace("KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources");
        ResetProgramState();
        RegisterCallbacks();
        ASSERT_EQ(ChangeLanguage(1), 1);
        if (linkType >= 0) CommType = linkType;
        ASSERT_TRUE(ui.chooseMenu(menuHandle, MenuLoggerFileOnly));
        ASSERT_GT(logdisp, 0);
    }
    void TearDown() override {
        using namespace kolv;
        if (loadprof > 0) DiscardPanel(loadprof);
        loadprof = 0;
        if (logdisp > 0) DiscardPanel(logdisp);
        logdisp = 0;
        rt::clearCallbackRegistry();
    }
    void Open() {
        ASSERT_TRUE(ui.chooseMenu(kolv::menuHandle, kolv::LogMenuGraphic));
        ASSERT_GT(kolv::loadprof, 0);
    }
    void Tick(int channel, int on = 1) { ui.commit(kolv::loadprof, kolv::MG_ctrl[channel], on); }
    const std::vector<rt::ui::Plot>& Plots() const { return ui.plots(kolv::loadprof, kolv::ProfGraph); }
    std::pair<double, double> YRange() const {
        int mode = 0;
        double lo = 0, hi = 0;
        GetAxisScalingMode(kolv::loadprof, kolv::ProfGraph, VAL_LEFT_YAXIS, &mode, &lo, &hi);
        return {lo, hi};
    }

    testutil::TempDir homeDir;
    std::optional<testutil::ScopedEnv> home, project;
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

}  // namespace profile_test
