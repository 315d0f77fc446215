// The whole program as a new user meets it with the demonstration settings:
// KolvMain starts with a per-user folder holding copies of tools/demo/home
// (the gateway link to 127.0.0.1, unit 1), pointed at a simulated gateway
// this test starts on a free loopback port. The user opens the measurements
// window from the menu, sees the meter's values after the first refresh and
// again 2 s later, closes the window, receives the configuration from the
// device, prints and ends the program through Exit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "measure/MeasDisp.h"
#include "measure/Meters.h"
#include "measure/MinMax.h"
#include "network/Gateway.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"

using namespace kolv;

namespace {

// Main menu items the user chooses.
enum : int { MenuRecFromDev = 10, MenuPrint = 12, MenuExit = 14, MenuMeas = 16, MenuMinMax = 17, MenuMeters = 19 };

bool MenuBarShown() {
    int v = 0;
    return GetPanelAttribute(BkgndPanel, ATTR_MENU_BAR_VISIBLE, &v) >= 0 && v == 1;
}

// A measured value as the window shows it: a number, not "----" or "".
bool ShowsNumber(const rt::test::Driver& ui, int panel, int ctrl, double* value = nullptr) {
    const std::string t = ui.text(panel, ctrl);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || end == t.c_str() || *end != '\0') return false;
    if (value) *value = v;
    return true;
}

class WholeProgram : public startup_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        sim = kolv::test::Peer::simulator(
            {"--config", KOLV_SOURCE_DIR "/tools/demo/demo-meters.json", "--tcp", "0"});
        ASSERT_TRUE(sim->ready()) << sim->error();
        ASSERT_EQ(sim->host(), "127.0.0.1") << "the demo settings name the gateway 127.0.0.1";
        // The demo settings, with the simulator's port in place of 1502.
        storeDemoSettings(sim->port(), language.empty() ? -1 : std::stoi(language));
        ui.maxIdle = 120.0;
        kolv::test::messageLog().clear();
    }

    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        rt::clearCallbackRegistry();
    }

    // Measurement reads of unit 1 the simulator answered.
    int MeasurementReads() {
        int n = 0;
        for (const auto& r : sim->requests())
            if (r.unit == 1 && r.fc == 3 && r.reg == 100 && r.reply == "ok") ++n;
        return n;
    }

    std::unique_ptr<kolv::test::Peer> sim;
    std::string language;  // "Language" for Kolv.ini, when not the demo's
};

class GermanUser : public WholeProgram {
protected:
    void SetUp() override {
        language = "0";
        WholeProgram::SetUp();
    }
};

