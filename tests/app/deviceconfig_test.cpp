// The device configuration record: layout, defaults, wiring class and the
// transformer ratios in the device's mantissa / exponent form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/Kolv.h"
#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "tests/runtime/test_util.h"
#include "tests/support/settings.h"

using namespace kolv;

namespace {

// Writes through the setters and reads raw bytes, which pins both offset and byte order. Values
// are stored low byte first: 1.0f is 0x3F800000, so its top byte 0x3F lands in raw[3], and 0x0102
// puts 0x02 before 0x01.
TEST(DeviceConfigLayout, FieldsSitAtTheirOffsets) {
    DeviceConfig r;
    r.setUrPrim(1.0f);
    EXPECT_EQ(r.raw[3], 0x3F);
    r.setIrSec(2.0f);
    EXPECT_EQ(r.raw[13], 0x40);
    r.setRatedU(0x0102);
    EXPECT_EQ(r.raw[24], 0x02);
    EXPECT_EQ(r.raw[25], 0x01);
    r.setRatioMant(3, 0x0506);
    EXPECT_EQ(r.raw[36], 0x06);
    r.setRatioExp(3, -2);
    // Exponents are signed single bytes, so -2 is stored as 0xFE.
    EXPECT_EQ(r.raw[41], 0xFE);
    r.setLogger(0xABCD);
    EXPECT_EQ(r.raw[106], 0xCD);
    r.setMean_Log(0x0102);
    EXPECT_EQ(r.raw[154], 0x02);
    r.MinMaxLogger()[9] = 0x77;
    EXPECT_EQ(r.raw[175], 0x77);
    // The expected offsets fit two bytes per register counted from register 500: register 540
    // gives 26 + 2 * 40 = 106, the byte where setLogger put its low half above.
    EXPECT_EQ(DeviceConfig::RegisterOffset(500), 26);
    EXPECT_EQ(DeviceConfig::RegisterOffset(537), DeviceConfig::OffDisplay);
    EXPECT_EQ(DeviceConfig::RegisterOffset(540), DeviceConfig::OffLogger);
    EXPECT_EQ(DeviceConfig::RegisterOffset(541), DeviceConfig::OffFreq);
    EXPECT_EQ(DeviceConfig::RegisterOffset(564), DeviceConfig::OffMean_Log);
    EXPECT_EQ(DeviceConfig::RegisterOffset(574) + 2, DeviceConfig::Size);
    EXPECT_EQ(DeviceConfig::RegisterOffset(509), DeviceConfig::OffDescription);
    EXPECT_EQ(DeviceConfig::RegisterOffset(553), DeviceConfig::OffUser);
}

// The field holds at most 47 characters and a closing NUL. Reading has to stop at 47 even without
// a NUL, and writing 60 characters must cut the text and leave the next field, Limit1, alone.
TEST(DeviceConfigLayout, DescriptionIsBoundedToItsField) {
    DeviceConfig r;
    std::memset(r.raw, 'x', DeviceConfig::Size);  // no NUL anywhere, as from a device
    EXPECT_EQ(r.DescriptionText(), std::string(47, 'x'));
    r.setDescriptionText(std::string(60, 'y'));
    EXPECT_EQ(r.DescriptionText(), std::string(47, 'y'));
    EXPECT_EQ(r.raw[DeviceConfig::OffDescription + 47], 0);
    EXPECT_EQ(r.raw[DeviceConfig::OffLimit1], 'x');
    r.setDescriptionText("Feeder 2\nHall");
    EXPECT_EQ(r.DescriptionText(), "Feeder 2\nHall");
    // The new text has 13 characters, so byte 20 held a 'y' from the previous one: a shorter text
    // clears what the longer one left.
    EXPECT_EQ(r.raw[DeviceConfig::OffDescription + 20], 0);
}

// ---------------------------------------------------------------- ratios

struct RatioCase {
    const char* what;
    // Also the index passed to RatioMant and RatioExp.
    int field;  // 0 UrPrim, 1 UrSec, 2 IrPrim, 3 IrSec
    float value;
    int mant, exp;
    // Can differ from value, because the mantissa keeps only a few digits.
    float restored;
};

// UrSec is a 16-bit integer in the record, hence the cast. It is defined only for values that fit,
// so field 1 must not be given infinities or huge numbers here.
void setRatio(DeviceConfig& r, int field, float v) {
    switch (field) {
        case 0: r.setUrPrim(v); break;
        case 1: r.setUrSec(static_cast<uint16_t>(v)); break;
        case 2: r.setIrPrim(v); break;
        case 3: r.setIrSec(v); break;
    }
}
float ratio(const DeviceConfig& r, int field) {
    switch (field) {
        case 0: return r.UrPrim();
        case 1: return r.UrSec();
        case 2: return r.IrPrim();
        default: return r.IrSec();
    }
}

// A ratio is mantissa * 10^exponent: 20000 becomes 200 and 2. Digits that do not fit are dropped,
// so 123456 becomes 123 and 3 and comes back as 123000. UrSec is not scaled: 65000 goes into the
// signed mantissa as -536 and is read back unsigned. The two currents scale differently, 0.5 being
// 50 and -2 for IrPrim but 500 and -3 for IrSec, which changes to hundredths from 0.999 on.
const RatioCase ratioCases[] = {
    {"UrPrim 400", 0, 400.0f, 400, 0, 400.0f},
    {"UrPrim 20000", 0, 20000.0f, 200, 2, 20000.0f},
    {"UrPrim 999.6 rounds up to 1000", 0, 999.6f, 1000, 0, 1000.0f},
    {"UrPrim 123456", 0, 123456.0f, 123, 3, 123000.0f},
    {"UrSec 400", 1, 400.0f, 400, 0, 400.0f},
    {"UrSec 65000", 1, 65000.0f, static_cast<int16_t>(65000), 0, 65000.0f},
    {"IrPrim 1500", 2, 1500.0f, 150, 1, 1500.0f},
    {"IrPrim 5", 2, 5.0f, 500, -2, 5.0f},
    {"IrPrim 0.5", 2, 0.5f, 50, -2, 0.5f},
    {"IrSec 1.0", 3, 1.0f, 100, -2, 1.0f},
    {"IrSec 5.0", 3, 5.0f, 500, -2, 5.0f},
    {"IrSec 0.998", 3, 0.998f, 998, -3, 0.998f},
    {"IrSec 0.999 already counts", 3, 0.999f, 100, -2, 1.0f},
    {"IrSec 0.5", 3, 0.5f, 500, -3, 0.5f},
};

class RatioTest : public ::testing::TestWithParam<RatioCase> {};

TEST_P(RatioTest, SetupThenRestore) {
    const RatioCase& c = GetParam();
    DeviceConfig r;
    setRatio(r, c.field, c.value);
    SetupInputData(r);
    // The stored form is checked before restoring, so that two errors cancelling each other in the
    // round trip still show.
    EXPECT_EQ(r.RatioMant(c.field), c.mant);
    EXPECT_EQ(r.RatioExp(c.field), c.exp);
    RestoreInputData(r);
    EXPECT_FLOAT_EQ(ratio(r, c.field), c.restored);
}

// Named by index because the descriptions contain spaces and dots, which test names do not allow.
INSTANTIATE_TEST_SUITE_P(Config, RatioTest, ::testing::ValuesIn(ratioCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The floors are 0 for both voltages, -2 for IrPrim and -3 for IrSec. So 400 with -1 stays 400,
// and 150 with -5 is read as 150 / 100 = 1.5.
TEST(Ratios, ExponentsBelowTheirFloorCountAsTheFloor) {
    DeviceConfig r;
    r.setRatioMant(0, 400);
    r.setRatioExp(0, -1);
    r.setRatioMant(1, 230);
    r.setRatioExp(1, -3);
    r.setRatioMant(2, 150);
    r.setRatioExp(2, -5);
    r.setRatioMant(3, 998);
    r.setRatioExp(3, -4);
    RestoreInputData(r);
    EXPECT_EQ(r.UrPrim(), 400.0f);
    EXPECT_EQ(r.UrSec(), 230);
    EXPECT_FLOAT_EQ(r.IrPrim(), 1.5f);
    EXPECT_FLOAT_EQ(r.IrSec(), 0.998f);  // mantissa / 1000
}

// 60000 * 10 = 600000 does not fit 16 bits and wraps to 600000 - 9 * 65536 = 10176.
TEST(Ratios, UrSecIsSixteenBitArithmetic) {
    DeviceConfig r;
    r.setRatioMant(1, static_cast<int16_t>(60000));
    r.setRatioExp(1, 1);
    RestoreInputData(r);
    EXPECT_EQ(r.UrSec(), static_cast<uint16_t>(600000u & 0xFFFF));
}

// UrSec is left out of the finite checks because an integer is always finite. Only the upper end
// of the exponents is tested.
bool allInRange(const DeviceConfig& r) {
    for (int i = 0; i < 4; ++i)
        if (r.RatioExp(i) > MaxRatioExp) return false;
    return std::isfinite(r.UrPrim()) && std::isfinite(r.IrPrim()) && std::isfinite(r.IrSec());
}

// Dividing infinity by ten gives infinity again, and NaN fails every ordered comparison, so
// scaling until a value is small enough needs its own bound to finish. Field 1 is skipped because
// these values cannot be converted to its integer type.
TEST(Ratios, NonFiniteAndHugeRatiosEnd) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e30f,
                            std::numeric_limits<float>::max(), -1e30f};
    for (float v : values) {
        for (int field : {0, 2, 3}) {
            DeviceConfig r;
            // Ordinary values for the float ratios, so that the field under test is the only
            // extreme one.
            r.setUrPrim(230.0f);
            r.setIrPrim(5.0f);
            r.setIrSec(1.0f);
            setRatio(r, field, v);
            SetupInputData(r);  // must end
            const int m = r.RatioMant(field);
            EXPECT_GE(m, -32768);
            EXPECT_LE(m, 32767);
            EXPECT_LE(r.RatioExp(field), MaxRatioExp) << v;
            RestoreInputData(r);
            EXPECT_TRUE(allInRange(r)) << v << " field " << field;
            // Starts from the restored values, which may still be very large.
            SetupInputData(r);  // a second send ends as well
            RestoreInputData(r);
            EXPECT_TRUE(allInRange(r)) << v << " field " << field;
        }
    }
    // 1e30 keeps its value in the device's form.
    DeviceConfig r;
    r.setUrPrim(1e30f);
    SetupInputData(r);
    RestoreInputData(r);
    // Compares the quotient, since an absolute tolerance would mean nothing at this size.
    EXPECT_NEAR(r.UrPrim() / 1e30f, 1.0f, 1e-5f);
}

// 32767 * 10^127 is far beyond the largest float, about 3.4e38, so restoring has to limit the
// exponent. The lower bounds of 1e36 make sure the result stays huge and is not replaced by zero
// or a default.
TEST(Ratios, ADeviceExponentOf127StaysFinite) {
    DeviceConfig r;
    for (int i = 0; i < 4; ++i) {
        r.setRatioMant(i, 32767);
        r.setRatioExp(i, 127);
    }
    RestoreInputData(r);
    EXPECT_TRUE(std::isfinite(r.UrPrim()) && std::isfinite(r.IrPrim()) && std::isfinite(r.IrSec()));
    EXPECT_GT(r.UrPrim(), 1e36f);
    EXPECT_GT(r.IrPrim(), 1e36f);
    EXPECT_GT(r.IrSec(), 1e36f);
    SetupInputData(r);  // Receive then Send must not hang
    EXPECT_TRUE(allInRange(r));
    for (int i = 0; i < 4; ++i) EXPECT_LE(r.RatioExp(i), MaxRatioExp);
}

// ---------------------------------------------------------------- wiring class

TEST(Netzart, WiringClassOfEachNetworkType) {
    // The last three codes have bits set above the low five and get the class of those low bits:
    // 0x83 counts as 3, 0xE4 as 4 and 0x60 as 0.
    const struct {
        uint8_t system;
        int cls;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {19, 1}, {20, 2}, {0x83, 1}, {0xE4, 2}, {0x60, 0}};
    DeviceConfig r;
    for (const auto& c : cases) {
        r.setSystem(c.system);
        EXPECT_EQ(Netzart(r), c.cls) << int(c.system);
    }
    // Every possible byte has to give 0 to 2, because the class is used as the row index into
    // loop_def and user_def.
    for (int code = 0; code < 256; ++code) {
        r.setSystem(static_cast<uint8_t>(code));
        EXPECT_GE(Netzart(r), 0);
        EXPECT_LE(Netzart(r), 2);
    }
}

TEST(InitDispModeSelection, TakesTheRowOfTheWiringClass) {
    // One system for each class: 1 gives row 0, 3 gives row 1 and 20 gives row 2.
    for (int system : {1, 3, 20}) {
        std::memset(Konf.raw, 0xEE, DeviceConfig::Size);
        Konf.setSystem(static_cast<uint8_t>(system));
        InitDispModeSelection();
        const int w = Netzart(Konf);
        EXPECT_EQ(std::memcmp(Konf.Loop(), loop_def[w], 22), 0);
        EXPECT_EQ(std::memcmp(Konf.User(), user_def[w], 22), 0);
        // The byte before Loop and the first byte of Mean_Log keep the fill, so the two 22-byte
        // copies have not spilled over there.
        EXPECT_EQ(Konf.raw[DeviceConfig::OffLoop - 1], 0xEE);
        EXPECT_EQ(Konf.raw[DeviceConfig::OffMean_Log], 0xEE);
    }
    // Literal values from the tables themselves; the comparisons above would still pass if a table
    // entry were changed.
    EXPECT_EQ(loop_def[2][4], 0x04);
    EXPECT_EQ(user_def[1][13], 0x20);
    EXPECT_EQ(user_def[2][15], 0x15);
    EXPECT_EQ(user_def[2][16], 0x00);
}

// ---------------------------------------------------------------- new configuration

class NewConfig : public ::testing::Test {
protected:
    void SetUp() override { Start({.link = LinkRS485}); }
    // The program started from these settings, then a configuration with
    // every byte set that the new one must overwrite.
    static void Start(const kolv::test::Settings& s) {
        // The start comes before the fill, so nothing it leaves in Konf can pass for a value set
        // by InitNeueDatei. The fields set after the fill are the ones a test needs with a
        // meaningful value, such as the rated current.
        kolv::test::StartWith(s);
        std::memset(Konf.raw, 0xEE, DeviceConfig::Size);
        Konf.setModule(1);
        Konf.setDevType(0);
        Konf.setRatedI(500);
        Konf.setRatedU(400);
        Konf.setAddress(17);
    }
    // Has to be declared before home, whose initializer uses its path. Both exist before SetUp
    // runs, so the program starts with the variable already set.
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};
};

