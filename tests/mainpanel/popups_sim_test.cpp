// The brightness and version popups and a configuration edited on the main
// panel, against the device simulator acting as a gateway with one meter.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/Pulsausgang.h"
#include "app/Transfer.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "panel_fixture.h"
#include "tests/support/peer.h"
#include "tests/support/tcp_hosts.h"
#include "tests/support/messages.h"

namespace {

using namespace kolv;
using kolv::test::Peer;

constexpr int PnlError = 7;
constexpr int ErrorOk = 4;
constexpr int PnlWarning = 29;
constexpr int WarningYes = 4;


class PopupsSim : public kolvtest::MainPanelTest {
protected:
    static inline std::unique_ptr<Peer> sim;
    // Every reply comes a little late, so a commit made while a write waits
    // is really made during the wait, however fast the machine is.
    static void SetUpTestSuite() {
        sim = Peer::simulator({"--tcp", "0", "--unit", "1:extended", "--freeze", "--reply-delay", "0.05"});
    }
    static void TearDownTestSuite() { sim.reset(); }

    kolv::test::Settings Scenario() override {
        return kolv::test::ThroughGateway({.timeout = 500}, sim->host(), sim->port(), 1);
    }
    void SetUp() override {
        ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "no simulator");
        kolvtest::MainPanelTest::SetUp();
        kolv::test::messageLog().clear();
        SetCtrlVal(p, MainTitleText, "Device");
        command("silent 1 off");
        sim->clearLog();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        kolvtest::MainPanelTest::TearDown();
    }
    static std::string command(const std::string& line) {
        bool ok = false;
        std::string r = sim->command(line, &ok);
        EXPECT_TRUE(ok) << line << ": " << r;
        return r;
    }
    static std::map<int, uint16_t> registers(int first, int count) {
        std::istringstream in(command("get 1 " + std::to_string(first) + " " + std::to_string(count)));
        std::map<int, uint16_t> m;
        int w, r = first;
        while (in >> w) m[r++] = static_cast<uint16_t>(w);
        return m;
    }
    // Register 537: Display high byte, System low byte.
    static uint16_t displayRegister() { return registers(537, 1)[537]; }
    static int writesTo(int reg) {
        int n = 0;
        for (auto& r : nlohmann::json::parse(sim->requestLog()))
            if (r["fc"] == 16 && r["reg"] == reg) ++n;
        return n;
    }
};

TEST_F(PopupsSim, BrightnessIsWrittenAtOnceAndAFailedWriteRestoresIt) {
    command("set 1 537 " + std::to_string((0x35 << 8) | 4));  // refresh code 3, brightness 5
    CmDisplay(0, 0, nullptr, p);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(ui.topPopup(), handle);
    EXPECT_EQ(ui.title(handle), "Display brightness (Device 1)");
    EXPECT_EQ(ui.intVal(handle, 2), 5);

    ASSERT_TRUE(ui.commit(handle, 2, 9));
    EXPECT_EQ(displayRegister() >> 8, 0x39);
    EXPECT_EQ(Lese.Display(), 0x39);
    EXPECT_EQ(ui.intVal(handle, 4), 0);  // LED off again

    // A commit while the write waits for its reply is ignored; the slider
    // then shows what the device holds.
    sim->clearLog();
    ui.then([&] { ui.commit(handle, 2, 2); });
    ASSERT_TRUE(ui.commit(handle, 2, 12));
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_EQ(writesTo(537), 1);
    EXPECT_EQ(displayRegister() >> 8, 0x3C);
    EXPECT_EQ(ui.intVal(handle, 2), 12);

    // The meter stops answering: error panel, old byte and slider back.
    command("silent 1 on");
    kolv::test::messageLog().clear();
    ui.answerPanel(PnlError, ErrorOk);
    ASSERT_TRUE(ui.commit(handle, 2, 1));
    EXPECT_EQ(ui.pendingSteps(), 0u);  // the error panel was shown and answered
    EXPECT_FALSE(kolv::test::messageLog().empty());
    EXPECT_EQ(Lese.Display(), 0x3C);
    EXPECT_EQ(ui.intVal(handle, 2), 12);
    EXPECT_EQ(ui.topPopup(), handle);  // the popup stays open
    command("silent 1 off");
    EXPECT_EQ(Konf.Display(), 0);  // the configuration is not touched

    ASSERT_TRUE(ui.commit(handle, 3));
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(ui.topPopup(), 0);
}

