// The output simulation against the simulated meter behind a gateway: the
// switches' status words, which outputs are freed and given back, and the
// outputs restored when the status read fails or the program ends. The
// module box closing the open connection is checked here too, as it needs
// one.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/SelDevType.h"
#include "app/ShellCalls.h"
#include "app/Simulat.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/support/peer.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/tcp_hosts.h"
#include "tests/support/messages.h"

using namespace kolv;
using kolv::test::Peer;

namespace {


// Panel and button numbers for ui.answerPanel(), which is told the answer before the call that
// brings up the panel.
constexpr int WarningPanel = 29, WarningYes = 4, WarningNo = 5;
constexpr int ErrorPanel = 7, ErrorOk = 4;

// One simulator process serves the whole suite, so its registers and request log outlive a test,
// as do the program's globals. SetUp() resets the message log and ModifiedOutputs, and a test sets
// its output registers with SetOutputs() before opening the window.
class SimulationTest : public kolv::test::ShellTest {
protected:
    static inline std::unique_ptr<Peer> sim;

    static void SetUpTestSuite() { sim = Peer::simulator({"--tcp", "0", "--unit", "1:extended", "--freeze"}); }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override {
        ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "no simulator");
        ShellTest::SetUp();
        // A failed ASSERT in the base SetUp() returns only from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        UsePeer(*sim);
        // The log is shared by the tests: messages of an earlier one would upset the checks for
        // "Warnung" and "Error".
        kolv::test::messageLog().clear();
        sim->command("release 1");
        ModifiedOutputs[0] = ModifiedOutputs[1] = 0;
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        ShellTest::TearDown();
    }
    static void UsePeer(Peer& p) {
        kolv::test::StartWith(kolv::test::ThroughGateway({.timeout = 500}, p.host(), p.port(), 1));
    }
    // Output bytes of the simulated meter: register 538 low byte, 539 high byte.
    static void SetOutputs(uint8_t out1, uint8_t out2) {
        // SetOutputs(0x05, 0x44) gives 538 = 0x0005 and 539 = 0x440F. The low byte 0x0F of 539
        // belongs to no output and must come back unchanged in the program's writes. Clearing the
        // log lets Writes() count from here.
        ASSERT_TRUE(sim->setRegisters(1, 538, {out1, static_cast<uint16_t>(out2 << 8 | 15)}));
        sim->clearLog();
    }
    // Function 6 writes one register, 16 a block. A block is found only by its first register, so
    // a write of 538 and 539 together is listed under 538.
    static std::vector<kolv::test::LoggedRequest> Writes(int reg) {
        std::vector<kolv::test::LoggedRequest> w;
        for (const auto& r : sim->requests())
            if ((r.fc == 6 || r.fc == 16) && r.reg == reg) w.push_back(r);
        return w;
    }
    static nlohmann::json Status() {
        bool ok = false;
        auto s = nlohmann::json::parse(sim->command("status 1", &ok));
        EXPECT_TRUE(ok);
        return s;
    }
};

TEST_F(SimulationTest, SwitchesSendTheStatusWords) {
    SetOutputs(0x80, 0x80);  // both outputs without function: nothing to free
    CmSimulation(0, 21, nullptr, 0);
    ASSERT_GT(simdisp, 0);
    for (const kolv::test::MessageCall& m : kolv::test::messageLog()) EXPECT_NE(m.function, "Warnung");
    EXPECT_TRUE(Writes(538).empty());
    EXPECT_FALSE(ui.visible(MainPanel));
    // Starts at 1 so that a call which leaves it untouched fails the check.
    int toolbarShown = 1;
    Toolbar_GetAttribute(gToolbar, TOOLBAR_ATTR_VISIBLE, &toolbarShown);
    EXPECT_EQ(toolbarShown, 0) << "the main toolbar is hidden";
    EXPECT_TRUE(ui.visible(simdisp));

    // In the words, 0x0100 goes with output 1 and 0x0200 with output 2; 0x2000 or 0x4000 is added
    // to turn that output on. The Off switch mirrors the On switch: Off = 0 sends the same word as
    // On = 1, and the partner switch must follow to the opposite value.
    struct Case { int sw, v, word, other, otherValue, output, state; };
    const Case cases[] = {
        {SimOut1On, 1, 0x2100, SimOut1Off, 0, 0, 1},  {SimOut1On, 0, 0x0100, SimOut1Off, 1, 0, 0},
        {SimOut1Off, 0, 0x2100, SimOut1On, 1, 0, 1},  {SimOut1Off, 1, 0x0100, SimOut1On, 0, 0, 0},
        {SimOut2On, 1, 0x4200, SimOut2Off, 0, 1, 1},  {SimOut2On, 0, 0x0200, SimOut2Off, 1, 1, 0},
        {SimOut2Off, 0, 0x4200, SimOut2On, 1, 1, 1},  {SimOut2Off, 1, 0x0200, SimOut2On, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switch " << c.sw << " = " << c.v);
        // Emptied for each case, so that exactly one write of register 400 can be demanded per
        // switch.
        sim->clearLog();
        ui.commit(simdisp, c.sw, c.v);
        const auto w = Writes(400);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].values, std::vector<int>{c.word});
        EXPECT_EQ(ui.intVal(simdisp, c.other), c.otherValue);
        // The simulator's own view of the output, so the word is checked by its effect as well as
        // by its value.
        EXPECT_EQ(Status()["outputs"][c.output].get<int>(), c.state);
    }

    sim->clearLog();
    // Closing sets simdisp to 0, so the handle is kept to ask afterwards whether that panel is
    // gone.
    const int p = simdisp;
    ui.commit(p, SimClose);
    EXPECT_TRUE(Writes(538).empty());  // no output was modified
    EXPECT_FALSE(ui.exists(p));
    EXPECT_EQ(simdisp, 0);
    ExpectMainPanelShown();
}

