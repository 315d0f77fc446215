// The whole program with the demonstration settings, in each language: the
// user opens Measurement > Mean values for the extended meter at unit 1 (the
// extended window with its power intervals and slots), both harmonics
// windows (table and bars after the first refresh), switches to the basic
// meter at unit 2 (the basic mean-value window; the harmonics command says
// the basic model has none) and ends the program through Exit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/Kolv.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "measure/Harmonic.h"
#include "measure/MeanVal.h"
#include "runtime/ui/model.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"

using namespace kolv;

namespace {

// Menu item numbers of the background panel's menu bar, as chooseMenuOn() takes them.
enum : int { MenuExit = 14, MenuMean = 18, MenuHarmU = 27, MenuHarmI = 29 };
// Control numbers count within their own panel, so the basic mean-value window and the harmonics
// window can both close with 2.
constexpr int MeanExtClose = 67, MeanBasicClose = 2, HarmClose = 2, ErrorOk = 4;

// The text counts only if strtod() reads something and stops at its very end: "230.1" passes,
// while "", "----" and "12 V" fail. The copy in t must live until the comparison, because end
// points into it.
bool ShowsNumber(const rt::test::Driver& ui, int panel, int ctrl) {
    const std::string t = ui.text(panel, ctrl);
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return !t.empty() && end != t.c_str() && *end == '\0';
}

struct LanguageCase {
    int language;
    const char* meanTitle;
    const char* harmTitle;
};

// Each language gets its own simulated gateway. It is a member, so it is still running when
// TearDown() closes the connections and goes only with the fixture object.
class MeanHarmProgram : public startup_test::ProgramTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        sim = kolv::test::Peer::simulator({"--config", KOLV_SOURCE_DIR "/tools/demo/demo-meters.json", "--tcp", "0"});
        ASSERT_TRUE(sim->ready()) << sim->error();
        // The settings can be written only once the simulator is ready, since they carry the port
        // it reports.
        storeDemoSettings(sim->port(), GetParam().language);
        ui.maxIdle = 120.0;
        // refused() below searches the whole log, so an entry left by an earlier case could end
        // its wait too soon.
        kolv::test::messageLog().clear();
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        rt::clearCallbackRegistry();
    }
    // Gives 0 for a handle that names no panel, so the wait conditions can ask about meandisp
    // before its window is open or after it has closed.
    int resourceOf(int handle) const {
        const rt::ui::Panel* p = rt::ui::panel(handle);
        return p ? p->resourceId : 0;
    }
    std::unique_ptr<kolv::test::Peer> sim;
};

