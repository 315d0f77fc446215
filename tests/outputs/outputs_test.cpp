// The digital outputs: full scale, unit prefix, raw limits and their ranges,
// the measurand and meter rings, and the editors on the real main panel.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "app/DeviceConfig.h"
#include "app/Grenzwert.h"
#include "app/MainPanel.h"
#include "app/Pulsausgang.h"
#include "link/Kommun.h"
#include "runtime/clock.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/mainpanel/panel_fixture.h"

namespace {

using namespace kolv;

// A four-wire extended meter, 400 V : 400 V, 5 A : 5 A, rated 400 V / 5 A.
using kolvtest::SetKonf;

// ---------------------------------------------------------------- computing

TEST(LimitScale, CurrentUnitFollowsTheFullScaleWithAStrictComparison) {
    // ratedI is in hundredths of an ampere. Full scale is the rated current times prim / sec: 5.00
    // A x 1000 / 5 = 1000 A, shown as 1 kA.
    struct Case { float prim, sec; int ratedI; const char* unit; float factor; float fullScale; };
    const Case cases[] = {
        {100.0f, 5.0f, 500, "A", 1.0f, 100.0f},
        {1000.0f, 5.0f, 500, "kA", 1000.0f, 1.0f},
        {832.0f, 1.0f, 100, "A", 1.0f, 832.0f},     // exactly 832 stays in A
        {833.0f, 1.0f, 100, "kA", 1000.0f, 0.833f},
        {5e6f, 5.0f, 500, "MA", 1e6f, 5.0f},
    };
    for (const Case& c : cases) {
        SetKonf();
        Konf.setIrPrim(c.prim);
        Konf.setIrSec(c.sec);
        Konf.setRatedI(static_cast<int16_t>(c.ratedI));
        Konf.setDigout(0, 0);
        // The full scale corresponds to 10000 raw counts, whatever unit it is displayed in.
        EXPECT_FLOAT_EQ(MaxNenn(0), 10000.0f);
        EXPECT_STREQ(GrenzwEinh(0), c.unit) << c.prim;
        EXPECT_FLOAT_EQ(KorrEinh(0), c.factor) << c.prim;
        // The displayed value is the full scale divided by the unit factor: 833 A / 1000 = 0.833
        // kA.
        EXPECT_NEAR(DisplayFullScale(0), c.fullScale, 1e-4) << c.prim;
    }
}

TEST(LimitScale, FullScaleByCode) {
    SetKonf(4);  // four-wire: the per-phase powers are a third
    Konf.setUrPrim(20000.0f);
    Konf.setUrSec(100);
    Konf.setRatedU(100);
    Konf.setIrPrim(100.0f);
    // The transformer ratios that follow from the settings above: 20000 / 100 for the voltage and
    // 100 / 5 for the current.
    const float ku = 200.0f, ki = 20.0f;
    // Three-phase apparent power on the primary side: 100 V x 5 A x 1.732 = 866 VA, times 200 x 20
    // gives about 3.46 MVA. A third of it, 1.15 MW, is still above the switch to mega.
    const float s = 100.0f * 5.0f * 1.73205081f * ku * ki;
    struct Case { int code; float fullScale; int divisor; const char* unit; };
    const Case cases[] = {
        {0, 5.0f * ki, 10000, "A"},       {2, 100.0f * ku, 10000, "kV"},
        {3, 100.0f * ku / 1.73205081f, 10000, "kV"},
        {4, s / 3.0f, 10000, "MW"},        {8, s, 10000, "MW"},
        {7, 1.0f, 10000, "-"},             {12, 50.0f, 5000, "Hz"},
        {13, 100.0f, 1000, "%"},           {16, 100.0f, 1000, "%"},
        {21, s, 10000, "MVA"},             {23, s, 10000, "Mvar"},
    };
    for (const Case& c : cases) {
        Konf.setDigout(0, static_cast<uint8_t>(c.code));
        // The tolerance is relative because the full scales run from 1 to about 3.46 million,
        // where a fixed one would be too loose or too tight.
        EXPECT_NEAR(Messgr100(0, 0), c.fullScale, c.fullScale * 1e-5) << c.code;
        // The divisor is the count that stands for full scale: 50 Hz is 5000 counts, so a count is
        // 0.01 Hz, and 100 % is 1000 counts, so a count is 0.1 %.
        EXPECT_EQ(LimitDivisor(c.code), c.divisor) << c.code;
        EXPECT_STREQ(GrenzwEinh(0), c.unit) << c.code;
    }
}

// A code from a file or a device that no table holds: no unit, full scale 1,
// divisor 10000, and the measurand editor gives it no defaults.
TEST(LimitScale, CodesAbove23HaveNoUnitAndFullScaleOne) {
    // 63 is the highest code below bit 0x40, which marks a pulse output, so these unknown codes
    // still read as limit outputs (function 3).
    for (int code : {24, 40, 63}) {
        SetKonf();
        Konf.setDigout(0, static_cast<uint8_t>(code));
        EXPECT_EQ(DigoutFunc(0), 3);
        EXPECT_FLOAT_EQ(Messgr100(0, 0), 1.0f);
        EXPECT_FLOAT_EQ(Messgr100(0, 1), 1.0f);
        EXPECT_STREQ(GrenzwEinh(0), "");
        EXPECT_FLOAT_EQ(KorrEinh(0), 1.0f);
        EXPECT_EQ(LimitDivisor(code), 10000);
        // Start values that a refused call must not overwrite; l1 is checked for it below.
        int16_t l1 = 7, l2 = 8;
        EXPECT_FALSE(LimitDefaults(code, &l1, &l2));
        EXPECT_EQ(l1, 7);
        const LimitRange r = LimitFieldRange(0);
        // The range ends at 1.1999 times the full scale, which is 1 here.
        EXPECT_NEAR(r.max, 1.1999, 1e-9);
    }
}

TEST(LimitRaw, RoundsToTheNearestCountAndSaturates) {
    int16_t raw = 0;
    // Raw counts are value / full scale x divisor. 0.57 has no exact binary form, so the product
    // can land just under 5700 and must be rounded, not cut.
    ASSERT_TRUE(LimitRaw(0.57, 7, 1.0f, &raw));
    EXPECT_EQ(raw, 5700);  // not 5699
    // Code 12 uses its own divisor: 49.5 / 50 x 5000 = 4950.
    ASSERT_TRUE(LimitRaw(49.5, 12, 50.0f, &raw));
    EXPECT_EQ(raw, 4950);
    ASSERT_TRUE(LimitRaw(-0.57, 7, 1.0f, &raw));
    EXPECT_EQ(raw, -5700);
    // 10 times full scale would be 100000 counts; it stops at the 16-bit end instead of wrapping
    // round to an unrelated limit.
    ASSERT_TRUE(LimitRaw(10.0, 7, 1.0f, &raw));
    EXPECT_EQ(raw, 32767);
    ASSERT_TRUE(LimitRaw(-10.0, 7, 1.0f, &raw));
    EXPECT_EQ(raw, -32768);
}

// A zero rated voltage or transformer secondary makes no usable full scale:
// nothing is stored.
TEST(LimitRaw, RefusedWithoutAFiniteFullScaleAboveZero) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float f : {0.0f, -1.0f, inf, std::nanf("")}) {
        // A start value that shows whether a refused call has written to raw.
        int16_t raw = 123;
        EXPECT_FALSE(LimitRaw(50.0, 0, f, &raw)) << f;
        EXPECT_EQ(raw, 123);
    }
    int16_t raw = 0;
    // The typed value is checked too: NaN is refused even with a good full scale.
    EXPECT_FALSE(LimitRaw(std::nan(""), 0, 100.0f, &raw));

    SetKonf();
    Konf.setUrSec(0);  // ku infinite
    Konf.setDigout(0, 2);
    // Infinity, NaN, zero or a negative result would all do here; it must just not be a usable
    // full scale.
    EXPECT_FALSE(std::isfinite(DisplayFullScale(0)) && DisplayFullScale(0) > 0.0f);
    const LimitRange r = LimitFieldRange(0);
    // Without a usable full scale the field collapses to 0..0, so no infinite or NaN bound reaches
    // the control.
    EXPECT_EQ(r.min, 0.0);
    EXPECT_EQ(r.max, 0.0);
}

