// Serial link: frames, port settings, retries, RTS handling, the bus probe.

#include <cstdio>

#include "link/TCP_Komm.h"
#include "link_fixture.h"
#include "tests/support/messages.h"

using namespace kolv;
using namespace kolvtest;

namespace {

// ---------------------------------------------------------------- frames

struct FrameCase {
    const char* what;
    int link;
    int kind;
    int telegram;
    int address;  // DeviceAddr on RS-485, TCPDevAddr otherwise
    int broadcast;
    // Written as hex digits. Spaces are allowed for legibility and are stripped before the
    // comparison.
    const char* head;  // the frame without its CRC
    // Whole frame with its two CRC bytes. A write of one register has 7 bytes of head, 2 of data
    // and 2 of CRC, which makes 11.
    int sndLen;
    // Length of the expected reply. A read gives 3 bytes of head, 2 per register and 2 of CRC:
    // 0x42 is 66 registers, so 3 + 132 + 2 = 137. A write is answered with 8 bytes.
    int recLen;
};

// The rows differ mainly in the first byte. RS-232 uses FF for everything. RS-485 uses DeviceAddr,
// and the gateway uses TCPDevAddr. The Ostrabox uses FF for reads but TCPDevAddr for writes. A
// broadcast puts 0 there, but only for writes and not on RS-232.
const FrameCase frameCases[] = {
    {"RS-485 address 5 ReadMeasurands", LinkRS485, KindRead, ReadMeasurands, 5, 0, "050300630042", 8, 137},
    {"RS-232 always 0xFF", LinkRS232, KindRead, ReadMeasurands, 5, 0, "ff0300630042", 8, 137},
    {"RS-232 write 0xFF even as broadcast", LinkRS232, KindWrite, WriteLoggerReset, 5, 1, "ff1003c90001020003", 11, 8},
    {"RS-485 address 17 ReadConfigExtMinMax", LinkRS485, KindRead, ReadConfigExtMinMax, 17, 0, "110301f3004b", 8, 155},
    {"RS-485 address 247 ReadDevtype", LinkRS485, KindRead, ReadDevtype, 247, 0, "f70301990003", 8, 11},
    {"RS-485 broadcast write has address 0", LinkRS485, KindWrite, WriteRestartInterval, 5, 1, "001003c90001020002", 11, 8},
    {"RS-485 broadcast flag ignored on reads", LinkRS485, KindRead, ReadDevStatus, 5, 1, "0503018f0001", 8, 7},
    {"gateway unit 9 ReadHarmU", LinkGateway, KindRead, ReadHarmU, 9, 0, "0903 0257 002a", 8, 89},
    {"Ostrabox read 0xFF", LinkOstrabox, KindRead, ReadCommSettings, 9, 0, "ff0301fb0001", 8, 7},
    {"Ostrabox write TCPDevAddr", LinkOstrabox, KindWrite, WriteLoggerReset, 9, 0, "091003c90001020003", 11, 8},
    {"Ostrabox write broadcast 0", LinkOstrabox, KindWrite, WriteLoggerReset, 9, 1, "001003c90001020003", 11, 8},
    {"gateway write broadcast 0", LinkGateway, KindWrite, WriteRestartInterval, 9, 1, "001003c90001020002", 11, 8},
};

std::string strip(const char* s) {
    std::string out;
    for (; *s; ++s)
        if (*s != ' ') out += *s;
    return out;
}

// GoogleTest finds this function through the namespace of FrameCase, so it must stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class FrameTest : public LinkTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, BuildsTheExactFrame) {
    const FrameCase& c = GetParam();
    kolv::test::Settings s = scenario();
    s.link = c.link;
    // Both addresses get the same value, because the link type decides which of the two ends up in
    // the frame.
    s.address = c.address;
    s.unit = c.address;
    kolv::test::StartWith(s);
    ASSERT_EQ(MakeProtocol(c.kind, Lese, c.telegram, 1, c.broadcast), 1);
    const Bytes frame = sent();
    // The CRC is appended by the test's own routine, so the link's checksum is compared with a
    // second computation and not with itself.
    EXPECT_EQ(hex(frame), hex(withCRC(unhex(strip(c.head)))));
    EXPECT_EQ(SndLen, c.sndLen);
    EXPECT_EQ(RecLen, c.recLen);
}

