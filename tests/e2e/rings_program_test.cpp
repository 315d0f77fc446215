// The toolbar's rings as a new user meets them, in each language: started
// with the demonstration settings against the simulated gateway (an extended
// meter at unit 1, a basic one at unit 2), the address ring offers "1" and
// "2" with "1" chosen and the gateway ring "Demo gateway", each with its tool
// tip. The user chooses "2" and opens Measurement > Measurements: the basic
// meter's values come. After a restart "2" is still chosen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/Toolbar.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "measure/MeasDisp.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"

using namespace kolv;

namespace {

enum : int { MenuMeas = 16 };

struct UserLanguage {
    const char* name;
    int number;  // "Language" in Kolv.ini
    const char* addressTip;
    const char* gatewayTip;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of UserLanguage.
// Failures then show the language's name in place of the raw bytes.
void PrintTo(const UserLanguage& l, std::ostream* os) { *os << l.name; }

// The tool tips as the view shows them (UTF-8).
const UserLanguage kLanguages[] = {
    {"German", 0, "Ger\xc3\xa4teadresse", "Gateway"},
    {"English", 1, "Device address", "Gateway"},
    {"Dutch", 2, "Apparaatadres", "Gateway"},
    {"French", 3, "Adresse de l'appareil", "Passerelle"},
};

struct Ring {
    int panel = 0, ctrl = 0;
};
// Finds a ring by its description text, which ToolbarDescription() supplies, and not by a fixed
// control number. The result belongs to the toolbar of the current run, so each start looks it up
// again. A panel of 0 is taken as not found.
Ring FindRing(int description) {
    char desc[256];
    ToolbarDescription(BkgndPanel, description, desc, sizeof desc);
    Ring r;
    Toolbar_GetCtrlFromDescription(gToolbar, desc, &r.panel, &r.ctrl);
    return r;
}
// Positions count from 0, so "2" is at 1. Starting from -1 keeps a read that stores nothing from
// passing as the first entry.
int Selected(const Ring& r) {
    int i = -1;
    GetCtrlIndex(r.panel, r.ctrl, &i);
    return i;
}

// Accepts a text only when the whole of it is a number: "231.4" passes, an empty field or "----"
// does not.
bool ShowsNumber(const rt::test::Driver& ui, int panel, int ctrl) {
    const std::string t = ui.text(panel, ctrl);
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return !t.empty() && end != t.c_str() && *end == '\0';
}

class DemoRings : public startup_test::ProgramTest, public ::testing::WithParamInterface<UserLanguage> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        sim = kolv::test::Peer::simulator({"--config", KOLV_SOURCE_DIR "/tools/demo/demo-meters.json", "--tcp", "0"});
        ASSERT_TRUE(sim->ready()) << sim->error();
        // Stored once per test and not again before the second run(), so that the second start
        // reads what the first one saved.
        storeDemoSettings(sim->port(), GetParam().number);
        ui.maxIdle = 120.0;
        kolv::test::messageLog().clear();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        rt::clearCallbackRegistry();
    }
    // Counts the register reads (function code 3) of one unit that start at reg and were answered
    // with "ok"; refused requests do not count. The count reaches back to the last clearLog().
    int ReadsOf(int unit, int reg) {
        int n = 0;
        for (const auto& r : sim->requests())
            if (r.unit == unit && r.fc == 3 && r.reg == reg && r.reply == "ok") ++n;
        return n;
    }
    std::unique_ptr<kolv::test::Peer> sim;
};

TEST_P(DemoRings, TheUserChoosesUnit2AndSeesTheBasicMeterAlsoAfterARestart) {
    const UserLanguage& lang = GetParam();
    // The wait conditions below test the stage as well as the window, so a step cannot run on a
    // state that an earlier one left behind.
    enum Stage { Starting, Chosen, MeasOpen, Shown, Closed } stage = Starting;
    then([&] {
        ASSERT_EQ(Language, lang.number);
        const Ring a = FindRing(DescAddressRing), g = FindRing(DescGatewayRing);
        ASSERT_GT(a.panel, 0);
        ASSERT_GT(g.panel, 0);
        EXPECT_EQ(ui.itemLabels(a.panel, a.ctrl), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Selected(a), 0);
        EXPECT_FALSE(ui.ctrlDimmed(a.panel, a.ctrl));
        EXPECT_EQ(ui.textAttr(a.panel, a.ctrl, ATTR_TOOLTIP_TEXT), lang.addressTip);
        EXPECT_EQ(ui.itemLabels(g.panel, g.ctrl), std::vector<std::string>{"Demo gateway"});
        EXPECT_EQ(Selected(g), 0);
        EXPECT_EQ(ui.textAttr(g.panel, g.ctrl, ATTR_TOOLTIP_TEXT), lang.gatewayTip);
        ui.commitIndex(a.panel, a.ctrl, 1);
        stage = Chosen;
    });
    ui.then([&] {
        EXPECT_EQ(TCPDevAddr, 2);
        // Start-up talks to unit 1, which is the stored choice. Clearing the log here makes the
        // later check for no reads of unit 1 cover only the time after the switch.
        sim->clearLog();
        ui.chooseMenuOn(BkgndPanel, MenuMeas);
        stage = MeasOpen;
    });
    ui.then(
        [&] {
            // The basic meter's configuration and values.
            EXPECT_EQ(Lese.DevType(), 0) << "the configuration read is not the basic meter's";
            EXPECT_GT(ReadsOf(2, 100), 0);
            EXPECT_EQ(ReadsOf(1, 100), 0) << "unit 1 was read";
            EXPECT_TRUE(ShowsNumber(ui, measdisp, MEAS_U1N)) << ui.text(measdisp, MEAS_U1N);
            ui.commit(measdisp, MEAS_CLOSE);
            stage = Shown;
        },
        [&] { return stage == MeasOpen && measdisp > 0 && ShowsNumber(ui, measdisp, MEAS_U1N); });
    // Then the program ends (the fixture's last step).
    ui.then([&] { stage = Closed; }, [&] { return stage == Shown && ui.visible(MainPanel); });
    // If run() throws, code stays -1 and the check below fails as well. The stage in the message
    // tells where it stopped: 2, for example, is MeasOpen, with the values still awaited.
    int code = -1;
    try {
        code = run();
    } catch (const rt::test::Stuck& e) {
        ADD_FAILURE() << e.what() << "; stage " << stage;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stage, Closed);
    // The line break before the key and the carriage return after the value pin down the whole
    // line: "DevAddr = 20" would not match.
    EXPECT_NE(storedIni(IniFileNameTCP).find("\nDevAddr = 2\r"), std::string::npos) << "the choice is not kept";

    // The next start.
    bool again = false;
    // This step is queued after the first run() has returned, so it belongs to the second start.
    then([&] {
        const Ring a = FindRing(DescAddressRing);
        EXPECT_EQ(ui.itemLabels(a.panel, a.ctrl), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Selected(a), 1) << "\"2\" is no longer chosen";
        EXPECT_EQ(TCPDevAddr, 2);
        again = true;
    });
    EXPECT_EQ(run(), 0);
    // Shows that the step of the second start was really reached, which the exit code alone does
    // not.
    EXPECT_TRUE(again);
    // The test does not clear the message log between the two starts, so an error in either one is
    // looked for here.
    for (const auto& m : kolv::test::messageLog())
        EXPECT_EQ(m.function, "TransferWindow") << "a message: " << m.function << " " << m.heading << "," << m.text;
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Languages, DemoRings, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
