// The Modbus/TCP link against the scripted peers on loopback: exception
// replies, time-outs, wrong units, a close while pending, replies in
// segments, one connection per selected gateway, no second request from a
// callback inside the wait, input left over from an earlier reply.
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "app/Kolv.h"
#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/userint.h"
#include "runtime/tcp/tcp.h"
#include "tests/support/peer.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

namespace {

using namespace kolv;
using kolv::test::Peer;


std::vector<kolv::test::MessageCall> errors(std::initializer_list<std::pair<int, int>> l) {
    std::vector<kolv::test::MessageCall> v;
    for (auto [h, t] : l) v.push_back({"Error", h, t, 0.0});
    return v;
}

// A 32-bit wire value of the fault peer: register r holds r, low word first.
float peerFloat(int firstRegister) {
    const uint32_t bits = static_cast<uint32_t>(firstRegister) | (static_cast<uint32_t>(firstRegister + 1) << 16);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

class TcpPeer : public ::testing::Test {
protected:
    // A user who confirms every error and declines every question.
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    std::unique_ptr<Peer> peer;
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    static constexpr int Slot = 3;
    static constexpr int Module = 7;

    // The gateways of slots 0 .. Slot + 1 and the modules 0 .. Module all at
    // the peer's address; the gateway in Slot (or the module) chosen, unit 5.
    static void StartAt(const std::string& host, int port, int link = LinkGateway) {
        kolv::test::Settings s{.link = link, .gateway = Slot, .unit = 5, .tcpPort = port, .moduleIndex = Module};
        for (int g = 0; g <= Slot + 1; ++g) s.gateways.push_back({.ip = host});
        for (int m = 0; m <= Module; ++m) s.modules.push_back({.ip = host});
        kolv::test::StartWith(s);
    }

    void SetUp() override {
        ResetProgramState();
        kolv::test::messageLog().clear();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        EXPECT_EQ(rt::tcpOpenConnections(), 0);
    }
    void start(const Peer::Args& faultArgs) {
        Peer::Args args{"--tcp", "0"};
        args.insert(args.end(), faultArgs.begin(), faultArgs.end());
        peer = Peer::faultPeer(args);
        ASSERT_TRUE(peer->ready()) << peer->error();
        StartAt(peer->host(), peer->port());
    }
    // The requests the peer received, and over how many connections.
    nlohmann::json received() {
        nlohmann::json all = nlohmann::json::parse(peer->requestLog());
        nlohmann::json rx = nlohmann::json::array();
        for (auto& e : all)
            if (e.value("dir", "") == "rx") rx.push_back(e);
        return rx;
    }
    size_t connections() {
        std::set<std::string> where;
        for (auto& e : received()) where.insert(e["where"].get<std::string>());
        return where.size();
    }
    bool fault(const std::string& line) {
        bool ok = false;
        peer->command("fault " + line, &ok);
        return ok;
    }
};

TEST_F(TcpPeer, ExceptionTargetFailedIsShownAndKeepsTheConnection) {
    start({"--fault", "exception", "--code", "0x0B"});
    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 0);
    EXPECT_EQ(kolv::test::messageLog(), errors({{10, 2}}));
    EXPECT_EQ(TCP_Connection[Slot], 1);
    EXPECT_EQ(received().size(), 1u) << "no re-send on 0x0B";

    kolv::test::messageLog().clear();
    EXPECT_EQ(Read(Lese, ReadMeasurands, 0), 0);  // without the flag: nothing shown
    EXPECT_TRUE(kolv::test::messageLog().empty());

    ASSERT_TRUE(fault("normal"));
    Measurands[0] = 0;
    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 1);
    EXPECT_EQ(Measurands[0], peerFloat(100));
    EXPECT_EQ(connections(), 1u);
}

TEST_F(TcpPeer, AnotherExceptionRunsIntoTheTimeOutAndCloses) {
    start({"--fault", "exception", "--code", "0x02"});
    const double t0 = Timer();
    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 0);
    const double waited = Timer() - t0;
    EXPECT_GE(waited, 2.0);
    EXPECT_LT(waited, 2.6);
    EXPECT_EQ(kolv::test::messageLog(), errors({{9, 16}}));
    EXPECT_EQ(TCP_Connection[Slot], 0);
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
    EXPECT_EQ(received().size(), 1u);

    // The next request connects anew.
    ASSERT_TRUE(fault("normal"));
    kolv::test::messageLog().clear();
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(connections(), 2u);
}

