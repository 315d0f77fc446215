// Read and Write against a device whose every register value is known: each
// telegram lands in its destination with its conversion and nothing else
// changes; each write puts exactly its fields into the registers.

#include <cmath>
#include <functional>

#include "link/TCP_Komm.h"
#include "link_fixture.h"
#include "telegram_expect.h"
#include "tests/support/messages.h"

using namespace kolv;
using namespace kolvtest;

namespace {

// The register-map device: register r holds r * 7 + 0x1234 unless set.
class TelegramTest : public LinkTest {
protected:
    // Register values as the device holds them. Requests are answered from this image at the
    // moment they arrive, so a test may set device.regs at any point before its Read.
    RegisterImage device;
    // The responder captures this and must be set before a test sends anything. The fill comes
    // last, so a byte that still reads 0xA5 in a test was not written since.
    void SetUp() override {
        LinkTest::SetUp();
        device.address = 5;
        com.responder = [this](const Bytes& req) { return device.answer(req); };
        open();
        fillEverything(0xA5);
    }
    // A 32-bit value lies in two registers, low word first. With 0x0000 in register 100 and 0x3F80
    // in 101 the result is 0x3F800000, the bits of 1.0f.
    uint32_t reg32(int r) const { return device.get(r) | (static_cast<uint32_t>(device.get(r + 1)) << 16); }
};

TEST_F(TelegramTest, EveryReadTelegramLandsInItsDestinationOnly) {
    for (int t = 0; t < NumReadTelegrams; ++t) {
        // Telegram ten is refused, and the logger block takes its start and length from Log[14]
        // and Log[13] instead of the tables; both have tests of their own.
        if (t == ReadUnused10 || t == ReadLogBlock) continue;
        // Filled afresh for each telegram, so that data left by the previous one cannot hide a
        // missing or a stray write. The expectation is built before Read changes the destinations.
        fillEverything(0xA5);
        const Snapshot want = expected(t, [this](int r) { return device.get(r); });
        // Without this the count of one write below would include the requests of earlier rounds.
        com.calls.clear();
        ASSERT_EQ(Read(Lese, t, 1), 1) << t;
        ASSERT_EQ(com.writes().size(), 1u);
        // The request asked for the telegram's own block.
        const Bytes req = com.writes()[0];
        // A read request is address, function, start and count, then the CRC. Start and count are
        // sent high byte first, hence bytes 2 and 3 for the start, 4 and 5 for the count.
        EXPECT_EQ(((req[2] << 8) | req[3]), ReadStart(t)) << t;
        EXPECT_EQ(((req[4] << 8) | req[5]), ReadCount(t)) << t;
        expectSame(want, snapshot(), t);
    }
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

// Bytes within a register arrive high first, while the two registers of a float arrive low word
// first. Both must be turned for 1.0; the 16-bit harmonic needs just the byte swap: 01 F4 becomes
// 500.
TEST_F(TelegramTest, ByteOrderOfTheEdgeValues) {
    device.regs[100] = 0x0000;  // 00 00 3F 80 = 1.0
    device.regs[101] = 0x3F80;
    device.regs[600] = 0x01F4;  // 500
    ASSERT_EQ(Read(Lese, ReadMeasurands, 1), 1);
    EXPECT_EQ(Measurands[0], 1.0f);
    ASSERT_EQ(Read(Lese, ReadHarmU, 1), 1);
    EXPECT_EQ(Harm_U[0], 500);
}

// The basic and the extended telegram share the array Measurands. The basic one must stop short of
// index 33, or it would overwrite the three values set here.
TEST_F(TelegramTest, BasicMeasurandsLeaveTheExtendedOnesAlone) {
    Measurands[33] = 11.0f;
    Measurands[34] = 12.0f;
    Measurands[35] = 13.0f;
    ASSERT_EQ(Read(Lese, ReadMeasurands, 0), 1);
    EXPECT_EQ(Measurands[33], 11.0f);
    EXPECT_EQ(Measurands[34], 12.0f);
    EXPECT_EQ(Measurands[35], 13.0f);
    ASSERT_EQ(Read(Lese, ReadMeasurandsExt, 0), 1);
    EXPECT_NE(std::memcmp(&Measurands[35], "\xA5\xA5\xA5\xA5", 4), 0);
    // Measurand 35 starts at register 100 + 2 * 35 = 170. By the device's rule that register holds
    // 0x16DA and 171 holds 0x16E1, so the bits are 0x16E116DA. They are compared as bytes, without
    // going through float comparison.
    const uint32_t bits = reg32(170);
    EXPECT_EQ(std::memcmp(&Measurands[35], &bits, 4), 0);
}

TEST_F(TelegramTest, AFailedReadChangesNothing) {
    const Snapshot before = snapshot();
    com.responder = nullptr;
    // Function 0x83 is 0x03 with the top bit set, the Modbus form of an exception reply. It is
    // much shorter than the data reply the read waits for.
    const std::optional<Bytes> shortReply = Bytes{0x05, 0x83, 0x02, 0x00, 0x00};
    for (int t = 0; t < NumReadTelegrams; ++t) {
        if (t == ReadUnused10 || t == ReadLogBlock) continue;
        // The script is set anew for each telegram, one entry for each of the four tries,
        // alternating between silence and the exception reply.
        com.script = {std::nullopt, shortReply, std::nullopt, shortReply};
        EXPECT_EQ(Read(Lese, t, 0), 0) << t;
    }
    // One comparison after the loop is enough, because a change made by any of the telegrams would
    // still be there. The last argument 0 of Read above is why the message log stays empty.
    expectSame(before, snapshot(), -1);
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

TEST_F(TelegramTest, AReplyWithAnotherByteCountChangesNothing) {
    // Right length (21 bytes, as ReadMeters expects) and CRC, but byte count 6.
    Bytes reply = {0x05, 0x03, 0x06};
    // 3 header bytes, 16 data bytes and the 2 of the CRC make the 21 expected. Length and checksum
    // therefore pass, and the byte count of 6 where 16 data bytes follow is the one thing left to
    // refuse.
    reply.insert(reply.end(), 16, 0x11);
    const Bytes bad = withCRC(reply);
    const Snapshot before = snapshot();
    com.responder = nullptr;
    com.script = {bad, bad, bad, bad};
    EXPECT_EQ(Read(Lese, ReadMeters, 1), 0);
    expectSame(before, snapshot(), ReadMeters);
    // Four bad replies lead to one message, posted after the last try and not once per try.
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, 4, 0.0}}));
}

