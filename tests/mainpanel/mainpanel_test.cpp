// The main configuration panel: what ActivateObjects offers, what ShowAll
// shows and writes back, and the editors, on the real resource.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/Pulsausgang.h"
#include "panel_fixture.h"

namespace {

using namespace kolv;
using kolvtest::MainPanelTest;
using kolvtest::SetKonf;

// ---------------------------------------------------------------- the resource

TEST(MainPanelResource, ControlsTheCodeUsesExistWithTheirKind) {
    rt::ScopedFakeClock clock;
    rt::test::Driver ui;
    using K = rt::ui::Kind;
    // The hidden item stores and their sizes.
    std::vector<rt::test::ExpectedCtrl> main = {
        {5, K::Ring, 7},    {95, K::Ring, 4},   {96, K::Ring, 3},   {98, K::Ring, 3},  {99, K::Ring, 3},
        {100, K::Ring, 8},  {101, K::Ring, 43}, {102, K::Ring, 55}, {103, K::Ring, 53}, {110, K::Ring, 3},
        {6, K::Ring},       {8, K::Ring, 2},    {14, K::Ring, 2},   {92, K::Ring, 5},  {93, K::Ring, 4},
        {66, K::Ring, 16},  {67, K::Ring, 4},   {7, K::Numeric},    {10, K::Numeric},  {17, K::Numeric},
        {18, K::Numeric},   {70, K::Numeric},   {97, K::Numeric},   {91, K::TextBox},  {113, K::TextMsg},
        {154, K::TextMsg},  {4, K::BinarySwitch}, {64, K::BinarySwitch}, {84, K::BinarySwitch},
        {85, K::BinarySwitch}, {148, K::BinarySwitch}, {3, K::CheckBox}, {12, K::CheckBox},
        {150, K::CheckBox}, {151, K::CheckBox}, {152, K::CheckBox}, {107, K::TextMsg}, {108, K::TextMsg},
    };
    // The controls of the two digital outputs come from the tables dout_func and dout_ctrl, so
    // their positions carry meaning: columns 0 and 2 of a row must be rings, 1, 3 and 5 numeric
    // fields, 4 and 6 text messages. Reordering a row breaks this check even when every id still
    // exists.
    for (int k = 0; k < 2; ++k) {
        main.push_back({dout_func[k], K::Ring});
        main.push_back({dout_ctrl[k][0], K::Ring});
        main.push_back({dout_ctrl[k][1], K::Numeric});
        main.push_back({dout_ctrl[k][2], K::Ring});
        main.push_back({dout_ctrl[k][3], K::Numeric});
        main.push_back({dout_ctrl[k][4], K::TextMsg});
        main.push_back({dout_ctrl[k][5], K::Numeric});
        main.push_back({dout_ctrl[k][6], K::TextMsg});
    }
    for (int i = 0; i < 9; ++i) {
        main.push_back({mean_ctrl[i], K::Ring});
        main.push_back({lmean_ctrl[i], K::CheckBox});
        main.push_back({mm_ctrl[i], K::Ring});
        main.push_back({lmm_ctrl[i], K::CheckBox});
    }
    for (int c : lint_ctrl) main.push_back({c, K::CheckBox});
    // checkControls returns a list of problems, and each one is added as a failure without
    // stopping, so a single run reports all mismatches on all three panels. Rings listed without a
    // count, such as 6, get their items at run time: the tests below see it with five or seven.
    for (const auto& problem : rt::test::checkControls(18, main)) ADD_FAILURE() << problem;
    for (const auto& problem : rt::test::checkControls(PnlBrightness, {{2, K::Slider}, {4, K::Led}, {6, K::CheckBox}}))
        ADD_FAILURE() << problem;
    for (const auto& problem : rt::test::checkControls(
             PnlVersion, {{2, K::CommandButton}, {3, K::TextMsg}, {4, K::TextMsg}, {5, K::TextMsg}}))
        ADD_FAILURE() << problem;
}

// ---------------------------------------------------------------- recording time

TEST(RecordingTime, Estimates) {
    // The expected text reads days:hours:minutes. Both device-logger rows come to 16000 stored
    // values: with 4 channels that is 4000 intervals of 45 min, or 180000 min, exactly 125 days;
    // with 2 channels it is 8000 intervals of 15 min, or 83 days and 8 hours.
    struct Case { int ethernet, mode, size, channels, interval; const char* text; };
    const Case cases[] = {
        {0, 1, 0, 4, 45, ">125:00:00"},
        {0, 1, 0, 2, 15, ">83:08:00"},  // single precision: 83.3333359 days
        {1, 1, 20, 0, 15, ">1058:02:34"},
        {1, 2, 20, 0, 15, ">1023:23:23"},
        {0, 1, 0, 0, 15, "- - -"},      // nothing logged
        {0, 1, 0, 3, 0, "- - -"},       // no interval
        {1, 1, 8, 2, 15, "- - -"},      // Ethernet module: no value in the record
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingTimeText(c.ethernet, c.mode, c.size, c.channels, c.interval), c.text)
            << c.ethernet << " " << c.size << " " << c.channels << " " << c.interval;
}

// The same estimates as in the table above, but reached through the panel: each step changes Konf,
// and Redraw has to derive mode, channel count and interval from it before it writes control 154.
// The steps build on each other, so their order matters.
TEST_F(MainPanelTest, RecordingTimeFromTheLoggerSetUp) {
    // Device logger, four power channels at 45 min.
    Konf.setLogger(0x3C00);
    // 0x3C00 has four bits set, 10 to 13, one for each logged power channel.
    Konf.setEnergyControl(45);
    Redraw();
    EXPECT_EQ(ui.intVal(p, 73), 1);
    EXPECT_EQ(ui.shown(p, 154), ">125:00:00");

    // Two channels at 15 min, one of them a mean-value slot.
    Konf.setLogger(0x0400);
    // Bit i of Mean_Log stands for mean-value slot i, so 0x0008 logs slot 3, which has to hold a
    // code first. With the single bit in 0x0400 this makes two channels.
    Konf.MeanMeas()[3] = 6;
    Konf.setMean_Log(0x0008);
    Konf.setEnergyControl(15);
    Redraw();
    EXPECT_EQ(ui.shown(p, 154), ">83:08:00");

    // A logged slot that is not in use is cleared and not counted.
    Konf.setMean_Log(0x0009);
    Redraw();
    // Slot 0 still holds 255, the unused mark that SetKonf gives all nine slots, so its bit is
    // dropped: 0x0009 becomes 0x0008. Redraw therefore changes the configuration and not just the
    // display.
    EXPECT_EQ(Konf.Mean_Log(), 0x0008);
    EXPECT_EQ(ui.intVal(p, lmean_ctrl[0]), 0);
    EXPECT_EQ(ui.shown(p, 154), ">83:08:00");

    // Ethernet module, record of 8 + 6 + 6 bytes, logger mode 1 (the link
    // changed on the interface page, the configuration kept).
    CommType = LinkOstrabox;
    // With the mean-value bits cleared, the two bits of 0x2800 are the remaining channels. They
    // supply the two 6-byte parts, and 8 + 6 + 6 gives the record size 20 used in the table above.
    Konf.setMean_Log(0);
    Konf.setLogger(0x2800);
    Redraw();
    EXPECT_EQ(ui.shown(p, 154), ">1058:02:34");

    // Without bus module (logger mode 0) the text is left as it was.
    CommType = LinkRS232;  // changed on the interface page
    Konf.setModule(0);
    SetCtrlVal(p, 154, "unchanged");
    Redraw();
    EXPECT_EQ(ui.intVal(p, 73), 0);
    EXPECT_EQ(ui.shown(p, 154), "unchanged");
}

// ---------------------------------------------------------------- transformers

TEST_F(MainPanelTest, PrimaryVoltageBelow100IsKilovolts) {
    // Ring 8 holds the unit, 0 for V and 1 for kV. The steps below depend on it, because a typed
    // number is read in the unit that the previous commit left behind.
    ASSERT_EQ(ui.intVal(p, 8), 0);
    ASSERT_TRUE(ui.commit(p, 7, 50.0));
    EXPECT_FLOAT_EQ(Konf.UrPrim(), 50000.0f);
    EXPECT_EQ(ui.intVal(p, 8), 1);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 7), 50.0);

    // In kV, 0.4 is 400 V, shown in V again.
    ASSERT_TRUE(ui.commit(p, 7, 0.4));
    EXPECT_FLOAT_EQ(Konf.UrPrim(), 400.0f);
    EXPECT_EQ(ui.intVal(p, 8), 0);

    // The unit is V again after the 0.4 kV entry, so 999 is taken as volts. It is not below 100,
    // so it is not read as kilovolts, and it is still under the 1000 V at which the display
    // changes to kV.
    ASSERT_TRUE(ui.commit(p, 7, 999.0));
    EXPECT_FLOAT_EQ(Konf.UrPrim(), 999.0f);
    EXPECT_EQ(ui.intVal(p, 8), 0);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 7), 999.0);

    ASSERT_TRUE(ui.commit(p, 7, 1000.0));
    EXPECT_FLOAT_EQ(Konf.UrPrim(), 1000.0f);
    EXPECT_EQ(ui.intVal(p, 8), 1);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 7), 1.0);
    // The ratio mantissas follow.
    EXPECT_EQ(Konf.RatioMant(0) * 1.0, 1000.0 / std::pow(10.0, Konf.RatioExp(0)));
}