// The fill byte 0xEE differs from the defaults expected here, so a field that InitNeueDatei forgot
// would fail its check. The address is the exception: it keeps the 17 set in Start.
TEST_F(NewConfig, Defaults) {
    InitNeueDatei();
    EXPECT_EQ(Konf.UrPrim(), 400.0f);
    EXPECT_EQ(Konf.UrSec(), 400);
    EXPECT_EQ(Konf.IrPrim(), 5.0f);
    EXPECT_EQ(Konf.IrSec(), 5.0f);
    EXPECT_EQ(Konf.System(), 4);
    EXPECT_EQ(Konf.Digout(0), 0x80);
    EXPECT_EQ(Konf.Digout(1), 0x80);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Konf.Limit1(i), 0);
        EXPECT_EQ(Konf.Limit2(i), 0);
        EXPECT_EQ(Konf.PulseConst(i), 100);
    }
    EXPECT_EQ(Konf.EnergyControl(), 15);
    EXPECT_EQ(Konf.CommByte(), 3);
    EXPECT_EQ(Konf.Address(), 17);
    EXPECT_EQ(Konf.Image(), 0);
    EXPECT_EQ(Konf.Display(), 8);
    EXPECT_EQ(Konf.Logger(), 0);
    EXPECT_STREQ(Konf.Description(), "");
    // Row 2 follows from the default system 4, whose wiring class is 2.
    EXPECT_EQ(std::memcmp(Konf.Loop(), loop_def[2], 22), 0);
    EXPECT_EQ(std::memcmp(Konf.User(), user_def[2], 22), 0);
    EXPECT_EQ(Konf.Freq(), 2);
    EXPECT_EQ(Konf.DispMode(), 0x10);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Konf.MeanMeas()[i], 255);
        EXPECT_EQ(Konf.MinMaxLogger()[i], 255);
    }
    EXPECT_EQ(Konf.Mean_Log(), 0);
    // Left as they were until the next SetupInputData.
    EXPECT_EQ(Konf.raw[DeviceConfig::OffRatioMant], 0xEE);
    EXPECT_EQ(Konf.raw[DeviceConfig::OffFirmwareVersion], 0xEE);
}

