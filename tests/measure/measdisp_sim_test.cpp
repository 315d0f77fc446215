// The measurements window against the device simulator on a pseudo-terminal
// (RS-485 at bus address 5): what each wiring and model shows, the simulator
// going silent and coming back.

#include <set>

#include "meas_fixture.h"
#include "link/TCP_Komm.h"
#include "tests/support/peer.h"
#include "tests/support/tcp_hosts.h"

using namespace kolv;
using namespace kolvtest;

namespace {

// The simulator is shared by the whole suite, so SetUp undoes what an earlier test may have left
// in it, and Configure brings meter and program to the same device.
class MeasDispSim : public MeasWindowTest {
protected:
    static inline std::unique_ptr<kolv::test::Peer> sim;
    std::optional<testutil::ScopedEnv> port;

    static void SetUpTestSuite() {
        sim = kolv::test::Peer::simulator({"--rtu", "--unit", "5", "--model", "extended", "--network", "4"});
    }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override {
        ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "no simulator");
        MeasWindowTest::SetUp();
        // The variable leads COM1 to the simulator's pseudo-terminal and has to be in place before
        // InitInterface opens the port.
        port.emplace("KOLVDESK_COM1", sim->ptyPath().c_str());
        ASSERT_EQ(InitInterface(CommPort), 1);
        // An earlier test may have ended with the device silent.
        sim->command("silent 5 off");
        sim->command("release 5");
        sim->clearLog();
    }
    void TearDown() override {
        // The shell goes down first, while COM1 still leads to the simulator; then the environment
        // is put back.
        MeasWindowTest::TearDown();
        port.reset();
    }

    // The simulated meter and Lese set to the same wiring and model.
    void Configure(int networkType, int devType) {
        bool ok = false;
        sim->command(std::string("model 5 ") + (devType ? "extended" : "basic"), &ok);
        ASSERT_TRUE(ok);
        // The network type sits in the low byte, so type 20 is written as 0x0814.
        ASSERT_TRUE(sim->setRegister(5, 537, static_cast<uint16_t>(0x0800 | networkType)));
        // Lese decides what the window shows and how much it requests, so it has to agree with the
        // simulated model.
        SetDevice(networkType, devType);
        // With the log emptied here, Answered counts just the requests that follow the
        // configuration.
        sim->clearLog();
    }

    // Register counts of the measurement requests the simulator answered.
    std::vector<int> Answered() {
        std::vector<int> counts;
        // Requests that got no good reply are left out, so a lost telegram would show up as a
        // missing count.
        for (const auto& r : sim->requests())
            if (r.fc == 3 && r.reg == 100 && r.reply == "ok") counts.push_back(r.count);
        return counts;
    }
};

// The expected controls come from the program's own tables: rows beyond the model's count are
// dropped first, then those that the wiring column hides.
std::set<int> ShownValueControls(int networkType, int devType) {
    std::set<int> s;
    const int count = devType ? MeasCountExtended : MeasCountBasic;
    for (int i = 0; i < count; ++i)
        if (MsdShown(i, AnschlIx(networkType))) s.insert(msd[i].control);
    return s;
}

TEST_F(MeasDispSim, EveryWiringAndModel) {
    for (int devType : {0, 1}) {
        for (int type : {0, 3, 4, 19, 20}) {
            if (devType == 0 && type >= 19) continue;  // the basic model has no types 19 and 20
            SCOPED_TRACE(testing::Message() << "network type " << type << ", model " << devType);
            Configure(type, devType);
            const int p = OpenWindow();
            // The first refresh runs here; until then the value controls have no readings.
            ui.advance(0.01);
            const std::set<int> shown = ShownValueControls(type, devType);
            for (const MeasValueRow& r : msd) {
                if (shown.count(r.control)) {
                    EXPECT_TRUE(ui.ctrlVisible(p, r.control)) << r.control;
                    EXPECT_FALSE(text(r.control).empty()) << r.control;
                    EXPECT_NE(text(r.control), "----") << r.control;
                } else {
                    EXPECT_FALSE(ui.ctrlVisible(p, r.control)) << r.control;
                }
            }
            for (int r = 0; r < MeasObjRows; ++r)
                EXPECT_EQ(ui.ctrlVisible(p, obj[r].control), ObjVisible(r, AnschlIx(type), devType)) << "row " << r;
            // The list must hold exactly one entry, so a second request would fail too. 72
            // registers are 36 values of two registers each, 66 are 33.
            EXPECT_EQ(Answered(), std::vector<int>{devType ? 72 : 66});
            DiscardPanel(p);
        }
    }
}

