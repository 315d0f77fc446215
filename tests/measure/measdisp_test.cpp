// The measurements window driven headless: what it shows for each wiring and
// model, how it refreshes, fails and recovers, prints and closes. The device
// is a register image behind the recording fake port.

#include <cstring>
#include <set>
#include <vector>

#include "meas_fixture.h"
#include "measure/Scaling.h"
#include "runtime/ui/loop.h"
#include "tests/link/fake_com.h"

using namespace kolv;
using namespace kolvtest;

namespace {

// 50.0f has the bits 0x42480000, so reg gets 0x0000 and reg + 1 gets 0x4248.
void SetFloat(RegisterImage& img, int reg, float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    img.regs[reg] = static_cast<uint16_t>(bits & 0xFFFF);  // low word first
    img.regs[reg + 1] = static_cast<uint16_t>(bits >> 16);
}

// Every value control of the window.
std::set<int> AllValueControls() {
    std::set<int> s;
    for (const MeasValueRow& r : msd) s.insert(r.control);
    return s;
}

// The responder stands in for the device: it runs the hook of a test first, then stays silent or
// answers from the register image.
class MeasDispTest : public MeasWindowTest {
protected:
    FakeCom com;
    RegisterImage device;
    bool silent = false;
    std::function<void()> duringRequest;  // runs while a request waits for its reply

    void SetUp() override {
        MeasWindowTest::SetUp();
        // This matches the bus address that the base SetUp configures.
        device.address = 5;
        // Plausible values everywhere, so every shown value gets a number.
        for (int i = 0; i < MeasCountExtended; ++i) SetFloat(device, MeasRegister(i), 1.0f);
        // The 1.0 from the loop would be below the lower frequency limit of 45 and give a red
        // mark, so the frequency gets its own value.
        SetFloat(device, MeasRegister(28), 50.0f);
        com.responder = [this](const Bytes& req) -> std::optional<Bytes> {
            if (duringRequest) {
                // The hook is taken out before it runs, so it fires once and a further request
                // made inside it does not call it again.
                auto f = std::move(duringRequest);
                duringRequest = nullptr;
                f();
            }
            // silent is read after the hook, so a hook can still decide whether its own request
            // gets a reply.
            if (silent) return std::nullopt;
            return device.answer(req);
        };
        ASSERT_EQ(InitInterface(CommPort), 1);
    }

