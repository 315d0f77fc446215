// The mean-value window headless: slot names, units and scale groups, the
// "----" rule of the extremes, refresh and its failures, resets, closing
// during a refresh, and the slot rings of the main panel.

#include "measure/MeanVal.h"

#include "link/Messages.h"
#include "measure/Scaling.h"
#include "window_fixture.h"

using namespace kolv;
using namespace kolvtest;

namespace {

// Registers of the telegrams.
constexpr int RegPowerIntExt = 350, RegPowerIntMinMax = 330, RegAvgTrend = 800, RegAvgMinMax = 840;

// The tests share one sequence: PlausibleExtremes fills the register image, Open brings up the
// window with chosen slot codes, and the first refresh runs when a test advances the clock.
class MeanValTest : public LiveWindowTest {
protected:
    // A pair in slots is a slot index and its code. Slots left out stay at 255, which means not in
    // use.
    int Open(int networkType, int devType, std::initializer_list<std::pair<int, int>> slots = {},
             uint8_t dispMode = 0, uint8_t freq = 2) {
        SetDevice(networkType, devType, dispMode, freq);
        // The codes go in after SetDevice, which builds a new Lese and sets the nine slots to 255,
        // and before InitMeanDisp, which names, dims and scales the slots from them.
        for (auto [k, m] : slots) Lese.MeanMeas()[k] = static_cast<uint8_t>(m);
        const int p = LoadWindow(devType ? PnlMeanExt : PnlMeanBasic, &meandisp);
        InitMeanDisp();
        return p;
    }
    // Plausible extremes everywhere: largest 2000 W above smallest 1000 W.
    void PlausibleExtremes() {
        // A float takes two registers. For q = 0 the largest value lies at 330 and the smallest at
        // 330 + 2 * 5 = 340.
        for (int q = 0; q < 5; ++q) {
            SetFloatReg(device, RegPowerIntMinMax + 2 * q, 2000.0f);
            SetFloatReg(device, RegPowerIntMinMax + 2 * (5 + q), 1000.0f);
        }
        // The nine maxima come first and the nine minima follow: slot 0 has its maximum at 840 and
        // its minimum at 840 + 2 * 9 = 858.
        for (int k = 0; k < 9; ++k) {
            SetFloatReg(device, RegAvgMinMax + 2 * k, 2.0f);
            SetFloatReg(device, RegAvgMinMax + 2 * (9 + k), 1.0f);
        }
        for (int i = 0; i < 25; ++i) SetFloatReg(device, RegPowerIntExt + 2 * i, 1500.0f);
        for (int i = 0; i < 10; ++i) SetFloatReg(device, 172 + 2 * i, 1500.0f);
        for (int i = 0; i < 18; ++i) SetFloatReg(device, RegAvgTrend + 2 * i, 1.5f);
    }
};

// ---------------------------------------------------------------- slot names

struct SlotCase {
    int code;
    int networkType;  // 0: class 0, 3: class 1, 4: class 2
    // Bit 0x80 turns the reactive names from ind and cap into inc and out.
    uint8_t dispMode;
    // Bit 0x40 turns the name of code 12 on network type 4 into the unbalance name; 0x42 is the
    // default 2 with that bit added.
    uint8_t freq;
    const char* text;
    bool dimmed;
    int group;        // Mean_Skal of the slot; -1: left as it was
};

const SlotCase kSlotCases[] = {
    {12, 3, 0, 2, "not used", true, -1},        // class 1 has no IN
    {12, 4, 0, 2, "IN [A]", false, 1},
    {12, 4, 0, 0x42, "Unb.I [A]", false, 1},    // the device shows the current unbalance
    {51, 4, 0, 2, "P2 inc [kW]", false, 2},     // '2' into the ring text of value 50
    {60, 4, 0, 2, "Q3 ind [kvar]", false, 2},
    {60, 4, 0x80, 2, "Q3 inc [kvar]", false, 2}, // inc/out: the ring text of value 59
    {64, 4, 0x80, 2, "Q3 out [kvar]", false, 2},
    {31, 3, 0, 2, " [V]", false, 0},            // offered on class 1, but unnamed
    {32, 3, 0, 2, " [A]", false, 1},
    {22, 4, 0, 2, "S2 [kVA]", false, 4},        // apparent power: its unit carries the brackets
    {25, 0, 0, 2, "F [Hz]", false, 5},
    {200, 4, 0, 2, "not used", true, -1},       // no code of any wiring
    {65, 4, 0, 2, "not used", true, -1},
};

TEST_F(MeanValTest, SlotNameDimmingAndScaleGroupByCodeAndWiring) {
    for (const SlotCase& c : kSlotCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " on network type " << c.networkType);
        // 99 is none of the groups in the table, so it shows afterwards whether the entry was
        // written or left as it was.
        Mean_Skal[4] = Mean_Skal[13] = 99;
        const int p = Open(c.networkType, 1, {{4, c.code}}, c.dispMode, c.freq);
        EXPECT_EQ(text(p, slotName[4]), c.text);
        // Slot k owns the entries k and k + 9 of these arrays, so slot 4 is checked at 4 and 13.
        for (int ctrl : {mval[4], mval[13], mmm[4], mmm[13], mres[4], mres[13]})
            EXPECT_EQ(ui.ctrlDimmed(p, ctrl), c.dimmed) << ctrl;
        EXPECT_EQ(Mean_Skal[4], c.group < 0 ? 99 : c.group);
        EXPECT_EQ(Mean_Skal[13], Mean_Skal[4]);
        // A code the wiring does not offer is replaced in Lese itself: code 12 on network type 3
        // becomes 255.
        if (c.dimmed) EXPECT_EQ(Lese.MeanMeas()[4], 255) << "counts as not in use";
        // The next case starts from a fresh shell. The SetUp after the last case pairs with the
        // TearDown that the test framework runs.
        TearDown();
        SetUp();
    }
}

