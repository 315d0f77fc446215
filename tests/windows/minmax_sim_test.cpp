// The min/max window against the simulated meter: what each wiring and
// model shows, the marks, the title, the reset words, failures, and the
// user's clicks while a refresh waits behind a gateway.

#include <algorithm>

#include "runtime/ui/loop.h"

#include "measure/MinMax.h"
#include "windows_fixture.h"

using namespace kolv;
using namespace windows_test;

namespace {

// Every value is a float in two registers, so index 35 lies at register 270.
int MinMaxRegister(int i) { return 200 + 2 * i; }

class MinMaxSim : public WindowTest {
protected:
    // Returns without advancing the clock; tests that look at values advance it by 0.01 first so
    // that the refresh runs.
    int Open() {
        Choose(MenuMinMax);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns int.
        EXPECT_GT(minmaxdisp, 0);
        return minmaxdisp;
    }
    // Ticks the reset boxes of resfunc given by index and presses reset.
    void Reset(std::initializer_list<int> boxes) {
        for (int k : boxes) SetCtrlVal(minmaxdisp, resfunc[k], 1);
        EXPECT_TRUE(ui.commit(minmaxdisp, MM_RESET));
    }
};

// Runs all ten pairs of wiring and model. The wiring decides which rows are visible, the model how
// many values are read and which extra controls exist.
TEST_F(MinMaxSim, EveryWiringAndModel) {
    for (int devType : {0, 1}) {
        for (int type : {0, 3, 4, 19, 20}) {
            SCOPED_TRACE(testing::Message() << "network type " << type << ", model " << devType);
            Wiring(type, devType);
            sim->clearLog();
            const int p = Open();
            ui.advance(0.01);
            ASSERT_EQ(ReadsOf(200), 1);
            // At two registers a value, 84 registers carry 42 values on the extended model and 74
            // carry 37 on the basic one.
            EXPECT_EQ(sim->requests().back().count, devType ? 84 : 74);
            const int ix = AnschlIx(type);
            const int count = devType ? MinMaxCountExtended : MinMaxCountBasic;
            for (int i = 0; i < MinMaxValueRows; ++i) {
                // Rows hidden by the wiring, or past the values this model delivers, have no text
                // to check.
                if (!ShownFor(mdsp[i].shown, ix) || i >= count) continue;
                EXPECT_TRUE(ui.ctrlVisible(p, mdsp[i].control)) << "index " << i;
                EXPECT_FALSE(ui.text(p, mdsp[i].control).empty()) << "index " << i;
                EXPECT_NE(ui.text(p, mdsp[i].control), "----") << "index " << i;
            }
            // Unlike the value rows above, these are compared in both directions: a row that
            // should be hidden fails the test when it is visible.
            for (int r = 0; r < MinMaxObjRows; ++r)
                EXPECT_EQ(ui.ctrlVisible(p, mobj[r].control), MobjVisible(r, ix, devType)) << "row " << r;
            // The rows the model decides: the basic model's U1N unit, the
            // extended model's ninth reset box and frequency values.
            EXPECT_EQ(ui.ctrlVisible(p, 63), devType == 0 && ix == 5);
            EXPECT_EQ(ui.ctrlVisible(p, resfunc[8]), devType == 1);
            EXPECT_EQ(ui.ctrlVisible(p, 25), devType == 1);
            // Up to index 3 the window has a single voltage and current to name, so the captions
            // drop the phase number.
            EXPECT_EQ(ui.text(p, MM_U_TEXT), ix <= 3 ? "U" : "U1N");
            EXPECT_EQ(ui.textAttr(p, MM_IMAX, ATTR_LABEL_TEXT), ix <= 3 ? "Imax" : "I1max");
            EXPECT_EQ(ui.text(p, MM_P_CAPTION), "Pmax [kW]");
            ASSERT_TRUE(ui.commit(p, MM_CLOSE));
            ExpectMainState();
        }
    }
    EXPECT_TRUE(Messages().empty());
}

// Power factors beyond 1 in either direction are not shown as numbers: 1.5 and -1.2 become dashes,
// while 0.95 and -0.2 keep three decimals. Frequencies of 44 and 66 lie outside 45 to 65 and show
// the limit they passed.
TEST_F(MinMaxSim, MarksOfFrequencyAndPowerFactor) {
    Wiring(4, 1);
    // Six floats from index 35 on fill registers 270 to 281.
    Command("setf 5 " + std::to_string(MinMaxRegister(35)) + " 0.95 1.5 -0.2 -1.2 44.0 66.0");
    const int p = Open();
    ui.advance(0.01);
    const struct {
        int control;
        const char* text;
        bool red;
    } cases[] = {
        {41, "0.950", false}, {39, "---", true}, {40, "-0.200", false}, {38, "---", true},
        {26, "< 45", true},   {25, "> 65", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui.text(p, c.control), c.text) << "control " << c.control;
        // The mark is checked through the bold attribute, which must be off for values within
        // range.
        EXPECT_EQ(ui.intAttr(p, c.control, ATTR_TEXT_BOLD), c.red ? 1 : 0) << "control " << c.control;
    }
}

TEST_F(MinMaxSim, TitleCarriesTheAddressOnTheBusOnly) {
    Wiring(4, 1);
    const struct {
        int link;
        const char* title;
    } cases[] = {
        {LinkRS485, "Minimum and maximum values (Device 5)"},
        {LinkRS232, "Minimum and maximum values"},
    };
    for (const auto& c : cases) {
        // Starts from the same settings each time and changes only the link, so the title can
        // differ for no other reason.
        kolv::test::Settings s = kolv::test::BusDevice(5);
        s.link = c.link;
        kolv::test::StartWith(s);
        const int p = Open();
        EXPECT_EQ(ui.title(p), c.title);
        ui.advance(0.01);
        // The meter must still be read on both links; only the title changes.
        EXPECT_NE(ui.text(p, 33), "----") << "no values on link " << c.link;
        ASSERT_TRUE(ui.commit(p, MM_CLOSE));
    }
}

TEST_F(MinMaxSim, RefreshesEveryTenSecondsAndMarksAFailedRead) {
    Wiring(4, 1);
    const int p = Open();
    ui.advance(0.01);
    EXPECT_DOUBLE_EQ(ui.doubleAttr(p, MM_TIMER, ATTR_INTERVAL), 10.0);
    // This stops at 9.91 s, just short of the second refresh. The 0.2 s further down carry the
    // clock past 10 s, after the fault is in place.
    ui.advance(9.9);
    EXPECT_EQ(ReadsOf(200), 1);
    Command("fault 5 200 84 exception");
    ui.advance(0.2);
    EXPECT_GT(ReadsOf(200), 1);  // the serial link tries a refused request again
    EXPECT_EQ(ui.text(p, 33), "----");
    EXPECT_EQ(ui.intAttr(p, 33, ATTR_TEXT_BOLD), 1);
    EXPECT_EQ(ui.intVal(p, MM_LED), 0);
    Command("fault 5 clear");
    // The next good read takes the dashes and the bold type away again without the window being
    // reopened.
    ui.advance(10.0);
    EXPECT_NE(ui.text(p, 33), "----");
    EXPECT_EQ(ui.intAttr(p, 33, ATTR_TEXT_BOLD), 0);
    EXPECT_TRUE(Messages().empty()) << "a refresh shows no error panel";
}

// Boxes 0 to 7 give the bit of their own number, so 1 and 3 make 0x0002 + 0x0008 = 0x000A. Box 8
// breaks the pattern with 0x2000, and all nine together make 0x20FF.
TEST_F(MinMaxSim, ResetWordsOfTheTickedBoxes) {
    const struct {
        int devType;
        std::initializer_list<int> boxes;
        int word;
    } cases[] = {
        {1, {1, 3}, 0x000A},
        {1, {8}, 0x2000},
        {1, {}, 0x0000},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0x20FF},
        {0, {8}, 0x0000},  // the basic model has no ninth box: never read
        {0, {0, 7}, 0x0081},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.devType << ", word " << c.word);
        Wiring(4, c.devType);
        const int p = Open();
        ui.advance(0.01);
        sim->clearLog();
        Reset(c.boxes);
        // Exactly one write is expected in every case, even with nothing ticked, when the word is
        // 0.
        EXPECT_EQ(WritesAt(430), std::vector<std::vector<int>>{{c.word}});
        for (int k = 0; k < ResetBoxes; ++k) {
            // Only boxes that were read are cleared. On the basic model box 8 is hidden and
            // skipped, so a tick placed there by the test remains.
            const bool read = k < 8 || c.devType == 1;
            const bool ticked = std::count(c.boxes.begin(), c.boxes.end(), k) > 0;
            EXPECT_EQ(ui.intVal(p, resfunc[k]), !read && ticked ? 1 : 0) << "box " << k;
        }
        // The next refresh 2.0 s later, then every 10.0 s again.
        ui.advance(2.05);
        EXPECT_EQ(ReadsOf(200), 1);
        EXPECT_DOUBLE_EQ(ui.doubleAttr(p, MM_TIMER, ATTR_INTERVAL), 10.0);
        ASSERT_TRUE(ui.commit(p, MM_CLOSE));
    }
    EXPECT_TRUE(Messages().empty());
}