TEST_F(MainPanelTest, CurrentTransformerAndSecondaryRescale) {
    // SetCtrlVal puts the unit ring on its thousands setting without a user commit, so the 1.5
    // typed next means 1500 A.
    SetCtrlVal(p, 14, 1);
    ASSERT_TRUE(ui.commit(p, 18, 1.5));
    EXPECT_FLOAT_EQ(Konf.IrPrim(), 1500.0f);
    EXPECT_EQ(ui.intVal(p, 14), 1);

    // A limit output above N / 0.832 is rescaled when a secondary changes.
    Konf.setDigout(0, 0);
    Konf.setLimit1(0, 13000);
    Konf.setLimit2(0, 9000);
    ASSERT_TRUE(ui.commit(p, 17, 1.0));
    EXPECT_FLOAT_EQ(Konf.IrSec(), 1.0f);
    // Both limits grow by the same factor, 1 / 0.832: 13000 becomes 15625 exactly, and 9000
    // becomes 10817.3, stored as 10817.
    EXPECT_EQ(Konf.Limit1(0), 15625);
    EXPECT_EQ(Konf.Limit2(0), 10817);
    // The same value again changes nothing.
    ASSERT_TRUE(ui.commit(p, 17, 1.0));
    // A second pass would have raised 15625 to about 18780, so the editor has to notice that the
    // secondary value did not change.
    EXPECT_EQ(Konf.Limit1(0), 15625);

    Konf.setLimit1(0, 30000);
    ASSERT_TRUE(ui.commit(p, 10, 100));
    EXPECT_EQ(Konf.UrSec(), 100);
    // 30000 / 0.832 is about 36058, more than a signed 16-bit value can hold. It must stop at the
    // maximum and not wrap to a negative limit.
    EXPECT_EQ(Konf.Limit1(0), 32767);  // saturated
}