TEST_F(WholeProgram, MeasurementsReceiveConfigurationPrintAndExit) {
    // Each step waits for what the one before set off: device requests wait
    // in the event loop, where the next step could otherwise run too early.
    enum Stage { Starting, MeasChosen, FirstValues, Refreshed, Closed, Received, Printed } stage = Starting;
    int window = 0;
    double firstAt = 0.0;

    then([&] {
        // The main window in the saved language (English), the demo link.
        EXPECT_FALSE(ui.visible(AboutHandle)) << "the splash is still up";
        EXPECT_TRUE(ui.visible(BkgndPanel));
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_TRUE(MenuBarShown());
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "File");
        EXPECT_EQ(startup_test::checkedLanguages(ui, menuHandle), std::vector<int>{42});
        EXPECT_TRUE(startup_test::toolbarVisible(gToolbar));
        EXPECT_EQ(CommType, LinkGateway);
        EXPECT_EQ(TCPPort, sim->port());
        EXPECT_STREQ(GatewayIP[GatewayIndex], "127.0.0.1");
        EXPECT_EQ(TCPDevAddr, 1);
        sim->clearLog();
        ui.chooseMenuOn(BkgndPanel, MenuMeas);
        stage = MeasChosen;
    });
    ui.then(
        [&] {
            // After the first refresh: every value of the four-wire extended
            // meter, with its unit, in place of the main panel.
            window = measdisp;
            firstAt = clk->monotonic();
            EXPECT_FALSE(ui.visible(MainPanel));
            EXPECT_FALSE(MenuBarShown());
            EXPECT_FALSE(startup_test::toolbarVisible(gToolbar));
            double u1 = 0, f = 0;
            EXPECT_TRUE(ShowsNumber(ui, window, MEAS_U1N, &u1)) << ui.text(window, MEAS_U1N);
            EXPECT_GT(u1, 200.0);
            EXPECT_LT(u1, 260.0);
            EXPECT_TRUE(ShowsNumber(ui, window, 48, &f)) << "F: " << ui.text(window, 48);
            EXPECT_NEAR(f, 50.0, 1.0);
            for (int ctrl : std::initializer_list<int>{26, 52, 25, 15, 16, MEAS_I1, 22, 19, MEAS_I1AVG, 21, 20, MEAS_IN, 47, 46, 45, 37,
                             44, 39, 38, 34, 36, 35, 33, 31, 32, 30, 29, 28, 51, 18, 50})
                EXPECT_TRUE(ShowsNumber(ui, window, ctrl)) << "control " << ctrl << ": \"" << ui.text(window, ctrl)
                                                           << "\"";
            EXPECT_EQ(ui.text(window, 67), "V");
            EXPECT_EQ(ui.text(window, 62), "A");
            EXPECT_EQ(ui.text(window, MEAS_P_UNIT), "P [kW]");
            EXPECT_EQ(ui.textAttr(window, MEAS_U1N, ATTR_LABEL_TEXT), "U1N");
            EXPECT_EQ(ui.intVal(window, MEAS_LED), 0) << "the LED stays on between refreshes";
            stage = FirstValues;
        },
        [&] { return stage == MeasChosen && measdisp > 0 && ShowsNumber(ui, measdisp, MEAS_U1N); });
    ui.then(
        [&] {
            // The first wait after the first values ends with the next
            // refresh: 2.0 s later, the second read.
            EXPECT_NEAR(clk->monotonic() - firstAt, MeasRefreshInterval, 0.2) << "the window refreshes every 2.0 s";
            EXPECT_EQ(MeasurementReads(), 2);
            EXPECT_TRUE(ShowsNumber(ui, window, MEAS_U1N));
            ui.commit(window, MEAS_CLOSE);
            stage = Refreshed;
        },
        [&] { return stage == FirstValues && clk->monotonic() >= firstAt + 1.0; });
    ui.then(
        [&] {
            // Back on the main panel; the window polls no more.
            EXPECT_EQ(measdisp, window) << "the handle is kept until the next load";
            EXPECT_TRUE(ui.visible(MainPanel));
            EXPECT_TRUE(MenuBarShown());
            EXPECT_TRUE(startup_test::toolbarVisible(gToolbar));
            EXPECT_EQ(GetActivePanel(), MainPanel);
            stage = Closed;
            sim->clearLog();
            // The meter is set up for a three-wire network: receiving takes it over.
            ASSERT_TRUE(sim->setRegister(1, 537, 0x0803));
            EXPECT_EQ(Konf.NetworkType(), 4);
            ui.chooseMenuOn(BkgndPanel, MenuRecFromDev);
        },
        [&] { return stage == Refreshed && !ui.exists(window); });
    ui.then(
        [&] {
            EXPECT_EQ(MeasurementReads(), 0) << "the closed window still polls";
            EXPECT_EQ(Konf.NetworkType(), 3);
            EXPECT_EQ(ui.intVal(MainPanel, 6), 3) << "the main panel shows the received network type";
            EXPECT_NE(storedIni(IniFileName).find("COMType = 2"), std::string::npos)
                << "the link settings are kept";
            stage = Received;
            ui.chooseMenuOn(BkgndPanel, MenuPrint);
        },
        [&] { return stage == Closed && Konf.NetworkType() == 3 && ui.topPopup() <= 0; });
    ui.then(
        [&] {
            ASSERT_EQ(ui.printRequests().size(), 1u);
            EXPECT_EQ(ui.printRequests().back().panel, MainPanel);
            bool dated = false;
            for (const auto& c : ui.printRequests().back().controls)
                if (c.id == MainDateText) dated = c.visible && c.text.size() == 10;
            EXPECT_TRUE(dated) << "the print carries the date";
            EXPECT_FALSE(ui.ctrlVisible(MainPanel, MainTimeText)) << "the time stays shown after the print";
            stage = Printed;
            ui.chooseMenuOn(BkgndPanel, MenuExit);
        },
        [&] { return stage == Received && !ui.printRequests().empty(); });

    int code = -1;
    try {
        code = run();
    } catch (const rt::test::Stuck& e) {
        // Most likely an error popup the user would have to answer.
        std::string shown;
        for (const auto& m : kolv::test::messageLog())
            shown += " " + m.function + "(" + std::to_string(m.heading) + "," + std::to_string(m.text) + ")";
        ADD_FAILURE() << e.what() << "; stage " << stage << "; messages:" << shown;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stage, Printed) << "the user did not get through";
    for (int c : TCP_Connection) EXPECT_EQ(c, 0) << "Exit leaves a connection open";
    for (const auto& m : kolv::test::messageLog())
        EXPECT_EQ(m.function, "TransferWindow") << "a message: " << m.function << " " << m.heading << "," << m.text;
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front().text;
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
    EXPECT_EQ(gToolbar, 0);
}