TEST_F(TelegramTest, TelegramTenAndUnknownNumbersAreRefused) {
    // The refusal comes before anything is sent, and it posts no message even though the message
    // argument is 1.
    for (int t : {int(ReadUnused10), -1, NumReadTelegrams, 1000}) EXPECT_EQ(Read(Lese, t, 1), 0) << t;
    for (int t : {-1, NumWriteTelegrams}) EXPECT_EQ(Write(Lese, t, 1, 0), 0) << t;
    EXPECT_TRUE(com.writes().empty());
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

// The type is recognised from registers 410 and 411, two characters each with the high byte first:
// 0x4B6F is "Ko", 0x6C74 is "lt". Case matters, and register 412 has no influence on the result.
TEST_F(TelegramTest, Devtype) {
    const struct {
        uint16_t r410, r411, r412;
        int devType;
        const char* code;
    } cases[] = {
        {0x4B6F, 0x6C74, 0x3230, 1, "Kolt"},  // "Kolt20"
        {0x4B6F, 0x6C74, 0x0000, 1, "Kolt"},
        {0x4B6F, 0x6C78, 0x3230, 0, "Kolx"},
        {0x6B6F, 0x6C74, 0x3230, 0, "kolt"},
    };
    for (const auto& c : cases) {
        device.regs[410] = c.r410;
        device.regs[411] = c.r411;
        device.regs[412] = c.r412;
        // 7 is neither of the expected results, so both 1 and 0 show that the read really set the
        // type.
        Lese.setDevType(7);
        ASSERT_EQ(Read(Lese, ReadDevtype, 1), 1);
        EXPECT_EQ(Lese.DevType(), c.devType) << c.code;
        EXPECT_STREQ(Devtype, c.code);
        // The string ends after four characters, so index 4 holds the terminator, while index 5
        // still takes the low byte of register 412, '0' for 0x3230.
        EXPECT_EQ(Devtype[5], static_cast<char>(c.r412 & 0xFF));
    }
}

// Register 537 is a pair of separate bytes, so it stays in wire order: 0x84 goes to raw[100] and
// 0x13 to raw[101]. Registers 540 and 502 are 16-bit numbers and are converted to host order.
TEST_F(TelegramTest, ReadConfigKeepsRegister537AndConvertsTheLogger) {
    device.regs[537] = 0x8413;
    device.regs[540] = 0x7C02;
    device.regs[502] = 0x0190;  // 400
    ASSERT_EQ(Read(Lese, ReadConfig, 1), 1);
    EXPECT_EQ(Lese.raw[100], 0x84);
    EXPECT_EQ(Lese.raw[101], 0x13);
    EXPECT_EQ(Lese.Display(), 0x84);
    EXPECT_EQ(Lese.System(), 0x13);
    EXPECT_EQ(Lese.Logger(), 0x7C02);
    EXPECT_EQ(Lese.RatioMant(0), 400);
}

// Register 538 carries the image in its high byte and digital output 0 in its low byte. This
// telegram takes 0x06 and must drop 0x77, so that the output set by the program stays 0x42.
TEST_F(TelegramTest, ReadDisplayLeavesDigoutAlone) {
    Lese.setDigout(0, 0x42);
    device.regs[537] = 0x0F03;
    device.regs[538] = 0x0677;
    ASSERT_EQ(Read(Lese, ReadDisplay, 1), 1);
    EXPECT_EQ(Lese.Display(), 0x0F);
    EXPECT_EQ(Lese.System(), 0x03);
    EXPECT_EQ(Lese.Image(), 0x06);
    EXPECT_EQ(Lese.Digout(0), 0x42);
}

TEST_F(TelegramTest, LoggerBlock) {
    Log[13] = 120;
    Log[14] = 0x1000;
    ASSERT_EQ(Read(Lese, ReadLogBlock, 1), 1);
    // The start 0x1000 comes from Log[14] and the count 0x78 = 120 registers from Log[13].
    EXPECT_EQ(hex(com.writes().back()), hex(withCRC({0x05, 0x03, 0x10, 0x00, 0x00, 0x78})));
    for (int i = 0; i < 60; ++i) {
        // The address on the wire is one below the register number, so a request from 0x1000
        // delivers register 0x1001 first. 60 values of two registers make up the 120 requested.
        const uint32_t want = reg32(0x1001 + 2 * i);
        EXPECT_EQ(std::memcmp(LoggerData + 4 * i, &want, 4), 0) << i;
    }
    EXPECT_EQ(LoggerData[240], 0xA5);  // beyond the block
}

TEST_F(TelegramTest, ALoggerBlockOutsideItsLimitSendsNothing) {
    const Snapshot before = snapshot();
    // 120 is the length that passes above; 121 is the first beyond it. 128 registers would be 256
    // bytes, more than a one-byte count can carry, 256 has a zero low byte, and 0 asks for
    // nothing.
    for (uint16_t len : {121, 128, 255, 256, 0xFFFF, 0}) {
        Log[13] = len;
        Log[14] = 0x1000;
        EXPECT_EQ(Read(Lese, ReadLogBlock, 1), 0) << len;
    }
    EXPECT_TRUE(com.writes().empty());
    // The loop changed Log itself, so both entries are put back from the snapshot before
    // comparing. Elements 13 and 14 of two bytes each lie at bytes 26 to 29, low byte first.
    Log[13] = before.at("Log")[26] | (before.at("Log")[27] << 8);
    Log[14] = before.at("Log")[28] | (before.at("Log")[29] << 8);
    expectSame(before, snapshot(), ReadLogBlock);
}

// ---------------------------------------------------------------- writes

class WriteTest : public TelegramTest {
protected:
    void SetUp() override {
        TelegramTest::SetUp();
        // The step of 3 gives neighbouring bytes different values, and none repeats within 256
        // bytes, so swapped or shifted fields show up.
        for (int i = 0; i < DeviceConfig::Size; ++i) Konf.raw[i] = static_cast<uint8_t>(i * 3 + 1);
        for (int r = 1; r < 1000; ++r) device.regs[r] = 0xDEAD;
    }
    // Registers first..last must hold the record's mirror; all others keep 0xDEAD.
    void expectRegisters(int first, int last) {
        // Registers whose field the record keeps as a 16-bit number in host order. The others are
        // byte pairs already in wire order, so their first byte is the register's high byte.
        const int hostRegs[] = {500, 501, 502, 503, 504, 505, 533, 534, 535, 536, 540, 564};
        for (int r = 1; r < 1000; ++r) {
            const uint16_t got = device.get(r);
            if (r < first || r > last) {
                EXPECT_EQ(got, 0xDEAD) << "register " << r;
                continue;
            }
            const int off = DeviceConfig::RegisterOffset(r);
            uint16_t want = (Konf.raw[off] << 8) | Konf.raw[off + 1];
            if (std::find(std::begin(hostRegs), std::end(hostRegs), r) != std::end(hostRegs))
                std::memcpy(&want, Konf.raw + off, 2);
            EXPECT_EQ(got, want) << "register " << r;
        }
    }
};

TEST_F(WriteTest, ConfigurationBlocksPutExactlyTheRecordsFields) {
    const struct {
        int telegram, first, last;
    } cases[] = {{WriteConfig, 500, 540}, {WriteConfigExt, 541, 569}, {WriteConfigExtMinMax, 541, 574}};
    for (const auto& c : cases) {
        // The two extended blocks both start at 541, so without a new fill the second could pass
        // on registers written by the first.
        for (int r = 1; r < 1000; ++r) device.regs[r] = 0xDEAD;
        const Bytes konf(Konf.raw, Konf.raw + DeviceConfig::Size);
        ASSERT_EQ(Write(Konf, c.telegram, 1, 0), 1);
        expectRegisters(c.first, c.last);
        EXPECT_EQ(Bytes(Konf.raw, Konf.raw + DeviceConfig::Size), konf) << "the record is not converted";
    }
}

// If Write converted the record in place, the second sending would swap the bytes back and differ
// from the first.
TEST_F(WriteTest, SendingTwiceSendsIdenticalBytes) {
    ASSERT_EQ(Write(Konf, WriteConfig, 1, 0), 1);
    ASSERT_EQ(Write(Konf, WriteConfig, 1, 0), 1);
    ASSERT_EQ(Write(Konf, WriteConfigExtMinMax, 1, 0), 1);
    ASSERT_EQ(Write(Konf, WriteConfigExtMinMax, 1, 0), 1);
    auto w = com.writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0], w[1]);
    EXPECT_EQ(w[2], w[3]);
}