// Test names may hold only letters, digits and underscores, so the index is used and not the
// descriptive text.
INSTANTIATE_TEST_SUITE_P(Link, FrameTest, ::testing::ValuesIn(frameCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(LinkTest, WriteConfigIs91BytesWithAn8ByteReply) {
    ASSERT_EQ(MakeProtocol(KindWrite, Konf, WriteConfig, 1, 0), 1);
    // 0x29 is 41 registers, which is 0x52 or 82 bytes of data. With 7 bytes of head and 2 of CRC
    // the frame has 91.
    EXPECT_EQ(SndLen, 91);
    EXPECT_EQ(RecLen, 8);
    EXPECT_EQ(hex(Bytes(SendBuffer, SendBuffer + 7)), "051001f3002952");
    // The CRC covers the 89 bytes before it and is sent with its low byte first, unlike the
    // register values, which go high byte first.
    const uint16_t crc = crc16(SendBuffer, 89);
    EXPECT_EQ(SendBuffer[89], crc & 0xFF);
    EXPECT_EQ(SendBuffer[90], crc >> 8);
}

// MakeTCPProtocol works on the frame that MakeProtocol has just built, so the order of the two
// calls matters. It drops the CRC and puts six bytes in front: transaction 0000, protocol 0000 and
// length 0006, which counts the unit byte and the five bytes after it. The reply grows by 6 and
// loses the 2 of the CRC: 137 becomes 141.
TEST_F(LinkTest, GatewayFrameCarriesTheMbapHeader) {
    kolv::test::Settings s = scenario();
    s.link = LinkGateway;
    s.unit = 5;
    kolv::test::StartWith(s);
    ASSERT_EQ(MakeProtocol(KindRead, Lese, ReadMeasurands, 1, 0), 1);
    MakeTCPProtocol();
    EXPECT_EQ(hex(sent()), "000000000006050300630042");
    EXPECT_EQ(RecLen, 141);
}

// ReadUnused10 lies inside the table but is refused all the same. The other numbers are just
// outside: -1 and the two counts, which are one past the last telegram. Both lengths must be 0
// after a refusal, so that there is no frame to send.
TEST_F(LinkTest, RefusedTelegramsBuildNothing) {
    EXPECT_EQ(MakeProtocol(KindRead, Lese, ReadUnused10, 1, 0), 0);
    EXPECT_EQ(MakeProtocol(KindRead, Lese, -1, 1, 0), 0);
    EXPECT_EQ(MakeProtocol(KindRead, Lese, NumReadTelegrams, 1, 0), 0);
    EXPECT_EQ(MakeProtocol(KindWrite, Lese, NumWriteTelegrams, 1, 0), 0);
    EXPECT_EQ(SndLen, 0);
    EXPECT_EQ(RecLen, 0);
}

// Every frame the link builds, compared with the frame pymodbus builds for
// the same request.
TEST_F(LinkTest, EveryFrameMatchesPymodbus) {
    const std::string script = std::string(KOLV_SOURCE_DIR) + "/tests/link/pymodbus_frames.py";
    // The two lists run in parallel: args holds the request as described to the script, ours the
    // frame the link built for it. Each step must add one entry to both, or the comparison at the
    // end shifts.
    std::vector<std::string> args, ours;
    for (int addr : {1, 5, 247}) {
        startOn(LinkRS485, addr);
        for (int t = 0; t < NumReadTelegrams; ++t) {
            if (t == ReadUnused10) continue;
            if (t == ReadLogBlock) {
                // Set before the frame is built and left alone until ReadStart and ReadCount are
                // asked, so the frame and the description given to the script belong to the same
                // request.
                Log[13] = 120;
                Log[14] = 0x2345;
            }
            ASSERT_EQ(MakeProtocol(KindRead, Lese, t, 0, 0), 1) << t;
            args.push_back("r:" + std::to_string(addr) + ":" + std::to_string(ReadStart(t)) + ":" +
                           std::to_string(ReadCount(t)));
            ours.push_back(hex(sent()));
        }
        for (int t = 0; t < NumWriteTelegrams; ++t) {
            // The pattern changes with the position and with the address, so each write telegram
            // carries varied data instead of zeros.
            for (int i = 0; i < DeviceConfig::Size; ++i) Konf.raw[i] = static_cast<uint8_t>(i * 13 + addr);
            ASSERT_EQ(MakeProtocol(KindWrite, Konf, t, 0, 0), 1) << t;
            // The row of Stel holds the start address with its high byte first and the number of
            // data bytes at index 4. The data itself is handed over from SendBuffer, so what
            // pymodbus works out independently is the frame around it.
            const int start = (Stel[t][0] << 8) | Stel[t][1];
            args.push_back("w:" + std::to_string(addr) + ":" + std::to_string(start) + ":" +
                           hex(Bytes(SendBuffer + 7, SendBuffer + 7 + Stel[t][4])));
            ours.push_back(hex(sent()));
        }
        // The result is of no interest here, since nothing answers. The probe is still in
        // SendBuffer afterwards, with 6 bytes and the CRC.
        Diagnose(1, addr);
        args.push_back("d:" + std::to_string(addr));
        ours.push_back(hex(Bytes(SendBuffer, SendBuffer + 8)));
    }
    std::string cmd = "/usr/bin/python3 " + script;
    for (const auto& a : args) cmd += " " + a;
    cmd += " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> theirs;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        theirs.push_back(s);
    }
    const int rc = pclose(p);
    // A failure without any output is taken as pymodbus missing and skips the test. If some frames
    // were printed before a failure, the count check below reports it.
    if (rc != 0 && theirs.empty()) GTEST_SKIP() << "pymodbus not available";
    // Asserted, because the loop uses one index for both lists.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << args[i];
}

TEST(CRC, StepsAsModbusDefines) {
    // The standard check value of CRC-16/MODBUS.
    const unsigned char digits[] = "123456789";
    EXPECT_EQ(FrameCRC(digits, 9), 0x4B37);
    // One step takes the running CRC and a single byte. Starting from FFFF, a zero byte shifted
    // through eight bits gives 40BF.
    EXPECT_EQ(CRC16(0xFFFF, 0x00), 0x40BF);
}

// ---------------------------------------------------------------- opening the port

struct OpenCase {
    // Baud and parity are positions in the link's tables, not real rates: baud 1 stands for 2400
    // and baud 4 for 19200. The want fields hold what must reach the port.
    int link, baud, parity;
    long wantBaud;
    int wantParity, wantStop;
    bool cts;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << "link " << c.link << " baud " << c.baud << " parity " << c.parity; }

class OpenTest : public LinkTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, OpensWithTheLinksSettings) {
    const OpenCase& c = GetParam();
    kolv::test::Settings s = scenario();
    s.link = c.link;
    s.port = 3;
    s.timeout = 250;
    const bool inTables = c.baud >= 0 && c.baud < NumBaud && c.parity >= 0 && c.parity < NumParity;
    if (inTables) {
        s.baud = c.baud;
        s.parity = c.parity;
    }
    // The settings must be loaded before the two variables are overwritten below, as loading would
    // replace them again.
    kolv::test::StartWith(s);
    if (!inTables) {
        // No settings file gives these (its reader takes the defaults): the
        // link's own bounds check is what is tested.
        Baudrate = c.baud;
        Parity = c.parity;
    }
    ASSERT_EQ(InitInterface(CommPort), 1);
    EXPECT_EQ(CommPortOpen, 1);
    EXPECT_EQ(status, 0);
    auto opens = com.only({"open"});
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].port, 3);
    EXPECT_EQ(opens[0].name, "COM3");
    EXPECT_EQ(opens[0].value, c.wantBaud);
    EXPECT_EQ(opens[0].parity, c.wantParity);
    EXPECT_EQ(opens[0].dataBits, 8);
    EXPECT_EQ(opens[0].stopBits, c.wantStop);
    auto times = com.only({"timeout"});
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0].value, 250);
    // The CTS mode is set once on RS-485 and not touched on RS-232.
    EXPECT_EQ(com.only({"cts"}).size(), c.cts ? 1u : 0u);
}

