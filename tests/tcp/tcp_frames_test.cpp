// Modbus/TCP frames as they leave MakeTCPProtocol, the header removal, and
// the connection errors that need no peer.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/Kolv.h"
#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"
#include "tests/support/listeners.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

namespace {

using namespace kolv;

// Two lower-case digits per byte, high nibble first, so 0x0B becomes "0b"; n of 0 gives an empty
// string.
std::string hexOf(const unsigned char* p, int n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

struct FrameCase {
    const char* name;
    int link;
    int kind;
    int telegram;
    // The unit byte of the frame is this value, except in a LinkOstrabox read, which carries 0xFF
    // instead.
    int unit;  // TCPDevAddr
    const char* frame;
    // Expected reply length including the 6 bytes ahead of the unit. A read of 0x42 = 66 registers
    // gives 6 + 3 + 2 * 66 = 141, a read of one register 11; a write reply echoes address and
    // count, 6 + 6 = 12.
    int recLen;
};

// The sixth byte of a frame counts what follows it: 6 for a read (unit, function, address, count),
// 9 for a one-register write, which adds a byte count and two data bytes. No CRC follows.
const FrameCase frameCases[] = {
    {"gateway unit 5 ReadMeasurands", LinkGateway, KindRead, ReadMeasurands, 5, "000000000006050300630042", 141},
    {"gateway unit 5 WriteLoggerReset", LinkGateway, KindWrite, WriteLoggerReset, 5,
     "000000000009051003c90001020003", 12},
    {"Ostrabox read carries 0xFF", LinkOstrabox, KindRead, ReadMeasurands, 9, "000000000006ff0300630042", 141},
    {"Ostrabox write carries TCPDevAddr", LinkOstrabox, KindWrite, WriteLoggerReset, 9,
     "000000000009091003c90001020003", 12},
    {"gateway unit 247 ReadDevStatus", LinkGateway, KindRead, ReadDevStatus, 247, "000000000006f703018f0001", 11},
};

class TcpFrames : public ::testing::TestWithParam<FrameCase> {
protected:
    testutil::TempDir homeDir;
    // Must stay below homeDir: members are initialised in declaration order, and this one reads
    // its path.
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
};

TEST_P(TcpFrames, MakeTCPProtocolWrapsTheRtuRequest) {
    const FrameCase& c = GetParam();
    kolv::test::StartWith({.link = c.link, .unit = c.unit});
    // MakeProtocol has to come first, since MakeTCPProtocol works on the request it leaves in the
    // link buffers.
    ASSERT_EQ(MakeProtocol(c.kind, Lese, c.telegram, 0, 0), 1);
    MakeTCPProtocol();
    EXPECT_EQ(hexOf(SendBuffer, SndLen), c.frame);
    EXPECT_EQ(SndLen * 2, static_cast<int>(std::string(c.frame).size()));
    EXPECT_EQ(RecLen, c.recLen);
}

INSTANTIATE_TEST_SUITE_P(Frames, TcpFrames, ::testing::ValuesIn(frameCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // gtest accepts no spaces in parameter names, so "gateway unit 5
                             // ReadDevStatus" would become "gateway_unit_5_ReadDevStatus".
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A plain TEST, so the fixture's temporary home is not set up here.
TEST(TcpFrames, DecodeTCPProtocolLeavesTheRtuLayoutWithoutCrc) {
    // Transaction 0x1234, protocol 0, length 7, then those 7 bytes: unit 5, function 3, byte count
    // 4 and four data bytes.
    const unsigned char reply[] = {0x12, 0x34, 0, 0, 0, 7, 5, 3, 4, 0xAA, 0xBB, 0xCC, 0xDD};
    std::memcpy(RecBuffer, reply, sizeof reply);
    RecLen = sizeof reply;
    DecodeTCPProtocol();
    EXPECT_EQ(hexOf(RecBuffer, 7), "050304aabbccdd");
    // RecLen keeps the length of the TCP frame, 13, although the RTU part now at the front of
    // RecBuffer is 7 bytes long.
    EXPECT_EQ(RecLen, 13);
}

// ------------------------------------------------------- connection errors

class TcpConnectErrors : public ::testing::Test {
protected:
    // A user who confirms every error and declines every question.
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    kolv::test::ClosedPort closed;  // nobody listens there
    // Taken from closed, which must therefore be declared above it.
    int port = closed.port;

    // Gateways 0 .. 3 at a port nobody listens on, the fourth chosen; five
    // modules without an address, the fifth chosen; unit 5.
    void startOn(int link) {
        kolv::test::Settings s{.link = link, .gateway = 3, .unit = 5, .tcpPort = port, .moduleIndex = 4};
        s.gateways.assign(4, {.ip = "127.0.0.1"});
        s.modules.assign(5, {});
        kolv::test::StartWith(s);
    }
    void SetUp() override {
        startOn(LinkRS232);
        // The tests compare the whole log, so whatever the start showed has to go first.
        kolv::test::messageLog().clear();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        EXPECT_EQ(rt::tcpOpenConnections(), 0);
    }
    // Builds the expected log from number pairs. Order and count matter in the comparison: an
    // extra or repeated message fails the test.
    static std::vector<kolv::test::MessageCall> errors(std::initializer_list<std::pair<int, int>> l) {
        std::vector<kolv::test::MessageCall> v;
        for (auto [h, t] : l) v.push_back({"Error", h, t, 0.0});
        return v;
    }
};

TEST_F(TcpConnectErrors, AFailedConnectShowsItsPanelAlwaysAndWritesNothing) {
    startOn(LinkGateway);
    // Live windows pass showErrors 0; the connect error is shown all the same,
    // and the exchange ends at once without a write error on top.
    EXPECT_EQ(Read(Lese, ReadMeasurands, 0), 0);
    EXPECT_EQ(kolv::test::messageLog(), errors({{8, 11}}));
    // Slot 3 is the chosen gateway's index, and it stays marked as not connected.
    EXPECT_EQ(TCP_Connection[3], 0);

    kolv::test::messageLog().clear();
    startOn(LinkOstrabox);  // no host for the module
    EXPECT_EQ(InitInterface(CommPort), 0);
    EXPECT_EQ(Write(Lese, WriteLoggerReset, 1, 0), 0);
    // One message from InitInterface and one from Write, which tries to connect again after the
    // failed attempt.
    EXPECT_EQ(kolv::test::messageLog(), errors({{8, 2}, {8, 2}}));
}

TEST_F(TcpConnectErrors, ASelectionOutsideTheTableIsAConnectError) {
    // Selections no settings file gives (its reader bounds them): the link's
    // own check is what is tested.
    for (int index : {-1, 256, 100000}) {
        // Cleared per index, so each round expects just its own two messages.
        kolv::test::messageLog().clear();
        CommType = LinkGateway;
        GatewayIndex = index;
        EXPECT_EQ(InitTCPConnection(), 0);
        CommType = LinkOstrabox;
        OstraIndex = index;
        // Lengths are set by hand because no MakeProtocol call precedes the transmission.
        SndLen = RecLen = 12;
        EXPECT_EQ(TCPDataTransmission(1, 0), 0);
        // The gateway's error comes first, then the module's, in the order of the two calls.
        EXPECT_EQ(kolv::test::messageLog(), errors({{8, 11}, {8, 2}})) << index;
    }
}

TEST_F(TcpConnectErrors, SendingOnAClosedSlotWritesNothing) {
    startOn(LinkGateway);
    SndLen = 12;
    EXPECT_LT(SendTCPRequest(0), 0);
    // With argument 0 the failure shows in the return value alone; the same call with 1 adds the
    // message (8,13).
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_LT(SendTCPRequest(1), 0);
    EXPECT_EQ(kolv::test::messageLog(), errors({{8, 13}}));
    // Closing succeeds with nothing open, and also for slot numbers out of range such as -5 and
    // 258.
    EXPECT_EQ(CloseTCPConnection(AllTCPSlots), 1);
    EXPECT_EQ(CloseTCPConnection(-5), 1);
    EXPECT_EQ(CloseTCPConnection(258), 1);
}

}  // namespace
