// The energy meters window against the simulated meter: units from the
// meter resolution, the counts as they are, reset, set and tariff as the
// meter receives them, failures, and clicks while a refresh waits.

#include "measure/Meters.h"
#include "windows_fixture.h"

using namespace kolv;
using namespace windows_test;

namespace {

// Puts a space before every count, so the result can follow a register number directly: {1, 2}
// gives " 1 2", and "setu32 5 300" becomes "setu32 5 300 1 2".
std::string Counts(const std::vector<uint32_t>& counts) {
    std::string s;
    for (uint32_t c : counts) s += " " + std::to_string(c);
    return s;
}

class MetersSim : public WindowTest {
protected:
    // Opens the window with the meters at these counts (pinned: they stand
    // still) and a resolution of 10^e Wh; the first refresh has run.
    int Open(int e = 0, const std::vector<uint32_t>& counts = {1, 2, 3, 4, 5, 6, 7, 8}) {
        // The counts and the resolution have to stand in the meter before the menu command, which
        // reads the device while it opens the window.
        Command("setu32 5 300" + Counts(counts));
        // A negative exponent is sent as its 16-bit two's complement: -2 becomes 65534, that is
        // 0xFFFE.
        Command("set 5 320 " + std::to_string(e & 0xFFFF));
        Choose(MenuMeters);
        ui.advance(0.01);
        return meterdisp;
    }
    double Shown(int meter) { return ui.doubleVal(meterdisp, mdisp[meter].value); }
    // The tick is what marks a value as typed. A ticked field is left alone by the refresh and
    // sent by the set button, while an unticked one follows the meter.
    void Type(int meter, double value) {
        SetCtrlVal(meterdisp, mdisp[meter].set, 1);
        SetCtrlVal(meterdisp, mdisp[meter].value, value);
    }
    // The register image of the counts, two words each with the low word first: 700 gives 700, 0
    // and 0x80000000 gives 0, 0x8000. Meter i therefore starts at index 2 * i.
    static std::vector<int> Words(const std::vector<uint32_t>& counts) {
        std::vector<int> w;
        for (uint32_t c : counts) {
            w.push_back(static_cast<int>(c & 0xFFFF));
            w.push_back(static_cast<int>(c >> 16));
        }
        return w;
    }
};

// Each resolution picks the unit and decimals that show a count without loss. With e = 1, 12345
// counts are 123450 Wh, shown as 123.45 kWh with two decimals; with e = 3 one count is exactly 1
// kWh and no decimals are needed.
TEST_F(MetersSim, UnitDecimalsAndRangeFromTheResolution) {
    const struct {
        int e;
        const char *wh, *varh;
        int decimals;
        // The maximum is 99999999 counts in the chosen unit, so it moves with the decimals: two of
        // them give 999999.99 and nine give 0.099999999.
        double max, shown;  // shown: a count of 12345
    } cases[] = {
        {-9, "Wh", "varh", 9, 0.099999999, 0.000012345},
        {-2, "Wh", "varh", 2, 999999.99, 123.45},
        {0, "Wh", "varh", 0, 99999999.0, 12345.0},
        {1, "kWh", "kvarh", 2, 999999.99, 123.45},
        {3, "kWh", "kvarh", 0, 99999999.0, 12345.0},
        {4, "MWh", "Mvarh", 2, 999999.99, 123.45},
        {9, "GWh", "Gvarh", 0, 99999999.0, 12345.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "e = " << c.e);
        const int p = Open(c.e, std::vector<uint32_t>(8, 12345));
        ASSERT_GT(p, 0);
        for (int i = 0; i < NumMeters; ++i) {
            // The first four meters count active energy and the last four reactive energy, hence
            // the two unit names.
            EXPECT_EQ(ui.text(p, mdisp[i].unit), i < 4 ? c.wh : c.varh) << "meter " << i;
            EXPECT_EQ(ui.intAttr(p, mdisp[i].value, ATTR_PRECISION), c.decimals);
            EXPECT_DOUBLE_EQ(ui.doubleAttr(p, mdisp[i].value, ATTR_MAX_VALUE), c.max);
            // The tolerance is relative because the expected values run from 0.000012345 to 12345,
            // and one absolute limit could not suit both ends.
            EXPECT_NEAR(Shown(i), c.shown, c.shown * 1e-12);
        }
        ASSERT_TRUE(ui.commit(p, MTR_CLOSE));
        ExpectMainState();
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MetersSim, AResolutionBeyondTheUnitsOrAFailedReadOpensNoWindow) {
    // The exponents 10 and 0xFFF6 (-10) lie just outside the -9 to 9 that the test above opens
    // with. The third fault makes the read itself fail, which ends in a different message.
    for (const char* fault : {"set 5 320 10", "set 5 320 0xFFF6", "fault 5 320 1 exception"}) {
        SCOPED_TRACE(fault);
        Command(fault);
        // The answer is queued before the menu command, because the error panel comes up inside
        // it. A pending count of zero afterwards proves that the panel appeared and was answered.
        ui.then([&] { ui.answerPanel(PnlError, 4); });
        Choose(MenuMeters);
        EXPECT_EQ(ui.pendingSteps(), 0u) << "no error was shown";
        EXPECT_FALSE(meterdisp > 0 && ui.exists(meterdisp));
        ExpectMainState();  // the serial port closed again
        // Both commands are needed: one ends the injected fault, the other lets go of the pinned
        // resolution, so that the next pass meets only its own fault.
        Command("fault 5 clear");
        Command("release 5");
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error 1,4", "Error 1,4", "Error 0,4"}));
}

// The upper half of the 32-bit range would turn negative if a count passed through a signed
// integer: 0x80000000 must read 2147483648. The fourth count is one above the field's maximum of
// 99999999.
TEST_F(MetersSim, CountsAreShownWholeAndPositive) {
    const int p = Open(0, {0x80000000u, 0xFFFFFFFFu, 99999999u, 100000000u, 0, 1, 2, 3});
    ASSERT_GT(p, 0);
    EXPECT_DOUBLE_EQ(Shown(0), 2147483648.0);
    EXPECT_DOUBLE_EQ(Shown(1), 4294967295.0);
    EXPECT_DOUBLE_EQ(Shown(2), 99999999.0);
    EXPECT_DOUBLE_EQ(Shown(3), 100000000.0) << "a count beyond the field's maximum is shown as the maximum";
    EXPECT_EQ(ui.intVal(p, MTR_TARIFF1), 1);
    EXPECT_EQ(ui.intVal(p, MTR_TARIFF2), 0);
}

TEST_F(MetersSim, NamesAndTheTariffButton) {
    // The third case repeats the DispMode of the second on the basic model and still expects the
    // names of the first, so that setting may change the names on the extended model only.
    const struct {
        int devType;
        uint8_t dispMode, energyControl;
        const char *slot3, *slot4;
        bool dimmed;
    } cases[] = {
        {1, 0x10, 15, "Reactive energy, inductive", "Reactive energy, capacitive", false},
        {1, 0x90, 15 | 0x40, "Reactive energy, incoming", "Reactive energy, outgoing", true},
        {0, 0x90, 15, "Reactive energy, inductive", "Reactive energy, capacitive", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.devType << ", DispMode " << int(c.dispMode));
        Device(c.devType, 0x0400);
        // DispMode is the low byte of the register and the high byte is 2, so 0x90 is written as
        // 0x0290. It is set before opening because the menu command reads the configuration.
        ASSERT_TRUE(sim->setRegister(5, 541, static_cast<uint16_t>(2 << 8 | c.dispMode)));
        ASSERT_TRUE(sim->setRegister(5, 539, c.energyControl));
        const int p = Open();
        ASSERT_GT(p, 0);
        EXPECT_EQ(ui.text(p, mname[0][0]), "Meter");
        EXPECT_EQ(ui.text(p, mname[1][1]), "Active energy, incoming");
        EXPECT_EQ(ui.text(p, mname[3][0]), c.slot3);
        EXPECT_EQ(ui.text(p, mname[4][1]), c.slot4);
        EXPECT_EQ(ui.ctrlDimmed(p, MTR_TARIFF), c.dimmed);
        ASSERT_TRUE(ui.commit(p, MTR_CLOSE));
    }
}

// Every ticked box gives one bit of a single word at register 420: meter 0 gives 0x0001 and meter
// 7 gives 0x0080, together 0x0081. The boxes are cleared once the word is sent.
TEST_F(MetersSim, ResetOfTheTickedMeters) {
    const int p = Open();
    ASSERT_GT(p, 0);
    sim->clearLog();
    SetCtrlVal(p, mdisp[0].reset, 1);
    SetCtrlVal(p, mdisp[7].reset, 1);
    ASSERT_TRUE(ui.commit(p, MTR_RESET));
    EXPECT_EQ(WritesAt(420), std::vector<std::vector<int>>{{0x0081}});
    for (int i = 0; i < NumMeters; ++i) EXPECT_EQ(ui.intVal(p, mdisp[i].reset), 0);
    ui.advance(2.05);  // the next refresh 2.0 s later shows the effect
    EXPECT_EQ(ReadsOf(300), 1);
    EXPECT_EQ(Shown(0), 0.0);
    EXPECT_EQ(Shown(7), 0.0);
    // An unticked meter keeps its count.
    EXPECT_EQ(Shown(1), 2.0);
    EXPECT_TRUE(Messages().empty());
}

// With two decimals 1.15 stands for 115 counts and 7.0 for 700. In binary floating point 1.15 *
// 100 falls just below 115, so the conversion has to round; cutting off the fraction would send
// 114.
TEST_F(MetersSim, SetSendsTheTypedValuesAndTheOthersAsRead) {
    const int p = Open(-2);
    ASSERT_GT(p, 0);
    Type(2, 1.15);
    Type(5, 7.0);
    ui.advance(5.0);  // a refresh leaves the typed values alone
    EXPECT_DOUBLE_EQ(Shown(2), 1.15);
    EXPECT_DOUBLE_EQ(Shown(3), 0.04);
    // The window still shows the old counts at this point. The set button must read the meter
    // again before it writes all eight, or the unticked meters would be set back to 1, 2, 4 and so
    // on.
    Command("setu32 5 300 11 12 13 14 15 16 17 18");  // the meter counted on meanwhile
    sim->clearLog();
    ASSERT_TRUE(ui.commit(p, MTR_SET));
    EXPECT_EQ(WritesAt(300), std::vector<std::vector<int>>{Words({11, 12, 115, 14, 15, 700, 17, 18})});
    EXPECT_EQ(ui.intVal(p, mdisp[2].set), 0);
    EXPECT_EQ(ui.intVal(p, mdisp[5].set), 0);
    ui.advance(1.05);  // the next refresh 1.0 s later
    // One read belongs to the set command, before its write, and the other to the refresh that
    // follows.
    EXPECT_EQ(ReadsOf(300), 2);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MetersSim, AFailedReadBeforeSettingKeepsWhatWasTyped) {
    const int p = Open(-1);
    ASSERT_GT(p, 0);
    Type(4, 12.5);
    // The fault covers all 16 registers of the eight counts, so the read that precedes the write
    // fails and there are no current values to send for the unticked meters.
    Command("fault 5 300 16 exception");
    sim->clearLog();
    ui.then([&] { ui.answerPanel(PnlError, 4); });
    ASSERT_TRUE(ui.commit(p, MTR_SET));
    EXPECT_EQ(ui.pendingSteps(), 0u) << "the failed read was not reported";
    EXPECT_TRUE(WritesAt(300).empty());
    EXPECT_EQ(ui.intVal(p, mdisp[4].set), 1);
    EXPECT_DOUBLE_EQ(Shown(4), 12.5);
    // Once the meter answers again the same click sends it: 125 counts.
    Command("fault 5 clear");
    ASSERT_TRUE(ui.commit(p, MTR_SET));
    ASSERT_EQ(WritesAt(300).size(), 1u);
    // Index 8 is the low word of meter 4, and 12.5 with one decimal is 125 counts.
    EXPECT_EQ(WritesAt(300)[0][8], 125);
}

// The written word keeps the bits that were read and adds 0x0800, plus 0x0400 when tariff 2 is
// chosen: 0x0005 becomes 0x0805 and 0x0002 becomes 0x0C02.
TEST_F(MetersSim, TariffSwitchesToTheOtherOne) {
    const struct {
        uint16_t status;  // as read: 0x0004 tariff 2, 0x0001/0x0002 the outputs
        int written;
    } cases[] = {
        {0x0005, 0x0805},  // tariff 2 running: choose tariff 1, the rest as read
        {0x0002, 0x0C02},  // tariff 1 running: choose tariff 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        Command("set 5 400 " + std::to_string(c.status));
        const int p = Open();
        ASSERT_GT(p, 0);
        EXPECT_EQ(ui.intVal(p, MTR_TARIFF2), c.status & 4 ? 1 : 0);
        EXPECT_EQ(ui.intVal(p, MTR_TARIFF1), c.status & 4 ? 0 : 1);
        sim->clearLog();
        ASSERT_TRUE(ui.commit(p, MTR_TARIFF));
        EXPECT_EQ(WritesAt(400), std::vector<std::vector<int>>{{c.written}});
        ASSERT_TRUE(ui.commit(p, MTR_CLOSE));
        // Lets go of the pinned status register before the next case sets its own.
        Command("release 5");
    }
    // A failed status read is reported and sends nothing.
    const int p = Open();
    Command("fault 5 400 1 exception");
    sim->clearLog();
    ui.then([&] { ui.answerPanel(PnlError, 4); });
    ASSERT_TRUE(ui.commit(p, MTR_TARIFF));
    EXPECT_EQ(ui.pendingSteps(), 0u) << "the failed read was not reported";
    EXPECT_TRUE(WritesAt(400).empty());
}

// A refresh reads the counts first and the status second, so a failed status read costs only the
// tariff LEDs. Without any fresh data the window keeps its last values, and neither failure brings
// up an error panel.
TEST_F(MetersSim, AFailedStatusReadLeavesTheMetersShown) {
    const int p = Open(0, {10, 20, 30, 40, 50, 60, 70, 80});
    ASSERT_GT(p, 0);
    const int tariff1 = ui.intVal(p, MTR_TARIFF1);
    EXPECT_NE(tariff1, ui.intVal(p, MTR_TARIFF2));
    Command("fault 5 400 1 exception");
    Command("setu32 5 300 11 21 31 41 51 61 71 81");
    // The meter now holds the opposite tariff, so LEDs that followed it despite the failed read
    // would be noticed.
    Command("set 5 400 " + std::to_string(tariff1 ? 4 : 0));  // the other tariff, unread
    ui.advance(5.0);
    EXPECT_EQ(Shown(7), 81.0) << "the meters read before the status";
    EXPECT_EQ(ui.intVal(p, MTR_TARIFF1), tariff1) << "the LEDs keep the last state";
    Command("fault 5 300 16 exception");
    ui.advance(5.0);
    EXPECT_EQ(Shown(7), 81.0) << "a failed read keeps the values, unmarked";
    EXPECT_TRUE(Messages().empty());
}

// ---- behind a gateway: clicks while a refresh waits for its reply

class MetersGateway : public GatewayWindowTest {
protected:
    double Shown(int meter) { return ui.doubleVal(meterdisp, mdisp[meter].value); }
    // Leaves the resolution as the simulator starts it, so the counts show as 1 to 8.
    int Open() {
        Command("setu32 5 300 1 2 3 4 5 6 7 8");
        Choose(MenuMeters);
        ui.advance(0.01);
        return meterdisp;
    }
};

TEST_F(MetersGateway, ClosedDuringARefreshSendsNoStatusRead) {
    const int p = Open();
    ASSERT_GT(p, 0);
    EXPECT_EQ(ui.title(p), "Energy meters (Device 5)");
    // Holds the reply back for 0.4 s, which gives the click time to arrive while the refresh is
    // still waiting.
    Command("fault 5 300 16 delay 0.4");
    sim->clearLog();
    WhilePending([&] { ui.commit(p, MTR_CLOSE); });
    ui.advance(5.0);
    EXPECT_EQ(ui.pendingSteps(), 0u);
    EXPECT_FALSE(ui.exists(p));
    ExpectMainState();
    ui.advance(20.0);
    // The one request is the delayed read of the counts. Once its reply is in, the refresh must
    // notice that the window is gone and not go on to the status at 400.
    EXPECT_EQ(sim->requests().size(), 1u) << "a request after the close";
    EXPECT_EQ(ReadsOf(400), 0);
}

// A command that ran inside the waiting refresh would put a second request on the same link. The
// click is dropped instead, and ticks and typed values stay for another try.
TEST_F(MetersGateway, CommandsClickedDuringARefreshLeaveEverythingAsItIs) {
    const int p = Open();
    ASSERT_GT(p, 0);
    SetCtrlVal(p, mdisp[1].reset, 1);
    SetCtrlVal(p, mdisp[3].set, 1);
    SetCtrlVal(p, mdisp[3].value, 42.0);
    for (int button : {MTR_RESET, MTR_SET, MTR_TARIFF}) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        Command("fault 5 300 16 delay 0.4");
        sim->clearLog();
        WhilePending([&] { ui.commit(p, button); });
        ui.advance(5.0);
        EXPECT_EQ(ui.pendingSteps(), 0u);
        // Function 16 is the Modbus write of multiple registers, so this covers the reset, the set
        // and the tariff button alike.
        for (const auto& r : sim->requests()) EXPECT_NE(r.fc, 16) << "a write at " << r.reg;
        EXPECT_EQ(ui.intVal(p, mdisp[1].reset), 1);
        EXPECT_EQ(ui.intVal(p, mdisp[3].set), 1);
        EXPECT_DOUBLE_EQ(Shown(3), 42.0);
        EXPECT_DOUBLE_EQ(Shown(2), 3.0) << "the refresh did not complete";
        Command("fault 5 clear");
    }
    // The refresh goes on every 5.0 s.
    sim->clearLog();
    ui.advance(5.0);
    EXPECT_EQ(ReadsOf(300), 1);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
