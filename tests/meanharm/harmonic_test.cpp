// The harmonics window headless: the telegrams of each wiring, the table and
// its row labels, the bars with their geometry, colours and drawing order,
// the y axis, failed and interrupted refreshes, and the reset.

#include "measure/Harmonic.h"

#include <algorithm>

#include "window_fixture.h"

using namespace kolv;
using namespace kolvtest;

namespace {

// The tests set words in device.regs, open the window with Open() and advance the simulated time
// by 0.01 to let the first refresh run. Then they look at the telegrams, table cells, bars and
// axis it left behind.
class HarmonicTest : public LiveWindowTest {
protected:
    // Item 27 gives the voltage window and item 29 the current window. The panel is loaded into
    // the global harmonics first, since Bars() and YTop() look the window up through that handle.
    int Open(int networkType, int menuItem) {
        SetDevice(networkType, 1);
        const int p = LoadWindow(PnlHarmonics, &harmonics);
        InitHarmDisp(menuItem);
        return p;
    }
    // Every harmonic word of every telegram 0 (nothing to draw).
    void AllZero() {
        // The 84 words from 600 are 42 for the voltages and 42 for the currents (from 642), each 3
        // phases of 14 orders. The block from 707 holds the maxima in the same layout.
        for (int r = 600; r < 684; ++r) device.regs[r] = 0;
        for (int r = 707; r < 791; ++r) device.regs[r] = 0;
        for (int r = 184; r < 191; ++r) device.regs[r] = 0;
        for (int r = 700; r < 707; ++r) device.regs[r] = 0;
    }
    const std::vector<rt::ui::Plot>& Bars() { return ui.plots(harmonics, HARM_GRAPH); }
    // Also checks that the axis is scaled by hand and starts at 0, so each test that asks for the
    // top covers this too.
    double YTop() {
        int mode = 0;
        double lo = 0, hi = 0;
        GetAxisScalingMode(harmonics, HARM_GRAPH, VAL_LEFT_YAXIS, &mode, &lo, &hi);
        EXPECT_EQ(mode, VAL_MANUAL);
        EXPECT_EQ(lo, 0.0);
        return hi;
    }
};

TEST_F(HarmonicTest, WiringDecidesTelegramsRowsAndUnbalanceGroup) {
    struct Case {
        int networkType, menuItem;
        // Function code, start register and word count, in the order in which they must be sent.
        std::vector<Request> sent;
        std::vector<std::string> labels;  // rows 1..6
        int rows;
        bool unbalance;
    };
    // One phase takes 14 words, orders 2 to 15, and three phases take 42. Current blocks start 42
    // words after the voltage blocks: 600 + 42 = 642 and 707 + 42 = 749.
    const Case cases[] = {
        {0, 27, {{3, 184, 4}, {3, 700, 4}, {3, 600, 14}, {3, 707, 14}}, {"U", "Umax", "", "", "", ""}, 2, false},
        {3, 27, {{3, 184, 4}, {3, 700, 4}, {3, 600, 42}, {3, 707, 42}},
         {"U12", "U12max", "U23", "U23max", "U31", "U31max"}, 6, false},
        {4, 27, {{3, 184, 4}, {3, 700, 4}, {3, 600, 42}, {3, 707, 42}},
         {"U1", "U1max", "U2", "U2max", "U3", "U3max"}, 6, true},
        {4, 29, {{3, 188, 3}, {3, 704, 3}, {3, 642, 42}, {3, 749, 42}},
         {"I1", "I1max", "I2", "I2max", "I3", "I3max"}, 6, false},
        {0, 29, {{3, 188, 3}, {3, 704, 3}, {3, 642, 14}, {3, 749, 14}}, {"I", "Imax", "", "", "", ""}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "network type " << c.networkType << ", item " << c.menuItem);
        const int p = Open(c.networkType, c.menuItem);
        ui.advance(0.01);
        EXPECT_EQ(Requests(), c.sent);
        for (int r = 1; r <= 6; ++r) {
            std::string label;
            GetTableRowAttribute(p, HARM_TABLE, r, ATTR_LABEL_TEXT, label);
            EXPECT_EQ(label, c.labels[r - 1]) << "row " << r;
        }
        EXPECT_EQ(ui.intAttr(p, HARM_TABLE, ATTR_VISIBLE_ROWS), c.rows);
        // Columns 1 to 14 are orders 2 to 15, and column 15 is the THD.
        EXPECT_EQ(ui.intAttr(p, HARM_TABLE, ATTR_VISIBLE_COLUMNS), 15);
        for (int ctrl : {5, 6, 9, 11, 13}) EXPECT_EQ(ui.ctrlVisible(p, ctrl), c.unbalance) << ctrl;
        EXPECT_DOUBLE_EQ(ui.doubleAttr(p, HARM_TIMER, ATTR_INTERVAL), 10.0);
        EXPECT_EQ(ui.intAttr(p, HARM_TIMER, ATTR_ENABLED), 1);
        // Each case needs a fresh window and an empty request log. Ending on SetUp() leaves the
        // fixture ready for the framework's own TearDown().
        TearDown();
        SetUp();
    }
}

TEST_F(HarmonicTest, SinglePhaseTableAndBarsCentredRedOverGrey) {
    AllZero();
    // Order n is at 600 + n - 2, in tenths of a percent, so 25 reads as 2.5.
    device.regs[600 + 1] = 25;   // order 3: 2.5 %
    device.regs[707 + 1] = 40;   // its maximum: 4.0 %
    device.regs[707 + 13] = 1;   // order 15 maximum: 0.1 % is drawn
    // If the THD counted, 60 % would push the axis top to 100 instead of the 5 expected below.
    device.regs[185] = 600;      // THD 60 % does not count for the axis
    const int p = Open(0, 27);
    ui.advance(0.01);
    EXPECT_EQ(ui.cell(p, HARM_TABLE, 2, 1), ui.cell(p, HARM_TABLE, 2, 1));
    double v = 0;
    GetTableCellVal(p, HARM_TABLE, MakePoint(2, 1), &v);
    EXPECT_DOUBLE_EQ(v, static_cast<double>(2.5f));
    GetTableCellVal(p, HARM_TABLE, MakePoint(2, 2), &v);
    EXPECT_DOUBLE_EQ(v, static_cast<double>(4.0f));
    GetTableCellVal(p, HARM_TABLE, MakePoint(15, 1), &v);
    EXPECT_DOUBLE_EQ(v, 60.0);

    const auto& bars = Bars();
    // Two maxima and one present value: the zero present value of order 15 and the THD get no bar.
    // The size is asserted because the lines below index the list.
    ASSERT_EQ(bars.size(), 3u);
    // Maxima first (grey), then the present values (red), each phase's slot 1: centred.
    EXPECT_EQ(bars[0].color, HarmMaxColour);
    EXPECT_NEAR(bars[0].x[0], 3 - 0.11, 1e-9);
    EXPECT_NEAR(bars[0].x[1], 3 + 0.11, 1e-9);
    EXPECT_NEAR(bars[0].y[1], 4.0, 1e-6);
    EXPECT_EQ(bars[1].color, HarmMaxColour);
    EXPECT_NEAR(bars[1].x[0], 15 - 0.11, 1e-9);
    EXPECT_EQ(bars[2].color, 0xFF0000);
    EXPECT_EQ(bars[2].fillColor, 0xFF0000);
    EXPECT_NEAR(bars[2].y[0], 0.0, 1e-9);
    EXPECT_NEAR(bars[2].y[1], 2.5, 1e-6);
    EXPECT_EQ(YTop(), 5.0);
    EXPECT_FALSE(ui.ctrlDimmed(p, HARM_TABLE));
    EXPECT_FALSE(ui.ctrlDimmed(p, HARM_GRAPH));
}

TEST_F(HarmonicTest, ThreePhaseDrawingOrderColoursAndSlots) {
    AllZero();
    for (int p = 0; p < 3; ++p) {
        device.regs[600 + 14 * p] = 10;  // order 2 of each phase
        device.regs[707 + 14 * p] = 20;
    }
    Open(4, 27);
    ui.advance(0.01);
    const auto& bars = Bars();
    ASSERT_EQ(bars.size(), 6u);
    // Each phase draws its maximum and then its present value at the same x, so the coloured bar
    // lies over the grey one.
    const int colours[6] = {HarmMaxColour, 0xFF0000, HarmMaxColour, 0x0000FF, HarmMaxColour, 0x008000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bars[i].color, colours[i]) << i;
        const int slot = i / 2;
        // Around order 2 the slots start at 1.59, 1.89 and 2.19. With a width of 0.22 this leaves
        // a gap of 0.08 between phases.
        EXPECT_NEAR(bars[i].x[0], 2 - 0.41 + 0.3 * slot, 1e-9) << i;
        EXPECT_NEAR(bars[i].x[1] - bars[i].x[0], 0.22, 1e-9);
    }
    EXPECT_EQ(YTop(), 2.5);
}