TEST(LimitRange, ByCode) {
    struct Case { int code; int devType; double min, max; int precision; };
    // 400 V : 400 V, 5 A : 5 A: I full scale 5 A.
    const Case cases[] = {
        {0, 1, 0.0, 1.1999 * 5.0, 3},
        {7, 1, -1.0, 1.0, 3},
        {12, 1, 45.0, 65.0, 2},
        {13, 1, 0.0, 100.0, 2},
        {2, 1, 0.0, 1.1999 * 400.0, 2},
    };
    for (const Case& c : cases) {
        SetKonf(4, c.devType);
        Konf.setDigout(0, static_cast<uint8_t>(c.code));
        const LimitRange r = LimitFieldRange(0);
        EXPECT_NEAR(r.min, c.min, 1e-4) << c.code;
        EXPECT_NEAR(r.max, c.max, 1e-4) << c.code;
        EXPECT_EQ(r.precision, c.precision) << c.code;
    }
    // Active and reactive powers may be negative; total active power only on the extended model.
    for (int code : {4, 5}) {
        SetKonf();
        Konf.setDigout(0, static_cast<uint8_t>(code));
        EXPECT_LT(LimitFieldRange(0).min, 0.0) << code;
    }
    SetKonf(4, 1);
    Konf.setDigout(0, 8);
    EXPECT_LT(LimitFieldRange(0).min, 0.0);
    // The same code 8 on the basic model (second argument 0) starts at zero instead.
    SetKonf(4, 0);
    Konf.setDigout(0, 8);
    EXPECT_EQ(LimitFieldRange(0).min, 0.0);
}

