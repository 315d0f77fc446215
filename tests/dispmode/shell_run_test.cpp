// The display-page editor and the simulation window inside the whole
// program: each replaces the main panel and gives back the menu bar and the
// toolbar the way the shell expects.

#include <gtest/gtest.h>

#include "app/DeviceConfig.h"
#include "app/DispMode.h"
#include "app/Kolv.h"
#include "app/Simulat.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/peer.h"
#include "tests/support/tcp_hosts.h"
#include "tests/support/settings.h"

using namespace kolv;

namespace {


bool MenuBarShown() {
    int v = 0;
    return GetPanelAttribute(BkgndPanel, ATTR_MENU_BAR_VISIBLE, &v) >= 0 && v == 1;
}

class ShellRun : public startup_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        RegisterDispModeCallbacks();
        RegisterSimulationCallbacks();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        rt::clearCallbackRegistry();
    }
};

TEST_F(ShellRun, DisplayPageEditorAndBack) {
    bool back = false;
    then([&] {
        Konf.setSystem(4);
        Konf.setDispMode(0x02);
        ASSERT_GT(MainPanel, 0);
        CmDispMode(MainPanel, 0, EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_GT(dispmode, 0);
        EXPECT_TRUE(ui.visible(dispmode));
        EXPECT_FALSE(ui.visible(MainPanel));
        EXPECT_EQ(gToolbar, 0);
        EXPECT_FALSE(MenuBarShown());
        EXPECT_EQ(ui.cell(dispmode, DispTable, 5, 2), "\nIN\nIN max");
        ui.commit(dispmode, DispClose);
    });
    then([&] {
        EXPECT_EQ(dispmode, 0);
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_GT(gToolbar, 0);
        EXPECT_TRUE(startup_test::toolbarVisible(gToolbar));
        EXPECT_TRUE(MenuBarShown());
        back = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(back);
}

TEST_F(ShellRun, SimulationWindowAndBack) {
    auto sim = kolv::test::Peer::simulator({"--tcp", "0", "--unit", "1:extended", "--freeze"});
    ASSERT_TRUE(sim->ready()) << sim->error();
    ASSERT_TRUE(sim->setRegisters(1, 538, {0x80, 0x800F}));  // both outputs without function
    // The device requests wait in the event loop, where later steps could
    // run: each step waits for the one before to have finished.
    bool opened = false, back = false;
    kolv::test::StartWith(kolv::test::ThroughGateway({}, sim->host(), sim->port(), 1));
    then([&] {
        CmSimulation(0, 21, nullptr, 0);
        ASSERT_GT(simdisp, 0);
        EXPECT_TRUE(ui.visible(simdisp));
        EXPECT_FALSE(ui.visible(MainPanel));
        EXPECT_FALSE(startup_test::toolbarVisible(gToolbar));
        EXPECT_FALSE(MenuBarShown());
        SetCtrlVal(simdisp, SimOut2On, 1);
        SimDigout(simdisp, SimOut2On, EVENT_COMMIT, nullptr, 0, 0);
        bool ok = false;
        EXPECT_EQ(sim->command("get 1 400", &ok), "2");  // output 2 switched on
        ui.commit(simdisp, SimClose);
        opened = true;
    });
    ui.then(
        [&] {
            EXPECT_TRUE(ui.visible(MainPanel));
            EXPECT_TRUE(startup_test::toolbarVisible(gToolbar));
            EXPECT_TRUE(MenuBarShown());
            back = true;
        },
        [&] { return opened && simdisp == 0; });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(back);
}

}  // namespace