TEST_F(PopupsSim, BrightnessPopupNotOpenedWhenTheReadFails) {
    command("silent 1 on");
    ui.answerPanel(PnlError, ErrorOk);
    CmDisplay(0, 0, nullptr, p);
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(ui.topPopup(), 0);
    EXPECT_FALSE(kolv::test::messageLog().empty());
}

TEST_F(PopupsSim, VersionPopupShowsTheDeviceVersions) {
    std::string firmware, second, type, title;
    ui.then(
        [&] {
            const int h = ui.topPopup();
            firmware = ui.shown(h, 5);
            second = ui.shown(h, 4);
            type = ui.shown(h, 3);
            title = ui.title(h);
            ui.commit(h, 2);
        },
        [&] { return ui.topPopup() > 0; });
    CmGetVersionInfo(0, 0, nullptr, p);
    EXPECT_EQ(firmware, "3.12");
    EXPECT_EQ(second, "1.20");
    EXPECT_EQ(type, "Kolt");  // the link keeps the first four characters
    EXPECT_EQ(title, "Device version (Device 1)");
    EXPECT_EQ(ui.topPopup(), 0);

    // No popup when the meter does not answer.
    command("silent 1 on");
    ui.answerPanel(PnlError, ErrorOk);
    CmGetVersionInfo(0, 0, nullptr, p);
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_EQ(ui.topPopup(), 0);
}

// Edits on the panel, then Send configuration: the meter holds what the
// panel showed, and reads back as the same record.
TEST_F(PopupsSim, ConfigurationEditedOnThePanelReachesTheMeter) {
    ASSERT_TRUE(ui.commit(p, 6, 3));          // three-wire unbalanced
    ASSERT_TRUE(ui.commit(p, 7, 20.0));       // 20 kV
    ASSERT_TRUE(ui.commit(p, 10, 100));
    ASSERT_TRUE(ui.commit(p, 21, 3));         // output 1: limit on U12
    ASSERT_TRUE(ui.commit(p, 22, 2));
    ASSERT_TRUE(ui.commit(p, 23, 21.0));
    ASSERT_TRUE(ui.commit(p, 45, 19.5));
    ASSERT_TRUE(ui.commit(p, 47, 2));         // output 2: pulses of meter 2
    ASSERT_TRUE(ui.commit(p, 48, 0x48));
    ASSERT_TRUE(ui.commit(p, 51, 250));
    ASSERT_TRUE(ui.commitIndex(p, 52, 2));
    ASSERT_TRUE(ui.commit(p, 91, "Feeder 7"));

    EXPECT_EQ(ui.shown(p, 24), "kV");
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 23), 21.0);
    // Send: the question is answered yes.
    ui.answerPanel(PnlWarning, WarningYes);
    CmSendConfig(0, 0, nullptr, p);
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_EQ(ui.topPopup(), 0);
    for (const auto& m : kolv::test::messageLog()) EXPECT_NE(m.function, "Error") << m.heading << " " << m.text;

    auto regs = registers(500, 70);
    EXPECT_EQ(regs[537] & 0xFF, 3);                           // 537 low: network type
    EXPECT_EQ(regs[538] & 0xFF, 2);                           // 538 low: output 1 code
    EXPECT_EQ(regs[539] >> 8, 0x4A);                          // 539 high: meter 2, unit 2
    // Full scale: rated 400 V x 20000 / 100 = 80 kV.
    EXPECT_NEAR(ui.doubleAttr(p, 23, ATTR_MAX_VALUE), 1.1999 * 80.0, 1e-4);
    EXPECT_EQ(regs[533], 2625);                               // 533: 21 kV of 80 kV
    EXPECT_EQ(regs[535], 2438);                               // 535: 2437.5 to the nearest count
    EXPECT_EQ(regs[501], 250);                                // 501: pulse constant 2
    EXPECT_EQ(regs[509], ('F' << 8) | 'e');                   // 509: the description

    DeviceConfig back;
    ASSERT_EQ(Read(back, ReadConfig, 1), 1);
    RestoreInputData(back);
    EXPECT_FLOAT_EQ(back.UrPrim(), 20000.0f);
    EXPECT_EQ(back.UrSec(), 100);
    EXPECT_EQ(back.Digout(0), 2);
    EXPECT_EQ(back.Limit1(0), 2625);
    EXPECT_EQ(back.Limit2(0), 2438);
    EXPECT_EQ(back.Digout(1), 0x4A);
    EXPECT_EQ(back.DescriptionText(), "Feeder 7");
}

}  // namespace