TEST_F(WriteTest, DataModelWrites) {
    ResetMinMax[0] = 0xBEEF;
    ResetMinMax[1] = 0x0102;
    ResetMinMax[2] = 0x0304;
    ResetMeter = 0x00FF;
    DevStatus = 0x8001;
    // Adding up to 7 to 0x3344 never carries into the high word, so 0x1122 is expected for each
    // meter.
    for (int i = 0; i < 8; ++i) Meters[i] = 0x11223344u + i;
    Lese.setDisplay(0x5A);
    Lese.setSystem(0x83);
    Lese.setImage(3);
    Lese.setDigout(0, 0x41);
    Lese.setDigout(1, 0x80);
    Lese.setEnergyControl(0x4F);

    ASSERT_EQ(Write(Lese, WriteResetMinMax, 1, 0), 1);
    ASSERT_EQ(Write(Lese, WriteResetMean, 1, 0), 1);
    ASSERT_EQ(Write(Lese, WriteResetMeter, 1, 0), 1);
    ASSERT_EQ(Write(Lese, WriteDevStatus, 1, 0), 1);
    ASSERT_EQ(Write(Lese, WriteMeters, 1, 0), 1);
    ASSERT_EQ(Write(Lese, WriteDisplay, 1, 0), 1);
    ASSERT_EQ(Write(Lese, WriteOutputs, 1, 0), 1);
    EXPECT_EQ(device.get(430), 0xBEEF);
    EXPECT_EQ(device.get(431), 0x0102);
    EXPECT_EQ(device.get(432), 0x0304);
    EXPECT_EQ(device.get(420), 0x00FF);
    EXPECT_EQ(device.get(400), 0x8001);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(device.get(300 + 2 * i), 0x3344 + i);  // low word first
        EXPECT_EQ(device.get(301 + 2 * i), 0x1122);
    }
    // Each of these registers packs two byte fields, the first in the high byte: display and
    // system, image and output 0, output 1 and energy control.
    EXPECT_EQ(device.get(537), 0x5A83);
    EXPECT_EQ(device.get(538), 0x0341);
    EXPECT_EQ(device.get(539), 0x804F);
}

