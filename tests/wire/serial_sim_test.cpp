// The serial link end to end: Read, Write and the bus probe through the
// machine's termios backend ("COM1" = $KOLVDESK_COM1 = the simulator's
// pseudo-terminal), against the device simulator in RTU mode. Real time
// throughout; the receive time-outs are short so the probes stay quick.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Kolv.h"
#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "runtime/rs232/rs232.h"
#include "tests/link/telegram_expect.h"
#include "tests/support/peer.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

using namespace kolv;
using namespace kolvtest;
using kolv::test::Peer;

namespace {

// Registers of one meter as the simulator's control channel reports them.
class Registers {
public:
    Registers(Peer& sim, int unit) : sim_(sim), unit_(unit) {}
    // Fetches registers first .. first + count - 1; false when refused.
    bool fetch(int first, int count) {
        bool ok = false;
        const std::string reply =
            sim_.command("get " + std::to_string(unit_) + " " + std::to_string(first) + " " + std::to_string(count), &ok);
        if (!ok) return false;
        std::istringstream words(reply);
        int w, r = first;
        while (words >> w) values_[r++] = static_cast<uint16_t>(w);
        return r == first + count;
    }
    std::vector<uint16_t> words(int first, int count) {
        std::vector<uint16_t> v;
        if (!fetch(first, count)) return v;
        for (int r = first; r < first + count; ++r) v.push_back(values_.at(r));
        return v;
    }
    // The value of register r, fetched before.
    RegisterValue value() const {
        return [this](int r) {
            auto it = values_.find(r);
            if (it == values_.end()) {
                ADD_FAILURE() << "register " << r << " not fetched";
                return uint16_t{0};
            }
            return it->second;
        };
    }

private:
    Peer& sim_;
    int unit_;
    std::map<int, uint16_t> values_;
};

// The register words a record's bytes 26..175 stand for on the device: the
// twelve 16-bit fields in host order, every other register as its two bytes.
uint16_t recordWord(const DeviceConfig& rec, int r) {
    const int off = DeviceConfig::RegisterOffset(r);
    for (int h : HostOrderFields)
        if (h == off) return rec.get<uint16_t>(off);
    return static_cast<uint16_t>((rec.raw[off] << 8) | rec.raw[off + 1]);
}

// One simulator per test on the first port, the link at RS-485 9600 8N1.
class SerialSim : public ::testing::Test {
protected:
    // A user who confirms every error and declines every question.
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
    std::unique_ptr<Peer> sim;

    // Meter 5 on the bus at COM1, 9600 baud with RTS control (a
    // pseudo-terminal ignores it; the timing around it stays), no parity and
    // 1 stop bit, a 150 ms time-out.
    static kolv::test::Settings scenario() {
        return {.link = kolv::LinkRS485, .parity = 3, .address = 5, .timeout = 150};
    }