// RS-232 ignores both choices and opens with 9600, even parity and 1 stop bit. On RS-485 parity 0
// means none with 2 stop bits, while parity 3 means none with 1 stop bit.
INSTANTIATE_TEST_SUITE_P(Link, OpenTest,
                         ::testing::Values(OpenCase{LinkRS232, 0, 3, 9600, COM_PARITY_EVEN, 1, false},
                                           OpenCase{LinkRS232, 4, 1, 9600, COM_PARITY_EVEN, 1, false},
                                           OpenCase{LinkRS485, 0, 0, 1200, COM_PARITY_NONE, 2, true},
                                           OpenCase{LinkRS485, 1, 1, 2400, COM_PARITY_EVEN, 2, true},
                                           OpenCase{LinkRS485, 2, 2, 4800, COM_PARITY_ODD, 2, true},
                                           OpenCase{LinkRS485, 4, 3, 19200, COM_PARITY_NONE, 1, true},
                                           // outside their tables: 9600 baud, no parity, 2 stop bits
                                           OpenCase{LinkRS485, 7, -1, 9600, COM_PARITY_NONE, 2, true},
                                           OpenCase{LinkRS485, -3, 9, 9600, COM_PARITY_NONE, 2, true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(LinkTest, PortOutsideItsTableFallsBackToCom1) {
    for (int bad : {0, 17, -5, 1000}) {
        com.calls.clear();
        CommPort = bad;
        ASSERT_EQ(InitInterface(CommPort), 1);
        auto opens = com.only({"open"});
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].port, 1);
        EXPECT_EQ(opens[0].name, "COM1");
        // The corrected number is written back to the global, so later calls see port 1 as well.
        EXPECT_EQ(CommPort, 1);
        // Without closing, the next round would find a suitable open port and record no open call.
        CloseInterface();
    }
}

TEST_F(LinkTest, OpenErrorsShowTheirPanel) {
    const struct {
        // The panel text depends on the kind of error: text 0 when the port is invalid, absent or
        // cannot be opened, text 1 for the other errors.
        int result, text;
    } cases[] = {{COM_ERR_INVALID_PORT, 0}, {COM_ERR_NO_PORT, 0}, {COM_ERR_CANNOT_OPEN, 0},
                 {COM_ERR_UNKNOWN, 1},      {COM_ERR_PARAMETER, 1}, {COM_ERR_IO, 1}};
    for (const auto& c : cases) {
        kolv::test::messageLog().clear();
        com.openResult = c.result;
        EXPECT_EQ(InitInterface(CommPort), 0);
        EXPECT_EQ(CommPortOpen, 0);
        EXPECT_EQ(status, c.result);
        EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, c.text, 0.0}})) << c.result;
    }
}