    // Measurand requests sent so far, by register count.
    std::vector<int> MeasRequests() const {
        std::vector<int> counts;
        for (const Bytes& w : com.writes())
            if (w.size() >= 6 && w[1] == 0x03 && ((w[2] << 8) | w[3]) == 99) counts.push_back((w[4] << 8) | w[5]);
        return counts;
    }
};

// ---------------------------------------------------------------- what is shown

struct WiringCase {
    int networkType;
    int devType;
    std::set<int> values;  // value controls shown
    // Two registers per value: 66 for the basic model and 72 for the extended one.
    int requestedRegisters;
};

const std::set<int> Totals = {37, 34, 31, 48, 28};                     // P Q S F PF
const std::set<int> Balanced = {27, 24, 23, 37, 34, 31, 48, 28};      // U I Iavg + totals
const std::set<int> ThreeWire = {25, 15, 16, 24, 22, 19, 23, 21, 20, 37, 34, 31, 48, 28};
// s is a copy, so the shared base sets stay unchanged.
std::set<int> With(std::set<int> s, std::initializer_list<int> more) {
    s.insert(more);
    return s;
}
const std::set<int> FourWireBasic = {27, 26, 52, 25, 15, 16, 24, 22, 19, 23, 21, 20, 17, 47, 46, 45, 37,
                                     44, 39, 38, 34, 36, 35, 33, 31, 48, 32, 30, 29, 28};

// The rows copy the sets above when the program starts. Objects in one file are initialised from
// top to bottom, so this table has to stay below them.
const WiringCase WiringCases[] = {
    {0, 0, Balanced, 66},
    {0, 1, Balanced, 72},
    {1, 0, Balanced, 66},
    {2, 1, Balanced, 72},
    {3, 0, ThreeWire, 66},
    {3, 1, With(ThreeWire, {51, 18}), 72},   // Umean, Imean
    {19, 1, With(ThreeWire, {51, 18}), 72},
    {4, 0, FourWireBasic, 66},
    {4, 1, With(FourWireBasic, {51, 18, 50}), 72},  // Umean, Imean, UNE
    {20, 1, With(FourWireBasic, {51, 18, 50}), 72},
    // Network types without a column of their own show the balanced set.
    {7, 1, Balanced, 72},
    {31, 0, Balanced, 66},
};

TEST_F(MeasDispTest, ShowsTheValuesOfTheWiringAndModel) {
    for (const WiringCase& c : WiringCases) {
        SCOPED_TRACE(testing::Message() << "network type " << c.networkType << ", model " << c.devType);
        SetDevice(c.networkType, c.devType);
        // Requests of the previous case are dropped, so the check below sees this window's single
        // request.
        com.calls.clear();
        const int p = OpenWindow();
        ui.advance(0.01);  // the first refresh comes at once

        for (int control : AllValueControls()) {
            const bool shown = c.values.count(control) > 0;
            // Both directions are checked: a value that the wiring lacks must be hidden, not
            // merely empty.
            EXPECT_EQ(ui.ctrlVisible(p, control), shown) << "control " << control;
            if (shown) {
                EXPECT_FALSE(text(control).empty()) << "control " << control;
                EXPECT_TRUE(black(control)) << "control " << control;
            }
        }
        // Every row of the visibility table as the model and wiring ask.
        for (int r = 0; r < MeasObjRows; ++r)
            EXPECT_EQ(ui.ctrlVisible(p, obj[r].control), ObjVisible(r, anschl_ix, c.devType)) << "row " << r;
        EXPECT_EQ(MeasRequests(), std::vector<int>{c.requestedRegisters});
        EXPECT_EQ(ui.intVal(p, MEAS_LED), 0);
        DiscardPanel(p);
    }
}

TEST_F(MeasDispTest, LabelsFollowTheWiring) {
    struct Case {
        int networkType;
        uint8_t freq;
        const char *u, *i, *iavg, *in;
    };
    // The unbalance name needs bit 0x40 as well as four wires. 0x42 and 0xC4 both contain that
    // bit, but network type 3 still shows IN.
    const Case cases[] = {
        {0, 2, "U", "I", "Iavg", "IN"},
        {3, 0x42, "U1N", "I1", "I1avg", "IN"},  // the unbalance bit counts on four wires only
        {4, 2, "U1N", "I1", "I1avg", "IN"},
        {4, 0x42, "U1N", "I1", "I1avg", "Unb.I"},
        {20, 0xC4, "U1N", "I1", "I1avg", "Unb.I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "network type " << c.networkType << ", Freq " << int(c.freq));
        SetDevice(c.networkType, 1, c.freq);
        const int p = OpenWindow();
        EXPECT_EQ(ui.textAttr(p, MEAS_U1N, ATTR_LABEL_TEXT), c.u);
        EXPECT_EQ(ui.textAttr(p, MEAS_I1, ATTR_LABEL_TEXT), c.i);
        EXPECT_EQ(ui.textAttr(p, MEAS_I1AVG, ATTR_LABEL_TEXT), c.iavg);
        EXPECT_EQ(ui.textAttr(p, MEAS_IN, ATTR_LABEL_TEXT), c.in);
        DiscardPanel(p);
    }
}

TEST_F(MeasDispTest, UnitsAndCaptionsFromTheTransformers) {
    SetDevice(4, 1);
    int p = OpenWindow();
    EXPECT_EQ(text(MEAS_P_UNIT), "P [kW]");
    EXPECT_EQ(text(MEAS_Q_UNIT), "Q [kvar]");
    EXPECT_EQ(text(MEAS_S_UNIT), "S [kVA]");
    // With ratios of 400 V : 400 V and 5 A : 5 A, voltages and currents stay in plain units while
    // powers are already in thousands.
    for (int unit : {67, 66, 57, 65, 64, 63, 56, 54}) EXPECT_EQ(text(unit), "V") << unit;
    for (int unit : {62, 60, 59, 55, 61}) EXPECT_EQ(text(unit), "A") << unit;
    DiscardPanel(p);

    // 20 kV : 100 V and 1000 A : 5 A.
    Lese.setUrPrim(20000.0f);
    Lese.setUrSec(100);
    Lese.setIrPrim(1000.0f);
    Lese.setIrSec(5.0f);
    p = OpenWindow();
    EXPECT_EQ(text(MEAS_P_UNIT), "P [MW]");
    EXPECT_EQ(text(MEAS_Q_UNIT), "Q [Mvar]");
    EXPECT_EQ(text(MEAS_S_UNIT), "S [MVA]");
    EXPECT_EQ(text(67), "kV");
    EXPECT_EQ(text(62), "kA");
    // In kV, MW and kA, 11547 V are 11.547 and appear as 11.55, 812.4 A as 0.812, and 28145000 W
    // are 28.145 and appear as 28.15.
    SetFloat(device, MeasRegister(1), 11547.0f);    // U1N
    SetFloat(device, MeasRegister(8), 812.4f);      // I1
    SetFloat(device, MeasRegister(19), 28145000.0f);  // P
    ui.advance(0.01);
    EXPECT_EQ(text(27), "11.55");
    EXPECT_EQ(text(24), "0.812");
    EXPECT_EQ(text(37), "28.15");
}

TEST_F(MeasDispTest, TitleCarriesTheBusAddressOnRs485Only) {
    struct Case {
        int link;
        const char* title;
    };
    const Case cases[] = {
        {LinkRS485, "Measurements (Device 5)"},
        {LinkRS232, "Measurements"},
        {LinkGateway, "Measurements"},
        {LinkOstrabox, "Measurements"},
    };
    SetDevice(4, 1);
    for (const Case& c : cases) {
        kolv::test::Settings s = kolv::test::BusDevice(5);
        // The address is 5 in all four cases and just the link differs, so the title depends on
        // the kind of link alone.
        s.link = c.link;
        kolv::test::StartWith(s);
        const int p = OpenWindow();
        EXPECT_EQ(ui.title(p), c.title) << c.link;
        DiscardPanel(p);
    }
}

TEST_F(MeasDispTest, SerialQueuesAreFlushedOnOpeningOnly) {
    SetDevice(4, 1);
    // Opening the port in SetUp may have left calls of its own in the record.
    com.calls.clear();
    OpenWindow();
    auto flushes = com.only({"flushOut", "flushIn"});
    // Exactly two flushes are expected, output before input. The clock is not advanced, so no
    // refresh takes part.
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].op, "flushOut");
    EXPECT_EQ(flushes[1].op, "flushIn");
}

