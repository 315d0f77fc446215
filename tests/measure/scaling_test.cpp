// Display scaling from the device configuration and the formatting of one
// value with its range marks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/DeviceConfig.h"
#include "measure/Scaling.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"

using namespace kolv;

namespace {

// Checks how the device's transformer ratios become display units, divisors and decimals, and how
// one reading becomes text, a colour and a marked flag. InitAnzeige works through globals: a test
// first fills Lese, then calls it, then reads Nennwert, Einh, Skalierung and Stellen by group
// index. FormatMeas takes divisor and decimals as arguments and hands back its result, so tables
// of cases can drive it without a window. CheckMeas and Meas_Disturbed put such results into
// controls, and the fixture near the end records what the view is told, so order and omissions
// count as well as the final look.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- InitAnzeige

struct RatioSetup {
    // The voltage secondary is a whole number while the current secondary is a float, matching the
    // setters used in LoadLese.
    float urPrim;
    uint16_t urSec;
    float irPrim;
    float irSec;
    int networkType;
};

// Starts from a fresh DeviceConfig, so nothing set by an earlier case leaks into the next through
// the global Lese. Call it before InitAnzeige, which takes its input from there.
void LoadLese(const RatioSetup& s) {
    Lese = DeviceConfig{};
    Lese.setUrPrim(s.urPrim);
    Lese.setUrSec(s.urSec);
    Lese.setIrPrim(s.irPrim);
    Lese.setIrSec(s.irSec);
    // Setting bit 0x80 in every case proves the type is masked out first: type 4 is stored as 0x84
    // and must still scale as 4.
    Lese.setSystem(static_cast<uint8_t>(0x80 | s.networkType));  // cos-phi bit must not matter
}

// What one scaling group must hold after InitAnzeige. The divisor and the decimals are compared
// exactly, only the rated value has a tolerance.
struct GroupExpect {
    float rated;  // Nennwert, relative tolerance 1e-5
    const char* unit;
    float divisor;
    int decimals;
};

// One device setup with its expected groups. Active, reactive and apparent power share the numbers
// in power, so the last two need just a unit text of their own.
struct InitCase {
    const char* what;
    RatioSetup setup;
    GroupExpect voltage, current, power;
    const char* reactiveUnit;
    const char* apparentUnit;
};

const InitCase InitCases[] = {
    {"831.9 V stays in volts with 1 decimal", {831.9f, 831, 5.0f, 5.0f, 4},
     {831.9f, "V", 1.0f, 1}, {5.0f, "A", 1.0f, 3}, {7204.5f, "[kW]", 1000.0f, 3}, "[kvar]", "[kVA]"},
    {"832 V is the first kV value, 4 decimals", {832.0f, 416, 1.0f, 1.0f, 4},
     {832.0f, "kV", 1000.0f, 4}, {1.0f, "A", 1.0f, 3}, {1441.0656f, "[kW]", 1000.0f, 3}, "[kvar]", "[kVA]"},
    {"900 V is kV with 3 decimals", {900.0f, 900, 5.0f, 5.0f, 4},
     {900.0f, "kV", 1000.0f, 3}, {5.0f, "A", 1.0f, 3}, {7794.2285f, "[kW]", 1000.0f, 3}, "[kvar]", "[kVA]"},
    {"690:690 on network type 0 is the phase voltage 398.37 V", {690.0f, 690, 5.0f, 5.0f, 0},
     {398.3717f, "V", 1.0f, 1}, {5.0f, "A", 1.0f, 3}, {1991.8584f, "[kW]", 1000.0f, 3}, "[kvar]", "[kVA]"},
    {"690:690 on network type 2 is divided as well", {690.0f, 690, 5.0f, 5.0f, 2},
     {398.3717f, "V", 1.0f, 1}, {5.0f, "A", 1.0f, 3}, {5975.5752f, "[kW]", 1000.0f, 3}, "[kvar]", "[kVA]"},
    {"690:690 on network type 4 stays 690 V", {690.0f, 690, 5.0f, 5.0f, 4},
     {690.0f, "V", 1.0f, 1}, {5.0f, "A", 1.0f, 3}, {5975.5752f, "[kW]", 1000.0f, 3}, "[kvar]", "[kVA]"},
    {"20 kV:100 V with 1000 A:5 A on type 4 is about 34.64 MVA", {20000.0f, 100, 1000.0f, 5.0f, 4},
     {20000.0f, "kV", 1000.0f, 2}, {1000.0f, "kA", 1000.0f, 3}, {34641016.0f, "[MW]", 1e6f, 2}, "[Mvar]", "[MVA]"},
    {"primaries beyond 832e6 take the G prefix", {1e9f, 100, 1e9f, 1.0f, 3},
     {1e9f, "GV", 1e9f, 3}, {1e9f, "GA", 1e9f, 3}, {1.7320508e18f, "[GW]", 1e9f, 0}, "[Gvar]", "[GVA]"},
    // A secondary of 0 gives the ratio 1: the window shows base units
    // instead of NaN everywhere.
    {"zero secondaries", {400.0f, 0, 100.0f, 0.0f, 4},
     {0.0f, "V", 1.0f, 3}, {0.0f, "A", 1.0f, 3}, {0.0f, "[W]", 1.0f, 3}, "[var]", "[VA]"},
    {"zero current secondary only", {20000.0f, 100, 100.0f, 0.0f, 4},
     {20000.0f, "kV", 1000.0f, 2}, {0.0f, "A", 1.0f, 3}, {0.0f, "[W]", 1.0f, 3}, "[var]", "[VA]"},
};

void ExpectGroup(int g, const GroupExpect& e) {
    SCOPED_TRACE(testing::Message() << "group " << g);
    // The tolerance scales with the expected value, so a rated value of 0 must be met exactly. A
    // NaN fails here too, since it is near nothing.
    EXPECT_NEAR(Nennwert[g], e.rated, std::fabs(e.rated) * 1e-5f);
    EXPECT_STREQ(Einh[g], e.unit);
    EXPECT_EQ(Skalierung[g], e.divisor);
    EXPECT_EQ(Stellen[g], e.decimals);
}

TEST(InitAnzeige, ScalesEveryGroupFromTheRatiosAndNetworkType) {
    for (const InitCase& c : InitCases) {
        SCOPED_TRACE(c.what);
        LoadLese(c.setup);
        InitAnzeige();
        ExpectGroup(0, c.voltage);
        ExpectGroup(1, c.current);
        ExpectGroup(2, c.power);
        // Groups 3 and 4 repeat the power figures of group 2; a different prefix there would make
        // W, var and VA impossible to compare at a glance.
        ExpectGroup(3, {c.power.rated, c.reactiveUnit, c.power.divisor, c.power.decimals});
        ExpectGroup(4, {c.power.rated, c.apparentUnit, c.power.divisor, c.power.decimals});
        for (int g = 0; g < 5; ++g) EXPECT_FALSE(std::isnan(Nennwert[g])) << g;
    }
}

// Frequency, power factor and percent do not depend on the ratios: divisor 1 and set decimals. The
// loop relies on their three indexes being consecutive.
TEST(InitAnzeige, FixedGroupsAndAReadingAtTheKilovoltThreshold) {
    LoadLese({832.0f, 832, 5.0f, 5.0f, 4});
    InitAnzeige();
    EXPECT_STREQ(Einh[ScaleFrequency], "Hz");
    EXPECT_STREQ(Einh[ScalePowerFactor], "");
    EXPECT_STREQ(Einh[ScalePercent], "%");
    for (int g = ScaleFrequency; g <= ScalePercent; ++g) EXPECT_EQ(Skalierung[g], 1.0f) << g;
    EXPECT_EQ(Stellen[ScaleFrequency], 2);
    EXPECT_EQ(Stellen[ScalePowerFactor], 3);
    EXPECT_EQ(Stellen[ScalePercent], 1);

    // A reading of 832 V on that device shows as 0.8320 kV.
    EXPECT_STREQ(FormatMeas(0, 832.0f, Skalierung[0], Stellen[0], NumberingMeasurands).text, "0.8320");
}

// The scaling lives in globals that outlast a window, so a second call must replace the larger
// prefixes. Group 1 goes from kA with divisor 1000 back to 1, and the voltage from 2 decimals to
// 1.
TEST(InitAnzeige, RewritesEverythingOnTheNextOpening) {
    LoadLese({20000.0f, 100, 1000.0f, 5.0f, 4});
    InitAnzeige();
    LoadLese({400.0f, 400, 5.0f, 5.0f, 4});
    InitAnzeige();
    EXPECT_STREQ(Einh[0], "V");
    EXPECT_STREQ(Einh[4], "[kVA]");
    EXPECT_EQ(Skalierung[1], 1.0f);
    EXPECT_EQ(Stellen[0], 1);
}

// NaN fails every comparison with a prefix threshold and so ends at the last choice, G. The
// decimals come to 12 - 12 = 0, as AnzahlStellen stops at 12 for NaN. Current has its own ratio
// and stays in A.
TEST(InitAnzeige, NotANumberRatioTakesTheLargestPrefix) {
    // A hand-edited configuration file can carry a NaN primary.
    LoadLese({NaN, 400, 5.0f, 5.0f, 4});
    InitAnzeige();
    EXPECT_STREQ(Einh[0], "GV");
    EXPECT_EQ(Skalierung[0], 1e9f);
    EXPECT_EQ(Stellen[0], 0);  // shown with 1 decimal by CheckMeas
    EXPECT_STREQ(Einh[1], "A");
    // The value itself is still shown as a number, or as a mark.
    EXPECT_STREQ(FormatMeas(0, 400.0f, Skalierung[0], Stellen[0], 0).text, "0.0");
}

// ---------------------------------------------------------------- AnzahlStellen

TEST(AnzahlStellen, CountsDivisionsDownTo832Hundredths) {
    // Counts how often x is divided by 10 until it is no more than 8.32: 400 goes to 40 and 4, so
    // 2. The bound itself needs no division, and neither do zero or negative values, whose
    // magnitude is not looked at. The cap of 12 is what ends the count for infinity, which never
    // shrinks, and for NaN, which never compares as small enough; 1e15 would otherwise need 15.
    const std::pair<float, int> cases[] = {
        {8.32f, 0}, {8.33f, 1}, {400.0f, 2}, {832.0f, 2}, {0.0f, 0}, {-5000.0f, 0},
        {8.32e11f, 11}, {1e15f, 12}, {NaN, 12}, {Inf, 12},
    };
    for (const auto& [x, n] : cases) EXPECT_EQ(AnzahlStellen(x), n) << x;
}

// ---------------------------------------------------------------- BerechneSr

TEST(BerechneSr, FromSecondariesOrRatedInputs) {
    // Uses a local configuration, as BerechneSr gets its input by pointer and not from Lese. The
    // two sources differ in both voltage and current, so a mix-up of them shows in the result.
    DeviceConfig r;
    r.setUrSec(100);
    r.setIrSec(5.0f);
    r.setRatedU(400);
    r.setRatedI(100);  // 1 A

    r.setSystem(4);
    // A second argument of 1 takes the secondaries: sqrt(3) * 100 V * 5 A = 866.025 VA. With 0 it
    // takes the rated inputs: sqrt(3) * 400 V * 1 A = 692.820 VA.
    EXPECT_NEAR(BerechneSr(&r, 1), 866.025, 1e-3);
    EXPECT_NEAR(BerechneSr(&r, 0), 692.820, 1e-3);
    r.setSystem(3);
    EXPECT_NEAR(BerechneSr(&r, 1), 866.025, 1e-3);
    r.setSystem(0);
    // Type 0 counts one phase, a third of the three-phase figure: 100 / sqrt(3) * 5 = 288.675 and
    // 400 / sqrt(3) * 1 = 230.940.
    EXPECT_NEAR(BerechneSr(&r, 1), 288.675, 1e-3);
    EXPECT_NEAR(BerechneSr(&r, 0), 230.940, 1e-3);
    r.setSystem(0x80);  // cos-phi correction is no network type
    EXPECT_NEAR(BerechneSr(&r, 1), 288.675, 1e-3);
}

// ---------------------------------------------------------------- FormatMeas

struct FormatCase {
    const char* what;
    int code;
    float value;
    float divisor;
    int decimals;
    // Decides what code means: 0 for Measurands, 1 for the mean values, 2 for MinMax. Code 28 is a
    // frequency under 0 but a power factor under 1.
    int numbering;
    const char* text;
    MeasColour colour;
    // The flag CheckMeas returns. It is 1 just where the colour is Marked; an "OVL" that keeps its
    // colours has 0.
    int marked;
};

constexpr MeasColour K = MeasColour::Keep;
constexpr MeasColour N = MeasColour::Normal;
constexpr MeasColour M = MeasColour::Marked;

// The order of the checks shows in these rows. Power factor and frequency bounds come before the
// general range test, so 1e31 gives "---" or "> 65" there and "OVL" in red elsewhere. That range
// test looks at the raw value and is strict, so 9e30 passes it and fails later on width. The width
// test looks at the value after division: -2.5e14 / 1e6 = -2.5e8 is too wide, while 99999992, the
// largest float below 1e8, still fits. Decimals outside 1 to 4 in these rows fall back to 1, and
// 1.25 then prints as "1.2" because an exact tie rounds to the even digit.
const FormatCase FormatCases[] = {
    {"power factor above 1.001", 29, 1.0015f, 1, 3, 0, "---", M, 1},
    {"power factor below -1.001", 32, -1.0015f, 1, 3, 0, "---", M, 1},
    {"power factor 1.0005 passes", 30, 1.0005f, 1, 3, 0, "1.000", N, 0},
    {"power factor -1.0005 passes", 31, -1.0005f, 1, 3, 0, "-1.000", N, 0},
    {"power factor at its bound passes", 29, 1.001f, 1, 3, 0, "1.001", N, 0},
    {"code 29 of MinMax is no power factor", 29, 1.5f, 1, 3, 2, "1.500", N, 0},
    {"min/max power factor code", 38, -1.2f, 1, 3, 2, "---", M, 1},
    {"mean-value power factor code", 26, 2.0f, 1, 3, 1, "---", M, 1},
    {"44.99 Hz", 28, 44.99f, 1, 2, 0, "< 45", M, 1},
    {"45 Hz", 28, 45.0f, 1, 2, 0, "45.00", N, 0},
    {"65 Hz", 28, 65.0f, 1, 2, 0, "65.00", N, 0},
    {"65.01 Hz", 28, 65.01f, 1, 2, 0, "> 65", M, 1},
    {"second min/max frequency code", 40, 30.0f, 1, 2, 2, "< 45", M, 1},
    {"mean-value frequency code", 25, 70.0f, 1, 2, 1, "> 65", M, 1},
    {"code 28 of the mean values is a power factor", 28, 50.0f, 1, 2, 1, "---", M, 1},
    {"1e31 as a voltage", 0, 1e31f, 1000, 2, 0, "OVL", M, 1},
    {"1e31 as a power factor", 32, 1e31f, 1, 3, 0, "---", M, 1},
    {"1e31 as a frequency", 28, 1e31f, 1, 2, 0, "> 65", M, 1},
    {"1e31 as a min/max frequency", 39, 1e31f, 1, 2, 2, "> 65", M, 1},
    {"NaN as a voltage", 1, NaN, 1, 1, 0, "OVL", M, 1},
    {"NaN as a power factor", 29, NaN, 1, 3, 0, "---", M, 1},
    {"NaN as a frequency", 28, NaN, 1, 2, 0, "> 65", M, 1},
    // Minus infinity is not over range by the 9e30 test: its quotient is too
    // wide to show, so it shows "OVL" in the colours it had.
    {"-infinity as a current", 7, -Inf, 1, 3, 0, "OVL", K, 0},
    {"-infinity as a power factor", 32, -Inf, 1, 3, 0, "---", M, 1},
    {"-infinity as a frequency", 28, -Inf, 1, 2, 0, "< 45", M, 1},
    {"decimals 0 show 1 decimal", 0, 230.04f, 1, 0, 0, "230.0", N, 0},
    {"decimals 1", 0, -230.06f, 1, 1, 0, "-230.1", N, 0},
    {"decimals 2", 19, 34641016.0f, 1e6f, 2, 0, "34.64", N, 0},
    {"decimals 4", 4, 832.0f, 1000, 4, 0, "0.8320", N, 0},
    {"decimals 5 show 1 decimal", 0, 1.25f, 1, 5, 0, "1.2", N, 0},
    {"negative decimals show 1 decimal", 27, 7.0f, 1, -3, 0, "7.0", N, 0},
    {"widest value that still shows", 19, 99999992.0f, 1, 1, 0, "99999992.0", N, 0},
    {"1e8 after scaling is too wide", 19, 1e11f, 1000, 1, 0, "OVL", K, 0},
    {"beyond the bound after scaling, negative", 23, -2.5e14f, 1e6f, 2, 0, "OVL", K, 0},
    {"9e30 itself is not over range but too wide", 0, 9e30f, 1, 1, 0, "OVL", K, 0},
    {"a zero divisor gives no NaN text", 0, 0.0f, 0, 1, 0, "OVL", K, 0},
};

// Text, colour and flag are compared separately, because the same "OVL" comes both with Marked and
// 1 and with Keep and 0.
TEST(FormatMeas, TextColourAndResult) {
    for (const FormatCase& c : FormatCases) {
        SCOPED_TRACE(c.what);
        const MeasShow s = FormatMeas(c.code, c.value, c.divisor, c.decimals, c.numbering);
        EXPECT_STREQ(s.text, c.text);
        EXPECT_EQ(s.colour, c.colour);
        EXPECT_EQ(s.marked, c.marked);
    }
}

// Tests the edges of each code range, where a neighbour would wrongly get bounds: 28 and 33 lie on
// either side of the Measurands power factors 29 to 32, and 41 follows the MinMax frequencies 39
// and 40.
TEST(FormatMeas, CodesOfTheNumberings) {
    for (int code : {29, 30, 31, 32}) EXPECT_TRUE(IsPowerFactorCode(code, NumberingMeasurands));
    EXPECT_FALSE(IsPowerFactorCode(28, NumberingMeasurands));
    EXPECT_FALSE(IsPowerFactorCode(33, NumberingMeasurands));
    for (int code : {26, 27, 28, 29}) EXPECT_TRUE(IsPowerFactorCode(code, NumberingMeanValues));
    for (int code : {35, 36, 37, 38}) EXPECT_TRUE(IsPowerFactorCode(code, NumberingMinMax));
    EXPECT_TRUE(IsFrequencyCode(28, NumberingMeasurands));
    EXPECT_FALSE(IsFrequencyCode(29, NumberingMeasurands));
    EXPECT_TRUE(IsFrequencyCode(25, NumberingMeanValues));
    EXPECT_TRUE(IsFrequencyCode(39, NumberingMinMax));
    EXPECT_TRUE(IsFrequencyCode(40, NumberingMinMax));
    EXPECT_FALSE(IsFrequencyCode(41, NumberingMinMax));
    // An unknown numbering has neither.
    EXPECT_FALSE(IsPowerFactorCode(29, 3));
    EXPECT_FALSE(IsFrequencyCode(28, -1));
    // With an unknown numbering no bounds apply, so 70 is printed plainly where numbering 0 would
    // give "> 65".
    EXPECT_STREQ(FormatMeas(28, 70.0f, 1, 2, 3).text, "70.00");
}

// ---------------------------------------------------------------- controls

// Value controls on a window of their own, read back as the user sees them; a
// view records what changed, in order.
class ValueControls : public testing::Test, public rt::ui::View {
protected:
    void SetUp() override {
        panel = NewPanel(0, "values", 0, 0, 200, 300);
        for (int i = 0; i < 4; ++i) value[i] = NewCtrl(panel, CTRL_STRING, "", 30 * i, 0);
        // Registered last, after the panel and controls exist, so seen does not start with the
        // changes made by creating them.
        rt::ui::setView(this);
    }
    // The fixture is itself the view and is destroyed after each test, so the pointer must be
    // withdrawn before then.
    void TearDown() override { rt::ui::setView(nullptr); }

