// The simulation window's title: on the RS-485 bus it names the device.

#include <gtest/gtest.h>

#include "app/ShellCalls.h"
#include "app/Simulat.h"
#include "link/Kommun.h"
#include "runtime/clock.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/support/shell_fixture.h"

using namespace kolv;

namespace {

class SimulationWindow : public kolv::test::ShellTest {};

TEST_F(SimulationWindow, TitleNamesTheDeviceOnTheBusOnly) {
    // The first case builds its title from this text and the address: "Meter hall 3" and 17 give
    // "(Meter hall 3 17)".
    SetCtrlVal(MainPanel, MainDescription, "Meter hall 3");
    struct Case { int link; const char* title; };
    const Case cases[] = {
        {LinkRS485, "Output simulation (Meter hall 3 17)"},
        {LinkRS232, "Output simulation"},
        {LinkGateway, "Output simulation"},
        {LinkOstrabox, "Output simulation"},
    };
    for (const Case& c : cases) {
        // The address is 17 for every link, so a title without it shows that the link type
        // decides, not a missing address.
        kolv::test::StartWith({.link = c.link, .address = 17});
        ASSERT_EQ(ShowPanel(PnlSimulation), 1);
        InitSimulation();
        EXPECT_EQ(ui.title(simdisp), c.title);
        DiscardPanel(simdisp);
        // The handle is zeroed by hand so that the next case does not start with the number of a
        // discarded panel.
        simdisp = 0;
    }
}

}  // namespace