TEST_F(MainPanelTest, FieldsKeepTheirRanges) {
    // The view clamps typed input to the field's range.
    ASSERT_TRUE(ui.commit(p, 97, 300));
    EXPECT_EQ(Konf.Address(), 247);
    ASSERT_TRUE(ui.commit(p, 97, 0));
    EXPECT_EQ(Konf.Address(), 1);
    ASSERT_TRUE(ui.commit(p, 10, 0));
    EXPECT_EQ(Konf.UrSec(), 1);
    ASSERT_TRUE(ui.commit(p, 17, 0.0));
    // The test asks just for a value above zero and leaves the exact lower bound to the panel
    // resource.
    EXPECT_GT(Konf.IrSec(), 0.0f);
    EXPECT_EQ(ui.doubleAttr(p, 70, ATTR_MIN_VALUE), 0.0);
    // 63 is the largest number that fits in the low six bits of EnergyControl, where the interval
    // is kept. The two bits above carry other settings, so a larger interval would run into them.
    EXPECT_EQ(ui.doubleAttr(p, 70, ATTR_MAX_VALUE), 63.0);
}

// ---------------------------------------------------------------- network type

TEST_F(MainPanelTest, FourWireToSinglePhaseAdaptsOutputsAndMeanSlots) {
    struct Out { uint8_t before, after; };
    const Out outs[] = {{11, 0}, {15, 0}, {16, 0}, {2, 3}, {3, 3}, {12, 12}, {0x41, 0x41}, {0x80, 0x80}};
    struct Mean { uint8_t before, after; };
    const Mean means[] = {{12, 255}, {50, 255}, {57, 255}, {64, 255}, {1, 0}, {7, 6}, {41, 40}, {44, 43}, {25, 25}};
    // Two output codes are tried per pass, one on each output, so outs needs an even number of
    // entries or outs[i + 1] would run past the end. The nine mean codes fill the nine slots in
    // every pass.
    for (size_t i = 0; i < std::size(outs); i += 2) {
        // The record has to go back to type 4 in each pass. The previous pass left type 0, and
        // choosing the type already set adapts nothing.
        SetKonf(4, 1);
        Konf.setDigout(0, outs[i].before);
        Konf.setDigout(1, outs[i + 1].before);
        for (size_t m = 0; m < std::size(means); ++m) Konf.MeanMeas()[m] = means[m].before;
        Redraw();
        ASSERT_TRUE(ui.commit(p, 6, 0));
        EXPECT_EQ(Konf.NetworkType(), 0);
        EXPECT_EQ(Konf.Digout(0), outs[i].after) << int(outs[i].before);
        EXPECT_EQ(Konf.Digout(1), outs[i + 1].after) << int(outs[i + 1].before);
        for (size_t m = 0; m < std::size(means); ++m)
            EXPECT_EQ(Konf.MeanMeas()[m], means[m].after) << int(means[m].before);
        // The display pages are replaced as well: after the change they equal the defaults for
        // network type 0.
        EXPECT_EQ(std::memcmp(Konf.Loop(), loop_def[0], DeviceConfig::PagesSize), 0);
    }
    // Bits 5..7 of System are kept; the same type again changes nothing.
    SetKonf(4, 1);
    Konf.setSystem(0x84);
    Konf.setDigout(0, 11);
    Redraw();
    ASSERT_TRUE(ui.commit(p, 6, 4));
    EXPECT_EQ(Konf.Digout(0), 11);
    ASSERT_TRUE(ui.commit(p, 6, 3));
    // 0x84 is type 4 with bit 7 set. Choosing type 3 replaces the low bits and leaves bit 7, which
    // gives 0x83.
    EXPECT_EQ(Konf.System(), 0x83);
    EXPECT_EQ(Konf.Digout(0), 0);
}

