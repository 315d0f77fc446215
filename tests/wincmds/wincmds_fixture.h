#pragma once
// The shell built as the program builds it (background panel, main menu bar,
// main toolbar, main panel, in English) around the window commands, with the
// device simulator on a pseudo-terminal as the meter at bus address 5.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/Language.h"
#include "app/PanelIds.h"
#include "app/WindowCmds.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "measure/MeasDisp.h"
#include "runtime/clock.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/support/peer.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/messages.h"

namespace wincmds_test {

// Main menu items of the window commands.
enum : int { MenuMeas = 16, MenuMinMax = 17, MenuMean = 18, MenuMeters = 19, MenuHelp = 46 };

class ShellTest : public kolv::test::ShellTest {
protected:
    static inline std::unique_ptr<kolv::test::Peer> sim;

    static void SetUpTestSuite() {
        sim = kolv::test::Peer::simulator({"--rtu", "--unit", "5", "--model", "extended", "--network", "4"});
    }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override {
        using namespace kolv;
        ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "no simulator");
        port.emplace("KOLVDESK_COM1", sim->ptyPath().c_str());
        // The meter of every test as the simulator started it: what an
        // earlier test set or made it do (a tariff, outputs, extremes, pinned
        // registers, silence) is gone.
        bool fresh = false;
        sim->command("reset 5", &fresh);
        ASSERT_TRUE(fresh) << "the simulator cannot reset its meter";
        Device(/*devType*/ 1, /*logger*/ 0x0400);

        kolv::test::ShellTest::SetUp();
        if (HasFatalFailure()) return;
        kolv::test::messageLog().clear();
        kolv::test::UseBusDevice(5);
        status = 0;
        sim->clearLog();
    }

    // The link to unit 5 behind the simulator as a gateway (a --tcp
    // simulator), whose wait for a reply runs the event loop; and back.
    void UseGateway() {
        kolv::test::Settings s = kolv::test::ThroughGateway(kolv::test::BusDevice(5), sim->host(), sim->port(), 5);
        s.timeout = 500;
        kolv::test::StartWith(s);
    }
    void LeaveGateway() {
        using namespace kolv;
        CloseTCPConnection(AllTCPSlots);
    }

    // The simulated meter's model and logger word (register 540).
    void Device(int devType, uint16_t logger) {
        bool ok = false;
        sim->command(std::string("model 5 ") + (devType ? "extended" : "basic"), &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(sim->setRegister(5, 540, logger));
    }

    // Chooses a main menu item (from the menu bar the background panel shows).
    void Choose(int item) { EXPECT_TRUE(ui.chooseMenu(kolv::menuHandle, item)); }

    // The main state: the main panel, the main menu bar and the main toolbar
    // shown, no window, the serial port closed.
    void ExpectMainState() {
        using namespace kolv;
        ExpectMainPanelShown();
        EXPECT_EQ(CommPortOpen, 0) << "the serial port was left open";
        for (int h : {measdisp, minmaxdisp, meandisp, meterdisp, harmonics, logdisp})
            EXPECT_FALSE(h > 0 && ui.exists(h)) << "a window is open";
    }

    // The calls of the message panels, as "Error 7,10" and the like.
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& m : kolv::test::messageLog())
            if (m.function != "TransferWindow")
                out.push_back(m.function + " " + std::to_string(m.heading) + "," + std::to_string(m.text));
        return out;
    }

    // The measurement-register reads the simulator answered.
    int MeasurementReads() {
        int n = 0;
        for (const auto& r : sim->requests())
            if (r.fc == 3 && r.reg == 100 && r.reply == "ok") ++n;
        return n;
    }

    std::optional<testutil::ScopedEnv> port;
};

}  // namespace wincmds_test