TEST_F(SimulationTest, FailedSwitchWriteLeavesTheSwitchesAsSet) {
    SetOutputs(0x80, 0x80);
    CmSimulation(0, 21, nullptr, 0);
    ASSERT_GT(simdisp, 0);
    sim->command("silent 1 on");  // the gateway answers "target device failed"
    // The answer must be waiting before the commit, which brings up the error panel.
    ui.answerPanel(ErrorPanel, ErrorOk);
    ui.commit(simdisp, SimOut1On, 1);
    sim->command("silent 1 off");
    EXPECT_EQ(ui.intVal(simdisp, SimOut1On), 1);
    EXPECT_EQ(ui.intVal(simdisp, SimOut1Off), 0);
    // DevStatus keeps the word for output 1 on although the meter did not confirm it, in step with
    // the switches.
    EXPECT_EQ(DevStatus, 0x2100);
    bool shown = false;
    for (const kolv::test::MessageCall& m : kolv::test::messageLog()) shown |= m.function == "Error";
    EXPECT_TRUE(shown);
    ui.commit(simdisp, SimClose);
    EXPECT_EQ(simdisp, 0);
}

TEST_F(SimulationTest, OutputInUseIsFreedAndGivenBack) {
    SetOutputs(0x05, 0x80);  // output 1 a limit output, output 2 off
    ui.answerPanel(WarningPanel, WarningYes);
    CmSimulation(0, 21, nullptr, 0);
    ASSERT_GT(simdisp, 0);
    EXPECT_EQ(ModifiedOutputs[0], 1);
    EXPECT_EQ(ModifiedOutputs[1], 0);
    auto w = Writes(538);
    ASSERT_EQ(w.size(), 1u);
    // Freeing sets bit 0x80 of the output byte: 0x05 becomes 0x85. Output 2 already has it, so 539
    // is sent with its old value 0x800F.
    EXPECT_EQ(w[0].values, (std::vector<int>{0x0085, 0x800F}));

    // Drops the freeing write, so the one found next is the write that restores.
    sim->clearLog();
    ui.commit(simdisp, SimClose);
    w = Writes(538);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].values, (std::vector<int>{0x0005, 0x800F}));
}

TEST_F(SimulationTest, RefusedSimulationWritesNothing) {
    SetOutputs(0x05, 0x44);
    ui.answerPanel(WarningPanel, WarningNo);
    CmSimulation(0, 21, nullptr, 0);
    EXPECT_EQ(simdisp, 0);
    EXPECT_TRUE(Writes(538).empty());
    EXPECT_TRUE(ui.visible(MainPanel)) << "no window took its place";
}