TEST_F(LinkTest, AnOpenPortWithTheSameSettingsIsKept) {
    // The fixture's open leaves the call record empty. An open or close found afterwards therefore
    // comes from the call under test, and the tests below rely on this too.
    open();
    EXPECT_EQ(InitInterface(CommPort), 1);
    EXPECT_TRUE(com.only({"open", "close"}).empty());
}

TEST_F(LinkTest, AnOpenPortIsReopenedWhenTheLinkNeedsOtherSettings) {
    kolv::test::Settings s = scenario();
    s.link = LinkRS232;
    s.autoClose = 0;
    kolv::test::StartWith(s);
    open();
    // Changed on the interface page while the port stays open.
    CommType = LinkRS485;
    Baudrate = 4;
    ASSERT_EQ(InitInterface(CommPort), 1);
    auto calls = com.only({"open", "close"});
    // The old connection must be closed before the new one is opened, since it is the same port.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "close");
    EXPECT_EQ(calls[1].op, "open");
    EXPECT_EQ(calls[1].value, 19200);
    EXPECT_EQ(CommPortOpen, 1);
}

TEST_F(LinkTest, AnOpenPortTakesANewTimeoutWithoutReopening) {
    kolv::test::Settings s = scenario();
    s.autoClose = 0;
    kolv::test::StartWith(s);
    open();
    RecTimeout = 500;
    ASSERT_EQ(InitInterface(CommPort), 1);
    // A time-out can be changed on an open port, so the one timeout call is enough and the
    // connection is not interrupted.
    EXPECT_TRUE(com.only({"open", "close"}).empty());
    auto t = com.only({"timeout"});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value, 500);
}