// ---------------------------------------------------------------- refreshing

TEST_F(MeasDispTest, RefreshesEveryTwoSeconds) {
    SetDevice(4, 1);
    const int p = OpenWindow();
    ui.advance(0.01);
    EXPECT_EQ(MeasRequests().size(), 1u);
    EXPECT_DOUBLE_EQ(ui.doubleAttr(p, MEAS_TIMER, ATTR_INTERVAL), 2.0);
    // The time is now 1.91 s, just short of the second refresh. The next step passes 2 s, and the
    // last one reaches 6.11 s and adds the refreshes at 4 s and 6 s.
    ui.advance(1.9);
    EXPECT_EQ(MeasRequests().size(), 1u);
    ui.advance(0.2);
    EXPECT_EQ(MeasRequests().size(), 2u);
    ui.advance(4.0);
    EXPECT_EQ(MeasRequests().size(), 4u);
}

TEST_F(MeasDispTest, ValuesWithTheirMarks) {
    SetDevice(4, 1);
    OpenWindow();
    // The window is open but has not read yet, so its first refresh picks up these values.
    SetFloat(device, MeasRegister(1), 230.04f);   // U1N: V, 1 decimal
    SetFloat(device, MeasRegister(8), 4.9876f);   // I1: A, 3 decimals
    SetFloat(device, MeasRegister(19), 2000.0f);  // P: kW, 3 decimals
    SetFloat(device, MeasRegister(28), 44.9f);    // F
    // A power factor above 1 in magnitude is replaced by dashes, while -0.87 below is valid and
    // keeps its sign.
    SetFloat(device, MeasRegister(29), 1.0015f);  // PF1
    SetFloat(device, MeasRegister(32), -0.87f);   // PF
    SetFloat(device, MeasRegister(2), 1e31f);     // U2N over range
    // This bit pattern is a NaN. It compares false with any limit, so a plain range comparison
    // would not catch it, yet it has to show OVL like 1e31.
    SetFloat(device, MeasRegister(3), std::bit_cast<float>(0x7FC00000u));  // U3N NaN
    ui.advance(0.01);
    EXPECT_EQ(text(27), "230.0");
    EXPECT_EQ(text(24), "4.988");
    EXPECT_EQ(text(37), "2.000");
    EXPECT_EQ(text(48), "< 45");
    EXPECT_TRUE(red(48));
    EXPECT_EQ(text(32), "---");
    EXPECT_TRUE(red(32));
    EXPECT_EQ(text(28), "-0.870");
    EXPECT_TRUE(black(28));
    EXPECT_EQ(text(26), "OVL");
    EXPECT_TRUE(red(26));
    EXPECT_EQ(text(52), "OVL");
    EXPECT_TRUE(red(52));
}

