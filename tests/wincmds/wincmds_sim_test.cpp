// The window commands in the shell against the simulated meter: the window
// that opens, the refusals, and the link closed on every path without one.

#include <algorithm>

#include "wincmds_fixture.h"
#include "link/TCP_Komm.h"
#include "tests/support/messages.h"

using namespace kolv;
using namespace wincmds_test;

namespace {

TEST_F(ShellTest, MeasurementsWindowOpensPollsAndReturnsToTheMainPanel) {
    Choose(MenuMeas);
    ASSERT_GT(measdisp, 0);
    const int p = measdisp;
    EXPECT_TRUE(ui.visible(p));
    EXPECT_FALSE(ui.visible(MainPanel));
    int menuShown = 1, tb = 1;
    GetPanelAttribute(BkgndPanel, ATTR_MENU_BAR_VISIBLE, &menuShown);
    Toolbar_GetAttribute(gToolbar, TOOLBAR_ATTR_VISIBLE, &tb);
    EXPECT_EQ(menuShown, 0);
    EXPECT_EQ(tb, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(CommPortOpen, 1);

    ui.advance(0.01);  // the first refresh comes at once
    EXPECT_EQ(MeasurementReads(), 1);
    EXPECT_FALSE(ui.text(p, MEAS_U1N).empty());
    EXPECT_NE(ui.text(p, MEAS_U1N), "----");
    ui.advance(2.0);
    EXPECT_EQ(MeasurementReads(), 2);

    ASSERT_TRUE(ui.commit(p, MEAS_CLOSE));
    EXPECT_FALSE(ui.exists(p));
    ExpectMainState();
    sim->clearLog();
    ui.advance(5.0);
    EXPECT_EQ(MeasurementReads(), 0) << "the closed window still polls";
    EXPECT_TRUE(Messages().empty());
}

// A configuration that cannot be read: the link's error, then the main
// panel as it was and the port closed, for every window command.
TEST_F(ShellTest, FailedConfigurationReadClosesTheInterface) {
    for (int item : std::initializer_list<int>{MenuMeas, MenuMinMax, MenuMean, MenuMeters, MenuHarmonicsU, MenuHarmonicsI}) {
        SCOPED_TRACE(testing::Message() << "menu item " << item);
        sim->command("silent 5 on");
        kolv::test::messageLog().clear();
        ui.then([&] { ui.answerPanel(PnlError, 4); });
        Choose(item);
        EXPECT_EQ(ui.pendingSteps(), 0u) << "no error was shown";
        EXPECT_EQ(status, 0);
        const auto msgs = Messages();
        ASSERT_FALSE(msgs.empty());
        EXPECT_EQ(msgs.front().rfind("Error 0,", 0), 0u) << msgs.front();
        EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "Error 7,10"), 0);
        ExpectMainState();
    }
    EXPECT_TRUE(ui.messages().empty()) << "a window was refused before the device was read";
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

TEST_F(ShellTest, PortThatCannotOpenOpensNoWindow) {
    port.emplace("KOLVDESK_COM1", "/nonexistent/tty");
    ui.then([&] { ui.answerPanel(PnlError, 4); });
    Choose(MenuMeas);
    EXPECT_EQ(ui.pendingSteps(), 0u) << "no error was shown";
    EXPECT_EQ(measdisp, 0);
    EXPECT_TRUE(sim->requests().empty());
    ExpectMainState();
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

// Windows whose code is not in this build yet refuse after the device was
// read: a message, the main panel untouched, the port closed.
TEST_F(ShellTest, WindowsNotBuiltRefuseCleanly) {
    struct Case {
        int item;
        int devType;
        int panel;  // the window the command would open
        const char* name;
    };
    const Case cases[] = {
        {MenuMinMax, 1, PnlMinMax, "min/max values"},   {MenuMeters, 0, PnlMeters, "energy meters"},
        {MenuMean, 1, PnlMeanExt, "mean values"},       {MenuMean, 0, PnlMeanBasic, "mean values"},
        {MenuHarmonicsU, 1, PnlHarmonics, "harmonics"}, {MenuHarmonicsI, 1, PnlHarmonics, "harmonics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "menu item " << c.item << ", model " << c.devType);
        if (FindWindowOpener(c.panel)->init) continue;  // that window is built now
        Device(c.devType, 0x0400);
        const size_t before = ui.messages().size();
        ui.answerMessage();
        Choose(c.item);
        EXPECT_EQ(status, 1) << "the configuration was not read first";
        ASSERT_EQ(ui.messages().size(), before + 1);
        EXPECT_NE(ui.messages().back().text.find(c.name), std::string::npos) << ui.messages().back().text;
        ExpectMainState();
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

// What this build lacks is told in the interface language, from the
// background panel's notes.
TEST_F(ShellTest, NotAvailableNotesSpeakTheInterfaceLanguage) {
    const struct { int language; const char* text; } languages[] = {
        {0, "Dieses Fenster ist in dieser Version von Kolvdesk nicht verfügbar."},
        {1, "This window is not available in this version of Kolvdesk."},
        {2, "Dit venster is in deze versie van Kolvdesk niet beschikbaar."},
        {3, "Cette fenêtre n'est pas disponible dans cette version de Kolvdesk."}};
    for (const auto& l : languages) {
        SCOPED_TRACE(testing::Message() << "language " << l.language);
        ASSERT_EQ(ChangeLanguage(l.language), 1);
        ui.answerMessage();
        ShowNotAvailable(NotAvailableWindow);
        ASSERT_FALSE(ui.messages().empty());
        EXPECT_EQ(ui.messages().back().text, l.text);
    }
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

TEST_F(ShellTest, HarmonicsRefusedOnTheBasicModel) {
    Device(0, 0x0400);
    ui.then([&] { ui.answerPanel(PnlError, 4); });
    Choose(MenuHarmonicsU);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error 7,10"});
    EXPECT_TRUE(ui.messages().empty()) << "refused as a missing window, not as the basic model";
    EXPECT_EQ(harmonics, 0);
    ExpectMainState();
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

// The mean-value command opens the extended window on the extended model and
// the basic one on the basic model.
TEST_F(ShellTest, MeanValueWindowFollowsTheModel) {
    EXPECT_EQ(MeanValuePanel(1), PnlMeanExt);
    EXPECT_EQ(MeanValuePanel(0), PnlMeanBasic);
    for (int devType : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "model " << devType);
        Device(devType, 0x0400);
        Choose(MenuMean);
        ASSERT_GT(meandisp, 0);
        const rt::ui::Panel* p = rt::ui::panel(meandisp);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->resourceId, devType ? PnlMeanExt : PnlMeanBasic);
        EXPECT_EQ(Lese.DevType(), devType);
        EXPECT_FALSE(ui.visible(MainPanel));
        EXPECT_EQ(CommPortOpen, 1) << "the window owns the open link";
        DiscardPanel(meandisp);
        meandisp = 0;
        CloseInterface();
        ShowMainPanel(0);
    }
}

// The same over Modbus/TCP through a gateway, whose wait for a reply runs the
// event loop.
class GatewayShellTest : public ShellTest {
protected:
    static void SetUpTestSuite() { sim = kolv::test::Peer::simulator({"--tcp", "0", "--unit", "5:extended"}); }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override {
        ShellTest::SetUp();
        if (!HasFatalFailure()) UseGateway();
    }
    void TearDown() override {
        ShellTest::TearDown();
        LeaveGateway();
    }
};

TEST_F(GatewayShellTest, MeasurementsWindowOpensPollsAndReturnsToTheMainPanel) {
    Choose(MenuMeas);
    ASSERT_GT(measdisp, 0);
    const int p = measdisp;
    EXPECT_FALSE(ui.visible(MainPanel));
    ui.advance(0.01);
    ui.advance(2.0);
    EXPECT_EQ(MeasurementReads(), 2);
    EXPECT_NE(ui.text(p, MEAS_U1N), "----");
    ASSERT_TRUE(ui.commit(p, MEAS_CLOSE));
    EXPECT_FALSE(ui.exists(p));
    ExpectMainState();
    EXPECT_TRUE(Messages().empty());
}

TEST_F(GatewayShellTest, FailedConfigurationReadOpensNoWindow) {
    sim->command("silent 5 on");  // the gateway answers exception 0x0B for the unit
    ui.then([&] { ui.answerPanel(PnlError, 4); });
    Choose(MenuMeas);
    EXPECT_EQ(ui.pendingSteps(), 0u) << "no error was shown";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(measdisp, 0);
    ExpectMainState();
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

TEST_F(ShellTest, CommandsAreRegistered) {
    for (const char* name : {"CmMeasDisplay", "CmMinMaxDisplay", "CmMeanValueDisplay", "CmMetersDisplay",
                             "CmHarmonicsDisp", "CmLoggerAcquisition", "CmHelpContents"})
        EXPECT_NE(rt::findMenuCallback(name), nullptr) << name;
}

}  // namespace