TEST_F(SimulationTest, WindowThatCannotOpenGivesTheOutputsBack) {
    SetOutputs(0x05, 0x44);
    // A program folder whose resource lacks the simulation window.
    const std::string program = homeDir.file("program");
    std::filesystem::copy(kolv::test::kProjectDir, program, std::filesystem::copy_options::recursive);
    // Removes the panel files whose names begin with "26-" from the copy, leaving the project
    // folder itself as it is.
    for (const auto& e : std::filesystem::directory_iterator(program + "/panels"))
        if (e.path().filename().string().rfind("26-", 0) == 0) std::filesystem::remove(e.path());
    project.emplace("KOLVDESK_PROJECT_DIR", program.c_str());
    ui.answerPanel(WarningPanel, WarningYes);
    ui.answerMessage();  // the window cannot be loaded
    CmSimulation(0, 21, nullptr, 0);
    const auto w = Writes(538);
    ASSERT_EQ(w.size(), 2u);
    // Both outputs are in use and freed in one write: 0x05 | 0x80 = 0x85 and 0x44 | 0x80 = 0xC4.
    // The second write puts the old bytes back.
    EXPECT_EQ(w[0].values, (std::vector<int>{0x0085, 0xC40F}));
    EXPECT_EQ(w[1].values, (std::vector<int>{0x0005, 0x440F}));
}

TEST_F(SimulationTest, ProgramEndWithTheWindowOpenGivesTheOutputsBack) {
    SetOutputs(0x80, 0x21);
    ui.answerPanel(WarningPanel, WarningYes);
    CmSimulation(0, 21, nullptr, 0);
    ASSERT_GT(simdisp, 0);
    sim->clearLog();
    EndSimulation();
    EXPECT_EQ(simdisp, 0);
    const auto w = Writes(538);
    ASSERT_EQ(w.size(), 1u);
    // Only output 2 was freed, so its byte returns to 0x21, while output 1 keeps the 0x80 it had
    // from the start.
    EXPECT_EQ(w[0].values, (std::vector<int>{0x0080, 0x210F}));
    EndSimulation();  // nothing open: nothing more
    EXPECT_EQ(Writes(538).size(), 1u);
}

TEST_F(SimulationTest, FailedStatusReadRestoresTheOutputs) {
    // Device info, device type, configuration and the outputs write are
    // answered; the status read gets "target device failed"; then all is well.
    auto peer = Peer::faultPeer({"--tcp", "0", "--fault", "exception", "--code", "11", "--skip", "4", "--count", "1"});
    ASSERT_TRUE(peer->ready()) << peer->error();
    // Connections to the shared simulator are closed first, so that the next request goes to the
    // fault peer.
    CloseTCPConnection(AllTCPSlots);
    UsePeer(*peer);
    ui.answerPanel(WarningPanel, WarningYes);
    ui.answerPanel(ErrorPanel, ErrorOk);
    CmSimulation(0, 21, nullptr, 0);
    EXPECT_EQ(simdisp, 0);
    EXPECT_TRUE(ui.visible(MainPanel)) << "no window took its place";

    // Every frame received carrying a write of registers 538, 539.
    std::vector<std::string> writes;
    // The data is hex text, two digits a byte. The 7-byte Modbus TCP header fills the first 14
    // digits; then come function 10, register 021A (538) and count 0002. After these 10 digits and
    // 2 for the byte count, the register values start at 14 + 10 + 2 = 26.
    for (const auto& e : nlohmann::json::parse(peer->requestLog())) {
        const std::string data = e["data"].get<std::string>();
        if (e["dir"] == "rx" && data.size() > 14 && data.compare(14, 10, "1002190002") == 0)
            writes.push_back(data.substr(26));
    }
    // The peer's registers hold their own numbers: 538 = 0x021A, 539 = 0x021B,
    // so output 1 is 0x1A and output 2 is 0x02, both in use.
    ASSERT_EQ(writes.size(), 2u);
    // Output 1 is the low byte of 538, so 0x1A becomes 0x9A; output 2 is the high byte of 539, so
    // 0x02 becomes 0x82. The other two bytes stay 0x02 and 0x1B.
    EXPECT_EQ(writes[0], "029a821b");
    EXPECT_EQ(writes[1], "021a021b");
    // With the outputs restored, neither may stay marked as modified.
    EXPECT_EQ(ModifiedOutputs[0], 0);
    EXPECT_EQ(ModifiedOutputs[1], 0);
    // The peer is local to this test, so the connection is closed while it still runs.
    CloseTCPConnection(AllTCPSlots);
}

TEST_F(SimulationTest, EthernetModuleBoxClosesTheOpenConnection) {
    ASSERT_EQ(InitTCPConnection(), 1);
    // Makes sure there is a connection to close; otherwise the zero below would prove nothing.
    ASSERT_GT(rt::tcpOpenConnections(), 0);
    ui.commit(MainPanel, MainEthernetModule, 1);
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
    EXPECT_EQ(CommType, LinkOstrabox);
}

}  // namespace