// The rated current is in hundredths of an ampere: 100 gives 1.0 for both current ratios, where
// the 500 set in Start gives 5.0.
TEST_F(NewConfig, OneAmpereRatedCurrent) {
    Konf.setRatedI(100);
    InitNeueDatei();
    EXPECT_EQ(Konf.IrPrim(), 1.0f);
    EXPECT_EQ(Konf.IrSec(), 1.0f);
}

TEST_F(NewConfig, OstraboxLinkWithoutBusModule) {
    // SetUp has already started with the RS485 link, so the program is started again with this
    // one, which also fills Konf anew. The module is changed afterwards because Start sets it to
    // 1.
    Start({.link = LinkOstrabox, .baud = 2, .parity = 1});
    Konf.setModule(0);
    InitNeueDatei();
    // The baud index sits in the low bits, the parity index is multiplied by 8, and this link
    // without a module adds 0xC0: 2 + 8 + 192 = 202.
    EXPECT_EQ(Konf.CommByte(), 2 + 8 * 1 + 0xC0);
    EXPECT_EQ(Konf.Address(), 17);
}

// A value outside its table is replaced by a fixed one, not by the nearest: baud becomes 3 and
// parity 0. So baud -1 gives 3 and not 0, while baud 4 is valid and stays beside a parity of 4
// that falls back to 0.
TEST_F(NewConfig, SerialSettingsOutsideTheirTablesAreClamped) {
    const struct {
        int baud, parity, comm;
    } cases[] = {{9, 1, 3 + 8}, {-1, 2, 3 + 16}, {4, 4, 4}, {1, -7, 1}, {100, 100, 3}};
    for (const auto& c : cases) {
        // Set directly after the start, so the values reach InitNeueDatei just as they are. The
        // expected bytes 11, 19, 4, 1 and 3 all differ, so a byte left from the previous round
        // cannot pass.
        Baudrate = c.baud;
        Parity = c.parity;
        InitNeueDatei();
        EXPECT_EQ(Konf.CommByte(), c.comm) << c.baud << " " << c.parity;
    }
}

}  // namespace
