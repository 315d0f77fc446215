// Printing the live windows with the Qt view against the demonstration's
// meter: the print holds the date and time (and the values shown), which are
// visible for the print only; after an error popup has come and gone, the
// print is still of the window the user works in, not of the background.

#include <filesystem>
#include <string>

#include "app/Kolv.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "measure/Harmonic.h"
#include "measure/MeanVal.h"
#include "measure/MeasDisp.h"
#include "program.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"

using namespace kolv;

namespace {

constexpr int ErrorOk = 4;  // OK button of the error panel

class MeanHarmPrint : public viewprog::ViewProgram {
protected:
    void SetUp() override {
        ViewProgram::SetUp();
        sim = kolv::test::Peer::simulator({"--config", KOLV_SOURCE_DIR "/tools/demo/demo-meters.json", "--tcp", "0"});
        ASSERT_TRUE(sim->ready()) << sim->error();
        storeDemoSettings(sim->port());
    }
    void TearDown() override { CloseTCPConnection(AllTCPSlots); }
    static std::string text(int panel, int ctrl) {
        char buf[64] = {};
        GetCtrlVal(panel, ctrl, buf);
        return buf;
    }
    // The print of the window's print button (pressed in the step before)
    // holds the date and time the window showed for it, and the value of
    // valueCtrl; date and time are hidden again.
    void ExpectPrinted(int panel, int printButton, int dateCtrl, int timeCtrl, int valueCtrl) {
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::string date = text(panel, dateCtrl), time = text(panel, timeCtrl);
        ASSERT_EQ(date.size(), 10u) << date;  // dd.mm.yyyy
        ASSERT_EQ(time.size(), 8u) << time;   // hh:mm:ss
        const std::string printed = sh("pdftotext -layout '" + pdf + "' - 2>&1");
        EXPECT_NE(printed.find(date), std::string::npos) << date << " not in\n" << printed;
        EXPECT_NE(printed.find(time), std::string::npos) << time << " not in\n" << printed;
        if (valueCtrl) EXPECT_NE(printed.find(text(panel, valueCtrl)), std::string::npos) << printed;
        for (int c : {dateCtrl, timeCtrl}) EXPECT_FALSE(ui.ctrlVisible(panel, c)) << c;
        EXPECT_TRUE(ui.ctrlVisible(panel, printButton));
        std::filesystem::remove(pdf);
    }
    testutil::TempDir out;
    const std::string pdf = out.file("window.pdf");
    testutil::ScopedEnv printTo{"KOLVDESK_PRINT_TO", pdf.c_str()};
    std::unique_ptr<kolv::test::Peer> sim;
};

TEST_F(MeanHarmPrint, BothWindowsPrintWithDateAndTime) {
    int printed = 0;
    then([&] { ui.chooseMenuOn(BkgndPanel, 18); });
    ui.then([&] { ui.commit(meandisp, MEANX_PRINT); },
            [&] { return meandisp > 0 && ui.exists(meandisp) && text(meandisp, pdsp[0]).size() > 0; });
    ui.then(
        [&] {
            ExpectPrinted(meandisp, MEANX_PRINT, MEANX_DATE, MEANX_TIME, slotName[0]);
            ++printed;
            ui.commit(meandisp, 67);
            ui.chooseMenuOn(BkgndPanel, 27);
        },
        [&] { return std::filesystem::exists(pdf); });
    ui.then([&] { ui.commit(harmonics, HARM_PRINT); },
            [&] { return harmonics > 0 && ui.exists(harmonics) && !ui.plots(harmonics, HARM_GRAPH).empty(); });
    ui.then(
        [&] {
            ExpectPrinted(harmonics, HARM_PRINT, HARM_DATE, HARM_TIME, 0);
            ++printed;
            ui.commit(harmonics, 2);
        },
        [&] { return std::filesystem::exists(pdf); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(printed, 2);
}

TEST_F(MeanHarmPrint, TheMeasurementsWindowPrintsItselfAfterAnErrorPopup) {
    bool printed = false;
    std::size_t before = 0;
    then([&] { ui.chooseMenuOn(BkgndPanel, 16); });
    // The gateway goes away: the next refresh shows its connect error.
    ui.then(
        [&] {
            before = kolv::test::messageLog().size();
            sim->stop();
        },
            [&] { return measdisp > 0 && ui.exists(measdisp) && !text(measdisp, MEAS_U1N).empty(); });
    ui.answerPanel(PnlError, ErrorOk);
    ui.then(
        [&] {
            // The window system gives the focus back to the main window.
            ui.activate(BkgndPanel);
            EXPECT_EQ(GetActivePanel(), measdisp);
            ui.commit(measdisp, MEAS_PRINT);
        },
        [&] { return ui.topPopup() == 0 && kolv::test::messageLog().size() > before; });
    ui.then(
        [&] {
            const std::string date = text(measdisp, MEAS_DATE), time = text(measdisp, MEAS_TIME);
            ASSERT_EQ(date.size(), 10u) << date;
            ASSERT_EQ(time.size(), 8u) << time;
            const std::string got = sh("pdftotext -layout '" + pdf + "' - 2>&1");
            EXPECT_NE(got.find(date), std::string::npos) << date << " not in\n" << got;
            EXPECT_NE(got.find(time), std::string::npos) << time << " not in\n" << got;
            EXPECT_NE(got.find("----"), std::string::npos) << got;  // the window's marked values
            EXPECT_FALSE(ui.ctrlVisible(measdisp, MEAS_DATE));
            EXPECT_TRUE(ui.ctrlVisible(measdisp, MEAS_PRINT));
            printed = true;
            ui.commit(measdisp, MEAS_CLOSE);
        },
        [&] { return std::filesystem::exists(pdf); });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(printed);
    EXPECT_EQ(kolv::test::messageLog().size(), before + 1);  // one message for the outage
}

}  // namespace