    void start(const Peer::Args& args) { attach(Peer::simulator(args)); }
    // The peer's pty as COM1, the link settings, the port open.
    void attach(std::unique_ptr<Peer> peer) {
        sim = std::move(peer);
        ASSERT_TRUE(sim->ready()) << sim->error();
        ASSERT_EQ(sim->kind(), "rtu");
        ASSERT_EQ(setenv("KOLVDESK_COM1", sim->ptyPath().c_str(), 1), 0);
        rt::setComBackend(nullptr);
        kolv::test::StartWith(scenario());
        kolv::test::messageLog().clear();
        ASSERT_EQ(InitInterface(CommPort), 1);
    }
    void TearDown() override {
        // CloseInterface then closes the serial port whatever the test left.
        AutoPortClose = 1;
        CommType = LinkRS485;
        CloseInterface();
        unsetenv("KOLVDESK_COM1");
    }
    // The simulator's requests as it logged them.
    std::string requests() { return sim->requestLog(); }
    // Floats in the logger of meter 5, -1 when the simulator does not say.
    int loggerValues() {
        bool ok = false;
        const std::string status = sim->command("logger 5 status", &ok);
        const std::string key = "\"values\": ";
        const size_t at = status.find(key);
        return ok && at != std::string::npos ? std::atoi(status.c_str() + at + key.size()) : -1;
    }
};

class Bus : public SerialSim {
protected:
    void SetUp() override {
        // Two logger channels, so the logger holds records from the start.
        start({"--rtu", "--unit", "5:extended", "--unit", "17:basic", "--freeze", "--seed", "11", "--set",
               "540=0x0C00", "--logger-records", "40"});
    }
};

TEST_F(Bus, EveryReadTelegramOfTheExtendedMeterDecodesItsRegisters) {
    Registers regs(*sim, 5);
    for (int t = 0; t < NumReadTelegrams; ++t) {
        if (t == ReadUnused10 || t == ReadLogBlock) continue;
        SCOPED_TRACE("telegram " + std::to_string(t));
        ASSERT_TRUE(regs.fetch(ReadStart(t) + 1, ReadCount(t)));
        fillEverything(0x5A);
        Snapshot want = expected(t, regs.value());
        if (t == ReadDevtype) {
            // "Kolt" and two characters: the extended model.
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(want["Devtype"].data())), "Kolt");
            want["Lese.raw"][DeviceConfig::OffDevType] = 1;
        }
        ASSERT_EQ(Read(Lese, t, 1), 1);
        expectSame(want, snapshot(), t);
    }
    // A logger block of the largest size, registers 1000 .. 1119.
    Log[13] = MaxLogBlock;
    Log[14] = 999;
    const std::vector<uint16_t> block = regs.words(1000, MaxLogBlock);
    ASSERT_EQ(block.size(), size_t(MaxLogBlock));
    ASSERT_EQ(Read(Lese, ReadLogBlock, 1), 1);
    for (int i = 0; i < MaxLogBlock / 2; ++i) {
        const uint32_t v = block[2 * i] | (uint32_t(block[2 * i + 1]) << 16);
        EXPECT_EQ(std::memcmp(LoggerData + 4 * i, &v, 4), 0) << "logger value " << i;
    }
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

TEST_F(Bus, BasicMeterAnswersItsTelegramsAndAFailedReadChangesNothing) {
    DeviceAddr = 17;  // picked on the toolbar's address ring, the port open
    Registers regs(*sim, 17);
    for (int t : {ReadMeasurands, ReadMinMax, ReadMeters, ReadPowerInt, ReadDevtype, ReadConfig, ReadLogStatus}) {
        SCOPED_TRACE("telegram " + std::to_string(t));
        ASSERT_TRUE(regs.fetch(ReadStart(t) + 1, ReadCount(t)));
        fillEverything(0xA5);
        const Snapshot want = expected(t, regs.value());  // basic ReadMeasurands leaves [33..35]
        ASSERT_EQ(Read(Lese, t, 1), 1);
        expectSame(want, snapshot(), t);
        if (t == ReadDevtype) {
            EXPECT_STREQ(Devtype, "Kolv");  // the first four characters
            EXPECT_EQ(Lese.DevType(), 0);
        }
    }

    // The extended block is outside the basic meter's map: exception replies,
    // four attempts, a corrupted-reply message and nothing changed.
    fillEverything(0x3C);
    const Snapshot before = snapshot();
    EXPECT_EQ(Read(Lese, ReadMeasurandsExt, 1), 0);
    expectSame(before, snapshot(), ReadMeasurandsExt);
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, 4, 0.0}}));
}