// On the basic model the ninth box is not shown and must stay unticked, so eight boxes are set
// there and nine on the extended model.
TEST_F(MinMaxSim, TheAllBoxTicksAndClearsEveryShownBox) {
    for (int devType : {0, 1}) {
        Wiring(4, devType);
        const int p = Open();
        ASSERT_TRUE(ui.commit(p, MM_ALL, 1));
        for (int k = 0; k < ResetBoxes; ++k)
            EXPECT_EQ(ui.intVal(p, resfunc[k]), k < 8 || devType == 1 ? 1 : 0) << "model " << devType << ", box " << k;
        ASSERT_TRUE(ui.commit(p, MM_ALL, 0));
        for (int k = 0; k < ResetBoxes; ++k) EXPECT_EQ(ui.intVal(p, resfunc[k]), 0);
        ASSERT_TRUE(ui.commit(p, MM_CLOSE));
    }
}

// The failed write brings up one error panel, yet the window goes on as after a good reset: a
// refresh about 2 s later, then one every 10 s.
TEST_F(MinMaxSim, AFailedResetIsShownAndTheRefreshGoesOn) {
    Wiring(4, 1);
    ASSERT_GT(Open(), 0);
    ui.advance(0.01);
    Command("fault 5 430 1 exception");
    sim->clearLog();
    ui.then([&] { ui.answerPanel(PnlError, 4); });
    Reset({0});
    EXPECT_EQ(ui.pendingSteps(), 0u) << "no error was shown";
    EXPECT_EQ(Messages().size(), 1u);
    ui.advance(2.05);
    EXPECT_EQ(ReadsOf(200), 1) << "the refresh stopped after the failed reset";
    ui.advance(10.0);
    EXPECT_EQ(ReadsOf(200), 2);
}

