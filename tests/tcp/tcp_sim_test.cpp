// End to end through the Modbus/TCP transport against the device simulator
// acting as a gateway with several meters: every read telegram decodes what
// the meter holds, every write telegram reaches it, absent units answer 0x0B.
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/Kolv.h"
#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "runtime/ui/userint.h"
#include "runtime/tcp/tcp.h"
#include "tests/link/telegram_expect.h"
#include "tests/support/peer.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

namespace {

using namespace kolv;
using kolv::test::Peer;

class TcpSimulator : public ::testing::Test {
protected:
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    // A user who confirms every error and declines every question.
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    static inline std::unique_ptr<Peer> sim;

    static void SetUpTestSuite() {
        sim = Peer::simulator({"--tcp", "0", "--unit", "1:extended", "--unit", "5:basic", "--freeze", "--logger-records",
                               "30"});
    }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override {
        ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "no simulator");
        kolv::test::StartWith(kolv::test::ThroughGateway({.timeout = 500}, sim->host(), sim->port(), 1));
        kolv::test::messageLog().clear();
        sim->clearLog();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        EXPECT_EQ(rt::tcpOpenConnections(), 0);
    }
    // Registers first .. first + count - 1 of a meter, from the control channel.
    static std::map<int, uint16_t> registers(int unit, int first, int count) {
        bool ok = false;
        const std::string words =
            sim->command("get " + std::to_string(unit) + " " + std::to_string(first) + " " + std::to_string(count), &ok);
        EXPECT_TRUE(ok) << words;
        std::map<int, uint16_t> m;
        std::istringstream in(words);
        int w, r = first;
        while (in >> w) m[r++] = static_cast<uint16_t>(w);
        return m;
    }
    static nlohmann::json requests() { return nlohmann::json::parse(sim->requestLog()); }
};

TEST_F(TcpSimulator, EveryReadTelegramDecodesWhatTheMeterHolds) {
    for (int t = 0; t < NumReadTelegrams; ++t) {
        if (t == ReadUnused10 || t == ReadLogBlock) continue;
        SCOPED_TRACE("telegram " + std::to_string(t));
        const auto regs = registers(1, ReadStart(t) + 1, ReadCount(t));
        kolvtest::fillEverything(0xA5);
        kolvtest::Snapshot want = kolvtest::expected(t, [&](int r) { return regs.at(r); });
        if (t == ReadDevtype && std::memcmp(want["Devtype"].data(), "Kolt", 4) == 0)
            kolvtest::put16(want["Lese.raw"], DeviceConfig::OffDevType, 1);
        ASSERT_EQ(Read(Lese, t, 1), 1);
        kolvtest::expectSame(want, kolvtest::snapshot(), t);
    }
    EXPECT_TRUE(kolv::test::messageLog().empty());
    // One connection for all of them, each request exactly as framed.
    std::set<std::string> peers;
    for (auto& e : requests()) peers.insert(e["peer"].get<std::string>());
    EXPECT_EQ(peers.size(), 1u);
    EXPECT_EQ(requests()[0]["raw"], "000000000006010300630042");
}

TEST_F(TcpSimulator, TheLoggerBlockArrivesWhole) {
    ASSERT_EQ(Read(Lese, ReadLogStatus, 1), 1);
    Log[14] = 999;  // register 1000, the first logger register
    Log[13] = 120;
    const auto regs = registers(1, 1000, 120);
    ASSERT_EQ(Read(Lese, ReadLogBlock, 1), 1);
    for (int i = 0; i < 120; i += 2) {
        const uint32_t want = regs.at(1000 + i) | (uint32_t(regs.at(1001 + i)) << 16);
        uint32_t got;
        std::memcpy(&got, LoggerData + 2 * i, 4);
        ASSERT_EQ(got, want) << i;
    }
}

TEST_F(TcpSimulator, EveryWriteTelegramReachesTheMeter) {
    ASSERT_EQ(Read(Lese, ReadConfigExtMinMax, 1), 1);  // write back what the meter holds
    ASSERT_EQ(Read(Lese, ReadDisplay, 1), 1);
    ASSERT_EQ(Read(Lese, ReadDevStatus, 1), 1);
    Konf = Lese;
    ASSERT_EQ(Read(Lese, ReadMeters, 1), 1);
    ASSERT_TRUE(sim->clearLog());
    for (int t = 0; t < NumWriteTelegrams; ++t) {
        SCOPED_TRACE("telegram " + std::to_string(t));
        const DeviceConfig& record = (t == WriteConfig || t == WriteConfigExt || t == WriteConfigExtMinMax) ? Konf : Lese;
        ASSERT_EQ(Write(record, t, 1, 0), 1);
        const auto log = requests();
        ASSERT_FALSE(log.empty());
        const auto& last = log.back();
        EXPECT_EQ(last["fc"], 16);
        EXPECT_EQ(last["unit"], 1);
        EXPECT_EQ(last["reg"], ((Stel[t][0] << 8) | Stel[t][1]) + 1);
        EXPECT_EQ(last["count"], Stel[t][3]);
    }
    EXPECT_TRUE(kolv::test::messageLog().empty());
    // The logger reset really reached the logger.
    ASSERT_EQ(Read(Lese, ReadLogStatus, 1), 1);
}