TEST_F(MainPanelTest, BasicModelOffersFiveNetworkTypesAndAnIndicatorSwitch) {
    SetKonf(4, 0);
    Konf.setDispMode(0x80);
    Redraw();
    EXPECT_EQ(ui.items(p, 6).size(), 5u);
    // Control mode 0 makes the switch an indicator that the user cannot operate, and 1 makes it
    // hot. The extended model below gets 1.
    EXPECT_EQ(ui.intAttr(p, 4, ATTR_CTRL_MODE), 0);
    EXPECT_TRUE(ui.ctrlDimmed(p, 67));
    EXPECT_TRUE(ui.ctrlDimmed(p, mean_ctrl[0]));
    EXPECT_EQ(ui.textAttr(p, 89, ATTR_LABEL_TEXT), "Qind+Qcap");
    EXPECT_EQ(ui.textAttr(p, 86, ATTR_LABEL_TEXT), "Pinc-Pout");
    // SetKonf assigns a whole new record, so the display mode set above for the basic model is not
    // carried into this half.
    SetKonf(4, 1);
    Redraw();
    EXPECT_EQ(ui.items(p, 6).size(), 7u);
    EXPECT_EQ(ui.intAttr(p, 4, ATTR_CTRL_MODE), 1);
    EXPECT_EQ(ui.textAttr(p, 89, ATTR_LABEL_TEXT), "Q.ind");
}

// ---------------------------------------------------------------- sync, tariff, modules