TEST_F(MeasDispTest, FailedReadMarksEveryShownValueUntilTheNextGoodOne) {
    SetDevice(3, 0);
    const int p = OpenWindow();
    ui.advance(0.01);
    // The good refresh before this filled the controls, so the dashes below must replace real
    // numbers.
    silent = true;
    ui.advance(2.0);
    for (int control : ThreeWire) {
        EXPECT_EQ(text(control), "----") << control;
        EXPECT_TRUE(red(control)) << control;
    }
    EXPECT_EQ(text(27), "");  // hidden values stay as they were
    // The lamp must be off after a failed refresh too, not just after a good one.
    EXPECT_EQ(ui.intVal(p, MEAS_LED), 0);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(ui.topPopup(), 0);  // no error panel

    silent = false;
    ui.advance(2.0);
    for (int control : ThreeWire) {
        EXPECT_NE(text(control), "----") << control;
        EXPECT_TRUE(black(control)) << control;
    }
    EXPECT_EQ(text(48), "50.00");
    // Register values of 1.0 come back with one decimal for a voltage, which shows that the text
    // is rewritten as well as the colour.
    EXPECT_EQ(text(25), "1.0");
}

TEST_F(MeasDispTest, OtherEventsOnlySetTheInterval) {
    SetDevice(4, 1);
    const int p = OpenWindow();
    com.calls.clear();
    // An event other than the timer tick returns 1 and sends no request.
    EXPECT_EQ(CmReadMeas(p, MEAS_TIMER, EVENT_COMMIT, nullptr, 0, 0), 1);
    EXPECT_DOUBLE_EQ(ui.doubleAttr(p, MEAS_TIMER, ATTR_INTERVAL), 2.0);
    EXPECT_TRUE(MeasRequests().empty());
    EXPECT_EQ(CmReadMeas(p, MEAS_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0), 1);
    silent = true;
    // A tick without a reply returns 0 and leaves status at 0, whereas the answered tick above
    // returns 1.
    EXPECT_EQ(CmReadMeas(p, MEAS_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0), 0);
    EXPECT_EQ(status, 0);
}