TEST_F(WriteTest, LoggerResetAndRestartSendTheirConstants) {
    // With the record full of 0xFF, the 0x0003 sent cannot have come from it.
    for (int i = 0; i < DeviceConfig::Size; ++i) Konf.raw[i] = 0xFF;
    ASSERT_EQ(Write(Konf, WriteLoggerReset, 1, 0), 1);
    // Function 0x10 writes address 0x03C9 = 969, which is register 970: one register, two bytes,
    // value 3. The restart goes to the same register with value 2.
    EXPECT_EQ(hex(com.writes().back()), hex(withCRC({0x05, 0x10, 0x03, 0xC9, 0x00, 0x01, 0x02, 0x00, 0x03})));
    EXPECT_EQ(device.get(970), 0x0003);
    ASSERT_EQ(Write(Konf, WriteRestartInterval, 1, 0), 1);
    EXPECT_EQ(device.get(970), 0x0002);
}

TEST_F(WriteTest, ABroadcastReturnsOnceSent) {
    ASSERT_EQ(Write(Lese, WriteRestartInterval, 1, 1), 1);
    // A broadcast goes to address 0, which no Modbus device answers. Waiting for a reply would run
    // into a failure, so the link must not be read at all.
    EXPECT_EQ(com.writes().back()[0], 0x00);
    EXPECT_TRUE(com.only({"read"}).empty());
}