TEST_F(Bus, ConfigurationWritesLandInTheRegistersAndReadBack) {
    ASSERT_EQ(Read(Konf, ReadConfigExtMinMax, 1), 1);
    ASSERT_EQ(Konf.Address(), 5);
    Konf.setUrPrim(20000.0f);
    Konf.setUrSec(100);
    Konf.setIrPrim(1500.0f);
    Konf.setIrSec(5.0f);
    SetupInputData(Konf);
    Konf.setDescriptionText("Feeder 3, main distribution");
    Konf.setLimit1(0, 1234);
    Konf.setLimit2(1, -321);
    Konf.setLogger(static_cast<uint16_t>((Konf.Logger() & ~0x7C00u) | 0x0C00u));
    Konf.setMean_Log(0x0105);
    for (int i = 0; i < 9; ++i) Konf.MinMaxLogger()[i] = static_cast<uint8_t>(i + 1);
    const DeviceConfig sent = Konf;

    // The whole configuration: 500..540, then 541..574.
    ASSERT_EQ(Write(Konf, WriteConfig, 1, 0), 1);
    ASSERT_EQ(Write(Konf, WriteConfigExtMinMax, 1, 0), 1);
    EXPECT_EQ(std::memcmp(Konf.raw, sent.raw, DeviceConfig::Size), 0) << "Write must not touch the record";
    Registers regs(*sim, 5);
    std::vector<uint16_t> words = regs.words(500, 75);
    ASSERT_EQ(words.size(), 75u);
    for (int r = 500; r <= 574; ++r) EXPECT_EQ(words[r - 500], recordWord(sent, r)) << "register " << r;

    // Read back through the link, the ratios rebuild to what was entered.
    DeviceConfig back;
    ASSERT_EQ(Read(back, ReadConfigExtMinMax, 1), 1);
    EXPECT_EQ(std::memcmp(back.raw + 26, sent.raw + 26, 150), 0);
    RestoreInputData(back);
    EXPECT_FLOAT_EQ(back.UrPrim(), 20000.0f);
    EXPECT_EQ(back.UrSec(), 100);
    EXPECT_FLOAT_EQ(back.IrPrim(), 1500.0f);
    EXPECT_FLOAT_EQ(back.IrSec(), 5.0f);

    // The extended telegram without the min/max logger writes 541..569 only.
    Konf.setLimit1(0, 77);          // register 533, before it
    Konf.setMean_Log(0x0203);       // register 564, inside
    Konf.MinMaxLogger()[0] = 0x42;  // register 570, after it
    ASSERT_EQ(Write(Konf, WriteConfigExt, 1, 0), 1);
    words = regs.words(500, 75);
    ASSERT_EQ(words.size(), 75u);
    for (int r = 500; r <= 574; ++r)
        EXPECT_EQ(words[r - 500], recordWord(r >= 541 && r <= 569 ? Konf : sent, r)) << "register " << r;
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

TEST_F(Bus, NewAddressWrittenToTheMeterMovesItOnTheBus) {
    ASSERT_EQ(Read(Konf, ReadConfig, 1), 1);
    Konf.setAddress(9);
    ASSERT_EQ(Write(Konf, WriteConfig, 1, 0), 1);
    EXPECT_EQ(Diagnose(1, 5), 0);
    EXPECT_EQ(Diagnose(1, 9), 1);
    DeviceAddr = 9;  // picked on the toolbar's address ring, the port open
    ASSERT_EQ(Read(Lese, ReadCommSettings, 1), 1);
    EXPECT_EQ(Lese.Address(), 9);
}

TEST_F(Bus, MetersAndLoggerResetReachTheMeter) {
    for (int i = 0; i < 8; ++i) Meters[i] = 0x00010002u * (i + 1) + 0x30000u;
    ASSERT_EQ(Write(Lese, WriteMeters, 1, 0), 1);
    Registers regs(*sim, 5);
    const std::vector<uint16_t> words = regs.words(300, 16);
    ASSERT_EQ(words.size(), 16u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(words[2 * i], Meters[i] & 0xFFFF) << i;
        EXPECT_EQ(words[2 * i + 1], Meters[i] >> 16) << i;
    }

    EXPECT_GT(loggerValues(), 0);  // records from the start
    for (int i = 0; i < DeviceConfig::Size; ++i) Konf.raw[i] = 0xFF;  // the record plays no part
    ASSERT_EQ(Write(Konf, WriteLoggerReset, 1, 0), 1);
    EXPECT_EQ(loggerValues(), 0);
}

TEST_F(Bus, ProbeFindsTheMetersAt5And17AndNothingElse) {
    RecTimeout = 60;
    ASSERT_EQ(InitInterface(CommPort), 1);
    std::set<int> found;
    for (int a = 1; a <= 20; ++a)
        if (Diagnose(CommPort, a)) found.insert(a);
    EXPECT_EQ(found, (std::set<int>{5, 17}));
}

// RS-232: a single meter, every request to address 0xFF.
class PointToPoint : public SerialSim {
protected:
    void SetUp() override { start({"--rtu", "--unit", "5", "--freeze", "--seed", "3"}); }
};

TEST_F(PointToPoint, EveryRequestGoesToAddress255) {
    CloseInterface();
    kolv::test::Settings s = scenario();
    s.link = LinkRS232;  // the bus address 5 is not used on RS-232
    kolv::test::StartWith(s);
    ASSERT_EQ(InitInterface(CommPort), 1) << "status " << status;
    Registers regs(*sim, 5);
    ASSERT_TRUE(sim->clearLog());
    for (int t : {ReadMeasurands, ReadDeviceInfo, ReadConfig}) {
        SCOPED_TRACE("telegram " + std::to_string(t));
        ASSERT_TRUE(regs.fetch(ReadStart(t) + 1, ReadCount(t)));
        fillEverything(0x11);
        const Snapshot want = expected(t, regs.value());
        ASSERT_EQ(Read(Lese, t, 1), 1);
        expectSame(want, snapshot(), t);
    }
    Konf = Lese;
    Konf.setDisplay(static_cast<uint8_t>(Konf.Display() ^ 0x01));
    ASSERT_EQ(Write(Konf, WriteDisplay, 1, 0), 1);
    ASSERT_EQ(regs.words(537, 1).at(0) >> 8, Konf.Display());

    const std::string log = requests();
    EXPECT_EQ(log.find("\"unit\": 5"), std::string::npos) << log;
    size_t n = 0;
    for (size_t p = log.find("\"unit\": 255"); p != std::string::npos; p = log.find("\"unit\": 255", p + 1)) ++n;
    EXPECT_EQ(n, 4u) << log;
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

TEST_F(PointToPoint, PortLeftOpenIsReopenedWhenTheLinkTypeChanges) {
    // The port stays open between the steps, as with AutoPortClose off.
    AutoPortClose = 0;
    for (int type : {LinkRS232, LinkRS485, LinkRS232}) {
        SCOPED_TRACE(type == LinkRS232 ? "RS-232" : "RS-485");
        CommType = type;  // changed on the interface page, the port open
        ASSERT_EQ(InitInterface(CommPort), 1);
        ASSERT_EQ(CommPortOpen, 1);
        ASSERT_EQ(Read(Lese, ReadDevStatus, 1), 1);
        CloseInterface();
    }
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

// A meter that answers only after the receive time-out.
class LateMeter : public SerialSim {
protected:
    static constexpr double kReplyDelay = 0.3;
    void SetUp() override {
        start({"--rtu", "--unit", "5", "--freeze", "--reply-delay", std::to_string(kReplyDelay)});
        RecTimeout = 200;
        ASSERT_EQ(InitInterface(CommPort), 1);  // the new time-out
    }
};

TEST_F(LateMeter, LateEchoIsNotCreditedToTheNextAddress) {
    EXPECT_EQ(Diagnose(CommPort, 5), 0);  // too late for its own probe
    EXPECT_EQ(Diagnose(CommPort, 6), 0);
    // The echo from 5 arrived while 6 was probed, and was turned down.
    EXPECT_EQ(RecBuffer[0], 5);
    EXPECT_EQ(RecBuffer[1], 0x08);
    EXPECT_EQ(Diagnose(CommPort, 7), 0);
}

TEST_F(LateMeter, StaleEchoInTheQueueIsFlushedBeforeTheNextProbe) {
    EXPECT_EQ(Diagnose(CommPort, 5), 0);
    // Let the late echo arrive and wait in the input queue (the meter has
    // written it), then silence the meter: the stale echo matches the next
    // probe of 5 byte for byte.
    for (int i = 0; i < 1000 && sim->command("unsent") != "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool ok = false;
    sim->command("silent 5 on", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Diagnose(CommPort, 5), 0);
    sim->command("silent 5 off", &ok);
    ASSERT_TRUE(ok);
    // Given the time, the meter does answer.
    CloseInterface();
    RecTimeout = 600;
    ASSERT_EQ(InitInterface(CommPort), 1);
    EXPECT_EQ(Diagnose(CommPort, 5), 1);
}

// Two meters that both answer only after the receive time-out.
class SlowBus : public SerialSim {
protected:
    void SetUp() override {
        start({"--rtu", "--unit", "5", "--unit", "17", "--freeze", "--reply-delay", "0.3"});
        RecTimeout = 200;
        ASSERT_EQ(InitInterface(CommPort), 1);  // the new time-out
    }
};

TEST_F(SlowBus, ALateReplyFromOneMeterIsNotTakenForTheNext) {
    // Meter 5 answers the retry's request with the first reply; the retry's
    // own reply is still on its way when meter 17 is asked the same thing.
    ASSERT_TRUE(sim->setFloat(5, 100, 111.0f));
    ASSERT_TRUE(sim->setFloat(17, 100, 222.0f));
    DeviceAddr = 5;  // picked on the toolbar's address ring, the port open
    ASSERT_EQ(Read(Lese, ReadMeasurands, 0), 1);
    EXPECT_EQ(Measurands[0], 111.0f);
    DeviceAddr = 17;
    Measurands[0] = 0.0f;
    if (Read(Lese, ReadMeasurands, 0)) {
        EXPECT_EQ(Measurands[0], 222.0f) << "meter 5's reply taken for meter 17";
    } else {
        EXPECT_EQ(Measurands[0], 0.0f);  // or nothing at all
    }
}

// Scripted faults on the line (tools/peers/faultpeer.py): register r holds r.
class FaultLine : public SerialSim {
protected:
    void SetUp() override {
        attach(Peer::faultPeer({"--rtu"}));
        RecTimeout = 200;
        ASSERT_EQ(InitInterface(CommPort), 1);  // the new time-out
    }
};

TEST_F(FaultLine, RetriesOnTheRealPort) {
    const struct {
        const char* fault;  // control command; its settings stay until changed, so each names its count
        int result;
        int requests;
        std::vector<kolv::test::MessageCall> messages;
    } cases[] = {
        {"fault normal count=100", 1, 1, {}},
        {"fault badcrc count=1", 1, 2, {}},
        {"fault badcrc count=100", 0, 4, {{"Error", 0, 4, 0.0}}},
        {"fault split segments=3 gap=0.05 count=100", 1, 1, {}},  // one reply in three pieces
        {"fault short count=2", 1, 3, {}},
        {"fault exception count=1", 1, 2, {}},
        {"fault wrongunit count=1", 1, 2, {}},
        {"fault silent count=100", 0, 4, {{"Error", 0, 2, 0.0}}},
        {"fault late delay=0.3 count=1", 1, 2, {}},  // the retry gets the late reply, same content
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        bool ok = false;
        sim->command(c.fault, &ok);
        ASSERT_TRUE(ok);
        kolv::test::messageLog().clear();
        DevStatus = 0;
        EXPECT_EQ(Read(Lese, ReadDevStatus, 1), c.result);
        EXPECT_EQ(DevStatus, c.result ? 400 : 0);
        // The peer counts a request when it reads it; a retry sent while it was
        // still answering late may wait in the line a moment after Read returns.
        const std::string want = std::to_string(c.requests);
        for (int i = 0; i < 150 && sim->command("requests") != want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a stray reply lands, an extra request shows
        EXPECT_EQ(sim->command("requests"), want);
        EXPECT_EQ(kolv::test::messageLog(), c.messages);
    }
}

TEST_F(FaultLine, ProbeTakesNoEchoFromAnotherUnit) {
    bool ok = false;
    sim->command("fault wrongunit", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Diagnose(CommPort, 5), 0);
    EXPECT_EQ(RecBuffer[0], 6);  // the reply came, from unit 6
    sim->command("fault normal", &ok);
    EXPECT_EQ(Diagnose(CommPort, 5), 1);
}

}  // namespace