TEST(LimitRescale, ScalesOnlyAboveTheTopAndSaturates) {
    struct Case { int16_t l1, l2; int16_t want1, want2; };
    // Scaling divides by 0.832: 13000 becomes 15625 and 9000 becomes 10817. Both limits are scaled
    // as soon as one is too high, which keeps their ratio; 30000 would become 36058 and is held at
    // 32767.
    const Case cases[] = {
        {12000, 9000, 12000, 9000},   // both within N / 0.832 = 12019.2
        {13000, 9000, 15625, 10817},  // one above: both scaled, to the nearest count
        {30000, 100, 32767, 120},     // saturated to 16 bits
    };
    for (const Case& c : cases) {
        SetKonf();
        Konf.setDigout(0, 0);
        Konf.setLimit1(0, c.l1);
        Konf.setLimit2(0, c.l2);
        Konf.setDigout(1, 0x41);  // a pulse output keeps its fields
        Konf.setLimit1(1, 30000);
        RescaleLimits();
        EXPECT_EQ(Konf.Limit1(0), c.want1) << c.l1;
        EXPECT_EQ(Konf.Limit2(0), c.want2) << c.l1;
        EXPECT_EQ(Konf.Limit1(1), 30000);
    }
}

TEST(PulseOutput, UnitsAndMeters) {
    SetKonf();
    // Bit 0x40 marks a pulse output, the next four bits give the meter and the lowest two the
    // unit: 0x56 - 0x40 = 0x16, which is meter 5 (0x16 / 4) and unit 2 (the rest).
    Konf.setDigout(0, 0x56);  // meter 5, unit 2
    EXPECT_EQ(DigoutFunc(0), 2);
    // The meter decides the unit family: meter 5 has units 4 to 7, meter 3 below (0x4F) has 0 to
    // 3.
    EXPECT_EQ(PulsUnitItems(0), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(PulsMeterIndex(0), 5);
    Konf.setDigout(0, 0x4F);
    EXPECT_EQ(PulsUnitItems(0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(DigoutFunc(1), 0);
}

TEST(PulseOutput, MetersOfferedByModuleModelAndForm) {
    struct Case { int module, devType, dispMode; std::vector<int> items; };
    // Without the bus module every second item drops out. Display mode bit 0x80 replaces 44 to 47
    // by 48 to 51 on the extended model.
    const Case cases[] = {
        {1, 1, 0x00, {40, 41, 42, 43, 44, 45, 46, 47}},
        {1, 1, 0x80, {40, 41, 42, 43, 48, 49, 50, 51}},
        {0, 1, 0x00, {40, 42, 44, 46}},
        {0, 1, 0x80, {40, 42, 48, 50}},
        {1, 0, 0x00, {40, 41, 42, 43, 44, 45, 46, 47}},
        {0, 0, 0x80, {40, 42}},  // the basic model has no inc/out meters
    };
    for (const Case& c : cases) {
        SetKonf(4, c.devType, c.module);
        Konf.setDispMode(static_cast<uint8_t>(c.dispMode));
        EXPECT_EQ(DigoutItems(0, 2), c.items) << c.module << c.devType << c.dispMode;
    }
    // Without module meter 2 is the second item.
    SetKonf(4, 1, 0);
    Konf.setDigout(0, 0x48);
    // The ring position is not the meter number here: meters 0, 2, 4 and 6 are offered, so meter 2
    // sits at index 1.
    EXPECT_EQ(PulsMeterIndex(0), 1);
}

// ---------------------------------------------------------------- the resource

class OutputsPanel : public ::testing::Test {
protected:
    // Declared before the driver, so the fake clock is in place when the driver is built and
    // outlives it.
    rt::ScopedFakeClock clock;
    rt::test::Driver ui;
    int p = 0;
    void SetUp() override {
        ResetProgramState();
        RegisterMainPanelCallbacks();
        SetKonf();
        p = LoadPanel(0, "MainPan.uir", 18);
        // A failed load ends SetUp here with the loader's message, and the test body is not run.
        ASSERT_GT(p, 0) << rt::lastResourceError();
        MainPanel = p;
        DisplayPanel(p);
        ActivateObjects();
        ShowAll();
    }
    void TearDown() override {
        DiscardPanel(p);
        MainPanel = 0;
        rt::clearCallbackRegistry();
    }
    // The item values of a ring in display order. std::get throws if an item does not hold an int.
    std::vector<int> values(int ctrl) {
        std::vector<int> v;
        for (auto& [label, value] : ui.items(p, ctrl)) v.push_back(std::get<int>(value));
        return v;
    }
};

// Every limit item a model and wiring class offer names a code that exists
// in that wiring, and no code comes twice (the ring is positioned by value).
TEST_F(OutputsPanel, LimitItemsAgreeWithTheMeasurandRing) {
    for (int devType : {0, 1})
        for (int type : {0, 3, 4})
            for (int dispMode : {0x00, 0x80})
                for (int freq : {0x02, 0x42}) {
                    SetKonf(type, devType);
                    Konf.setDispMode(static_cast<uint8_t>(dispMode));
                    Konf.setFreq(static_cast<uint8_t>(freq));
                    Konf.setDigout(0, 0);
                    // Fills the measurand ring of output 0 (control 22) for function 3, the limit
                    // output.
                    SetupDigoutSel(0, 3);
                    const std::vector<int> codes = values(22);
                    const std::string where = std::to_string(devType) + "/" + std::to_string(type) + "/" +
                                              std::to_string(dispMode) + "/" + std::to_string(freq);
                    EXPECT_EQ(codes.size(), DigoutItems(0, 3).size()) << where;
                    // A set drops duplicates, so equal sizes mean that every code occurs once.
                    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()).size(), codes.size()) << where;
                    const int w = Netzart(Konf);
                    for (int c : codes) {
                        EXPECT_GE(c, 0) << where;
                        EXPECT_LT(c, NumLimitCodes) << where;
                        // Code 2 does not exist in balanced wiring, code 3 not in three-wire, and
                        // 11, 15 and 16 need four wires.
                        if (w == WiringBalanced) { EXPECT_NE(c, 2) << where; }
                        if (w == WiringThreeWire) { EXPECT_NE(c, 3) << where; }
                        if (w != WiringFourWire) { EXPECT_TRUE(c != 11 && c != 15 && c != 16) << where; }
                    }
                    // The extended model offers every code the wiring has.
                    if (devType == 1) { EXPECT_EQ(codes.size(), w == WiringFourWire ? 24u : 20u) << where; }
                }
}

TEST_F(OutputsPanel, SwitchingToLimitOutputGivesCodeZeroAndFullScaleLimits) {
    Konf.setIrPrim(100.0f);
    ShowAll();
    ASSERT_TRUE(ui.commit(p, 21, 3));
    EXPECT_EQ(Konf.Digout(0), 0);
    // The defaults are full scale and 90 % of it: 10000 and 9000 counts, shown below as 100 A and
    // 90 A.
    EXPECT_EQ(Konf.Limit1(0), 10000);
    EXPECT_EQ(Konf.Limit2(0), 9000);
    EXPECT_EQ(ui.intVal(p, 21), 3);
    EXPECT_EQ(ui.intVal(p, 22), 0);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 23), 100.0);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 45), 90.0);
    EXPECT_EQ(ui.shown(p, 24), "A");
    EXPECT_EQ(ui.shown(p, 46), "A");
    EXPECT_TRUE(ui.ctrlVisible(p, 23));
    EXPECT_FALSE(ui.ctrlVisible(p, 25));
    EXPECT_FALSE(ui.ctrlDimmed(p, 22));

    // 1000 A primary: shown in kA.
    Konf.setIrPrim(1000.0f);
    ShowAll();
    EXPECT_EQ(ui.shown(p, 24), "kA");
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 23), 1.0);

    // Back to off: the measurand ring is emptied and dimmed.
    ASSERT_TRUE(ui.commit(p, 21, 0));
    // Off is stored as 0x80, because 0 is already the limit output with code 0.
    EXPECT_EQ(Konf.Digout(0), 0x80);
    EXPECT_TRUE(ui.items(p, 22).empty());
    EXPECT_TRUE(ui.ctrlDimmed(p, 22));
    EXPECT_FALSE(ui.ctrlVisible(p, 23));
}