TEST_F(TcpPeer, ThreeRepliesOfAnotherUnitGiveThreeSendsAndClose) {
    start({"--fault", "wrongunit"});
    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 0);
    EXPECT_EQ(kolv::test::messageLog(), errors({{8, 14}}));
    const auto rx = received();
    ASSERT_EQ(rx.size(), 3u);
    for (auto& e : rx) EXPECT_EQ(e["data"], "000000000006050300630042");
    EXPECT_EQ(TCP_Connection[Slot], 0);
    EXPECT_EQ(connections(), 1u) << "the same connection for the re-sends";
}

TEST_F(TcpPeer, AWrongUnitReplyIsSentAgainAndTheThirdSendMaySucceed) {
    start({"--fault", "wrongunit", "--count", "2"});
    EXPECT_EQ(Write(Lese, WriteLoggerReset, 1, 0), 1);
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(received().size(), 3u);
    EXPECT_EQ(TCP_Connection[Slot], 1);
}

TEST_F(TcpPeer, ACloseWhilePendingGivesNothingShownAndTheNextRequestReconnects) {
    start({"--fault", "close", "--delay", "0.2", "--count", "1"});
    const double t0 = Timer();
    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 0);
    EXPECT_LT(Timer() - t0, 1.5) << "ends with the close, not the time-out";
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(DataAvailable, ReplyDisconnected);
    EXPECT_EQ(TCP_Connection[Slot], 0);
    EXPECT_EQ(rt::tcpOpenConnections(), 0) << "the peer's close frees the connection";

    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 1);
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(connections(), 2u);
}

TEST_F(TcpPeer, APeerGoneBetweenRequestsIsNoticedBeforeSending) {
    start({});
    ASSERT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    peer->stop();  // closes the connection while no loop runs
    usleep(100000);
    const double t0 = Timer();
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 0);
    EXPECT_LT(Timer() - t0, 1.0) << "no wait for a reply on a dead connection";
    EXPECT_EQ(kolv::test::messageLog(), errors({{8, 11}})) << "it connects anew, and that fails";
    EXPECT_EQ(TCP_Connection[Slot], 0);
}

struct SplitCase {
    int segments;
    double gap;
};
class TcpSplit : public TcpPeer, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(TcpSplit, AReplyInSegmentsIsCollectedWhole) {
    start({"--fault", "split", "--segments", std::to_string(GetParam().segments), "--gap",
           std::to_string(GetParam().gap)});
    std::memset(Measurands, 0, sizeof Measurands);
    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 1);
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(received().size(), 1u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(Measurands[i], peerFloat(100 + 2 * i)) << i;
    // A write reply (12 bytes) split as well.
    EXPECT_EQ(Write(Lese, WriteResetMinMax, 1, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Segments, TcpSplit,
                         ::testing::Values(SplitCase{2, 0.05}, SplitCase{3, 0.05}, SplitCase{3, 0.4}));

TEST_F(TcpPeer, SelectingTheSameGatewayAgainKeepsOneConnection) {
    start({});
    EXPECT_EQ(InitInterface(CommPort), 1);
    EXPECT_EQ(InitInterface(CommPort), 1);
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    EXPECT_EQ(InitTCPConnection(), 1);
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    EXPECT_EQ(connections(), 1u);
    EXPECT_EQ(rt::tcpOpenConnections(), 1);

    // Another gateway slot (same peer), picked on the toolbar's gateway ring,
    // closes the first connection.
    GatewayIndex = Slot + 1;
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    EXPECT_EQ(TCP_Connection[Slot], 0);
    EXPECT_EQ(TCP_Connection[Slot + 1], 1);
    EXPECT_EQ(connections(), 2u);
    EXPECT_EQ(rt::tcpOpenConnections(), 1);
}

TEST_F(TcpPeer, ADelayedReplyWithinTheWaitIsAccepted) {
    start({"--fault", "late", "--delay", "1.2"});
    const double t0 = Timer();
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    EXPECT_GE(Timer() - t0, 1.1);
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

// A live window's timer ticks inside the wait and tries to start requests
// of its own (its timer is not disabled while the read waits).
struct TickCount {
    int pendingSeen = 0;
    int ticks = 0;
    int results = 0;
};

int readOnTick(int, int, int event, void* data, int, int) {
    if (event != EVENT_TIMER_TICK) return 1;
    auto* t = static_cast<TickCount*>(data);
    ++t->ticks;
    t->pendingSeen += RequestPending() ? 1 : 0;
    t->results += Read(Lese, ReadMeasurands, 1);
    t->results += Write(Lese, WriteResetMeter, 1, 0);
    return 0;
}

TEST_F(TcpPeer, ATimerTickDuringTheWaitStartsNoSecondRequest) {
    start({"--fault", "late", "--delay", "0.6"});
    TickCount count;
    const int panel = NewPanel(0, "live window", 0, 0, 100, 100);
    const int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(panel, timer, readOnTick, &count);
    SetCtrlAttribute(panel, timer, ATTR_INTERVAL, 0.1);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);

    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 0);
    DiscardPanel(panel);
    EXPECT_GE(count.ticks, 3) << "the timer ticked inside the wait";
    EXPECT_EQ(count.results, 0) << "each nested Read and Write returned 0 at once";
    EXPECT_EQ(count.pendingSeen, count.ticks) << "every tick saw the request pending";
    EXPECT_FALSE(RequestPending()) << "and nothing is pending once the reply is in";
    EXPECT_TRUE(kolv::test::messageLog().empty()) << "and showed nothing";
    EXPECT_EQ(received().size(), 1u) << "and sent nothing";
    ASSERT_TRUE(fault("normal"));
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);  // the link is free again
}