TEST_P(MeanHarmProgram, MeanValuesAndHarmonicsFromTheMenu) {
    const LanguageCase& c = GetParam();
    // Counts the steps that ran to their end: one for the extended window, two for harmonics, one
    // for the basic window and one after the refusal make 5. An exit code of 0 alone would not
    // show that the windows were seen.
    int done = 0;
    then([&] { ui.chooseMenuOn(BkgndPanel, MenuMean); });
    // The extended window: intervals, trends, extremes and the demo's slots.
    ui.then(
        [&] {
            // In the two-argument form the second function is the wait condition and the first
            // runs when it holds. Here the right window must be loaded and both a slot and a power
            // value must have arrived.
            const int w = meandisp;
            EXPECT_EQ(ui.title(w), c.meanTitle);
            EXPECT_EQ(ui.text(w, slotName[0]), "U1N [V]");
            EXPECT_EQ(ui.text(w, slotName[4]), "P2 inc [kW]");
            EXPECT_TRUE(ui.ctrlDimmed(w, mval[5])) << "slot 5 is not used";
            EXPECT_TRUE(ShowsNumber(ui, w, ptrnd[0])) << ui.text(w, ptrnd[0]);
            EXPECT_TRUE(ShowsNumber(ui, w, mmm[1])) << ui.text(w, mmm[1]);
            ++done;
            ui.commit(w, MeanExtClose);
            ui.chooseMenuOn(BkgndPanel, MenuHarmU);
        },
        [&] { return resourceOf(meandisp) == PnlMeanExt && ShowsNumber(ui, meandisp, mval[0]) &&
                     ShowsNumber(ui, meandisp, pdsp[0]); });
    // The loop only queues the two steps; they run later, inside run(). That is why item is
    // captured by value: the loop variable no longer exists by then.
    for (int item : {MenuHarmU, MenuHarmI}) {
        ui.then(
            [&, item] {
                const int w = harmonics;
                EXPECT_EQ(ui.title(w), c.harmTitle);
                std::string label;
                GetTableRowAttribute(w, HARM_TABLE, 1, ATTR_LABEL_TEXT, label);
                // Both commands use the same handle and the same title, so the row label and the
                // visibility of HARM_UNB tell the voltage window from the current window.
                EXPECT_EQ(label, item == MenuHarmU ? "U1" : "I1");
                EXPECT_EQ(ui.ctrlVisible(w, HARM_UNB), item == MenuHarmU);
                ++done;
                ui.commit(w, HarmClose);
                // Only the voltage pass opens the next window; after the current pass the
                // following step switches the unit.
                if (item == MenuHarmU) ui.chooseMenuOn(BkgndPanel, MenuHarmI);
            },
            [&] { return harmonics > 0 && ui.exists(harmonics) && !ui.plots(harmonics, HARM_GRAPH).empty(); });
    }
    // The basic meter at unit 2.
    then([&] {
        // The unit is switched through the variable itself, without the toolbar's address ring.
        TCPDevAddr = 2;
        ui.chooseMenuOn(BkgndPanel, MenuMean);
    });
    ui.then(
        [&] {
            const int w = meandisp;
            EXPECT_EQ(ui.title(w), c.meanTitle);
            ++done;
            ui.commit(w, MeanBasicClose);
            ui.chooseMenuOn(BkgndPanel, MenuHarmU);
        },
        [&] { return resourceOf(meandisp) == PnlMeanBasic && ShowsNumber(ui, meandisp, adsp[0]); });
    // The refusal comes once the configuration of unit 2 has been read; the
    // user confirms it and ends the program.
    auto refused = [] {
        // The message is recognised by its numbers, not its wording, so one check serves all four
        // languages.
        for (const auto& m : kolv::test::messageLog())
            if (m.function == "Error" && m.heading == 7 && m.text == 10) return true;
        return false;
    };
    ui.then(
        [&] {
            const rt::ui::Panel* popup = rt::ui::panel(ui.topPopup());
            // The pointer is tested before its resource number is read. A failed assertion leaves
            // only this step, not the whole test.
            ASSERT_TRUE(popup && popup->resourceId == PnlError);
            ui.commit(ui.topPopup(), ErrorOk);
        },
        [&] { return refused() && ui.topPopup() > 0; });
    ui.then(
        [&] {
            // A closed window can leave its number in harmonics, so the handle alone proves
            // nothing; the panel must also exist.
            EXPECT_FALSE(harmonics > 0 && ui.exists(harmonics)) << "the basic model has no harmonics";
            ++done;
            ui.chooseMenuOn(BkgndPanel, MenuExit);
        },
        [&] { return ui.topPopup() == 0; });
    // Everything queued above happens in this call.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(done, 5) << "the user did not get through";
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

// The last argument names each case by its language number, so the Dutch run ends in "/2".
INSTANTIATE_TEST_SUITE_P(Languages, MeanHarmProgram,
                         ::testing::Values(LanguageCase{0, "Mittelwerte", "Oberschwingungen"},
                                           LanguageCase{1, "Mean values", "Harmonics"},
                                           LanguageCase{2, "Gemiddelde waarden", "Harmonischen"},
                                           LanguageCase{3, "Valeurs moyennes", "Harmoniques"}),
                         [](const auto& info) { return std::to_string(info.param.language); });

}  // namespace