// ---------------------------------------------------------------- closing

TEST_F(MeasDispTest, CloseButtonStopsTheTimerAndReturnsToTheMainPanel) {
    SetDevice(4, 1);
    const int p = OpenWindow();
    ui.advance(0.01);
    // The handle is kept to tell a toolbar that was hidden and shown again from a newly built one.
    const ToolbarType toolbar = gToolbar;
    EXPECT_TRUE(ui.commit(p, MEAS_CLOSE));
    EXPECT_FALSE(ui.exists(p));
    ExpectMainPanelShown();
    EXPECT_EQ(gToolbar, toolbar) << "the hidden toolbar is shown again, not built anew";
    // Closing the window also closes the port, so a later window needs InitInterface again.
    EXPECT_EQ(CommPortOpen, 0);
    const size_t before = MeasRequests().size();
    // Five refresh intervals pass without a request, so the timer has gone with the window.
    ui.advance(10.0);
    EXPECT_EQ(MeasRequests().size(), before);
}

// A refresh whose wait for the reply let the close button run (as a network
// link's wait does) touches nothing of the discarded window, whether the
// reply came or not.
TEST_F(MeasDispTest, ClosedWhileTheReplyIsAwaited) {
    for (bool reply : {true, false}) {
        SCOPED_TRACE(reply ? "reply" : "no reply");
        // The close in the previous pass shut the port, so it is opened again here.
        ASSERT_EQ(InitInterface(CommPort), 1);
        SetDevice(4, 1);
        const int p = OpenWindow();
        // The counter runs on through both passes, so its change is checked and not its value.
        const int before = ui.callsOnDiscarded();
        silent = !reply;
        // The close callback runs inside the request, so CmReadMeas returns from the link to find
        // its panel gone. Writing a value or the lamp after that would raise the counter.
        duringRequest = [p] { CmCloseAcquisition(p, MEAS_CLOSE, EVENT_COMMIT, nullptr, 0, 0); };
        // The result is 1 even without a reply, unlike the 0 for a failed read in a window that is
        // still open.
        EXPECT_EQ(CmReadMeas(p, MEAS_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0), 1);
        EXPECT_EQ(ui.callsOnDiscarded(), before) << "written to the closed window";
        EXPECT_FALSE(ui.exists(p));
        ExpectMainPanelShown();
        silent = false;
    }
}

TEST_F(MeasDispTest, CloseBoxEndsTheProgramThroughPanelEvents) {
    SetDevice(4, 1);
    const int p = OpenWindow();
    // The close box quits the program, whereas the close button leads back to the main panel.
    ui.closeBox(p);
    EXPECT_TRUE(rt::quitRequested());
    EXPECT_FALSE(ui.visible(MainPanel));
}

// ---------------------------------------------------------------- printing