TEST_F(LinkTest, AnOpenPortIsReopenedForAnotherPortNumber) {
    kolv::test::Settings s = scenario();
    s.autoClose = 0;
    kolv::test::StartWith(s);
    open();
    CommPort = 4;
    ASSERT_EQ(InitInterface(CommPort), 1);
    auto calls = com.only({"open", "close"});
    ASSERT_EQ(calls.size(), 2u);
    // The close must go to port 1 although CommPort already says 4, so the link has to remember
    // which port it opened.
    EXPECT_EQ(calls[0].port, 1);
    EXPECT_EQ(calls[1].port, 4);
    EXPECT_EQ(calls[1].name, "COM4");
}

TEST_F(LinkTest, AFailedReopenLeavesThePortClosed) {
    kolv::test::Settings s = scenario();
    s.autoClose = 0;
    kolv::test::StartWith(s);
    open();
    CommType = LinkRS232;  // changed on the interface page while the port stays open
    com.openResult = COM_ERR_CANNOT_OPEN;
    EXPECT_EQ(InitInterface(CommPort), 0);
    // The old port was closed before the open failed, so the flag must be 0. If it stayed 1, the
    // next call would take the port for usable and not open it.
    EXPECT_EQ(CommPortOpen, 0);
    EXPECT_EQ(com.only({"close"}).size(), 1u);
    com.openResult = 0;
    EXPECT_EQ(InitInterface(CommPort), 1);  // the next command opens it again
    EXPECT_EQ(com.only({"open"}).size(), 2u);
}

TEST_F(LinkTest, CloseInterface) {
    open();
    // With AutoPortClose 0 the call does nothing and the port stays open for the next command.
    // Only with 1 does it reach the backend.
    AutoPortClose = 0;
    CloseInterface();
    EXPECT_EQ(CommPortOpen, 1);
    EXPECT_TRUE(com.calls.empty());
    AutoPortClose = 1;
    CloseInterface();
    EXPECT_EQ(CommPortOpen, 0);
    ASSERT_EQ(com.only({"close"}).size(), 1u);
}

TEST_F(LinkTest, NetworkLinksLeaveTheSerialPortAlone) {
    for (int link : {LinkGateway, LinkOstrabox}) {
        startOn(link);
        // The result is compared with a direct call of InitTCPConnection, so the test does not
        // depend on whether a connection can be made.
        EXPECT_EQ(InitInterface(CommPort), InitTCPConnection());
        CloseInterface();
    }
    EXPECT_TRUE(com.calls.empty());
}

// ---------------------------------------------------------------- one exchange

class ExchangeTest : public LinkTest {
protected:
    Bytes goodReply;
    // DataTransmission sends the frame already in SendBuffer, so the port must be open and a
    // request built before each test. The reply's 7 bytes are address, function, byte count, two
    // data bytes and the CRC.
    void SetUp() override {
        LinkTest::SetUp();
        open();
        ASSERT_EQ(MakeProtocol(KindRead, Lese, ReadDevStatus, 1, 0), 1);  // expects 7 bytes
        goodReply = withCRC({0x05, 0x03, 0x02, 0x12, 0x34});
    }
    Bytes corrupted() const {
        // One bit of the data changes while the CRC stays as it was. Length, address and function
        // remain right, so only the checksum can reject this reply.
        Bytes b = goodReply;
        b[3] ^= 0x40;
        return b;
    }
    // The request is built again after the restart, because its address byte depends on the link:
    // 05 on RS-485 but FF on RS-232.
    void reopenWith(const kolv::test::Settings& s) {
        CloseInterface();
        kolv::test::StartWith(s);
        open();
        ASSERT_EQ(MakeProtocol(KindRead, Lese, ReadDevStatus, 1, 0), 1);
    }
    void reopenAs(int link) {
        kolv::test::Settings s = scenario();
        s.link = link;
        reopenWith(s);
    }
    std::vector<double> writeTimes() const {
        std::vector<double> t;
        for (const auto& c : com.only({"write"})) t.push_back(c.time);
        return t;
    }
};