TEST_F(MeanValTest, HeadersAndPowerQuantitiesFromTheBackgroundRing) {
    const int p = Open(4, 1, {}, 0x80);
    for (int r = 0; r < 5; ++r) {
        char label[64];
        GetLabelFromIndex(BkgndPanel, BkgndMeanTexts, r, label);
        for (int c : headerCtrl[r]) EXPECT_EQ(text(p, c), label);
    }
    EXPECT_EQ(text(p, lint[0].control), "P inc [kW]");
    EXPECT_EQ(text(p, lint[2].control), "Q inc [kvar]");  // inc/out in place of ind/cap
    EXPECT_EQ(text(p, lint[3].control), "Q out [kvar]");
    EXPECT_EQ(text(p, lint[4].control), "S [kVA]");
}

// ---------------------------------------------------------------- the "----" rule

TEST(MeanMinMaxRule, Table) {
    struct Case {
        // above means that the smallest value exceeds the largest, saved that this program has
        // sent the reset, and marked that the value carries a range mark.
        bool above, saved, marked, frequency;
        MinMaxShow show;
    };
    // Without above the number is shown. With it, a marked frequency wins over saved (seventh
    // row), and plain dashes are left for a value that is neither saved nor marked.
    const Case cases[] = {
        {false, false, false, false, MinMaxShow::Number},
        {false, false, true, true, MinMaxShow::Number},
        {true, false, false, false, MinMaxShow::Dashes},      // nothing recorded yet
        {true, true, false, false, MinMaxShow::Number},       // reset by this program: a reading
        {true, false, true, false, MinMaxShow::Number},       // keeps its red range mark
        {true, false, true, true, MinMaxShow::DashesNormal},  // frequency out of 45..65
        {true, true, true, true, MinMaxShow::DashesNormal},   // whatever the saved words
        {true, true, false, true, MinMaxShow::Number},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinMaxRule(c.above, c.saved, c.marked, c.frequency), c.show)
            << c.above << c.saved << c.marked << c.frequency;
}