TEST_F(MainPanelTest, NoBusModuleWithZeroIntervalMakesEnergyControl15) {
    Konf.setModule(0);
    // 0xC0 has both upper bits set and an interval of zero in the low six. Without a bus module
    // the whole byte is replaced by 15, so the upper bits go too.
    Konf.setEnergyControl(0xC0);
    Redraw();
    EXPECT_EQ(Konf.EnergyControl(), 15);
    EXPECT_EQ(ui.intVal(p, 70), 15);
    EXPECT_EQ(ui.items(p, 68).size(), 1u);
    EXPECT_EQ(ui.items(p, 90).size(), 1u);
    EXPECT_EQ(ui.items(p, 73).size(), 1u);
    EXPECT_TRUE(ui.ctrlDimmed(p, 154));
    EXPECT_TRUE(ui.ctrlVisible(p, 125));
    EXPECT_FALSE(ui.ctrlVisible(p, 20));

    // With module the byte is kept: no sync, sync field dimmed.
    Konf.setModule(1);
    Konf.setEnergyControl(0x40);
    Redraw();
    // The interval is zero here as well, yet the byte stays: the replacement by 15 depends on the
    // missing module, not on the zero alone.
    EXPECT_EQ(Konf.EnergyControl(), 0x40);
    EXPECT_EQ(ui.intVal(p, 68), 2);
    EXPECT_EQ(ui.items(p, 68).size(), 2u);
    EXPECT_EQ(ui.intVal(p, 90), 2);
    EXPECT_TRUE(ui.ctrlDimmed(p, 70));
    EXPECT_FALSE(ui.ctrlVisible(p, 72));
    EXPECT_FALSE(ui.ctrlVisible(p, 125));
    EXPECT_TRUE(ui.ctrlVisible(p, 20));

    // On the Ethernet-module link the interval stays editable (the link
    // changed on the interface page, the configuration kept).
    CommType = LinkOstrabox;
    Redraw();
    EXPECT_FALSE(ui.ctrlDimmed(p, 70));
    EXPECT_EQ(ui.intVal(p, 68), 0);
    EXPECT_FALSE(ui.ctrlDimmed(p, mm_ctrl[0]));
    EXPECT_TRUE(ui.ctrlDimmed(p, 97));
}

TEST_F(MainPanelTest, MeanAndMinMaxSlotsFollowTheWiring) {
    // The link is set before the record is filled, so the slots written below meet the
    // Ethernet-module rules from the first Redraw on.
    kolv::test::StartWith({.link = LinkOstrabox});
    SetKonf(0, 1);
    Konf.MeanMeas()[0] = 25;   // F: offered
    Konf.MeanMeas()[1] = 3;    // U12: not measured single-phase
    Konf.MeanMeas()[2] = 200;  // no such code
    Konf.MinMaxLogger()[0] = 70;   // Umax
    Konf.MinMaxLogger()[1] = 74;   // U12max: not offered single-phase
    Konf.MinMaxLogger()[2] = 0;
    Konf.MinMaxLogger()[3] = 150;
    Redraw();
    EXPECT_EQ(Konf.MeanMeas()[0], 25);
    EXPECT_EQ(Konf.MeanMeas()[1], 255);
    EXPECT_EQ(Konf.MeanMeas()[2], 255);
    EXPECT_EQ(ui.intVal(p, mean_ctrl[0]), 25);
    EXPECT_EQ(ui.items(p, mean_ctrl[4]).size(), 7u);  // unused + 6 codes
    EXPECT_EQ(Konf.MinMaxLogger()[0], 70);
    EXPECT_EQ(Konf.MinMaxLogger()[1], 255);
    // Code 0 is a valid min/max entry and must not be mistaken for an empty slot, which is 255.
    EXPECT_EQ(Konf.MinMaxLogger()[2], 0);
    EXPECT_EQ(Konf.MinMaxLogger()[3], 255);
    // The log check box follows the slot: it is set where the code was kept and clear where it was
    // replaced by 255.
    EXPECT_EQ(ui.intVal(p, lmm_ctrl[0]), 1);
    EXPECT_EQ(ui.intVal(p, lmm_ctrl[1]), 0);
    EXPECT_EQ(ui.items(p, mm_ctrl[0]).size(), 14u);

    // Four-wire with the unbalance-current display: "Unb.I" in place of IN.
    SetKonf(4, 1);
    Konf.setFreq(0x42);
    Redraw();
    const auto labels = ui.itemLabels(p, mean_ctrl[0]);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Unb.I"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "IN"), labels.end());
}