TEST_F(ExchangeTest, AGoodReplyIsTakenAtOnce) {
    com.script = {goodReply};
    EXPECT_EQ(DataTransmission(1, 0), 1);
    EXPECT_EQ(hex(Bytes(RecBuffer, RecBuffer + 7)), hex(goodReply));
    auto ops = com.only({"flushIn", "flushOut", "write", "read"});
    ASSERT_EQ(ops.size(), 4u);
    // The input is emptied before the request is written. Bytes left from an earlier exchange
    // would otherwise be taken for the reply.
    EXPECT_EQ(ops[0].op, "flushIn");
    EXPECT_EQ(ops[1].op, "flushOut");
    EXPECT_EQ(ops[2].op, "write");
    EXPECT_EQ(ops[3].op, "read");
    EXPECT_EQ(ops[3].value, 7);
    EXPECT_EQ(clock->slept(), 0.0);
}

TEST_F(ExchangeTest, ABadCrcIsRetriedAtOnce) {
    com.script = {corrupted(), goodReply};
    EXPECT_EQ(DataTransmission(1, 0), 1);
    EXPECT_EQ(com.writes().size(), 2u);
    // All 7 bytes arrived, so the read did not wait out its time-out, and no pause is added before
    // the repeat.
    EXPECT_EQ(clock->slept(), 0.0);
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

TEST_F(ExchangeTest, AMissingReplyIsRetriedAfterThePause) {
    for (int link : {LinkRS232, LinkRS485}) {
        reopenAs(link);
        com.script = {std::nullopt, goodReply};
        const double before = Timer();
        EXPECT_EQ(DataTransmission(1, 0), 1);
        auto w = writeTimes();
        ASSERT_EQ(w.size(), 2u);
        // The pause depends on the link. With the 0.2 s time-out, the second request goes out 0.8
        // s after the first on RS-232 and 0.25 s after it on RS-485.
        const double pause = link == LinkRS232 ? 0.6 : 0.05;
        EXPECT_NEAR(w[0], before, 1e-9);
        EXPECT_NEAR(w[1] - w[0], 0.2 + pause, 1e-9);  // read time-out, then the pause
    }
}

// An exchange is tried four times at most, and the last attempt decides the message: text 2 when
// nothing came, text 4 when something unusable came. The three silent attempts before it must not
// influence the choice.
TEST_F(ExchangeTest, TheFourthFailureEndsTheExchange) {
    const struct {
        const char* what;
        std::optional<Bytes> last;  // the 4th reply; the first three are silent
        int text;
    } cases[] = {
        {"nothing received", std::nullopt, 2},
        {"short reply", Bytes{0x05, 0x83, 0x02}, 4},
        {"bad CRC", Bytes{}, 4},
        {"exception reply", withCRC({0x05, 0x83, 0x02}), 4},
    };
    for (const auto& c : cases) {
        for (int show : {1, 0}) {
            kolv::test::messageLog().clear();
            com.calls.clear();
            // An empty reply in the table is a marker for the damaged good reply, which is made
            // here from the fixture's data. It differs from nullopt, which means silence.
            com.script = {std::nullopt, std::nullopt, std::nullopt, c.last && c.last->empty() ? corrupted() : c.last};
            EXPECT_EQ(DataTransmission(show, 0), 0) << c.what;
            EXPECT_EQ(com.writes().size(), 4u) << c.what;
            if (show)
                EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, c.text, 0.0}})) << c.what;
            else
                EXPECT_TRUE(kolv::test::messageLog().empty()) << c.what;
        }
    }
}

TEST_F(ExchangeTest, AReplyOfAnotherFunctionOrByteCountCountsAsCorrupted) {
    // Both replies have the right length and a valid CRC. They must be refused for their content:
    // function 04 instead of 03, and a byte count of 4 where one register needs 2.
    const Bytes wrongFunction = withCRC({0x05, 0x04, 0x02, 0x12, 0x34});
    const Bytes wrongCount = withCRC({0x05, 0x03, 0x04, 0x12, 0x34});
    for (const Bytes& bad : {wrongFunction, wrongCount}) {
        kolv::test::messageLog().clear();
        com.calls.clear();
        com.script = {bad, bad, bad, bad};
        const double before = Timer();
        EXPECT_EQ(DataTransmission(1, 0), 0);
        EXPECT_EQ(com.writes().size(), 4u);
        EXPECT_EQ(Timer(), before);  // retried at once, like a bad CRC
        EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, 4, 0.0}}));
    }
}