TEST_F(MeanValTest, LargestRowShowsItsNumberOnceBoxTenHasBeenSent) {
    PlausibleExtremes();
    // Register 340 is overwritten after PlausibleExtremes, so the smallest value 3000 W now stands
    // above the largest value 2000 W at 330.
    SetFloatReg(device, RegPowerIntMinMax + 2 * 5, 3000.0f);  // smallest of P inc above its largest
    const int p = Open(4, 1);
    ui.advance(0.01);
    EXPECT_EQ(text(p, pmm[0]), "----");
    EXPECT_EQ(text(p, pmm[5]), "----");
    EXPECT_NE(text(p, pmm[1]), "----");

    SetCtrlVal(p, pres[5], 1);  // box 10: word 2, bit 0
    // The reset enters bit 0 in saved word 2, which is the word the largest row asks. The extremes
    // still contradict each other, as the dashes in pmm[5] show below.
    ResetMeanValues(p, 66, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(ResetMinMaxSave[2], 0x0001);
    // A reset sets the timer to 2.0 s, so this step brings the next refresh.
    ui.advance(2.0);
    EXPECT_NE(text(p, pmm[0]), "----");
    EXPECT_EQ(text(p, pmm[5]), "----");  // its smallest row asks word 1
}

TEST_F(MeanValTest, FrequencySlotOutOfRangeShowsDashesInTheNormalColour) {
    PlausibleExtremes();
    SetFloatReg(device, RegAvgMinMax + 2 * 2, 40.0f);        // maximum below 45
    // Slot 2 has its maximum at 844 and its minimum at 862. With 70 above 40 and both outside
    // 45..65, the rule gives DashesNormal for both rows.
    SetFloatReg(device, RegAvgMinMax + 2 * (9 + 2), 70.0f);  // minimum above 65 and above the maximum
    const int p = Open(4, 1, {{2, 25}, {3, 0}});
    ui.advance(0.01);
    for (int c : {mmm[2], mmm[11]}) {
        EXPECT_EQ(text(p, c), "----");
        EXPECT_FALSE(red(p, c));
    }
}

// ---------------------------------------------------------------- refresh

TEST_F(MeanValTest, ExtendedRefreshReadsFiveTelegramsAndTheBasicOneOnly) {
    PlausibleExtremes();
    Open(4, 1, {{0, 0}});
    ui.advance(0.01);
    EXPECT_EQ(ReadStarts(), (std::vector<int>{350, 172, 330, 800, 840}));
    EXPECT_EQ(ui.intVal(meandisp, MEANX_LED), 0);
    TearDown();
    // SetUp clears the recorded calls but not the register image, so the values of
    // PlausibleExtremes also answer the basic window.
    SetUp();

    const int p = Open(4, 0);
    ui.advance(0.01);
    // 30 registers are 15 floats, one for each entry of adsp from 0 to 14. The 1500 W in them
    // appear as 1.500 in kW.
    EXPECT_EQ(Requests(), (std::vector<Request>{{3, 350, 30}}));
    EXPECT_EQ(text(p, adsp[0]), "1.500");
    EXPECT_EQ(text(p, MEANB_P_CAPTION), "Pint [kW]");
    EXPECT_EQ(text(p, MEANB_S_CAPTION), "Sint [kVA]");
    EXPECT_EQ(text(p, adsp[0]), text(p, adsp[14]));
    EXPECT_NE(text(p, adsp[0]), "----");
    ui.advance(5.0);
    EXPECT_EQ(Requests().size(), 2u) << "every 5.0 s";
}

TEST_F(MeanValTest, FailedTelegramMarksOnlyItsGroup) {
    PlausibleExtremes();
    struct Case {
        int faultedReg;
        bool intervalsDisturbed, slotsDisturbed;
        std::vector<int> sent;
    };
    // A failed read at 330 does not stop the slot reads, a failed one at 800 drops 840, and a
    // failed one at 350 drops 172 and 330 but not the slot reads.
    const Case cases[] = {
        {RegPowerIntMinMax, true, false, {350, 172, 330, 800, 840}},
        {RegAvgTrend, false, true, {350, 172, 330, 800}},
        {RegPowerIntExt, true, false, {350, 800, 840}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faultedReg);
        // This has to follow SetUp, which empties the set.
        faulted = {c.faultedReg};
        const int p = Open(4, 1, {{0, 0}, {8, 6}});
        ui.advance(0.01);
        EXPECT_EQ(ReadStarts(), c.sent);
        std::vector<int> intervals(std::begin(pdsp), std::end(pdsp));
        intervals.insert(intervals.end(), std::begin(ptrnd), std::end(ptrnd));
        intervals.insert(intervals.end(), std::begin(pmm), std::end(pmm));
        // A control counts as disturbed when it has both the dashes and the red mark, so dashes in
        // the normal colour from the extremes rule would not pass for a failure.
        for (int ctrl : intervals) EXPECT_EQ(text(p, ctrl) == "----" && red(p, ctrl), c.intervalsDisturbed) << ctrl;
        for (int ctrl : {mval[0], mval[9], mmm[0], mmm[9], mval[8], mmm[17]})
            EXPECT_EQ(text(p, ctrl) == "----" && red(p, ctrl), c.slotsDisturbed) << ctrl;
        EXPECT_EQ(text(p, mval[1]), "") << "a slot not in use is left alone";
        EXPECT_EQ(ui.topPopup(), 0) << "no message";
        TearDown();
        SetUp();
    }
}

TEST_F(MeanValTest, ClosedWhileAReadWaitsSendsNothingMore) {
    PlausibleExtremes();
    for (int nth = 0; nth < 5; ++nth) {
        SCOPED_TRACE(nth);
        const int p = Open(4, 1, {{0, 0}});
        int seen = 0;
        std::function<void()> closeAtNth;
        // The responder empties duringRequest before it runs the function, so the function has to
        // arm itself again for the next request. With nth = 2, two requests pass and the third one
        // closes the window.
        closeAtNth = [&] {
            if (seen++ == nth) CmMeanDone(p, 67, EVENT_COMMIT, nullptr, 0, 0);
            else duringRequest = closeAtNth;
        };
        duringRequest = closeAtNth;
        ui.advance(0.01);
        EXPECT_FALSE(ui.exists(p));
        // The request during which the window closed had already gone out, hence nth + 1.
        EXPECT_EQ(ReadStarts().size(), static_cast<size_t>(nth + 1));
        ui.advance(20.0);
        EXPECT_EQ(ReadStarts().size(), static_cast<size_t>(nth + 1));
        // The function refers to locals of this pass and must not stay armed beyond it.
        duringRequest = nullptr;
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- reset

TEST_F(MeanValTest, ResetSendsTheTickedBoxesOfSlotsInUse) {
    PlausibleExtremes();
    const int p = Open(4, 1, {{4, 0}});  // slot 3 not in use, slot 4 in use
    ui.advance(0.01);
    SetCtrlVal(p, pres[0], 1);   // box 3
    SetCtrlVal(p, pres[5], 1);   // box 10
    SetCtrlVal(p, mres[4], 1);
    SetCtrlVal(p, mres[13], 1);
    SetCtrlVal(p, mres[3], 1);   // a box of the unused slot is not read
    ResetMeanValues(p, 66, EVENT_COMMIT, nullptr, 0, 0);
    // Power boxes take the bits from 0 and slot k takes bit 5 + k, so slot 4 gives 0x0200. The
    // first half of the boxes goes to register 431 and the second half to 432.
    EXPECT_EQ(device.regs[431], 0x0001 | 0x0200);
    EXPECT_EQ(device.regs[432], 0x0001 | 0x0200);
    EXPECT_EQ(ResetMinMaxSave[1], 0x0201);
    EXPECT_EQ(ResetMinMaxSave[2], 0x0201);
    // Boxes that were sent are unticked, while the one of the unused slot keeps its tick.
    for (int c : {pres[0], pres[5], mres[4], mres[13]}) EXPECT_EQ(ui.intVal(p, c), 0) << c;
    EXPECT_EQ(ui.intVal(p, mres[3]), 1);
    EXPECT_DOUBLE_EQ(ui.doubleAttr(p, MEANX_TIMER, ATTR_INTERVAL), 2.0);
    EXPECT_EQ(ui.intAttr(p, MEANX_TIMER, ATTR_ENABLED), 1);
}

TEST_F(MeanValTest, AllBoxTicksThePowerBoxesAndTheSlotsInUse) {
    const int p = Open(4, 1, {{0, 0}, {8, 6}});
    ui.commit(p, 38, 1);
    for (int c : pres) EXPECT_EQ(ui.intVal(p, c), 1);
    for (int k = 0; k < 9; ++k) {
        const int want = (k == 0 || k == 8) ? 1 : 0;
        EXPECT_EQ(ui.intVal(p, mres[k]), want) << k;
        EXPECT_EQ(ui.intVal(p, mres[9 + k]), want) << k;
    }
}

TEST_F(MeanValTest, ResetClickedWhileARefreshWaitsChangesNothing) {
    PlausibleExtremes();
    const int p = Open(4, 1, {{0, 0}});
    SetCtrlVal(p, pres[0], 1);
    SetCtrlVal(p, mres[0], 1);
    // The click arrives while the link still waits for a reply. The reset then has to leave ticks
    // and saved words alone, or a later click would have nothing to send.
    duringRequest = [&] {
        ASSERT_TRUE(RequestPending());
        ResetMeanValues(p, 66, EVENT_COMMIT, nullptr, 0, 0);
    };
    ui.advance(0.01);
    EXPECT_EQ(ui.intVal(p, pres[0]), 1);
    EXPECT_EQ(ui.intVal(p, mres[0]), 1);
    EXPECT_EQ(ResetMinMaxSave[1] | ResetMinMaxSave[2], 0);
    for (const Request& r : Requests()) EXPECT_EQ(r.fc, 3) << "no reset write";
    // Once the refresh is over the reset goes out.
    ResetMeanValues(p, 66, EVENT_COMMIT, nullptr, 0, 0);
    // The ticks kept from the refused click are sent now: bit 0 for pres[0] and bit 5 for slot 0
    // make 0x0021.
    EXPECT_EQ(device.regs[431], 0x0021);
}

TEST_F(MeanValTest, FailedResetWriteStillEntersTheSavedWords) {
    const int p = Open(4, 1);
    faulted = {431};
    SetCtrlVal(p, pres[2], 1);
    // The answer is prepared beforehand because the error panel opens and closes inside the
    // ResetMeanValues call.
    ui.answerPanel(PnlError, 4);  // its OK button
    ResetMeanValues(p, 66, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(ui.topPopup(), 0) << "the error panel was shown and answered";
    // The saved word records the request, not its success: pres[2] enters bit 2 although register
    // 431 gave no reply.
    EXPECT_EQ(ResetMinMaxSave[1], 0x0004);
    EXPECT_EQ(ui.intVal(p, pres[2]), 0);
}

// ---------------------------------------------------------------- the main panel's slot rings

TEST_F(MeanValTest, ChoosingNotUsedClearsTheLoggingBox) {
    SetDevice(4, 1);
    Konf = Lese;
    Konf.setModule(1);
    Konf.MeanMeas()[2] = 6;
    // Bit 2 belongs to slot 2. It is set before ShowAll so that the box starts out ticked, which
    // the assertion below confirms.
    Konf.setMean_Log(0x0004);
    ActivateObjects();
    ShowAll();
    ASSERT_EQ(ui.intVal(MainPanel, lmean_ctrl[2]), 1);

    ui.commit(MainPanel, mean_ctrl[2], 255);
    EXPECT_EQ(Konf.MeanMeas()[2], 255);
    EXPECT_EQ(ui.intVal(MainPanel, lmean_ctrl[2]), 0);
    EXPECT_EQ(Konf.Mean_Log() & 0x0004, 0);
    EXPECT_TRUE(ui.ctrlDimmed(MainPanel, lmean_ctrl[2]));

    ui.commit(MainPanel, mean_ctrl[5], 7);
    EXPECT_EQ(Konf.MeanMeas()[5], 7);
}

}  // namespace