// ---------------------------------------------------------------- small editors

TEST_F(MainPanelTest, SmallEditors) {
    ASSERT_TRUE(ui.commit(p, 92, 1));
    // The byte starts as 0x0B, which holds 3 in the low three bits and 1 above them. Control 92
    // replaces the low part, giving 0x09; control 93 then replaces the upper part with 2, giving
    // 0x11. Neither edit may disturb the other field.
    EXPECT_EQ(Konf.CommByte(), 0x09);
    ASSERT_TRUE(ui.commit(p, 93, 2));
    EXPECT_EQ(Konf.CommByte(), 0x11);
    // The nominal-frequency switch shows only while the frequency is locked.
    EXPECT_FALSE(ui.ctrlVisible(p, 64));
    ASSERT_TRUE(ui.commit(p, 84, 1));
    // Locking sets bit 7 on top of the 0x02 already there. The nominal-frequency switch then swaps
    // 0x02 for 0x04 and keeps the lock bit.
    EXPECT_EQ(Konf.Freq(), 0x82);
    EXPECT_TRUE(ui.ctrlVisible(p, 64));
    EXPECT_EQ(ui.intVal(p, 64), 0);
    ASSERT_TRUE(ui.commit(p, 64, 1));
    EXPECT_EQ(Konf.Freq(), 0x84);
    ASSERT_TRUE(ui.commit(p, 64, 0));
    EXPECT_EQ(Konf.Freq(), 0x82);
    ASSERT_TRUE(ui.commit(p, 148, 1));
    EXPECT_EQ(Konf.System(), 0x84);
    ASSERT_TRUE(ui.commit(p, 4, 1));
    EXPECT_EQ(Konf.DispMode() & 0x80, 0x80);
    EXPECT_EQ(ui.textAttr(p, 87, ATTR_LABEL_TEXT), "Q.out");

    const std::string longText(60, 'x');
    ASSERT_TRUE(ui.commit(p, 91, longText));
    // Text beyond 47 characters is cut, and the field is checked too, so the user sees what was
    // stored and not what was typed.
    EXPECT_EQ(Konf.DescriptionText(), std::string(47, 'x'));
    EXPECT_EQ(ui.text(p, 91), std::string(47, 'x'));
}

// ---------------------------------------------------------------- layout

// No two controls shown together overlap (the label of a field or ring takes a
// band of 16 pixels above it), and all lie inside the panel, in every configuration the
// panel can take.
TEST_F(MainPanelTest, VisibleControlsDoNotOverlap) {
    const rt::ui::Panel* panel = rt::ui::panel(p);
    ASSERT_NE(panel, nullptr);
    // The four loops give 2 x 3 x 2 x 2 = 24 configurations, all drawn on the one panel that SetUp
    // loaded, so its pointer is fetched once.
    for (int devType : {0, 1})
        for (int type : {0, 3, 4})
            for (int link : {LinkRS232, LinkOstrabox})
                for (int module : {0, 1}) {
                    kolv::test::StartWith({.link = link});
                    SetKonf(type, devType, module);
                    // One pulse output and one limit output are set together, so the controls of
                    // both kinds are laid out in the same pass.
                    Konf.setDigout(0, 0x41);
                    Konf.setDigout(1, 0);
                    Konf.setEnergyControl(module ? 0x80 : 15);
                    Redraw();
                    struct Box { int id, l, t, r, b; };
                    std::vector<Box> boxes;
                    for (const auto& cp : panel->controls) {
                        const rt::ui::Control& c = *cp;
                        if (!c.visible || c.kind == rt::ui::Kind::Decoration) continue;
                        const bool labelAbove = !c.label.empty() &&
                            (c.kind == rt::ui::Kind::Numeric || c.kind == rt::ui::Kind::Ring ||
                             c.kind == rt::ui::Kind::TextBox);
                        boxes.push_back({c.id, c.left, c.top - (labelAbove ? 16 : 0), c.left + c.width, c.top + c.height});
                        EXPECT_LE(c.left + c.width, panel->width) << c.id;
                        EXPECT_LE(c.top + c.height, panel->height) << c.id;
                    }
                    for (size_t i = 0; i < boxes.size(); ++i)
                        for (size_t j = i + 1; j < boxes.size(); ++j) {
                            const Box& a = boxes[i];
                            const Box& b = boxes[j];
                            // Boxes overlap when they intersect in both directions. The
                            // comparisons are strict, so boxes that merely touch are accepted: one
                            // ending at 50 and another starting at 50 share no pixel.
                            EXPECT_FALSE(a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b)
                                << a.id << " and " << b.id << " (model " << devType << ", type " << type << ", link "
                                << link << ", module " << module << ")";
                        }
                }
}