// The close box of the window frame asks the whole program to quit, unlike the window's own close
// button, which returns to the main panel.
TEST_F(MinMaxSim, CloseBoxEndsTheProgram) {
    Wiring(4, 1);
    const int p = Open();
    EXPECT_TRUE(ui.closeBox(p));
    EXPECT_TRUE(rt::quitRequested());
}

// ---- behind a gateway: clicks while a refresh waits for its reply

class MinMaxGateway : public GatewayWindowTest {};

TEST_F(MinMaxGateway, ClosedDuringARefresh) {
    Wiring(4, 1);
    Choose(MenuMinMax);
    const int p = minmaxdisp;
    ASSERT_GT(p, 0);
    EXPECT_EQ(ui.title(p), "Minimum and maximum values (Device 5)");
    // The delay covers the whole block of 84 registers the refresh asks for and keeps the reply
    // open long enough for the click.
    Command("fault 5 200 84 delay 0.4");
    sim->clearLog();
    WhilePending([&] { ui.commit(p, MM_CLOSE); });
    ui.advance(10.0);
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_FALSE(ui.exists(p));
    ExpectMainState();
    // Three more refresh periods pass, so a timer that outlived the window would show up as a
    // second request.
    ui.advance(30.0);
    EXPECT_EQ(sim->requests().size(), 1u) << "a request after the close";
    EXPECT_TRUE(Messages().empty());
}

// The click is ignored, not stored: no write follows when the reply arrives. The tick survives, so
// the user can press reset again.
TEST_F(MinMaxGateway, ResetClickedDuringARefreshWaits) {
    Wiring(4, 1);
    Choose(MenuMinMax);
    const int p = minmaxdisp;
    ASSERT_GT(p, 0);
    Command("fault 5 200 84 delay 0.4");
    sim->clearLog();
    SetCtrlVal(p, resfunc[2], 1);
    WhilePending([&] { ui.commit(p, MM_RESET); });
    ui.advance(10.0);
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_TRUE(WritesAt(430).empty()) << "the reset went out during the refresh";
    EXPECT_EQ(ui.intVal(p, resfunc[2]), 1) << "the ticked box was cleared";
    // The refresh that was interrupted by the click still has to finish and fill in its values.
    EXPECT_NE(ui.text(p, 22), "----");
    // The refresh goes on, and the reset works once nothing waits.
    Command("fault 5 clear");
    ui.advance(10.0);
    EXPECT_EQ(ReadsOf(200), 2);
    sim->clearLog();
    ASSERT_TRUE(ui.commit(p, MM_RESET));
    // Box 2 was ticked before the first click and not touched since, so the second click sends its
    // bit, 0x0004.
    EXPECT_EQ(WritesAt(430), std::vector<std::vector<int>>{{0x0004}});
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