// The window in the saved language, and its close box ends the program.
TEST_F(GermanUser, MeasurementsInGermanAndTheCloseBoxEndsTheProgram) {
    bool shown = false;
    then([&] {
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->find(2)->text, "Datei");
        ui.chooseMenuOn(BkgndPanel, MenuMeas);
    });
    ui.then(
        [&] {
            const int window = measdisp;
            EXPECT_EQ(ui.title(window), "Messwerte");
            EXPECT_EQ(ui.text(window, 10), "Spannung");
            EXPECT_EQ(ui.text(window, 12), "Summe") << "the total row";
            EXPECT_TRUE(ShowsNumber(ui, window, 37)) << "P: " << ui.text(window, 37);
            shown = true;
            ui.closeBox(window);
        },
        [&] { return measdisp > 0 && ShowsNumber(ui, measdisp, MEAS_U1N); });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown);
    EXPECT_NE(storedIni(IniFileName).find("Language = 0"), std::string::npos);
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

// The min/max and meters windows from their menu commands, in each
// language: the demonstration meter's extremes and its counting meters
// with units, each window closed by its button, then Exit.
class WindowsInEachLanguage : public WholeProgram, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        language = std::to_string(GetParam());
        WholeProgram::SetUp();
    }
};

TEST_P(WindowsInEachLanguage, MinMaxAndMetersFromTheMenu) {
    const char* const minmaxTitle[] = {"Minimal- und Maximalwerte", "Minimum and maximum values",
                                       "Minimum- en maximumwaarden", "Valeurs minimales et maximales"};
    const char* const metersTitle[] = {"Energiezähler", "Energy meters", "Energiemeters", "Compteurs d'énergie"};
    enum Stage { Starting, MinMaxChosen, MinMaxShown, MetersChosen, MetersShown } stage = Starting;
    int window = 0;
    then([&] {
        ui.chooseMenuOn(BkgndPanel, MenuMinMax);
        stage = MinMaxChosen;
    });
    ui.then(
        [&] {
            window = minmaxdisp;
            EXPECT_EQ(ui.title(window).rfind(std::string(minmaxTitle[GetParam()]) + " (", 0), 0u) << ui.title(window);
            EXPECT_FALSE(ui.visible(MainPanel));
            for (int ctrl : {33, 31, 57, 29, 22, 16, 44, 43, 42, 34, 41, 26, 25, 56})
                EXPECT_TRUE(ShowsNumber(ui, window, ctrl)) << "control " << ctrl << ": \"" << ui.text(window, ctrl) << "\"";
            EXPECT_EQ(ui.text(window, 70), "V") << "the unit of U12";
            EXPECT_EQ(ui.text(window, MM_P_CAPTION), "Pmax [kW]");
            stage = MinMaxShown;
            ui.commit(window, MM_CLOSE);
        },
        [&] { return stage == MinMaxChosen && minmaxdisp > 0 && ShowsNumber(ui, minmaxdisp, 33) && ui.intVal(minmaxdisp, MM_LED) == 0; });
    ui.then(
        [&] {
            EXPECT_TRUE(ui.visible(MainPanel));
            ui.chooseMenuOn(BkgndPanel, MenuMeters);
            stage = MetersChosen;
        },
        [&] { return stage == MinMaxShown && !ui.exists(window); });
    ui.then(
        [&] {
            window = meterdisp;
            EXPECT_EQ(ui.title(window).rfind(std::string(metersTitle[GetParam()]) + " (", 0), 0u) << ui.title(window);
            for (int i = 0; i < NumMeters; ++i) {
                EXPECT_GT(ui.doubleVal(window, mdisp[i].value), 1000.0) << "meter " << i;
                EXPECT_EQ(ui.text(window, mdisp[i].unit), i < 4 ? "Wh" : "varh");
            }
            EXPECT_NE(ui.intVal(window, MTR_TARIFF1), ui.intVal(window, MTR_TARIFF2));
            stage = MetersShown;
            ui.commit(window, MTR_CLOSE);
        },
        [&] {
            return stage == MetersChosen && meterdisp > 0 && ui.doubleVal(meterdisp, mdisp[0].value) > 0 &&
                   ui.intVal(meterdisp, MTR_LED) == 0;  // the status read done too
        });
    ui.then([&] { ui.chooseMenuOn(BkgndPanel, MenuExit); },
            [&] { return stage == MetersShown && !ui.exists(window); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(stage, MetersShown) << "the user did not get through";
    for (const auto& m : kolv::test::messageLog())
        EXPECT_EQ(m.function, "TransferWindow") << "a message: " << m.function << " " << m.heading << "," << m.text;
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsInEachLanguage, testing::Values(0, 1, 2, 3));

}  // namespace