// A value equal to a step already takes the next one: 2.49 gives 2.5, but 2.5 gives 5. Above 50
// the top stays at 100, however large the value.
TEST(HarmonicAxis, TopForTheLargestValue) {
    const std::pair<float, double> cases[] = {{0.0f, 2.5},  {2.49f, 2.5},  {2.5f, 5.0},    {9.9f, 10.0},
                                              {24.9f, 25.0}, {49.9f, 50.0}, {50.0f, 100.0}, {6553.5f, 100.0}};
    for (auto [m, top] : cases) EXPECT_EQ(HarmAxisTop(m), top) << m;
}

TEST_F(HarmonicTest, AllZeroDrawsNoBarAndTheLargestWordTheTopAxis) {
    AllZero();
    Open(3, 29);
    ui.advance(0.01);
    EXPECT_TRUE(Bars().empty());
    EXPECT_EQ(YTop(), 2.5);
    // Order 7 of the first phase. Its maximum stays 0, so one bar is expected, and the axis stops
    // at 100 although the value is far above it.
    device.regs[642 + 5] = 0xFFFF;  // 6553.5 %
    ui.advance(10.0);
    EXPECT_EQ(YTop(), 100.0);
    EXPECT_EQ(Bars().size(), 1u);
}

TEST_F(HarmonicTest, FailedSecondTelegramSendsNoThirdAndChangesNothing) {
    AllZero();
    device.regs[600] = 30;
    const int p = Open(4, 27);
    ui.advance(0.01);
    // A copy, not a reference, so the count from before the failed refresh is kept for the
    // comparison.
    const auto before = Bars();
    double cell = 0;
    GetTableCellVal(p, HARM_TABLE, MakePoint(1, 1), &cell);
    ASSERT_DOUBLE_EQ(cell, 3.0);
    com.calls.clear();

    faulted = {700};
    // The new value would show as 7.0 if the failed refresh still read or applied the harmonics.
    device.regs[600] = 70;
    ui.advance(10.0);
    EXPECT_EQ(ReadStarts(), (std::vector<int>{184, 700}));
    GetTableCellVal(p, HARM_TABLE, MakePoint(1, 1), &cell);
    EXPECT_DOUBLE_EQ(cell, 3.0);
    EXPECT_EQ(Bars().size(), before.size());
    // A failed refresh opens no popup and leaves the timer running, so the next tick can try
    // again.
    EXPECT_EQ(ui.topPopup(), 0);
    EXPECT_EQ(ui.intAttr(p, HARM_TIMER, ATTR_ENABLED), 1);
    EXPECT_EQ(ui.intVal(p, HARM_LED), 0);
}