TEST_F(TcpPeer, ATimerTickDuringAProbeWaitLeavesTheProbeAlone) {
    // The search behind a gateway writes its probe with SendTCPRequest and
    // waits on DataAvailable itself; a live window's tick meanwhile must not
    // overwrite the probe in the link buffers.
    start({"--fault", "late", "--delay", "0.5"});
    ASSERT_EQ(InitTCPConnection(), 1);
    TickCount count;
    const int panel = NewPanel(0, "live window", 0, 0, 100, 100);
    const int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(panel, timer, readOnTick, &count);
    SetCtrlAttribute(panel, timer, ATTR_INTERVAL, 0.1);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);

    const unsigned char probe[12] = {0, 0, 0, 0, 0, 6, 9, 8, 0, 0, 0xAA, 0x55};
    std::memcpy(SendBuffer, probe, 12);
    SndLen = RecLen = 12;
    SearchIndex = 0;
    std::memset(DevicesTCP[Slot], 0, sizeof DevicesTCP[Slot]);
    DataAvailable = ReplyPending;
    ASSERT_EQ(SendTCPRequest(0), 12);
    const double t0 = Timer();
    while (DataAvailable == ReplyPending && Timer() - t0 < 1.5) ProcessSystemEvents();
    DiscardPanel(panel);

    EXPECT_EQ(DataAvailable, ReplyOk);
    EXPECT_EQ(DevicesTCP[Slot][0], 9);
    EXPECT_GE(count.ticks, 3);
    EXPECT_EQ(count.results, 0);
    EXPECT_EQ(received().size(), 1u);
    ASSERT_TRUE(fault("normal"));
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);  // once judged, the link is free
}

int closeOnTick(int panel, int ctrl, int event, void* data, int, int) {
    if (event != EVENT_TIMER_TICK) return 1;
    ++*static_cast<int*>(data);
    SetCtrlAttribute(panel, ctrl, ATTR_ENABLED, 0);
    CloseTCPConnection(AllTCPSlots);  // as the gateway ring does when another gateway is chosen
    return 0;
}

TEST_F(TcpPeer, AConnectionClosedByACallbackDuringTheWaitEndsTheRequestQuietly) {
    start({"--fault", "late", "--delay", "1.0", "--count", "1"});
    int ticks = 0;
    const int panel = NewPanel(0, "toolbar", 0, 0, 100, 100);
    const int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(panel, timer, closeOnTick, &ticks);
    SetCtrlAttribute(panel, timer, ATTR_INTERVAL, 0.2);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);
    const double t0 = Timer();
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 0);
    EXPECT_LT(Timer() - t0, 0.8) << "no wait for a reply that cannot come";
    DiscardPanel(panel);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    EXPECT_EQ(connections(), 2u);
}

TEST_F(TcpPeer, InputLeftFromAnEarlierReplyIsDrainedBeforeTheNextRequest) {
    peer = Peer::faultPeer({"--tcp", "0", "--fault", "stray"});
    ASSERT_TRUE(peer->ready()) << peer->error();
    StartAt(peer->host(), peer->port());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Read(Lese, ReadMeasurands, 1), 1) << i;
    EXPECT_TRUE(kolv::test::messageLog().empty());
    bool ok = false;
    EXPECT_EQ(peer->command("requests", &ok), "5") << "no re-send caused by a stray frame";
}

