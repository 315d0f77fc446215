// The arithmetic and tables of the min/max and meters windows without a
// device: meter resolution to unit and decimals, typed values to counts, the
// reset word, the visibility rules, and every id the windows use present in
// the resource with its kind.

#include <gtest/gtest.h>

#include <limits>

#include "measure/Meters.h"
#include "measure/MinMax.h"
#include "app/PanelIds.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"

using namespace kolv;

namespace {

// The argument is a power of ten. The results satisfy decimals = 3 x prefix - exponent: exponent 4
// gives prefix 2 and 3 x 2 - 4 = 2 decimals. Exponents of zero or below keep prefix 0, so -9 needs
// nine decimals.
TEST(MeterUnit, PrefixAndDecimalsOfEachResolution) {
    const struct {
        int e, q, d;
    } cases[] = {{-9, 0, 9}, {-2, 0, 2}, {0, 0, 0}, {1, 1, 2}, {2, 1, 1}, {3, 1, 0},
                 {4, 2, 2},  {6, 2, 0},  {7, 3, 2}, {9, 3, 0}};
    for (const auto& c : cases) {
        // No expected value is negative, so an output left unwritten shows as -1.
        int q = -1, d = -1;
        ASSERT_TRUE(MeterUnit(c.e, &q, &d)) << c.e;
        EXPECT_EQ(q, c.q) << "e = " << c.e;
        EXPECT_EQ(d, c.d) << "e = " << c.e;
    }
    // Just outside the accepted range -9 to 9, and the two ends of a signed 16-bit register.
    for (int e : {-32768, -10, 10, 32767}) {
        int q = 0, d = 0;
        EXPECT_FALSE(MeterUnit(e, &q, &d)) << e;
    }
}

// Two demands pull against each other: 114.99999999999999 must become 115, yet 1234.9 must stay
// 1234. Negative values and NaN give 0 and values too large give the 32-bit maximum; these need
// handling before the conversion, as casting them to uint32_t is undefined in C++.
TEST(MeterCount, TypedValueTimesTheFactorTruncatedAfterBinaryRounding) {
    const struct {
        double value;
        int factor;
        uint32_t count;
    } cases[] = {
        {1.15, 100, 115},       // 114.99999999999999 in binary
        {12.5, 10, 125},
        {123.4, 10, 1234},
        {1234.9, 1, 1234},      // truncated, not rounded
        {0.29, 100, 29},
        {999999.99, 100, 99999999},
        {0.000012345, 1000000000, 12345},
        {-3.0, 1, 0},
        {5e9, 1, 4294967295u},
        {4294967295.0, 1, 4294967295u},
        {std::numeric_limits<double>::quiet_NaN(), 100, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MeterCount(c.value, c.factor), c.count) << c.value << " x " << c.factor;
}

// Only the extended model with bit 0x80 set shifts names: slot 3 takes item 5 and slot 4 item 6.
// With either condition missing, the item equals the slot.
TEST(MeterNames, SlotsThreeAndFourTakeTheIncOutNamesOnTheExtendedModel) {
    for (int slot = 0; slot < NameSlots; ++slot) {
        EXPECT_EQ(MeterNameItem(slot, 1, 0x10), slot);
        EXPECT_EQ(MeterNameItem(slot, 0, 0x80), slot);
        EXPECT_EQ(MeterNameItem(slot, 1, 0x80), slot >= 3 ? slot + 2 : slot);
    }
}

// The arguments are row, connection index and model. Row 29 shows only on the basic model and row
// 87 only on the extended one, while row 86 still belongs to the shared rows.
TEST(MinMaxTables, ModelAndRow29Rules) {
    // Row 29 (the basic model's U1N unit) and the extended rows 87 on.
    EXPECT_TRUE(MobjVisible(29, 5, 0));
    EXPECT_FALSE(MobjVisible(29, 5, 1));
    EXPECT_FALSE(MobjVisible(87, 1, 0));
    EXPECT_TRUE(MobjVisible(87, 1, 1));
    EXPECT_TRUE(MobjVisible(86, 5, 0));
    // Flags count from the left starting at connection 1, so connection 5 meets the last 0.
    EXPECT_FALSE(MobjVisible(28, 5, 1));  // flags 11100
    EXPECT_FALSE(MobjVisible(0, 0, 1));   // no connection index
    // The ninth reset box is also an extended row, so its visibility follows the model.
    EXPECT_EQ(mobj[MinMaxObjExtendedFirst + 13].control, resfunc[8]);
}

// Boxes 1 and 3 set the bits of their own index, 0x0002 + 0x0008 = 0x000A. Box 8 sets bit 13
// instead, 0x2000, and is ignored on the basic model even when ticked.
TEST(MinMaxTables, ResetWord) {
    bool ticked[ResetBoxes] = {};
    EXPECT_EQ(MinMaxResetWord(ticked, 1), 0u);
    ticked[1] = ticked[3] = true;
    EXPECT_EQ(MinMaxResetWord(ticked, 1), 0x000Au);
    ticked[8] = true;
    EXPECT_EQ(MinMaxResetWord(ticked, 1), 0x200Au);
    EXPECT_EQ(MinMaxResetWord(ticked, 0), 0x000Au);
}

TEST(WindowResources, EveryIdTheWindowsUseHasItsKind) {
    // Set before the driver and the checks, which need the resource directory.
    testutil::ScopedEnv project("KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources");
    rt::test::Driver ui;
    using rt::ui::Kind;
    std::vector<rt::test::ExpectedCtrl> minmax = {
        {MM_CLOSE, Kind::CommandButton},  {MM_RESET, Kind::CommandButton}, {MM_PRINT, Kind::CommandButton},
        {MM_ALL, Kind::CheckBox},  {MM_LED, Kind::Led},      {MM_TIMER, Kind::Timer},
        {MM_DATE, Kind::TextMsg},  {MM_TIME, Kind::TextMsg}, {MM_P_CAPTION, Kind::TextMsg},
        {MM_Q_CAPTION, Kind::TextMsg}, {MM_S_CAPTION, Kind::TextMsg}, {MM_U_TEXT, Kind::TextMsg},
    };
    for (const MeasValueRow& r : mdsp) minmax.push_back({r.control, Kind::TextMsg});
    for (int box : resfunc) minmax.push_back({box, Kind::CheckBox});
    // Rows without a unit are left out because not every row is a text: the ninth reset box is in
    // this table too and is expected as a check box above.
    for (int r = 0; r < MinMaxObjRows; ++r)
        if (MobjUnitOf(r) != ObjUnit::None) minmax.push_back({mobj[r].control, Kind::TextMsg});
    // ADD_FAILURE does not end the test, so one run reports every wrong id of both panels.
    for (const auto& problem : rt::test::checkControls(PnlMinMax, minmax)) ADD_FAILURE() << problem;

    std::vector<rt::test::ExpectedCtrl> meters = {
        {MTR_RESET, Kind::CommandButton}, {MTR_SET, Kind::CommandButton},   {MTR_TARIFF, Kind::CommandButton},
        {MTR_CLOSE, Kind::CommandButton}, {MTR_TARIFF1, Kind::Led},  {MTR_TARIFF2, Kind::Led},
        {MTR_LED, Kind::Led},      {MTR_TIMER, Kind::Timer},  {MTR_NAMES, Kind::Ring, 7},
    };
    // The ids come from the window's own table, so a meter row added there is checked without a
    // change here.
    for (const MeterRow& m : mdisp) {
        meters.push_back({m.value, Kind::Numeric});
        meters.push_back({m.unit, Kind::TextMsg});
        meters.push_back({m.reset, Kind::CheckBox});
        meters.push_back({m.set, Kind::CheckBox});
    }
    for (const auto& slot : mname)
        for (int c : slot) meters.push_back({c, Kind::TextMsg});
    for (const auto& problem : rt::test::checkControls(PnlMeters, meters)) ADD_FAILURE() << problem;
}

}  // namespace
