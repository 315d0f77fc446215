// The mean-value and harmonics windows in the whole shell against the device
// simulator: opened from their menu commands, the reset words the simulator
// receives, faults on one telegram, the basic model, the main panel's slot
// rings in the configuration sent, and (through a gateway whose replies come
// late) closing a window while a read waits.

#include <sstream>

#include "app/MainPanel.h"
#include "app/Transfer.h"
#include "link/Telegrams.h"
#include "link/TCP_Komm.h"
#include "measure/Harmonic.h"
#include "measure/MeanVal.h"
#include "tests/wincmds/wincmds_fixture.h"

using namespace kolv;
using namespace wincmds_test;

namespace {

constexpr int MeanReset = 66, MeanClose = 67, HarmClose = 2;
constexpr int WarningYes = 4, ErrorOk = 4;

class MeanHarmSim : public ShellTest {
protected:
    static constexpr int Unit = 5;
    std::string Command(const std::string& line) {
        bool ok = false;
        std::string r = sim->command(line, &ok);
        EXPECT_TRUE(ok) << line << ": " << r;
        return r;
    }
    std::vector<int> Words(int reg, int count) {
        std::istringstream in(Command("get " + std::to_string(Unit) + " " + std::to_string(reg) + " " +
                                      std::to_string(count)));
        std::vector<int> out;
        for (int w; in >> w;) out.push_back(w);
        return out;
    }
    // The simulated meter's mean-value slots: codes of slots 0..8.
    void Slots(std::vector<int> codes) {
        codes.resize(10, 255);
        std::vector<uint16_t> words;
        for (int i = 0; i < 10; i += 2) words.push_back(static_cast<uint16_t>(codes[i] << 8 | codes[i + 1]));
        ASSERT_TRUE(sim->setRegisters(Unit, 565, words));
    }
    // Start registers of the window reads the simulator got since the log
    // was cleared (the configuration and version reads left out).
    std::vector<int> ReadStarts() {
        std::vector<int> out;
        for (const auto& r : sim->requests())
            if (r.fc == 3 && (r.reg < 400 || (r.reg >= 600 && r.reg < 900))) out.push_back(r.reg);
        return out;
    }
    // The words of the reset writes to reg.
    std::vector<std::vector<int>> WritesTo(int reg) {
        std::vector<std::vector<int>> out;
        for (const auto& r : sim->requests())
            if (r.fc == 16 && r.reg == reg) out.push_back(r.values);
        return out;
    }
    void TearDown() override {
        sim->command("fault " + std::to_string(Unit) + " clear");
        ShellTest::TearDown();
    }
};

TEST_F(MeanHarmSim, ResetBoxesReachTheMeterAsTheirWords) {
    Slots({0, 6, 25, 255, 6});  // slot 3 not in use, slot 4 in use
    Choose(MenuMean);
    ASSERT_GT(meandisp, 0);
    const int p = meandisp;
    ui.advance(0.01);
    EXPECT_NE(ui.text(p, mval[0]), "----");

    ASSERT_TRUE(ui.commit(p, pres[0], 1));  // box 3
    ASSERT_TRUE(ui.commit(p, pres[5], 1));  // box 10
    sim->clearLog();
    ASSERT_TRUE(ui.commit(p, MeanReset));
    EXPECT_EQ(WritesTo(431), (std::vector<std::vector<int>>{{0x0001, 0x0001}}));

    sim->clearLog();
    ASSERT_TRUE(ui.commit(p, mres[4], 1));
    ASSERT_TRUE(ui.commit(p, mres[13], 1));
    ASSERT_TRUE(ui.commit(p, MeanReset));
    EXPECT_EQ(WritesTo(431), (std::vector<std::vector<int>>{{0x0200, 0x0200}}));
    EXPECT_TRUE(Messages().empty());
    ASSERT_TRUE(ui.commit(p, MeanClose));
    ExpectMainState();
}

TEST_F(MeanHarmSim, FaultOnOneTelegramMarksOnlyItsGroup) {
    Slots({0, 6, 25});
    struct Case {
        int reg, count;
        bool intervals, slots;  // disturbed
    };
    for (const Case& c : {Case{330, 20, true, false}, Case{800, 36, false, true}}) {
        SCOPED_TRACE(c.reg);
        Command("fault 5 " + std::to_string(c.reg) + " " + std::to_string(c.count) + " exception");
        Choose(MenuMean);
        ASSERT_GT(meandisp, 0);
        const int p = meandisp;
        ui.advance(0.01);
        int intervalsMarked = 0;
        for (const int* t : {pdsp, ptrnd, pmm})
            for (int i = 0; i < (t == pdsp ? 25 : t == ptrnd ? 5 : 10); ++i)
                intervalsMarked += ui.text(p, t[i]) == "----";
        EXPECT_EQ(intervalsMarked, c.intervals ? 40 : 0);
        int slotsMarked = 0;
        for (int k : {0, 1, 2})
            for (int c2 : {mval[k], mval[9 + k], mmm[k], mmm[9 + k]}) slotsMarked += ui.text(p, c2) == "----";
        EXPECT_EQ(slotsMarked, c.slots ? 12 : 0);
        EXPECT_TRUE(Messages().empty()) << "a refresh shows no message";
        ASSERT_TRUE(ui.commit(p, MeanClose));
        Command("fault 5 clear");
    }
    ExpectMainState();
}

TEST_F(MeanHarmSim, BasicModelReadsThePowerIntervalsOnly) {
    Device(0, 0x0400);
    Choose(MenuMean);
    ASSERT_GT(meandisp, 0);
    const int p = meandisp;
    ui.advance(0.01);
    ui.advance(5.0);
    EXPECT_EQ(ReadStarts(), (std::vector<int>{350, 350}));
    for (const auto& r : sim->requests())
        if (r.reg == 350) EXPECT_EQ(r.count, 30);
    EXPECT_NE(ui.text(p, adsp[0]), "----");
    ASSERT_TRUE(ui.commit(p, 2));  // close
    ExpectMainState();
}

TEST_F(MeanHarmSim, SlotRingsGoIntoTheConfigurationSent) {
    Konf.setModule(1);
    Konf.setDevType(1);
    for (int k = 0; k < 9; ++k) Konf.MeanMeas()[k] = 255;
    Konf.MeanMeas()[0] = 6;
    Konf.setMean_Log(0x0001);
    ActivateObjects();
    ShowAll();
    ASSERT_EQ(ui.intVal(MainPanel, lmean_ctrl[0]), 1);
    ASSERT_TRUE(ui.commit(MainPanel, mean_ctrl[0], 255));  // not used: its logging box goes
    EXPECT_EQ(ui.intVal(MainPanel, lmean_ctrl[0]), 0);
    ASSERT_TRUE(ui.commit(MainPanel, mean_ctrl[1], 25));
    ASSERT_TRUE(ui.commit(MainPanel, mean_ctrl[8], 0));
    ui.answerPanel(PnlWarning, WarningYes);
    ui.answerPanel(PnlLoggerWarn, 4);  // the logger set-up changed: keep its data
    CmSendConfig(0, 0, nullptr, MainPanel);
    EXPECT_EQ(ui.pendingSteps(), 0u);
    // One code per byte, slot 0 in the high byte of 565; slot 8 is the high byte of 569.
    const std::vector<int> w = Words(565, 5);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(std::vector<int>(w.begin(), w.begin() + 4), (std::vector<int>{0xFF19, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(w[4] >> 8, 0);
    EXPECT_EQ(Words(564, 1)[0] & 0x01FF, 0) << "no slot logged";
}

TEST_F(MeanHarmSim, HarmonicsWindowsRefreshResetAndRefuseTheBasicModel) {
    for (int item : {MenuHarmonicsU, MenuHarmonicsI}) {
        SCOPED_TRACE(item);
        sim->clearLog();
        Choose(item);
        ASSERT_GT(harmonics, 0);
        const int p = harmonics;
        ui.advance(0.01);
        const std::vector<int> want = item == MenuHarmonicsU ? std::vector<int>{184, 700, 600, 707}
                                                             : std::vector<int>{188, 704, 642, 749};
        EXPECT_EQ(ReadStarts(), want);
        EXPECT_FALSE(ui.plots(p, HARM_GRAPH).empty()) << "the simulated meter has harmonics";
        ui.advance(10.0);
        EXPECT_EQ(ReadStarts().size(), 8u) << "every 10 s";
        ASSERT_TRUE(ui.commit(p, 8));  // reset
        EXPECT_EQ(WritesTo(430), (std::vector<std::vector<int>>{{item == MenuHarmonicsU ? 0x0B00 : 0x1400}}));
        ASSERT_TRUE(ui.commit(p, HarmClose));
        ExpectMainState();
    }
    Device(0, 0x0400);
    ui.then([&] { ui.answerPanel(PnlError, ErrorOk); });
    Choose(MenuHarmonicsU);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error 7,10"});
    ExpectMainState();
}

// Through a gateway: a request waits for its reply in the event loop.
class MeanHarmGateway : public MeanHarmSim {
protected:
    static void SetUpTestSuite() { sim = kolv::test::Peer::simulator({"--tcp", "0", "--unit", "5:extended"}); }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override {
        MeanHarmSim::SetUp();
        if (HasFatalFailure()) return;
        UseGateway();
        RecTimeout = 2000;
    }
    void TearDown() override {
        LeaveGateway();
        MeanHarmSim::TearDown();
    }
    // Opens the window with item, delays the replies to reg and closes the
    // window with closeCtrl while such a reply waits: nothing more reaches the meter.
    void CloseWhileDelayed(int item, int* handle, int reg, int count, int closeCtrl, double nextTick) {
        Choose(item);
        ASSERT_GT(*handle, 0);
        const int p = *handle;
        Command("fault 5 " + std::to_string(reg) + " " + std::to_string(count) + " delay 0.5");
        sim->clearLog();
        DataAvailable = ReplyOk;
        ui.then([&] { ui.commit(p, closeCtrl); },
                [] { return DataAvailable == ReplyPending && RequestPending() && sim->requests().size() >= 2; });
        ui.advance(nextTick);
        EXPECT_EQ(ui.pendingSteps(), 0u);
        EXPECT_FALSE(ui.exists(p));
        const size_t seen = sim->requests().size();
        ui.advance(30.0);
        EXPECT_EQ(sim->requests().size(), seen) << "no request after the close";
        Command("fault 5 clear");
        ExpectMainState();
    }
};

TEST_F(MeanHarmGateway, MeanValuesClosedWhileAReplyIsLate) {
    CloseWhileDelayed(MenuMean, &meandisp, 172, 10, MeanClose, 5.1);  // the second telegram
    EXPECT_EQ(ReadStarts(), (std::vector<int>{350, 172}));
}

TEST_F(MeanHarmGateway, HarmonicsClosedWhileAReplyIsLate) {
    CloseWhileDelayed(MenuHarmonicsU, &harmonics, 700, 4, HarmClose, 10.1);
    EXPECT_EQ(ReadStarts(), (std::vector<int>{184, 700}));
}

}  // namespace