    // One notification. The defaulted comparison is what lets whole vectors of them be compared,
    // order included.
    struct Seen {
        rt::ui::Change what;
        int panel, ctrl;
        bool operator==(const Seen&) const = default;
    };
    // Only appends; a test clears seen itself when it wants to look at a single step.
    void changed(rt::ui::Change what, int p, int ctrl) override { seen.push_back({what, p, ctrl}); }

    // What a formatting of control c told the view: three colours, then the text.
    std::vector<Seen> coloursAndText(int c) const {
        using C = rt::ui::Change;
        return {{C::ControlAttr, panel, c}, {C::ControlAttr, panel, c}, {C::ControlAttr, panel, c},
                {C::ControlValue, panel, c}};
    }
    // The trace of a value with colour Keep: no attribute is written, not even with the value it
    // already has.
    std::vector<Seen> textOnly(int c) const { return {{rt::ui::Change::ControlValue, panel, c}}; }

    // Marking covers three attributes, and all must agree. A control with just one of them changed
    // is neither red nor normal.
    bool red(int c) const {
        return ui.intAttr(panel, c, ATTR_TEXT_COLOR) == ColourMarked &&
               ui.intAttr(panel, c, ATTR_VALUE_TEXT_COLOR) == ColourMarked &&
               ui.intAttr(panel, c, ATTR_TEXT_BOLD) == 1;
    }
    bool normal(int c) const {
        return ui.intAttr(panel, c, ATTR_TEXT_COLOR) == ColourNormal &&
               ui.intAttr(panel, c, ATTR_VALUE_TEXT_COLOR) == ColourNormal &&
               ui.intAttr(panel, c, ATTR_TEXT_BOLD) == 0;
    }