TEST_F(OutputsPanel, FrequencyAndPowerFactorLimits) {
    ASSERT_TRUE(ui.commit(p, 47, 3));
    // Choosing a measurand replaces both limits by its defaults and sets the range of the editors:
    // 48 and 50 Hz within 45 to 65.
    ASSERT_TRUE(ui.commit(p, 48, 12));
    EXPECT_EQ(Konf.Digout(1), 12);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 49), 48.0);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 53), 50.0);
    EXPECT_DOUBLE_EQ(ui.doubleAttr(p, 49, ATTR_MIN_VALUE), 45.0);
    EXPECT_DOUBLE_EQ(ui.doubleAttr(p, 49, ATTR_MAX_VALUE), 65.0);
    EXPECT_EQ(ui.shown(p, 50), "Hz");
    ASSERT_TRUE(ui.commit(p, 49, 49.5));
    EXPECT_EQ(Konf.Limit1(1), 4950);

    ASSERT_TRUE(ui.commit(p, 48, 7));
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 49), 0.9);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 53), 0.95);
    EXPECT_EQ(ui.intAttr(p, 49, ATTR_PRECISION), 3);
    EXPECT_DOUBLE_EQ(ui.doubleAttr(p, 53, ATTR_MIN_VALUE), -1.0);
    // The editor rounds like LimitRaw, so 0.57 is stored as 5700.
    ASSERT_TRUE(ui.commit(p, 53, 0.57));
    EXPECT_EQ(Konf.Limit2(1), 5700);
}

