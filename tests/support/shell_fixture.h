#pragma once
// The program as it stands after start-up, for tests of the shell and its
// windows: the program's state from ResetProgramState (the path KolvMain
// takes), every callback registered, and the shell built as start-up builds
// it (background panel, main menu bar, main toolbar, main panel) in English,
// headless under the test driver with the fake clock and a fresh per-user
// folder. Tests link the one program target; nothing of the shell is stood in.
//
//   class MyTest : public kolv::test::ShellTest {};
//   TEST_F(MyTest, ...) { kolv::test::UseBusDevice(5); ... ui.commit(...); }

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/Kolv.h"
#include "app/Language.h"
#include "app/Toolbar.h"
#include "link/Kommun.h"
#include "runtime/clock.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/testdriver.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"

namespace kolv::test {

inline const std::string kProjectDir = KOLV_SOURCE_DIR "/resources";

// The serial link to one meter at bus address `address` on COM1: RS-485, no
// RTS control, a 100 ms reply timeout; the other settings stay at their
// defaults (9600 baud, no parity, the port closed after each command).
inline Settings BusDevice(int address) {
    return {.link = LinkRS485, .address = address, .rtsFlow = 0, .timeout = 100};
}
inline void UseBusDevice(int address) { StartWith(BusDevice(address)); }

// Closes the serial port whatever the settings say.
inline void ClosePort() {
    AutoPortClose = 1;
    if (CommType > LinkRS485) CommType = LinkRS485;
    CloseInterface();
}

// Discards the shell's panels, menu bar and toolbar and closes the port.
inline void DiscardShell() {
    ClosePort();
    Toolbar_Discard(gToolbar);
    gToolbar = 0;
    for (int* h : {&measdisp, &minmaxdisp, &meandisp, &meterdisp, &harmonics, &simdisp, &loadprof, &dispmode,
                   &logdisp, &MainPanel, &BkgndPanel}) {
        if (*h > 0) DiscardPanel(*h);
        *h = 0;
    }
    menuHandle = 0;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.emplace("KOLVDESK_HOME", homeDir.path().c_str());
        project.emplace("KOLVDESK_PROJECT_DIR", kProjectDir.c_str());
        ResetProgramState();
        RegisterCallbacks();
        ASSERT_EQ(ChangeLanguage(DefaultLanguage), 1);
        ASSERT_GT(MainPanel, 0);
    }
    void TearDown() override { DiscardShell(); }

    // What a window command does before it loads its window: the main
    // panel, the menu bar and the toolbar hidden.
    void HideMainPanel() {
        Toolbar_Hide(gToolbar);
        HidePanel(MainPanel);
        ActivateMenu(0);
    }

    // The main state: the main panel shown, the main menu bar and toolbar visible.
    void ExpectMainPanelShown() {
        EXPECT_TRUE(ui.visible(MainPanel));
        int menuShown = 0;
        GetPanelAttribute(BkgndPanel, ATTR_MENU_BAR_VISIBLE, &menuShown);
        EXPECT_EQ(menuShown, 1) << "main menu bar";
        int tb = 0;
        EXPECT_GE(Toolbar_GetAttribute(gToolbar, TOOLBAR_ATTR_VISIBLE, &tb), 0);
        EXPECT_EQ(tb, 1) << "main toolbar";
    }

    // Clears the main panel's date text, which every redraw (ShowAll) writes
    // anew: Redrawn() then tells whether the main panel was redrawn since.
    void MarkMainPanel() { SetCtrlVal(MainPanel, MainDateText, ""); }
    bool Redrawn() const { return !ui.text(MainPanel, MainDateText).empty(); }

    // The toolbar ring with description n (DescAddressRing, DescGatewayRing,
    // DescModuleRing of app/Toolbar.h) is on the main toolbar.
    bool ToolbarHasRing(int n) const {
        char desc[256];
        ToolbarDescription(BkgndPanel, n, desc, sizeof desc);
        int panel = 0, ctrl = 0;
        return Toolbar_GetCtrlFromDescription(gToolbar, desc, &panel, &ctrl) >= 0;
    }

    testutil::TempDir homeDir;
    std::optional<testutil::ScopedEnv> home, project;
    rt::ScopedFakeClock clock;
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui};  // the message panels the user was shown
};

}  // namespace kolv::test