    rt::test::Driver ui;
    int panel = 0;
    int value[4] = {};
    std::vector<Seen> seen;
};

// Going back to a good value must undo the marking, so the second call writes the three attributes
// again, before the text.
TEST_F(ValueControls, CheckMeasMarksAndRestores) {
    const int c = value[1];
    EXPECT_EQ(CheckMeas(28, 44.0f, 1, 2, panel, c, 0), 1);
    EXPECT_EQ(ui.text(panel, c), "< 45");
    EXPECT_TRUE(red(c));
    EXPECT_EQ(seen, coloursAndText(c));  // nothing else touched

    seen.clear();
    EXPECT_EQ(CheckMeas(28, 50.0f, 1, 2, panel, c, 0), 0);
    EXPECT_EQ(ui.text(panel, c), "50.00");
    EXPECT_TRUE(normal(c));
    EXPECT_EQ(seen, coloursAndText(c));
}

// The number is too wide but within range, so the result is 0 and only the text changes. The first
// half starts from a red control and the second from a normal one, showing that the colours are
// left as they were and not set to either state.
TEST_F(ValueControls, TooWideAValueKeepsThePreviousColours) {
    CheckMeas(0, 1e31f, 1, 1, panel, value[0], 0);
    EXPECT_TRUE(red(value[0]));
    EXPECT_EQ(CheckMeas(0, 2e8f, 1, 1, panel, value[0], 0), 0);
    EXPECT_EQ(ui.text(panel, value[0]), "OVL");
    EXPECT_TRUE(red(value[0]));

    CheckMeas(0, 230.0f, 1, 1, panel, value[2], 0);
    seen.clear();
    CheckMeas(0, -2e8f, 1, 1, panel, value[2], 0);
    EXPECT_EQ(ui.text(panel, value[2]), "OVL");
    EXPECT_EQ(seen, textOnly(value[2]));
    EXPECT_TRUE(normal(value[2]));
}

// Meas_Disturbed leaves no state that blocks later values: the next CheckMeas alone brings back
// text and colours.
TEST_F(ValueControls, DisturbedIsRedDashesUntilTheNextGoodValue) {
    const int c = value[3];
    Meas_Disturbed(panel, c);
    EXPECT_EQ(ui.text(panel, c), "----");
    EXPECT_TRUE(red(c));
    CheckMeas(7, 4.9876f, 1, 3, panel, c, 0);
    EXPECT_EQ(ui.text(panel, c), "4.988");
    EXPECT_TRUE(normal(c));
}

// A window closed meanwhile: the result still comes, nothing is shown.
TEST_F(ValueControls, FormattingIntoAClosedWindowChangesNothing) {
    // The control numbers in value outlive the panel, so the calls below address controls that are
    // gone. Clearing seen afterwards leaves only what those calls report.
    DiscardPanel(panel);
    seen.clear();
    // The result depends on the value alone: a power factor of 2.0 is beyond 1.001 and gives 1
    // though nothing can be drawn, and 230 V gives 0.
    EXPECT_EQ(CheckMeas(29, 2.0f, 1, 3, panel, value[0], 0), 1);
    EXPECT_EQ(CheckMeas(0, 230.0f, 1, 1, panel, value[0], 0), 0);
    Meas_Disturbed(panel, value[1]);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