TEST_F(WriteTest, AnUnansweredWriteFails) {
    com.responder = nullptr;
    EXPECT_EQ(Write(Konf, WriteConfig, 1, 0), 0);
    // The request goes out four times before the write gives up with a single message.
    EXPECT_EQ(com.writes().size(), 4u);
    EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 0, 2, 0.0}}));
}

TEST_F(TelegramTest, ARequestStartedWhileAnotherIsPendingSendsNothing) {
    int inner = -1;
    auto answer = com.responder;
    com.responder = [&](const Bytes& req) {
        // The responder runs while the outer request is still waiting, which makes these calls
        // nested. The sum tells the two apart: 1 means the read got through, 10 the write, 0
        // neither. The test on inner keeps later requests from nesting again.
        if (inner == -1) inner = Read(Lese, ReadDevStatus, 1) + 10 * Write(Lese, WriteLoggerReset, 1, 0);
        return answer(req);
    };
    ASSERT_EQ(Read(Lese, ReadMeasurands, 1), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(com.writes().size(), 1u);
    EXPECT_EQ(Read(Lese, ReadDevStatus, 1), 1);  // and the link is free again
}

TEST_F(TelegramTest, NetworkLinksGoThroughTheTcpTransport) {
    // SetUp has opened the serial link, which must be closed before another kind of link is
    // started.
    CloseInterface();
    for (int link : {LinkGateway, LinkOstrabox}) {
        startOn(link);
        const Snapshot before = snapshot();
        // The expected value is what the TCP transport itself returns, so the test fixes the route
        // and not a particular result.
        EXPECT_EQ(Read(Lese, ReadMeasurands, 1), TCPDataTransmission(1, 0));
        EXPECT_EQ(Write(Lese, WriteLoggerReset, 1, 0), 0);
        expectSame(before, snapshot(), ReadMeasurands);
    }
    EXPECT_TRUE(com.writes().empty());
}

TEST(Buff, ConvertsInPlace) {
    unsigned char a[4] = {0x00, 0x00, 0x3F, 0x80};
    // Swaps the bytes inside each 16-bit word and leaves the word order: 00 00 3F 80 becomes 00 00
    // 80 3F, which is 1.0f on a little-endian host. Applied twice it restores the input.
    Buff(a, 4);
    float f;
    std::memcpy(&f, a, 4);
    EXPECT_EQ(f, 1.0f);
    Buff(a, 4);
    EXPECT_EQ(hex(Bytes(a, a + 4)), "00003f80");
    unsigned char b[2] = {0x01, 0xF4};
    Buff(b, 2);
    uint16_t v;
    std::memcpy(&v, b, 2);
    EXPECT_EQ(v, 500);
}

TEST(Tables, EveryDestinationHoldsItsBlock) {
    // A read never writes beyond its destination: the largest blocks fit.
    EXPECT_LE(2 * ReadCount(ReadMeasurandsExt), int(sizeof Measurands));
    EXPECT_LE(2 * ReadCount(ReadMinMaxExt), int(sizeof MinMax));
    EXPECT_LE(2 * ReadCount(ReadPowerIntExt), int(sizeof PowerInt));
    EXPECT_LE(2 * MaxLogBlock, int(sizeof LoggerData));
    // The 5 extra bytes of a reply are address, function, byte count and the two of the CRC.
    EXPECT_LE(2 * MaxLogBlock + 5, LinkBufferSize);
    EXPECT_EQ(2 * ReadCount(ReadConfigExtMinMax), DeviceConfig::Size - DeviceConfig::OffRegisters);
    for (int t = 0; t < NumWriteTelegrams; ++t) {
        // Entry 3 is the register count, 4 the byte count, 5 the frame length without CRC. Seven
        // bytes precede the data, so the logger reset with one register has 2 and 9.
        EXPECT_EQ(Stel[t][4], 2 * Stel[t][3]) << t;
        EXPECT_EQ(Stel[t][5], 7 + Stel[t][4]) << t;
    }
}

}  // namespace
