// Panel management: where ShowPanel places each window, the close boxes that
// end the program, Exit, printing the main panel, the About box, and windows
// that cannot be loaded.

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <map>

#include "app/AboutDialog.h"
#include "app/MainPanel.h"
#include "app/Toolbar.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "tests/network/loopback_listener.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/settings.h"

namespace startup_test {
namespace {

using namespace kolv;

// Geometry of a panel as the resource gives it.
struct Geometry {
    int top, left, height, width;
    // Compares all four numbers, so one EXPECT_EQ checks a whole placement.
    bool operator==(const Geometry&) const = default;
};
// GoogleTest finds this operator and prints a failed comparison with named numbers instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Geometry& g) {
    return os << "top " << g.top << " left " << g.left << " height " << g.height << " width " << g.width;
}
// A handle without a panel gives -1 in all four fields, so a comparison fails with visible numbers
// instead of dereferencing null.
Geometry geometryOf(int panel) {
    const rt::ui::Panel* p = rt::ui::panel(panel);
    return p ? Geometry{p->top, p->left, p->height, p->width} : Geometry{-1, -1, -1, -1};
}
// Loads a second, separate copy of the panel, reads it and discards it again. The program's own
// handles are not touched, so this can be called before ShowPanel to learn what the resource says.
Geometry resourceGeometry(int id) {
    int h = LoadPanel(0, "MainPan.uir", id);
    Geometry g = geometryOf(h);
    DiscardPanel(h);
    return g;
}

int attr(int panel, int a) {
    // If the attribute call writes nothing, the caller gets -999, which none of the checks here
    // expects.
    int v = -999;
    GetPanelAttribute(panel, a, &v);
    return v;
}

class PanelsTest : public ProgramTest {
protected:
    // Frames of different thickness, so that the placement shows each term.
    void SetUp() override {
        ProgramTest::SetUp();
        // The base SetUp must come first, because it points the program at the shared resources
        // and resets its state. copyResources then switches to a private copy, and only that copy
        // is edited below.
        const std::string dir = copyResources();
        setFrame(dir, "18-PnlMain.json", 2);
        setFrame(dir, "19-PnlMeas.json", 3);
        setFrame(dir, "16-PnlLogger.json", 4);
        setFrame(dir, "20-PnlMeters.json", 5);
    }
    static void setFrame(const std::string& dir, const std::string& file, int f) {
        std::string path = dir + "/panels/" + file;
        std::string text = readFile(path);
        // Inserts the member directly behind the first brace, so "{" followed by the old members
        // becomes "{", "frame": 2, and then the old members. The inserted text ends in a comma, so
        // the object must already hold at least one member.
        text.insert(text.find('{') + 1, "\n  \"frame\": " + std::to_string(f) + ",");
        writeFile(path, text);
    }
};

// FittedUnderMenu leaves room for the menu bar and the toolbar, FittedFromTop fills the background
// with the menu bar hidden, and OwnPosition keeps the geometry of the resource.
enum class Expect { FittedUnderMenu, FittedFromTop, OwnPosition };

struct PlacementCase {
    int id;
    // Points to the program's global handle, because its value is known only after ShowPanel has
    // run. Several rows share a global: both mean value panels use meandisp and both loggers use
    // logdisp.
    int* handle;
    Expect expect;
};

TEST_F(PanelsTest, EveryWindowIsPlacedAsItsTableRowSays) {
    // The step below captures this table by reference. That works because the step runs inside
    // run(), while this function is still active.
    const PlacementCase cases[] = {
        {PnlMain, &MainPanel, Expect::FittedUnderMenu},
        {PnlMeas, &measdisp, Expect::FittedFromTop},
        {PnlMinMax, &minmaxdisp, Expect::FittedFromTop},
        {PnlMeanExt, &meandisp, Expect::FittedFromTop},
        {PnlHarmonics, &harmonics, Expect::FittedFromTop},
        {PnlProfile, &loadprof, Expect::FittedFromTop},
        {PnlMeanBasic, &meandisp, Expect::OwnPosition},
        {PnlMeters, &meterdisp, Expect::OwnPosition},
        {PnlSimulation, &simdisp, Expect::OwnPosition},
        {PnlDispMode, &dispmode, Expect::OwnPosition},
        {PnlLogger, &logdisp, Expect::FittedUnderMenu},
        {PnlLoggerOstra, &logdisp, Expect::FittedUnderMenu},
    };
    then([&] {
        // Read inside the step, since the background panel exists only once the program has
        // started.
        const int H = attr(BkgndPanel, ATTR_HEIGHT), W = attr(BkgndPanel, ATTR_WIDTH);
        const int m = attr(BkgndPanel, ATTR_MENU_HEIGHT);
        // With a menu height of 0 the formula below would hold even if the placement forgot the
        // menu bar.
        ASSERT_GT(m, 0);
        EXPECT_EQ(inittop, attr(BkgndPanel, ATTR_TOP));
        for (const auto& c : cases) {
            SCOPED_TRACE("panel " + std::to_string(c.id));
            const bool logger = c.id == PnlLogger || c.id == PnlLoggerOstra;
            const Geometry own = resourceGeometry(c.id);
            // Start-up has already shown the main panel, so the first row only checks it. The
            // other rows first clear the main panel away, then open their window.
            if (c.id != PnlMain) {
                // As the window commands do.
                HidePanel(MainPanel);
                // A logger brings its own toolbar, so the main one is discarded here; for other
                // windows it is only hidden and can be shown again. The argument of ShowMainPanel
                // at the end of the loop has to match this choice.
                if (logger) Toolbar_Discard(gToolbar);
                else Toolbar_Hide(gToolbar);
                ASSERT_EQ(ShowPanel(c.id), 1);
            }
            const int panel = *c.handle;
            ASSERT_GT(panel, 0);
            EXPECT_TRUE(ui.visible(panel));
            EXPECT_EQ(rt::ui::panel(panel)->parent, BkgndPanel);
            const int f = attr(panel, ATTR_FRAME_THICKNESS);
            int t = 0;
            // The height stays 0 if the toolbar cannot be read, which the check in the menu case
            // then catches.
            Toolbar_GetAttribute(gToolbar, TOOLBAR_ATTR_HEIGHT, &t);
            switch (c.expect) {
            case Expect::FittedUnderMenu:
                EXPECT_EQ(attr(BkgndPanel, ATTR_MENU_BAR_VISIBLE), 1);
                EXPECT_TRUE(toolbarVisible(gToolbar));
                ASSERT_GT(t, 0);
                // With a frame of 2, a menu of 20 and a toolbar of 40, the top is inittop + 64,
                // the left edge 2, the height H - 72 and the width W - 4. The frame counts twice
                // in the top and six times in the height, so a wrong factor shows.
                EXPECT_EQ(geometryOf(panel), (Geometry{inittop + m + t + 2 * f, f, H - (m + t + 6 * f), W - 2 * f}));
                break;
            case Expect::FittedFromTop:
                EXPECT_EQ(attr(BkgndPanel, ATTR_MENU_BAR_VISIBLE), 0);
                // Menu and toolbar do not count here. A frame of 3 gives the top inittop, the left
                // edge 3, the height H - 12 and the width W - 6.
                EXPECT_EQ(geometryOf(panel), (Geometry{inittop, f, H - 4 * f, W - 2 * f}));
                break;
            case Expect::OwnPosition:
                EXPECT_EQ(attr(BkgndPanel, ATTR_MENU_BAR_VISIBLE), 0);
                // Compared with the separately loaded copy, so a changed resource file needs no
                // change here.
                EXPECT_EQ(geometryOf(panel), own);
                break;
            }
            if (logger) {
                // Both loggers share logdisp; logpanel tells which of the two is open.
                EXPECT_EQ(logpanel, c.id);
                EXPECT_EQ(rt::ui::menuBar(menuHandle)->resourceId, LoggerMenuBar);
            }
            if (c.id != PnlMain) {
                // The handle is cleared as well as the panel discarded, so that the next row using
                // the same global cannot pass on a handle left from this one.
                DiscardPanel(panel);
                *c.handle = 0;
                // 1 follows a discarded toolbar and 0 a hidden one. The strip count below shows
                // that the main toolbar came back exactly once, neither missing nor doubled.
                ShowMainPanel(logger ? 1 : 0);
                EXPECT_TRUE(ui.visible(MainPanel));
                EXPECT_EQ(attr(BkgndPanel, ATTR_MENU_BAR_VISIBLE), 1);
                EXPECT_TRUE(toolbarVisible(gToolbar));
                EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
            }
        }
    });
    // The step above has only been queued so far; it runs in here, once the program waits for
    // input.
    EXPECT_EQ(run(), 0);
}

TEST_F(PanelsTest, TheMainToolbarHasItsButtonsAndTheEmptyRings) {
    then([&] {
        // Six buttons with a separator behind each take positions 1 to 12, the address ring is 13,
        // a separator 14 and the last ring 15.
        ASSERT_EQ(Toolbar_GetNumItems(gToolbar), 15) << "6 buttons and separators, address ring, separator, last ring";
        // Positions count from 1 and separators take the even ones, so button n sits at 2 * n + 1:
        // description 3 is at position 7.
        const struct { int desc; int position; } items[] = {{0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 11},
                                                             {DescAddressRing, 13}, {DescGatewayRing, 15}};
        for (auto it : items) {
            char desc[256];
            ToolbarDescription(BkgndPanel, it.desc, desc, sizeof desc);
            // 0 is no valid position, so a failed lookup also fails the position check.
            int index = 0;
            EXPECT_EQ(Toolbar_GetIndexFromDescription(gToolbar, desc, &index), 0) << desc;
            EXPECT_EQ(index, it.position) << desc;
        }
        int width = 0;
        Toolbar_GetItemAttribute(gToolbar, 13, TOOLBAR_ITEM_ATTR_WIDTH, &width);
        EXPECT_EQ(width, 45);
        Toolbar_GetItemAttribute(gToolbar, 15, TOOLBAR_ITEM_ATTR_WIDTH, &width);
        EXPECT_EQ(width, 240);
        double scale = 0;
        Toolbar_GetAttribute(gToolbar, TOOLBAR_ATTR_SCALE, &scale);
        EXPECT_DOUBLE_EQ(scale, 1.2);
        // Every picture is there.
        for (int i = 0; i < 6; ++i) {
            char desc[256];
            ToolbarDescription(BkgndPanel, i, desc, sizeof desc);
            int p = 0, c = 0;
            Toolbar_GetCtrlFromDescription(gToolbar, desc, &p, &c);
            // An ASSERT, because the next line dereferences the control.
            ASSERT_NE(rt::ui::control(p, c), nullptr);
            EXPECT_EQ(rt::ui::control(p, c)->images.size(), 1u) << desc;
        }
    });
    EXPECT_EQ(run(), 0);
}

// ---- the close box ----------------------------------------------------------------

struct CloseCase {
    const char* name;
    // A function rather than a handle, because the table is built before the program has created
    // its panels. It is called inside a step.
    int (*open)();  // opens what is to be closed; returns its panel
    bool ends;
};

// Lets GoogleTest show the case by its name instead of dumping the bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

int OpenNothingBackground() { return BkgndPanel; }
int OpenNothingMain() { return MainPanel; }
// Discards the main toolbar, as a logger puts its own in its place. The meters and simulation
// windows below only hide it.
int OpenLogger() {
    Toolbar_Discard(gToolbar);
    HidePanel(MainPanel);
    ShowPanel(PnlLogger);
    return logdisp;
}
int OpenMeters() {
    HidePanel(MainPanel);
    Toolbar_Hide(gToolbar);
    ShowPanel(PnlMeters);
    return meterdisp;
}
int OpenSimulation() {
    HidePanel(MainPanel);
    Toolbar_Hide(gToolbar);
    ShowPanel(PnlSimulation);
    return simdisp;
}
// The About panel is already loaded by the time a step runs, so it only needs to be displayed.
int OpenAbout() {
    DisplayPanel(AboutHandle);
    return AboutHandle;
}

class CloseBoxTest : public ProgramTest, public ::testing::WithParamInterface<CloseCase> {};

// The first step closes the panel, and the second can run only if the program is still waiting for
// input after that. stillRunning must therefore be the opposite of ends. When the program
// survives, the last step queued by run() ends it.
TEST_P(CloseBoxTest, EndsTheProgramOnlyOnPanelsWithPanelEvents) {
    bool stillRunning = false;
    then([&] { ui.closeBox(GetParam().open()); });
    then([&] {
        stillRunning = true;
        EXPECT_TRUE(ui.exists(MainPanel));
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(stillRunning, !GetParam().ends);
    // Holds for both ways out, the close box and the quit request of run().
    EXPECT_EQ(gToolbar, 0);
}

INSTANTIATE_TEST_SUITE_P(Panels, CloseBoxTest,
                         ::testing::Values(CloseCase{"Background", OpenNothingBackground, true},
                                           CloseCase{"Main", OpenNothingMain, true},
                                           CloseCase{"Logger", OpenLogger, true},
                                           CloseCase{"Meters", OpenMeters, false},
                                           CloseCase{"Simulation", OpenSimulation, false},
                                           CloseCase{"About", OpenAbout, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Exit --------------------------------------------------------------------------

using ExitTest = ProgramTest;

TEST_F(ExitTest, ExitEndsTheProgramAndDiscardsTheInterface) {
    // Copied while the program runs, so that the panels can be looked up by handle after run() has
    // returned.
    int bkgnd = 0, main = 0, strip = 0;
    then([&] {
        bkgnd = BkgndPanel;
        main = MainPanel;
        int c = 0;
        char desc[256];
        ToolbarDescription(BkgndPanel, 0, desc, sizeof desc);
        // The lookup also yields the panel that holds the button, which is the toolbar strip. Any
        // button would do; the first is used.
        Toolbar_GetCtrlFromDescription(gToolbar, desc, &strip, &c);
        ui.chooseMenuOn(BkgndPanel, 14);
    });
    bool afterExit = false;
    // Queued behind the step that chooses Exit, so it runs only if Exit failed to end the loop.
    then([&] { afterExit = true; });
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(afterExit);
    EXPECT_FALSE(ui.exists(bkgnd));
    EXPECT_FALSE(ui.exists(main));
    EXPECT_FALSE(ui.exists(strip));
    EXPECT_EQ(gToolbar, 0);
}

// A listening socket on the loopback interface that plays the gateway.
using LoopbackGateway = network_test::LoopbackListener;

TEST_F(ExitTest, ExitClosesTheOpenTCPConnection) {
    LoopbackGateway gateway;
    ASSERT_GT(gateway.port(), 0);
    bool connected = false;
    // The gateway link to slot 2.
    kolv::test::StartWith({.link = LinkGateway,
                           .gateways = {{}, {}, {.ip = "127.0.0.1"}},
                           .gateway = 2,
                           .tcpPort = gateway.port()});
    then([&] {
        // The right side is evaluated only when the program reports a connection, so the test does
        // not accept one that was not made.
        connected = InitTCPConnection() == 1 && gateway.accept();
        ui.chooseMenuOn(BkgndPanel, 14);
    });
    EXPECT_EQ(run(), 0);
    // Checked here and not in the step, because an ASSERT inside the lambda would leave only the
    // lambda and not the test.
    ASSERT_TRUE(connected);
    EXPECT_EQ(TCP_Connection[2], 0);
    EXPECT_TRUE(gateway.closedByProgram()) << "the gateway sees the connection closed";
}

// ---- printing ------------------------------------------------------------------------

// A view whose printer dialog the user cancels.
class CancellingView : public rt::ui::View {
public:
    void changed(rt::ui::Change, int, int) override {}
    // Counts the request and answers -1, which the program has to take as a cancelled dialog.
    int printPanel(const rt::ui::PrintRequest&) override {
        ++asked;
        return -1;
    }
    int asked = 0;
};

// The result points into the request's own list, so it is valid only as long as the request is. A
// control that is not part of the print gives null.
const rt::ui::PrintRequest::Ctrl* printed(const rt::ui::PrintRequest& r, int id) {
    for (auto& c : r.controls)
        if (c.id == id) return &c;
    return nullptr;
}

using PrintTest = ProgramTest;

TEST_F(PrintTest, PrintShowsDateAndTimeOnlyForThePrint) {
    then([&] {
        EXPECT_FALSE(ui.ctrlVisible(MainPanel, MainTimeText));
        EXPECT_FALSE(ui.ctrlVisible(MainPanel, MainDateText));
        // The fields differ from one another, and day, month, hour, minute and second all need a
        // leading zero, so swapped or unpadded parts show in the texts below.
        clk->setWallUnix(1804136767.0);  // 2027-03-04 05:06:07 UTC
        ui.chooseMenuOn(BkgndPanel, 12);
    });
    // The menu choice is only posted by the step above; the program's loop handles it before this
    // step runs.
    then([&] {
        ASSERT_EQ(ui.printRequests().size(), 1u);
        const auto& r = ui.printRequests()[0];
        EXPECT_EQ(r.panel, MainPanel) << "the active panel";
        EXPECT_EQ(r.confirmDialog, 1);
        EXPECT_EQ(r.scaling, 1);
        EXPECT_EQ(r.mode, 0);
        EXPECT_EQ(r.fileName, "");
        ASSERT_TRUE(r.printAttrs.count(1327));
        EXPECT_EQ(r.printAttrs.at(1327), rt::ui::Value(1));
        // The request keeps the controls as they were at the moment of printing. There both fields
        // are visible, while the live panel, checked at the end of this step, has already hidden
        // them again.
        auto* time = printed(r, MainTimeText);
        auto* date = printed(r, MainDateText);
        ASSERT_TRUE(time && date);
        EXPECT_TRUE(time->visible);
        EXPECT_TRUE(date->visible);
        EXPECT_EQ(time->text, "05:06:07");
        EXPECT_EQ(date->text, "04.03.2027");
        EXPECT_FALSE(ui.ctrlVisible(MainPanel, MainTimeText));
        EXPECT_FALSE(ui.ctrlVisible(MainPanel, MainDateText));
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(PrintTest, ThePrintButtonPrintsAndACancelledPrintHidesTheFieldsToo) {
    CancellingView view;
    then([&] {
        rt::ui::setView(&view);
        char desc[256];
        // Description 5 is the last of the six buttons, the print button.
        ToolbarDescription(BkgndPanel, 5, desc, sizeof desc);
        int p = 0, c = 0;
        ASSERT_EQ(Toolbar_GetCtrlFromDescription(gToolbar, desc, &p, &c), 0);
        ui.activate(p);  // a view may bring the strip to the front on the click
        ui.commit(p, c);
    });
    then([&] {
        EXPECT_EQ(view.asked, 1);
        // The request is recorded although the view cancelled it, so the fields at the moment of
        // printing can still be checked.
        ASSERT_EQ(ui.printRequests().size(), 1u);
        EXPECT_EQ(ui.printRequests()[0].panel, MainPanel) << "the main panel, not the toolbar strip";
        EXPECT_TRUE(printed(ui.printRequests()[0], MainTimeText)->visible);
        EXPECT_FALSE(ui.ctrlVisible(MainPanel, MainTimeText));
        EXPECT_FALSE(ui.ctrlVisible(MainPanel, MainDateText));
        // The view is a local of this test, so the user interface has to let go of it before the
        // test returns.
        rt::ui::setView(nullptr);
    });
    EXPECT_EQ(run(), 0);
}

TEST(UpdateTime, WritesDayMonthYearAndTheTimeWithLeadingZeros) {
    // The first number is 2027-01-01 00:00:00 UTC. Nine days lead to the 10th, then one hour, two
    // minutes and three seconds give 01:02:03.
    rt::ScopedFakeClock clk(1798761600.0 + 9 * 86400 + 3600 + 2 * 60 + 3);  // 2027-01-10 01:02:03 UTC
    rt::test::Driver ui;
    // Must be set before LoadPanel, which finds the resource through this folder. This test does
    // not run the program, so it loads the one panel it needs itself.
    testutil::ScopedEnv project("KOLVDESK_PROJECT_DIR", kResources.c_str());
    MainPanel = LoadPanel(0, "MainPan.uir", PnlMain);
    ASSERT_GT(MainPanel, 0);
    EXPECT_EQ(Update_Time(), 0);
    EXPECT_EQ(ui.text(MainPanel, MainDateText), "10.01.2027");
    EXPECT_EQ(ui.text(MainPanel, MainTimeText), "01:02:03");
    DiscardPanel(MainPanel);
    // The handle is a global, so it is cleared to keep later tests from seeing a discarded panel.
    MainPanel = 0;
}

// ---- the About box -----------------------------------------------------------------

using AboutTest = ProgramTest;

TEST_F(AboutTest, AClickHidesItAKeyPressDoesNot) {
    then([&] {
        EXPECT_FALSE(ui.visible(AboutHandle));
        ui.chooseMenuOn(BkgndPanel, 48);
    });
    then([&] {
        EXPECT_TRUE(ui.visible(AboutHandle));
        EXPECT_EQ(rt::ui::panel(AboutHandle)->parent, 0) << "the about box is a top-level panel";
        // The keys are posted here and take effect before the next step, which finds the box still
        // open.
        ui.key(AboutHandle, 2, 'x');
        ui.key(AboutHandle, 2, VAL_ENTER_VKEY);
    });
    then([&] {
        EXPECT_TRUE(ui.visible(AboutHandle));
        // The panel callback itself ignores key presses.
        EXPECT_EQ(CloseAboutDialog(AboutHandle, EVENT_KEYPRESS, nullptr, 'x', 0), 0);
        EXPECT_TRUE(ui.visible(AboutHandle));
        ui.clickPanel(AboutHandle, 40, 40);
    });
    then([&] {
        EXPECT_FALSE(ui.visible(AboutHandle));
        EXPECT_TRUE(ui.exists(AboutHandle)) << "loaded once, never discarded";
    });
    EXPECT_EQ(run(), 0);
}

// The About box names the program's version (the project's, from the
// resource) and has no close box: a click is what closes it.
TEST_F(AboutTest, ShowsTheProgramsVersionAndHasNoCloseBox) {
    std::ifstream cmake(KOLV_SOURCE_DIR "/CMakeLists.txt");
    const std::string top((std::istreambuf_iterator<char>(cmake)), std::istreambuf_iterator<char>());
    const auto at = top.find(" VERSION ");
    ASSERT_NE(at, std::string::npos);
    // " VERSION " has 9 characters, so the number starts at at + 9 and ends before the next space
    // or bracket: " VERSION 1.2 LANGUAGES" gives "1.2". The leading space in the search passes
    // over a "(VERSION".
    const std::string version = top.substr(at + 9, top.find_first_of(" )", at + 9) - at - 9);
    then([&] {
        const rt::ui::Panel* p = rt::ui::panel(AboutHandle);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->closeBox);
        bool named = false;
        // Goes through all controls, because the test does not depend on which one carries the
        // text; one exact match is enough.
        for (const auto& c : p->controls) named |= ui.text(AboutHandle, c->id) == "Version " + version;
        EXPECT_TRUE(named) << "no text \"Version " << version << "\" in the About box";
        ui.chooseMenuOn(BkgndPanel, 14);
    });
    EXPECT_EQ(run(), 0);
}

// ---- windows that cannot be loaded -----------------------------------------------------

using ShowPanelTest = ProgramTest;

TEST_F(ShowPanelTest, AWindowThatCannotLoadReportsAndBringsTheMainPanelBack) {
    const std::string dir = copyResources();
    // Two kinds of failure: this file is not valid JSON, while the logger's is valid but holds an
    // array instead of an object.
    writeFile(dir + "/panels/19-PnlMeas.json", "{ broken");
    writeFile(dir + "/panels/16-PnlLogger.json", "[]");
    then([&] {
        // A value that is neither 0 nor a real handle, so the 0 expected below must have been
        // written by ShowPanel.
        measdisp = 12345;
        HidePanel(MainPanel);
        Toolbar_Hide(gToolbar);
        EXPECT_EQ(ShowPanel(PnlMeas), 0);
        EXPECT_EQ(measdisp, 0) << "no handle to a panel that is not there";
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_NE(ui.messages()[0].text.find("panel 19"), std::string::npos) << ui.messages()[0].text;
        // The test has not called ShowMainPanel, so the failing ShowPanel itself must have brought
        // back the panel, the menu bar and the toolbar.
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_EQ(attr(BkgndPanel, ATTR_MENU_BAR_VISIBLE), 1);
        EXPECT_TRUE(toolbarVisible(gToolbar));

        // The logger command has already discarded the main toolbar.
        Toolbar_Discard(gToolbar);
        HidePanel(MainPanel);
        // Here the toolbar cannot simply be shown again, as it was discarded. The failing call has
        // to build a new one and leave the main menu bar in place, not the logger's.
        EXPECT_EQ(ShowPanel(PnlLogger), 0);
        EXPECT_EQ(logdisp, 0);
        EXPECT_EQ(ui.messages().size(), 2u);
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_TRUE(toolbarVisible(gToolbar)) << "a new main toolbar";
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
        EXPECT_EQ(rt::ui::menuBar(menuHandle)->resourceId, MainMenuBar);

        // An unknown id is reported like a failed load: the message count, which runs on through
        // the whole step, goes from 2 to 3.
        EXPECT_EQ(ShowPanel(99), 0) << "not a window";
        EXPECT_EQ(ui.messages().size(), 3u);
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(ShowPanelTest, TheDisplayPageEditorDiscardsTheToolbarAndComesBackWithMenuAndToolbar) {
    // Language 0 belongs to menu item 41, the first of the four language items. The check mark
    // expected below shows that the returning menu bar carries this setting.
    storeIni("Kolv.ini", "[Options]\r\nLanguage = 0\r\n");
    then([&] {
        // As the display-page button does: the toolbar goes, its handle stays.
        HidePanel(MainPanel);
        Toolbar_Discard(gToolbar);
        ASSERT_EQ(ShowPanel(PnlDispMode), 1);
        EXPECT_EQ(attr(BkgndPanel, ATTR_MENU_BAR_VISIBLE), 0);
        // Its close button.
        DiscardPanel(dispmode);
        dispmode = 0;
        // 1 asks for a new toolbar, since the old one was discarded above.
        ShowMainPanel(1);
        EXPECT_TRUE(ui.visible(MainPanel));
        EXPECT_EQ(attr(BkgndPanel, ATTR_MENU_BAR_VISIBLE), 1) << "the main menu bar is back";
        EXPECT_TRUE(toolbarVisible(gToolbar));
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
        EXPECT_EQ(checkedLanguages(ui, menuHandle), std::vector<int>{41});
        // Discarding toolbar 0, that is none, has to be accepted and return 0.
        EXPECT_EQ(Toolbar_Discard(0), 0);
    });
    EXPECT_EQ(run(), 0);
}

}  // namespace
}  // namespace startup_test