TEST_F(ExchangeTest, OnABusAReplyFromAnotherAddressCountsAsCorrupted) {
    // Meter 17's late reply to the same request while meter 5 is asked.
    const Bytes otherMeter = withCRC({0x11, 0x03, 0x02, 0x12, 0x34});
    // 0x11 is 17. Except for the address and the CRC this reply equals the good one, so without
    // the address check the value of another meter would be shown as that of meter 5.
    com.script = {otherMeter, goodReply};
    EXPECT_EQ(DataTransmission(1, 0), 1);
    EXPECT_EQ(com.writes().size(), 2u);
    EXPECT_EQ(RecBuffer[0], 0x05);
    EXPECT_EQ(clock->slept(), 0.0);  // retried at once

    // Point to point the request goes to 0xFF and the meter may answer with its own address.
    reopenAs(LinkRS232);
    com.calls.clear();
    com.script = {goodReply};
    EXPECT_EQ(DataTransmission(1, 0), 1);
    EXPECT_EQ(com.writes().size(), 1u);
}

TEST_F(ExchangeTest, NoReplyFlagReturnsOnceSent) {
    // The script entry is used up by the write. The call must return 1 without any read, since
    // waiting for a reply that is not expected would only cost the time-out.
    com.script = {std::nullopt};
    EXPECT_EQ(DataTransmission(1, 1), 1);
    EXPECT_EQ(com.writes().size(), 1u);
    EXPECT_TRUE(com.only({"read"}).empty());
}

TEST_F(ExchangeTest, RtsOrderOnRs485) {
    kolv::test::Settings s = scenario();
    s.baud = 1;  // RTS_Timeout 0.05 s
    s.rtsFlow = 1;
    reopenWith(s);
    com.script = {std::nullopt, goodReply};
    ASSERT_EQ(DataTransmission(1, 0), 1);
    std::vector<std::string> seq;
    for (const auto& c : com.only({"write", "outq", "escape", "read"}))
        seq.push_back(c.op == "escape" ? (c.value == COM_CLRRTS ? "clear" : "set") : c.op);
    // RTS is cleared once the output queue is empty and before the read, and set again after the
    // read. The first attempt fails, so the sequence also shows that RTS is set again before the
    // repeat is written.
    const std::vector<std::string> once = {"write", "outq", "clear", "read", "set"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(seq, twice);
    // RTS is released RTS_Timeout after the queue drained.
    auto c = com.only({"outq", "escape"});
    EXPECT_NEAR(c[1].time - c[0].time, 0.05, 1e-6);
}

TEST_F(ExchangeTest, NoRtsWithoutRtsFlowOrOnRs232) {
    // The two conditions are tried one at a time: RS-485 with the flag off, then RS-232 with the
    // flag on. RTS is switched only when both hold.
    RTSFlow = 0;
    com.script = {goodReply};
    ASSERT_EQ(DataTransmission(1, 0), 1);
    kolv::test::Settings s = scenario();
    s.link = LinkRS232;
    s.rtsFlow = 1;
    reopenWith(s);
    com.script = {goodReply};
    ASSERT_EQ(DataTransmission(1, 0), 1);
    EXPECT_TRUE(com.only({"escape"}).empty());
}

TEST_F(ExchangeTest, AQueueThatNeverDrainsFailsLikeAMissingReply) {
    // A positive queue length that never falls. The reply is not even read, and the failure counts
    // as nothing received, hence text 2.
    com.outQueueStuck = 3;
    const double before = Timer();
    EXPECT_EQ(DataTransmission(1, 0), 0);
    EXPECT_EQ(com.writes().size(), 4u);
    EXPECT_TRUE(com.only({"read"}).empty());
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, 2, 0.0}}));
    // Each attempt gives up after twice the wire time plus one second.
    const double perAttempt = 2.0 * WireTime(8, 9600) + 1.0;
    // Four attempts have three pauses of 0.05 s between them. The extra 0.01 s per attempt allows
    // for the last polling step running past the limit. The lower bound leaves the pauses out.
    EXPECT_LT(Timer() - before, 4 * (perAttempt + 0.01) + 3 * 0.05);
    EXPECT_GT(Timer() - before, 4 * perAttempt);
}