TEST_F(OutputsPanel, PulseOutputRings) {
    Konf.setDigout(0, 0x56);
    Konf.setPulseConst(0, 5000);
    ActivateObjects();
    ShowAll();
    EXPECT_EQ(ui.intVal(p, 21), 2);
    EXPECT_EQ(ui.itemLabels(p, 44), (std::vector<std::string>{"/varh", "/kvarh", "/Mvarh", "/Gvarh"}));
    EXPECT_EQ(values(44), (std::vector<int>{4, 5, 6, 7}));
    int index = -1;
    GetCtrlIndex(p, 44, &index);
    // Position within the family, not the item value: unit 6 is the third of 4, 5, 6 and 7.
    EXPECT_EQ(index, 2);
    GetCtrlIndex(p, 22, &index);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(ui.intVal(p, 25), 5000);
    EXPECT_TRUE(ui.ctrlVisible(p, 25));
    EXPECT_FALSE(ui.ctrlVisible(p, 23));

    // Another unit of the same family.
    ASSERT_TRUE(ui.commitIndex(p, 44, 3));
    // Only the two unit bits change, 0x56 to 0x57; the meter stays.
    EXPECT_EQ(Konf.Digout(0), 0x57);
    // Meter 1 (active): the unit index is kept, the unit ring changes family.
    ASSERT_TRUE(ui.commit(p, 22, 0x44));
    // 0x44 brings the new meter and the old unit index 3 is added: 0x47. The pulse constant does
    // not survive the change of meter and goes from 5000 to 1000.
    EXPECT_EQ(Konf.Digout(0), 0x47);
    EXPECT_EQ(Konf.PulseConst(0), 1000);
    EXPECT_EQ(values(44), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_TRUE(ui.commit(p, 25, 65535));
    // 65535 needs all 16 bits; the cast compares the bit pattern even if the getter returns a
    // signed value.
    EXPECT_EQ(static_cast<uint16_t>(Konf.PulseConst(0)), 65535);
}

TEST_F(OutputsPanel, WithoutBusModuleOnlyEveryOtherMeterAndNoModuleOff) {
    Konf.setModule(0);
    Konf.setDigout(1, 0x48);  // meter 2
    ActivateObjects();
    ShowAll();
    // Neighbouring meters are 4 apart in the code, so steps of 8 skip every other one.
    EXPECT_EQ(values(48), (std::vector<int>{0x40, 0x48, 0x50, 0x58}));
    int index = -1;
    GetCtrlIndex(p, 48, &index);
    EXPECT_EQ(index, 1);
    // The function ring offers the off item of a meter without module.
    EXPECT_EQ(ui.itemLabels(p, 47).size(), 3u);
    // No item has the value 1, so value and position differ: the pulse output has value 2 but is
    // the second item.
    EXPECT_EQ(values(47), (std::vector<int>{0, 2, 3}));
}

}  // namespace