// A block request sent ahead (the logger sends the next block's request
// before it lists the last one): the Read of that block takes it up without
// a second send, and its reply is judged as that Read's own.
TEST_F(TcpPeer, ARequestSentAheadIsTakenUpByItsRead) {
    struct Case {
        const char* fault;
        int result;
        std::vector<kolv::test::MessageCall> shown;
    };
    for (const Case& c : {Case{"normal", 1, {}}, Case{"exception code=0x0B", 0, errors({{10, 2}})}}) {
        SCOPED_TRACE(c.fault);
        start({});
        ASSERT_EQ(Read(Lese, ReadLogStatus, 1), 1);  // the connection is open
        ASSERT_TRUE(fault(c.fault));
        Log[14] = 999;
        Log[13] = 20;
        std::memset(LoggerData, 0, sizeof LoggerData);
        ASSERT_EQ(SendReadAhead(Lese, ReadLogBlock), 1);
        EXPECT_FALSE(RequestPending()) << "nobody waits for it yet";
        EXPECT_EQ(Read(Lese, ReadLogBlock, 1), c.result);
        EXPECT_EQ(received().size(), 2u) << "the block was asked for once";
        EXPECT_EQ(connections(), 1u);
        EXPECT_EQ(kolv::test::messageLog(), c.shown);
        if (c.result) {
            float v;
            std::memcpy(&v, LoggerData, 4);
            EXPECT_EQ(v, peerFloat(1000));
        }
        CloseTCPConnection(AllTCPSlots);
        kolv::test::messageLog().clear();
    }
}

// A request sent ahead that another one overtakes: its reply, however late,
// must not pass for the other's (every frame carries transaction 0), so its
// connection goes and the other request is sent on a new one.
TEST_F(TcpPeer, ARequestSentAheadAndNotTakenUpCannotPassForTheNext) {
    start({});
    ASSERT_EQ(Read(Lese, ReadLogStatus, 1), 1);
    ASSERT_TRUE(fault("late delay=0.3 count=1"));
    Log[14] = 999;
    Log[13] = 20;
    ASSERT_EQ(SendReadAhead(Lese, ReadLogBlock), 1);
    Log[14] = 1019;  // another block of the same length
    ASSERT_EQ(Read(Lese, ReadLogBlock, 1), 1);
    float v;
    std::memcpy(&v, LoggerData, 4);
    EXPECT_EQ(v, peerFloat(1020));
    EXPECT_EQ(connections(), 2u);
    EXPECT_TRUE(kolv::test::messageLog().empty());
    // Nothing is sent ahead on a link without a connection.
    CloseTCPConnection(AllTCPSlots);
    EXPECT_EQ(SendReadAhead(Lese, ReadLogBlock), 0);
    EXPECT_EQ(received().size(), 3u);
}

// The module link: a time-out shows (8,14). Its port is 502, so the peer
// listens on 127.0.0.x:502 of its own (needs the right to bind port 502).
TEST_F(TcpPeer, TheModuleLinkReportsItsTimeOutAs8_14) {
    const std::string host = "127.0.99." + std::to_string(2 + getpid() % 250);
    peer = Peer::faultPeer({"--tcp", "502", "--host", host, "--fault", "silent"}, std::chrono::milliseconds(5000));
    if (!peer->ready()) GTEST_SKIP() << "cannot listen on " << host << ":502: " << peer->error();
    StartAt(host, DefaultTCPPort, LinkOstrabox);
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 0);
    EXPECT_EQ(kolv::test::messageLog(), errors({{8, 14}}));
    EXPECT_EQ(TCP_Connection[Module], 0);
    // (The peer's control channel is on 127.0.0.1 only, so its log is out of reach here.)
}

}  // namespace

// A peer that sends without end: the link drains in bounded pieces, so the
// request still ends (invalid replies, then the close) long before the flood.
TEST_F(TcpPeer, APeerThatFloodsCannotHoldTheRequest) {
    start({"--fault", "flood", "--delay", "8"});
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(took, 6.0) << "the request ended while the peer still flooded";
    EXPECT_FALSE(kolv::test::messageLog().empty()) << "and the failure was shown";
    EXPECT_EQ(rt::tcpOpenConnections(), 0) << "and the connection closed";
}