TEST_F(HarmonicTest, UnbalanceShownInPercentOnFourWireVoltage) {
    AllZero();
    // The unbalance is the first word of the 184 and 700 telegrams, ahead of the THD values, and
    // is also in tenths of a percent.
    device.regs[184] = 23;  // UnbU 2.3 %
    device.regs[700] = 57;  // UnbUmax 5.7 %
    const int p = Open(4, 27);
    ui.advance(0.01);
    EXPECT_NEAR(ui.doubleVal(p, HARM_UNB), 2.3, 1e-6);
    EXPECT_NEAR(ui.doubleVal(p, HARM_UNB_MAX), 5.7, 1e-6);
}

TEST_F(HarmonicTest, ResetWordByWindow) {
    for (auto [item, word] : {std::pair{27, 0x0B00}, std::pair{29, 0x1400}}) {
        const int p = Open(4, item);
        ui.advance(0.01);
        ResetHarmonics(p, 8, EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_EQ(Requests().back(), (Request{16, 430, 1}));
        EXPECT_EQ(device.regs[430], word);
        // The reset shortens the timer from 10 s to 2 s, so the window refreshes soon afterwards.
        EXPECT_DOUBLE_EQ(ui.doubleAttr(p, HARM_TIMER, ATTR_INTERVAL), 2.0);
        EXPECT_EQ(ui.intAttr(p, HARM_TIMER, ATTR_ENABLED), 1);
        TearDown();
        SetUp();
    }
}

TEST_F(HarmonicTest, ResetClickedWhileARefreshWaitsSendsNothing) {
    const int p = Open(4, 27);
    // Cleared beforehand so that the check below shows the refused reset left it untouched.
    ResetMinMax[0] = 0;
    duringRequest = [&] { ResetHarmonics(p, 8, EVENT_COMMIT, nullptr, 0, 0); };
    ui.advance(0.01);
    for (const Request& r : Requests()) EXPECT_EQ(r.fc, 3);
    EXPECT_EQ(ResetMinMax[0], 0);
    EXPECT_EQ(ReadStarts().size(), 4u) << "the refresh goes on";
}

TEST_F(HarmonicTest, ClosedWhileAReadWaitsSendsNothingMore) {
    // A refresh has four reads, so the window is closed during each of them in turn.
    for (int nth = 0; nth < 4; ++nth) {
        SCOPED_TRACE(nth);
        const int p = Open(4, 29);
        int seen = 0;
        // Declared before it is assigned because the lambda names itself to set the hook again for
        // the next read. With nth = 2 it passes two reads and closes in the third, so three reads
        // are expected.
        std::function<void()> closeAtNth;
        closeAtNth = [&] {
            if (seen++ == nth) CmCloseHarmonics(p, 2, EVENT_COMMIT, nullptr, 0, 0);
            else duringRequest = closeAtNth;
        };
        duringRequest = closeAtNth;
        ui.advance(0.01);
        EXPECT_FALSE(ui.exists(p));
        EXPECT_EQ(ReadStarts().size(), static_cast<size_t>(nth + 1));
        // Three timer periods more, to show that the closed window's timer sends nothing either.
        ui.advance(30.0);
        EXPECT_EQ(ReadStarts().size(), static_cast<size_t>(nth + 1));
        // The hook refers to locals of this pass, so it must not outlive them.
        duringRequest = nullptr;
        TearDown();
        SetUp();
    }
}

}  // namespace