// ---------------------------------------------------------------- no loop-back

int editorCalls = 0;
// The count is a global because the callback is a plain function with no access to the fixture.
// Its parameters match the control callback form.
int CountingEditor(int, int, int, void*, int, int) {
    ++editorCalls;
    return 0;
}

// Every control callback the panel binds is a counter: ShowAll and
// ActivateObjects setting every control must not reach any of them.
class NoLoopBack : public MainPanelTest {
protected:
    // SetUp calls this before the panel is loaded, so the counters are bound in place of the real
    // editors. Names of other callback forms are skipped, because CountingEditor has the control
    // signature. The count is reset since it outlives a single test.
    void Register() override {
        editorCalls = 0;
        for (auto& [name, form] : rt::test::boundCallbackNames())
            if (form == rt::CallbackForm::Control) rt::registerCallback(name, CountingEditor);
    }
};

TEST_F(NoLoopBack, ShowAllSetsEverythingAndNoEditorRuns) {
    kolv::test::StartWith({.link = LinkOstrabox});
    SetKonf(4, 1);
    Konf.setUrPrim(20000.0f);
    Konf.setIrPrim(1500.0f);
    Konf.setDigout(0, 7);
    Konf.setLimit1(0, 9000);
    Konf.setDigout(1, 0x56);
    Konf.setPulseConst(1, 2500);
    Konf.setDescriptionText("Feeder 3");
    Konf.setAddress(17);
    Konf.setLogger(0x0C00);
    Konf.MeanMeas()[0] = 6;
    Konf.MinMaxLogger()[0] = 71;  // U1Nmax
    Konf.setRatedI(100);
    // SetUp has already drawn the panel once, so the count starts again here and covers just the
    // Redraw below.
    editorCalls = 0;
    Redraw();
    EXPECT_EQ(editorCalls, 0);
    EXPECT_EQ(ui.intVal(p, 6), 4);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 7), 20.0);
    EXPECT_EQ(ui.intVal(p, 8), 1);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 18), 1.5);
    EXPECT_EQ(ui.intVal(p, 14), 1);
    EXPECT_EQ(ui.intVal(p, 21), 3);
    EXPECT_EQ(ui.intVal(p, 22), 7);
    // Limits are stored in ten-thousandths of full scale, so 9000 is shown as 0.9 for this
    // measurement.
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, 23), 0.9);
    EXPECT_EQ(ui.intVal(p, 47), 2);
    EXPECT_EQ(ui.intVal(p, 51), 2500);
    EXPECT_EQ(ui.text(p, 91), "Feeder 3");
    EXPECT_EQ(ui.intVal(p, 97), 17);
    // SetKonf leaves the communication byte at 0x0B: 3 in the low three bits for this ring and 1
    // above them for the next.
    EXPECT_EQ(ui.intVal(p, 92), 3);
    EXPECT_EQ(ui.intVal(p, 93), 1);
    EXPECT_EQ(ui.intVal(p, 150), 1);
    EXPECT_EQ(ui.intVal(p, 151), 1);
    EXPECT_EQ(ui.intVal(p, 152), 1);
    EXPECT_EQ(ui.intVal(p, 12), 1);
    EXPECT_EQ(ui.intVal(p, 3), 0);
    EXPECT_EQ(ui.intVal(p, mean_ctrl[0]), 6);
    EXPECT_EQ(ui.intVal(p, mm_ctrl[0]), 71);
    EXPECT_NE(ui.shown(p, 154), "- - -");

    // The counters are bound: one commit by the user reaches one.
    ASSERT_TRUE(ui.commit(p, 7, 30.0));
    EXPECT_EQ(editorCalls, 1);
}

}  // namespace