TEST_F(ExchangeTest, AQueueErrorFailsAtOnce) {
    com.outQueueStuck = COM_ERR_IO;
    EXPECT_EQ(DataTransmission(0, 0), 0);
    EXPECT_EQ(com.writes().size(), 4u);
    EXPECT_TRUE(com.only({"read"}).empty());
    // One queue query per attempt: an error ends the wait at once, where a full queue would be
    // asked again until the time limit.
    EXPECT_EQ(com.only({"outq"}).size(), 4u);
}

TEST_F(ExchangeTest, WaitUntilSentReturnsWhenDrained) {
    EXPECT_EQ(WaitUntilSent(), 1);
    com.outQueueStuck = COM_ERR_IO;
    EXPECT_EQ(WaitUntilSent(), 0);
}

// ---------------------------------------------------------------- bus probe

class ProbeTest : public LinkTest {
protected:
    // A simulated meter that answers at any address and repeats the first six bytes of a function
    // 08 request with a fresh CRC, which is the echo the probe looks for.
    RegisterImage bus;
    void SetUp() override {
        LinkTest::SetUp();
        RTSFlow = 1;
        open();
    }
};

TEST_F(ProbeTest, AnEchoOfTheProbeCounts) {
    com.responder = [&](const Bytes& req) { return bus.answer(req); };
    EXPECT_EQ(Diagnose(1, 17), 1);
    // Address 0x11 is 17, function 08 with subfunction 0000 asks the device to return the data,
    // and AA 55 is the data to be returned.
    EXPECT_EQ(hex(com.writes().at(0)), hex(withCRC({0x11, 0x08, 0x00, 0x00, 0xAA, 0x55})));
    std::vector<std::string> seq;
    for (const auto& c : com.only({"flushIn", "write", "outq", "escape", "read"}))
        seq.push_back(c.op == "escape" ? (c.value == COM_CLRRTS ? "clear" : "set") : c.op);
    EXPECT_EQ(seq, (std::vector<std::string>{"flushIn", "write", "outq", "clear", "read", "set"}));
}

TEST_F(ProbeTest, ALateReplyFromTheLastAddressIsNotCredited) {
    // Address 4 answered after its probe had given up; its echo waits in the queue.
    com.pending = withCRC({0x04, 0x08, 0x00, 0x00, 0xAA, 0x55});
    com.script = {std::nullopt};
    EXPECT_EQ(Diagnose(1, 5), 0);
    // The same late echo arriving after the flush is no echo of this probe.
    com.script = {withCRC({0x04, 0x08, 0x00, 0x00, 0xAA, 0x55})};
    // This time the echo comes after the flush and has a valid CRC. Only the address, 4 instead of
    // 5, gives it away.
    EXPECT_EQ(Diagnose(1, 5), 0);
}

TEST_F(ProbeTest, OnlyAnExactEchoCounts) {
    const Bytes echo = {0x05, 0x08, 0x00, 0x00, 0xAA, 0x55};
    Bytes otherData = echo;
    otherData[5] = 0x56;
    Bytes otherFunction = echo;
    otherFunction[1] = 0x03;
    Bytes badCrc = withCRC(echo);
    // Changes the last byte of the CRC only, so the six bytes of the echo are right and the
    // checksum alone is wrong.
    badCrc[7] ^= 1;
    const std::optional<Bytes> replies[] = {withCRC(otherData), withCRC(otherFunction), badCrc,
                                            Bytes{0x05, 0x88, 0x01}, std::nullopt};
    for (const auto& r : replies) {
        com.script = {r};
        EXPECT_EQ(Diagnose(1, 5), 0);
    }
    // The same setup with the exact echo succeeds, which shows that the refusals above come from
    // the replies and not from the port.
    com.script = {withCRC(echo)};
    EXPECT_EQ(Diagnose(1, 5), 1);
    // A missing or wrong answer is a normal result when searching the bus, so the probe shows no
    // message for any of them.
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

TEST_F(ProbeTest, AQueueThatNeverDrainsGivesNoAnswer) {
    com.outQueueStuck = 1;
    // The simulated meter does answer, so an echo is waiting in the input. The result must still
    // be 0, because the probe gives up before reading when its own request has not left the queue.
    com.responder = [&](const Bytes& req) { return bus.answer(req); };
    EXPECT_EQ(Diagnose(1, 5), 0);
    EXPECT_TRUE(com.only({"read"}).empty());
    EXPECT_TRUE(com.only({"escape"}).empty());  // RTS was never released
}

}  // namespace