TEST_F(MeasDispSim, PinnedValuesWithUnitsAndMarks) {
    Configure(4, 1);
    // The values are set before the window's first refresh. Index 1 lies at 100 + 2 * 1 = 102.
    ASSERT_TRUE(sim->setFloat(5, MeasRegister(1), 230.04f));   // U1N
    ASSERT_TRUE(sim->setFloat(5, MeasRegister(8), 4.9876f));   // I1
    // 65.01 is just above the upper limit of 65, so the limit appears in red in place of the
    // number.
    ASSERT_TRUE(sim->setFloat(5, MeasRegister(28), 65.01f));   // F
    // The magnitude of a power factor cannot exceed 1, so -1.0015 is shown as red dashes.
    ASSERT_TRUE(sim->setFloat(5, MeasRegister(30), -1.0015f)); // PF2
    OpenWindow();
    ui.advance(0.01);
    EXPECT_EQ(text(27), "230.0");
    EXPECT_EQ(text(67), "V");
    EXPECT_EQ(text(24), "4.988");
    EXPECT_EQ(text(48), "> 65");
    EXPECT_TRUE(red(48));
    EXPECT_EQ(text(30), "---");
    EXPECT_TRUE(red(30));
    EXPECT_TRUE(black(27));
}

TEST_F(MeasDispSim, SilentDeviceThenBackAgain) {
    Configure(4, 1);
    const int p = OpenWindow();
    ui.advance(0.01);
    const std::set<int> shown = ShownValueControls(4, 1);

    sim->command("silent 5 on");
    // One refresh interval passes, so a single failed refresh is enough to mark the values.
    ui.advance(2.0);
    for (int control : shown) {
        EXPECT_EQ(text(control), "----") << control;
        EXPECT_TRUE(red(control)) << control;
    }
    EXPECT_EQ(ui.topPopup(), 0);

    sim->command("silent 5 off");
    // Fixed values for frequency and power factor let the exact texts and the return to black be
    // checked after the red marks.
    ASSERT_TRUE(sim->setFloat(5, MeasRegister(28), 50.0f));
    ASSERT_TRUE(sim->setFloat(5, MeasRegister(32), 0.95f));
    ui.advance(2.0);
    for (int control : shown) {
        EXPECT_NE(text(control), "----") << control;
        EXPECT_FALSE(text(control).empty()) << control;
    }
    EXPECT_TRUE(black(48));
    EXPECT_EQ(text(48), "50.00");
    EXPECT_TRUE(black(28));
    EXPECT_EQ(text(28), "0.950");
    EXPECT_EQ(ui.intVal(p, MEAS_LED), 0);
}

}  // namespace

// ---------------------------------------------------------------- gateway

namespace {

// The meter behind a simulated gateway that answers each request after 0.3 s:
// the link's wait for the reply runs the event loop, so the user's close
// button can come in between.
class MeasDispGateway : public MeasWindowTest {
protected:
    static inline std::unique_ptr<kolv::test::Peer> sim;

    static void SetUpTestSuite() {
        // TCP port 0 leaves the choice to the system; SetUp takes the real one from sim->port().
        // The meter answers as unit 1 behind the gateway.
        sim = kolv::test::Peer::simulator({"--tcp", "0", "--unit", "1:extended", "--reply-delay", "0.3"});
    }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override {
        ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "no simulator");
        MeasWindowTest::SetUp();
        // These settings replace those for the serial bus device that the base SetUp made, so they
        // have to come after it.
        kolv::test::StartWith(kolv::test::ThroughGateway(kolv::test::BusDevice(5), sim->host(), sim->port(), 1));
        ASSERT_EQ(InitInterface(CommPort), 1);
        sim->clearLog();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        // TCPPort outlives the test, so it goes back to its default for the next one.
        TCPPort = DefaultTCPPort;
        MeasWindowTest::TearDown();
    }
};

TEST_F(MeasDispGateway, ShowsTheMeterBehindTheGateway) {
    SetDevice(4, 1);
    // The register is set on unit 1, the gateway's unit number, although Lese carries address 5.
    ASSERT_TRUE(sim->setFloat(1, MeasRegister(0 + 1), 231.26f));
    const int p = OpenWindow();
    EXPECT_EQ(ui.title(p), "Measurements");
    ui.advance(0.01);
    EXPECT_EQ(text(27), "231.3");
    EXPECT_TRUE(black(27));
    EXPECT_EQ(status, 1);
}

TEST_F(MeasDispGateway, ClosedWhileTheReplyIsDelayed) {
    SetDevice(4, 1);
    const int p = OpenWindow();
    // A pending state left from an earlier request would meet the condition below at once; ReplyOk
    // makes it wait for the window's own request.
    DataAvailable = ReplyOk;
    ui.then([&] { ui.commit(p, MEAS_CLOSE); }, [] { return DataAvailable == ReplyPending; });
    ui.advance(0.01);
    // No step left means that the close button was really pressed during the wait.
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_FALSE(ui.exists(p));
    ExpectMainPanelShown();
    EXPECT_EQ(ui.callsOnDiscarded(), 0) << "written to the closed window";
    // Two more refreshes would fall into these 5 s if the timer were still running.
    ui.advance(5.0);
    int measRequests = 0;
    for (const auto& r : sim->requests())
        if (r.fc == 3 && r.reg == 100) ++measRequests;
    EXPECT_EQ(measRequests, 1);  // its timer is gone with it
}

}  // namespace