TEST_F(MeasDispTest, PrintsWithDateAndTime) {
    // The date and time are printed in local time, so the zone is fixed to get the same texts on
    // any machine.
    testutil::ScopedEnv tz("TZ", "UTC");
    clock->setWallUnix(1804255629.0);  // 2027-03-05 14:07:09 UTC
    SetDevice(4, 1);
    const int p = OpenWindow();
    ui.advance(0.01);
    // Date and time stay hidden on the screen and appear just for the printout.
    EXPECT_FALSE(ui.ctrlVisible(p, MEAS_DATE));
    ASSERT_TRUE(ui.commit(p, MEAS_PRINT));

    ASSERT_EQ(ui.printRequests().size(), 1u);
    const rt::ui::PrintRequest& r = ui.printRequests()[0];
    EXPECT_EQ(r.panel, p);
    EXPECT_EQ(r.fileName, "");
    EXPECT_EQ(r.scaling, 1);
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.confirmDialog, 1);
    ASSERT_TRUE(r.printAttrs.count(ATTR_PRINT_1327));
    EXPECT_EQ(std::get<int>(r.printAttrs.at(ATTR_PRINT_1327)), 1);
    // Looks up a control as it was when the print request was recorded. ADD_FAILURE is used
    // because an ASSERT cannot leave a function that returns a value.
    auto ctrl = [&](int id) {
        for (const auto& c : r.controls)
            if (c.id == id) return c;
        ADD_FAILURE() << "control " << id << " not printed";
        return rt::ui::PrintRequest::Ctrl{};
    };
    // At the moment of printing, the date and time were visible and the print button was hidden.
    EXPECT_TRUE(ctrl(MEAS_DATE).visible);
    EXPECT_EQ(ctrl(MEAS_DATE).text, "05.03.2027");
    EXPECT_TRUE(ctrl(MEAS_TIME).visible);
    EXPECT_EQ(ctrl(MEAS_TIME).text, "14:07:09");
    EXPECT_FALSE(ctrl(MEAS_PRINT).visible);
    EXPECT_FALSE(ctrl(27).text.empty());

    // After printing, the window is back in its screen state, so the changes for the printout did
    // not stay.
    EXPECT_FALSE(ui.ctrlVisible(p, MEAS_DATE));
    EXPECT_FALSE(ui.ctrlVisible(p, MEAS_TIME));
    EXPECT_TRUE(ui.ctrlVisible(p, MEAS_PRINT));
}

// ---------------------------------------------------------------- resource

TEST_F(MeasDispTest, PanelInEveryLanguage) {
    const char* files[] = {"lang\\kolvdeu.lwl", "lang\\kolveng.lwl", "lang\\kolvned.lwl", "lang\\kolvfra.lwl"};
    // The titles are in the order of the files above, since one index runs through both.
    const char* titles[] = {"Messwerte", "Measurements", "Meetwaarden", "Mesures"};
    SetDevice(4, 1);
    for (int l = 0; l < 4; ++l) {
        SCOPED_TRACE(files[l]);
        const int p = OpenWindow(files[l]);
        // The title comes from the language file and the bus address is added to it, as the base
        // settings use RS-485.
        EXPECT_EQ(ui.title(p), std::string(titles[l]) + " (Device 5)");
        const rt::ui::Panel* panel = rt::ui::panel(p);
        ASSERT_NE(panel, nullptr);
        // A missing control is reported as Picture. None of the checks below expects that kind, so
        // absence fails like a wrong kind.
        auto kind = [&](int id) {
            const rt::ui::Control* c = panel->find(id);
            return c ? c->kind : rt::ui::Kind::Picture;
        };
        for (const MeasValueRow& r : msd) EXPECT_EQ(kind(r.control), rt::ui::Kind::TextMsg) << r.control;
        for (const MeasObjRow& r : obj) EXPECT_NE(panel->find(r.control), nullptr) << r.control;
        for (int id : {MEAS_P_UNIT, MEAS_Q_UNIT, MEAS_S_UNIT, MEAS_DATE, MEAS_TIME})
            EXPECT_EQ(kind(id), rt::ui::Kind::TextMsg) << id;
        EXPECT_EQ(kind(MEAS_LED), rt::ui::Kind::Led);
        EXPECT_EQ(kind(MEAS_TIMER), rt::ui::Kind::Timer);
        EXPECT_EQ(kind(MEAS_CLOSE), rt::ui::Kind::CommandButton);
        EXPECT_EQ(kind(MEAS_PRINT), rt::ui::Kind::CommandButton);
        // The panel names its callbacks as text, so a renamed function would leave a button or the
        // timer without effect in that language.
        EXPECT_EQ(panel->find(MEAS_TIMER)->callbackName, "CmReadMeas");
        EXPECT_EQ(panel->find(MEAS_CLOSE)->callbackName, "CmCloseAcquisition");
        EXPECT_EQ(panel->find(MEAS_PRINT)->callbackName, "CmPrintMeasData");
        DiscardPanel(p);
    }
}

}  // namespace