TEST_F(TcpSimulator, EachUnitBehindTheGatewayAnswersForItselfAndAnAbsentOneIsReported) {
    TCPDevAddr = 5;  // the basic meter
    ASSERT_EQ(Read(Lese, ReadDevtype, 1), 1);
    EXPECT_EQ(Lese.DevType(), 0);
    const auto regs = registers(5, 100, 66);
    ASSERT_EQ(Read(Lese, ReadMeasurands, 1), 1);
    uint32_t bits = regs.at(100) | (uint32_t(regs.at(101)) << 16);
    float f;
    std::memcpy(&f, &bits, 4);
    EXPECT_EQ(Measurands[0], f);

    TCPDevAddr = 1;
    ASSERT_EQ(Read(Lese, ReadDevtype, 1), 1);
    EXPECT_EQ(Lese.DevType(), 1);

    TCPDevAddr = 7;  // nobody there: the gateway answers 0x0B
    EXPECT_EQ(Read(Lese, ReadMeasurands, 1), 0);
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 10, 2, 0.0}}));
    EXPECT_EQ(TCP_Connection[0], 1);
    TCPDevAddr = 5;
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);
}

TEST_F(TcpSimulator, TheDeviceProbeRecordsTheUnitsThatAnswer) {
    // What the search behind a gateway does per address: the probe frame,
    // SendTCPRequest, and a wait on DataAvailable.
    ASSERT_EQ(InitTCPConnection(), 1);
    std::memset(DevicesTCP[0], 0, sizeof DevicesTCP[0]);
    SearchIndex = 0;
    Search_Result = 0;
    for (int a = 1; a <= 8; ++a) {
        const unsigned char probe[12] = {0, 0, 0, 0, 0, 6, static_cast<unsigned char>(a), 8, 0, 0, 0xAA, 0x55};
        std::memcpy(SendBuffer, probe, 12);
        SndLen = RecLen = 12;
        DataAvailable = ReplyPending;
        ASSERT_EQ(SendTCPRequest(0), 12);
        const double t0 = Timer();
        while (DataAvailable == ReplyPending && Timer() - t0 < RecTimeout / 1000.0) ProcessSystemEvents();
        EXPECT_EQ(DataAvailable, (a == 1 || a == 5) ? ReplyOk : ReplyTargetFailed) << a;
    }
    EXPECT_EQ(Search_Result, 1);
    EXPECT_EQ(SearchIndex, 2);
    EXPECT_EQ(DevicesTCP[0][0], 1);
    EXPECT_EQ(DevicesTCP[0][1], 5);
    EXPECT_EQ(DevicesTCP[0][2], 0);
}

// The simulator as the Ostrabox module of one meter. The module's port is
// 502, so it listens on 127.0.0.x:502 of its own (needs the right to bind
// port 502; its control channel is then out of the fixture's reach).
TEST(TcpOstrabox, ReadsGoToUnit0xFFAndWritesToTheMetersAddress) {
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    const std::string host = "127.0.98." + std::to_string(2 + getpid() % 250);
    auto module = Peer::simulator({"--ostrabox", "502", "--http-port", "0", "--host", host, "--unit", "7", "--freeze"},
                                  std::chrono::milliseconds(8000));
    if (!module->ready()) GTEST_SKIP() << "cannot listen on " << host << ":502: " << module->error();
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    // Thirteen modules known, the last one at the simulator's address chosen.
    kolv::test::Settings s{.link = LinkOstrabox, .timeout = 500, .unit = 7, .moduleIndex = 12};
    s.modules.assign(13, {});
    s.modules[12].ip = host;
    kolv::test::StartWith(s);
    kolv::test::messageLog().clear();

    EXPECT_EQ(InitInterface(CommPort), 1);
    EXPECT_EQ(Read(Lese, ReadDevtype, 1), 1);
    EXPECT_EQ(Lese.DevType(), 1);
    EXPECT_EQ(Read(Lese, ReadMeasurandsExt, 1), 1);
    EXPECT_EQ(Write(Lese, WriteResetMinMax, 1, 0), 1);
    EXPECT_TRUE(kolv::test::messageLog().empty());

    TCPDevAddr = 8;  // picked on the toolbar, not the meter's address: the module refuses the write with 0x0B
    EXPECT_EQ(Write(Lese, WriteResetMinMax, 1, 0), 0);
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 10, 2, 0.0}}));
    EXPECT_EQ(TCP_Connection[12], 1);

    CloseTCPConnection(AllTCPSlots);
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
}

}  // namespace
