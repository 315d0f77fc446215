// The logger settings of the main panel: each commit changes Konf and the
// panel shows it again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger/Logger.h"
#include "tests/mainpanel/panel_fixture.h"

namespace {

using namespace kolv;

// Both sets of callbacks are registered, so that a commit on the main panel also runs the code
// behind its logger controls.
class LoggerSettings : public kolvtest::MainPanelTest {
protected:
    void Register() override {
        RegisterMainPanelCallbacks();
        RegisterLoggerSettingsCallbacks();
    }
};

TEST_F(LoggerSettings, CommitsReachKonf) {
    struct Case {
        const char* what;
        int devType, module;
        uint16_t logger, meanLog;
        int ctrl, value;  // the control committed and the value it gets
        uint16_t wantLogger, wantMeanLog;
    };
    // Each row changes one control and checks both words, so a side effect on the other word shows
    // up too. Control 87 stands for 0x1000: 0x8A00 becomes 0x9A00. On the basic model 0x1400 with
    // 0x0800 ticked ends as 0x0C00, because 0x1000 is dropped.
    const Case cases[] = {
        {"mode 1 clears 0x200", 1, 1, 0x8E00, 0, 73, 1, 0x8C00, 0},
        {"mode 2 sets 0x200", 1, 1, 0x0C00, 0, 73, 2, 0x0E00, 0},
        {"no module: mode unchanged", 1, 0, 0x0C00, 0, 73, 0, 0x0C00, 0},
        {"Q.out ticked, bit 15 and the mode kept", 1, 1, 0x8A00, 0, 87, 1, 0x9A00, 0},
        {"P.inc unticked", 1, 1, 0x0E00, 0, 86, 0, 0x0600, 0},
        {"basic model: only the first two boxes count", 0, 1, 0x1400, 0, 86, 1, 0x0C00, 0},
        {"mean slot 1 ticked", 1, 1, 0x0400, 0x0001, 78, 1, 0x0400, 0x0003},
        {"mean slot 0 unticked", 1, 1, 0x0400, 0x0003, 80, 0, 0x0400, 0x0002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kolvtest::SetKonf(4, c.devType, c.module);
        Konf.setLogger(c.logger);
        Konf.MeanMeas()[0] = 0;
        Konf.MeanMeas()[1] = 6;
        Konf.setMean_Log(c.meanLog);
        Redraw();
        // Without a module the result of the commit is left open; what counts is that Konf keeps
        // its old words.
        if (c.ctrl == 73 && c.module == 0) {
            ui.commit(p, c.ctrl);
        } else {
            ASSERT_TRUE(ui.commit(p, c.ctrl, c.value)) << "control " << c.ctrl;
        }
        EXPECT_EQ(Konf.Logger(), c.wantLogger);
        EXPECT_EQ(Konf.Mean_Log(), c.wantMeanLog);
    }
}

TEST_F(LoggerSettings, ModeRingNamesWhatTheDeviceDoes) {
    // With bit 0x200 clear a full logger stops; with it set the oldest records go.
    Konf.setLogger(0x0C00);
    Redraw();
    const auto items = ui.items(p, 73);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "Stop when full");
    EXPECT_EQ(items[1].first, "Circular");
    // The ring values are 1 and 2, not 0 and 1: value 1 belongs to the clear bit and to the first
    // item.
    EXPECT_EQ(ui.intVal(p, 73), 1);
}

TEST_F(LoggerSettings, MinMaxLoggerSlot) {
    kolv::test::StartWith({.link = LinkOstrabox});  // the min/max logger is the module's
    kolvtest::SetKonf();
    Redraw();
    const auto items = ui.items(p, mm_ctrl[1]);
    // The third entry is used below, so the list must have at least three.
    ASSERT_GT(items.size(), 2u);
    int code = 0;
    // The ring delivers its item values in a general form; Konf is compared with the plain
    // integer.
    rt::ui::detail::toInt(items[2].second, &code);
    ASSERT_TRUE(ui.commit(p, mm_ctrl[1], code));
    EXPECT_EQ(Konf.MinMaxLogger()[1], code);
    // The neighbouring slot must keep 255, which shows that the commit wrote to its own slot.
    EXPECT_EQ(Konf.MinMaxLogger()[0], 255);
    EXPECT_EQ(ui.intVal(p, lmm_ctrl[1]), 1);
}

}  // namespace
