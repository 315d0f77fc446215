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
#include "shell_standin.h"

using namespace kolv;
using kolvtest::shell;

namespace {

class SelDevTypeTest : public ::testing::Test {
protected:
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
    std::filesystem::path home;

    void SetUp() override {
        home = std::filesystem::temp_directory_path() /
               ("kolv-seldev-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home);
        setenv("KOLVDESK_HOME", home.c_str(), 1);
        RegisterSelDevTypeCallbacks();
        kolvtest::SetUpShell();
        Konf = DeviceConfig{};
        CommType = LinkRS232;
    }
    void TearDown() override {
        kolvtest::TearDownShell();
        rt::clearCallbackRegistry();
        CommType = LinkRS232;
        std::filesystem::remove_all(home);
    }
};

TEST_F(SelDevTypeTest, RatedCurrentBoxesStayOpposite) {
    SetCtrlVal(MainPanel, MainRated1A, 1);
    SetCtrlVal(MainPanel, MainRated5A, 0);
    ui.commit(MainPanel, MainRated1A, 0);
    EXPECT_EQ(ui.intVal(MainPanel, MainRated5A), 1);
    EXPECT_EQ(Konf.RatedI(), 500);
    EXPECT_FLOAT_EQ(Konf.IrSec(), 5.0f);
    ui.commit(MainPanel, MainRated1A, 1);
    EXPECT_EQ(ui.intVal(MainPanel, MainRated5A), 0);
    EXPECT_EQ(Konf.RatedI(), 100);
    EXPECT_FLOAT_EQ(Konf.IrSec(), 1.0f);
    ui.commit(MainPanel, MainRated5A, 1);
    EXPECT_EQ(ui.intVal(MainPanel, MainRated1A), 0);
    EXPECT_EQ(Konf.RatedI(), 500);
    EXPECT_TRUE(std::filesystem::exists(home / "Kolv.ini"));
    EXPECT_EQ(shell().showAll, 3);
}

TEST_F(SelDevTypeTest, ToTheBasicModel) {
    Konf.setDevType(1);
    Konf.setSystem(0x80 | 20);  // cos-phi correction on, network type 20
    Konf.setLogger(0x7000 | 0x0ABC);
    Konf.setFreq(0xC2);
    Konf.setDispMode(0x92);
    Konf.setMean_Log(0x0011);
    Konf.MinMaxLogger()[0] = 7;
    ui.commit(MainPanel, MainExtendedModel, 0);
    EXPECT_EQ(Konf.DevType(), 0);
    EXPECT_EQ(Konf.System(), 0x80 | 4);
    EXPECT_EQ(Konf.Logger(), 0x0ABC);
    EXPECT_EQ(Konf.Freq(), 0x42);
    EXPECT_EQ(Konf.DispMode(), 0x12);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Konf.MeanMeas()[i], 255);
    EXPECT_EQ(Konf.Mean_Log(), 0x0011);
    EXPECT_EQ(Konf.MinMaxLogger()[0], 7);
    EXPECT_EQ(kolvtest::mainPanel().adaptDigouts, 1);

    Konf.setDevType(1);
    Konf.setSystem(19);
    ui.commit(MainPanel, MainExtendedModel, 0);
    EXPECT_EQ(Konf.System(), 3);
}

TEST_F(SelDevTypeTest, ToTheExtendedModel) {
    Konf.setSystem(3);
    Konf.setFreq(0x41);
    Konf.setDispMode(0x07);
    Konf.setMean_Log(5);
    std::memset(Konf.Loop(), 0xAA, DeviceConfig::PagesSize);
    ui.commit(MainPanel, MainExtendedModel, 1);
    EXPECT_EQ(Konf.DevType(), 1);
    EXPECT_EQ(Konf.Freq(), 2);
    EXPECT_EQ(Konf.DispMode(), 0x10);
    EXPECT_EQ(Konf.Mean_Log(), 0);
    EXPECT_EQ(std::memcmp(Konf.Loop(), loop_def[1], DeviceConfig::PagesSize), 0);
    EXPECT_EQ(std::memcmp(Konf.User(), user_def[1], DeviceConfig::PagesSize), 0);
    EXPECT_EQ(kolvtest::mainPanel().adaptDigouts, 1);
}

TEST_F(SelDevTypeTest, BusModuleOffAndOnDoesNotBringLoggedValuesBack) {
    Konf.setModule(1);
    Konf.setLogger(0x7FFF);
    Konf.setMean_Log(0x1FF);
    Konf.setCommByte(0x05);
    ui.commit(MainPanel, MainBusModule, 0);
    EXPECT_EQ(Konf.Module(), 0);
    EXPECT_EQ(Konf.Logger(), 0x03FF);
    EXPECT_EQ(Konf.Mean_Log(), 0);
    EXPECT_EQ(Konf.CommByte(), 0x85);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Konf.MeanMeas()[i], 255);
    ui.commit(MainPanel, MainBusModule, 1);
    EXPECT_EQ(Konf.Module(), 1);
    EXPECT_EQ(Konf.Logger(), 0x03FF);
    EXPECT_EQ(Konf.CommByte(), 0x05);
}

TEST_F(SelDevTypeTest, EthernetModuleBoxSetsTheLink) {
    CommType = LinkGateway;
    Konf.setCommByte(0x03);
    ui.commit(MainPanel, MainEthernetModule, 1);
    EXPECT_EQ(CommType, LinkOstrabox);
    EXPECT_EQ(Konf.CommByte(), 0x43);
    EXPECT_EQ(shell().deviceAddrRings, 1);
    EXPECT_EQ(shell().gatewayRings, 1);
    ui.commit(MainPanel, MainEthernetModule, 0);
    EXPECT_EQ(CommType, LinkRS232);
    EXPECT_EQ(Konf.CommByte(), 0x03);
}

}  // namespace
