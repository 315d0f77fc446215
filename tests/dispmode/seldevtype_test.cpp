// The rated-current, model and module boxes of the main panel.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/DeviceConfig.h"
#include "app/SelDevType.h"
#include "app/ShellCalls.h"
#include "link/Kommun.h"
#include "runtime/clock.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/support/shell_fixture.h"

using namespace kolv;

namespace {

// Commits the main panel's rated-current, model and module boxes, and once calls ChangeDeviceType
// directly, then checks the configuration, the link and the opposite box. The model and module
// tests first load Konf with bit patterns that show what a change clears and what it leaves alone.
// Konf is reset after the shell is built, so nothing the start stored there reaches a test.
class SelDevTypeTest : public kolv::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Konf = DeviceConfig{};
    }
    std::filesystem::path home() const { return homeDir.path(); }
};

TEST_F(SelDevTypeTest, RatedCurrentBoxesStayOpposite) {
    std::filesystem::remove(home() / "Kolv.ini");  // the one the shell wrote when it was built
    // SetCtrlVal sends no commit event, so this sets the starting state without running the boxes'
    // callbacks.
    SetCtrlVal(MainPanel, MainRated1A, 1);
    SetCtrlVal(MainPanel, MainRated5A, 0);
    // Each change is stored and redraws the main panel.
    auto commit = [&](int box, int value) {
        MarkMainPanel();
        ui.commit(MainPanel, box, value);
        EXPECT_TRUE(Redrawn()) << "box " << box << " = " << value;
    };
    commit(MainRated1A, 0);
    EXPECT_EQ(ui.intVal(MainPanel, MainRated5A), 1);
    // The rated current is kept in hundredths of an ampere: 500 is 5 A, the same value IrSec gives
    // as 5.0.
    EXPECT_EQ(Konf.RatedI(), 500);
    EXPECT_FLOAT_EQ(Konf.IrSec(), 5.0f);
    commit(MainRated1A, 1);
    EXPECT_EQ(ui.intVal(MainPanel, MainRated5A), 0);
    EXPECT_EQ(Konf.RatedI(), 100);
    EXPECT_FLOAT_EQ(Konf.IrSec(), 1.0f);
    commit(MainRated5A, 1);
    EXPECT_EQ(ui.intVal(MainPanel, MainRated1A), 0);
    EXPECT_EQ(Konf.RatedI(), 500);
    // The file was removed at the start, so finding it again shows that the changes were saved.
    EXPECT_TRUE(std::filesystem::exists(home() / "Kolv.ini"));
}

TEST_F(SelDevTypeTest, ToTheBasicModel) {
    Konf.setDevType(1);
    Konf.setSystem(0x80 | 20);  // cos-phi correction on, network type 20
    Konf.setLogger(0x7000 | 0x0ABC);
    Konf.setFreq(0xC2);
    Konf.setDispMode(0x92);
    Konf.setMean_Log(0x0011);
    Konf.MinMaxLogger()[0] = 7;
    ChangeDeviceType(0);
    EXPECT_EQ(Konf.DevType(), 0);
    // The extended network types lie 16 above the basic ones, so 20 becomes 4 while bit 7 stays
    // set.
    EXPECT_EQ(Konf.System(), 0x80 | 4);
    EXPECT_EQ(Konf.Logger(), 0x0ABC);
    // Only bit 7 goes, from 0xC2 to 0x42; the display mode byte loses the same bit, from 0x92 to
    // 0x12.
    EXPECT_EQ(Konf.Freq(), 0x42);
    EXPECT_EQ(Konf.DispMode(), 0x12);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Konf.MeanMeas()[i], 255);
    EXPECT_EQ(Konf.Mean_Log(), 0x0011);
    EXPECT_EQ(Konf.MinMaxLogger()[0], 7);

    // Through the box, the outputs are adapted to the model's wiring: a three-wire network
    // has no code 3.
    Konf.setDevType(1);
    Konf.setSystem(19);
    Konf.setDigout(0, 3);
    ui.commit(MainPanel, MainExtendedModel, 0);
    EXPECT_EQ(Konf.System(), 3);
    EXPECT_EQ(Konf.Digout(0), 2);
}

TEST_F(SelDevTypeTest, ToTheExtendedModel) {
    Konf.setSystem(3);
    Konf.setDigout(0, 3);  // no code 3 on three wires
    Konf.setFreq(0x41);
    Konf.setDispMode(0x07);
    Konf.setMean_Log(5);
    // Filled with a pattern so that any byte the defaults failed to overwrite would show in the
    // comparison.
    std::memset(Konf.Loop(), 0xAA, DeviceConfig::PagesSize);
    ui.commit(MainPanel, MainExtendedModel, 1);
    EXPECT_EQ(Konf.DevType(), 1);
    EXPECT_EQ(Konf.Freq(), 2);
    // The old byte is replaced, not merged: mode 0, no lock and loop time code 2.
    EXPECT_EQ(Konf.DispMode(), 0x10);
    EXPECT_EQ(Konf.Mean_Log(), 0);
    EXPECT_EQ(std::memcmp(Konf.Loop(), loop_def[1], DeviceConfig::PagesSize), 0);
    EXPECT_EQ(std::memcmp(Konf.User(), user_def[1], DeviceConfig::PagesSize), 0);
    EXPECT_EQ(Konf.Digout(0), 2);
}

TEST_F(SelDevTypeTest, BusModuleOffAndOnDoesNotBringLoggedValuesBack) {
    Konf.setModule(1);
    Konf.setLogger(0x7FFF);
    Konf.setMean_Log(0x1FF);
    Konf.setCommByte(0x05);
    ui.commit(MainPanel, MainBusModule, 0);
    EXPECT_EQ(Konf.Module(), 0);
    // Bits 10 to 14 are dropped with the module, and switching it on again does not restore them.
    EXPECT_EQ(Konf.Logger(), 0x03FF);
    EXPECT_EQ(Konf.Mean_Log(), 0);
    // Bit 7 of the communication byte is set while the module is off.
    EXPECT_EQ(Konf.CommByte(), 0x85);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Konf.MeanMeas()[i], 255);
    ui.commit(MainPanel, MainBusModule, 1);
    EXPECT_EQ(Konf.Module(), 1);
    EXPECT_EQ(Konf.Logger(), 0x03FF);
    EXPECT_EQ(Konf.CommByte(), 0x05);
}

TEST_F(SelDevTypeTest, EthernetModuleBoxSetsTheLink) {
    kolv::test::StartWith({.link = LinkGateway});
    Konf = DeviceConfig{};
    Konf.setCommByte(0x03);
    ui.commit(MainPanel, MainEthernetModule, 1);
    EXPECT_EQ(CommType, LinkOstrabox);
    EXPECT_EQ(Konf.CommByte(), 0x43);
    // The toolbar's rings follow the link: the module ring comes in.
    EXPECT_TRUE(ToolbarHasRing(DescModuleRing));
    EXPECT_FALSE(ToolbarHasRing(DescGatewayRing));
    ui.commit(MainPanel, MainEthernetModule, 0);
    // Switching off leads to RS232, not back to the gateway link the test began with.
    EXPECT_EQ(CommType, LinkRS232);
    EXPECT_EQ(Konf.CommByte(), 0x03);
}

}  // namespace
