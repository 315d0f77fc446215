// The selection rings of the main toolbar on the model: what the address
// ring and the gateway or module ring hold for each link and list, what a
// choice in them changes and stores, and the module box of the main panel
// switching the last ring.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/Toolbar.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "runtime/ui/resources.h"
#include "tests/startup/program_fixture.h"
#include "tests/support/settings.h"

namespace startup_test {
namespace {

using namespace kolv;

// The toolbar strip and the control in it, which is how the driver addresses a ring. The default
// of 0 means not found, and the conversion to bool tests for that.
struct Ring {
    int panel = 0, ctrl = 0;
    explicit operator bool() const { return panel > 0; }
};

Ring FindRing(int description) {
    char desc[256];
    ToolbarDescription(BkgndPanel, description, desc, sizeof desc);
    Ring r;
    // Toolbar items are found by their description text. After a failed lookup both fields are set
    // back to 0, so the result tests false whatever the call left in them.
    if (Toolbar_GetCtrlFromDescription(gToolbar, desc, &r.panel, &r.ctrl) < 0) r = {};
    return r;
}

// The position in the ring counted from 0, or -1 if the call writes none. It is not the item's
// value, which can differ when the list has gaps.
int Selected(const Ring& r) {
    int i = -1;
    GetCtrlIndex(r.panel, r.ctrl, &i);
    return i;
}

// Holds "key = value" in the file text (CR LF lines).
bool Holds(const std::string& text, const std::string& key, int value) {
    // The line break in front and the CR behind make the match exact: DevAddr with 1 matches
    // neither "DevAddr = 17" nor "DevAddr1 = 1". A key on the very first line of the text is not
    // found.
    return text.find("\n" + key + " = " + std::to_string(value) + "\r") != std::string::npos;
}

using kolv::test::Settings;

// The gateway in slot `slot` of the settings (the slots before it empty).
void SetGateway(Settings& s, int slot, const char* ip, const char* name, std::vector<int> units) {
    // Grows the list only when it is too short, so earlier entries stay and skipped slots are
    // empty: slot 16 after slot 3 gives 17 entries, with 4 to 15 empty.
    if (static_cast<int>(s.gateways.size()) <= slot) s.gateways.resize(static_cast<std::size_t>(slot) + 1);
    s.gateways[static_cast<std::size_t>(slot)] = {.ip = ip, .name = name, .devices = std::move(units)};
}

// The background panel (English) with the program's state as start-up
// leaves it before the INI files; each case starts from the settings of its
// link and lists, then builds the main toolbar.
class RingsModel : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        // The background panel is needed before the toolbar: it is the toolbar's parent, and the
        // description texts by which the rings are found are read from it.
        ASSERT_EQ(LoadLocalizedPanel(0, UirFile, PnlBackground, "lang/kolveng.lwl", &BkgndPanel), 0)
            << rt::lastResourceError();
        DisplayPanel(BkgndPanel);
    }
    void TearDown() override {
        // The toolbar goes before the panel it sits on. The handles are globals and are cleared,
        // and the state is reset last, so the next test does not meet what this one left.
        Toolbar_Discard(gToolbar);
        gToolbar = 0;
        DiscardPanel(BkgndPanel);
        BkgndPanel = 0;
        CloseTCPConnection(AllTCPSlots);
        ResetProgramState();
    }
    void Build() {
        gToolbar = InitToolbarMain(BkgndPanel);
        // An ASSERT here leaves only Build, not the test that called it; the tests check the rings
        // they find as well.
        ASSERT_GT(gToolbar, 0);
    }
    // The program's state from settings files; the files are then removed,
    // so that Stored tells what the rings wrote.
    void Start(const Settings& s) {
        kolv::test::StartWith(s);
        for (const char* name : {IniFileName, IniFileNameTCP, IniFileNameDev})
            std::filesystem::remove(home.file(name));
    }
    bool Stored(const char* name) { return std::filesystem::exists(home.file(name)); }
    std::string File(const char* name) { return readFile(home.file(name)); }

    // home must stay declared before homeEnv, because members are initialised in this order and
    // homeEnv takes the folder's path.
    testutil::TempDir home;
    testutil::ScopedEnv homeEnv{"KOLVDESK_HOME", home.path().c_str()};
    testutil::ScopedEnv project{"KOLVDESK_PROJECT_DIR", kResources.c_str()};
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

// ---- the address ring -----------------------------------------------------------

struct AddressCase {
    const char* name;
    int link;
    std::vector<int> list;  // the link's address list as stored, 0 = free
    int address;            // DeviceAddr or TCPDevAddr before
    // The labels in ring order, without the free entries of the list.
    std::vector<std::string> items;
    int selected;           // ring position
    bool dimmed;
    int after;              // the address afterwards
    bool stored;            // the link's settings file was written
    // 1 when the ring has items to offer and 0 when it is empty.
    int searchResult;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressRing : public RingsModel, public ::testing::WithParamInterface<AddressCase> {};

// Sets the list and address for the link, builds the toolbar and compares the ring, the address in
// use and the settings file. Start has removed the files, so a file that exists afterwards was
// written while the rings were built.
TEST_P(AddressRing, HoldsTheListSelectsTheCurrentAddressAndStoresOnlyAReplacement) {
    const AddressCase& c = GetParam();
    Settings s{.link = c.link};
    if (c.link == LinkGateway) {
        // Behind a gateway the list is the units of that gateway and the address is a unit id. The
        // other links are given the bus list and the bus address.
        SetGateway(s, 0, "127.0.0.1", "Hall", c.list);
        s.gateway = 0;
        s.unit = c.address;
    } else {
        s.address = c.address;
        s.busDevices = c.list;
    }
    Start(s);
    // The program's own list, into which the item values must point.
    const int* list = c.link == LinkGateway ? DevicesTCP[0] : Devices485;
    // Starts from the opposite of the expected result, so the check at the end passes only if
    // building the ring has set it.
    Search_Result = 1 - c.searchResult;  // what a bus search leaves: no setting
    Build();

    const Ring r = FindRing(DescAddressRing);
    ASSERT_TRUE(r);
    EXPECT_EQ(ui.itemLabels(r.panel, r.ctrl), c.items);
    // An empty ring has no selected item, so there is no position or value to compare.
    if (!c.items.empty()) {
        EXPECT_EQ(Selected(r), c.selected);
        int value = -1;
        GetCtrlVal(r.panel, r.ctrl, &value);
        // In the case BusListWithAGap the list is 5, 0, 17 and the ring shows 5 and 17. Position 1
        // is selected, its value is 2, and list[2] is 17, the same as its label.
        EXPECT_EQ(list[value], std::stoi(c.items[static_cast<std::size_t>(c.selected)]))
            << "an item's value is its list index";
    }
    EXPECT_EQ(ui.ctrlDimmed(r.panel, r.ctrl), c.dimmed);
    EXPECT_EQ(c.link == LinkGateway ? TCPDevAddr : DeviceAddr, c.after);
    const char* file = c.link == LinkGateway ? IniFileNameTCP : IniFileName;
    EXPECT_EQ(Stored(file), c.stored);
    if (c.stored) {
        EXPECT_TRUE(Holds(File(file), "DevAddr", c.after)) << File(file);
    }
    EXPECT_EQ(Search_Result, c.searchResult);
}

// The two rows with a missing address show how the links differ. On the bus, address 99 stays in
// use and nothing is stored; behind a gateway, unit 9 is replaced by the first unit, 3, and that
// is written. The last two rows do supply a list, but their links must ignore it.
const AddressCase kAddressCases[] = {
    {"BusAddressInTheList", LinkRS485, {5, 17, 32}, 17, {"5", "17", "32"}, 1, false, 17, false, 1},
    // The stored address is not changed on a guess; the ring shows the first.
    {"BusAddressMissingStaysInUse", LinkRS485, {5, 17, 32}, 99, {"5", "17", "32"}, 0, false, 99, false, 1},
    {"UnitIdInTheList", LinkGateway, {3, 7}, 7, {"3", "7"}, 1, false, 7, false, 1},
    {"UnitIdMissingGivesWayToTheFirst", LinkGateway, {3, 7}, 9, {"3", "7"}, 0, false, 3, true, 1},
    // An edited settings file: DevAddr1 = 5, DevAddr2 = 0, DevAddr3 = 17.
    {"BusListWithAGap", LinkRS485, {5, 0, 17}, 17, {"5", "17"}, 1, false, 17, false, 1},
    {"GatewayListWithAGap", LinkGateway, {5, 0, 17}, 17, {"5", "17"}, 1, false, 17, false, 1},
    {"EmptyBusList", LinkRS485, {}, 17, {}, 0, true, 17, false, 0},
    {"EmptyGatewayList", LinkGateway, {}, 17, {}, 0, true, 17, false, 0},
    {"RS232HasNoList", LinkRS232, {5, 17}, 17, {}, 0, true, 17, false, 0},
    {"ModuleLinkHasNoList", LinkOstrabox, {5, 17}, 17, {}, 0, true, 17, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Rings, AddressRing, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the gateway or module ring ---------------------------------------------------

struct LastRingCase {
    const char* name;
    int link;
    // Fills in the gateways or modules, so that rows with different links can share the same
    // settings.
    void (*setUp)(Settings&);
    int description;  // of the ring in the last position
    int width;
    std::vector<std::string> items;
    int selected;
    bool dimmed;
};
void PrintTo(const LastRingCase& c, std::ostream* os) { *os << c.name; }

void FiveGateways(Settings& s) {
    SetGateway(s, 0, "10.0.0.1", "Hall", {1});
    SetGateway(s, 1, "10.0.0.2", "", {4, 9});           // no name: its address
    SetGateway(s, 2, "", "No address", {1});            // no address: not offered
    SetGateway(s, 3, "10.0.0.4", "No devices", {});     // no devices: not offered
    SetGateway(s, 16, "10.0.0.17", "Slot 16", {1});     // beyond the ring's slots
    s.gateway = 1;
    s.unit = 9;
}
// The chosen gateway has an address but no units and is left out, so the ring falls back to Hall
// at position 0.
void SelectedGatewayNotOffered(Settings& s) {
    SetGateway(s, 0, "10.0.0.1", "Hall", {1});
    SetGateway(s, 1, "10.0.0.2", "Empty", {});
    s.gateway = 1;
    s.unit = 1;
}
void NoGateways(Settings&) {}
// A module with a name is shown by it; one without is shown by its MAC with the IP in brackets.
// Both label forms therefore appear in one ring.
void TwoModules(Settings& s) {
    s.modules = {{.mac = "02-A9-C4-E6-00-01", .ip = "192.168.1.20", .name = "Meter room"},
                 {.mac = "02-A9-C4-E6-00-02", .ip = "192.168.1.21", .name = ""}};
    s.moduleIndex = 1;
}

class LastRing : public RingsModel, public ::testing::WithParamInterface<LastRingCase> {};

TEST_P(LastRing, OffersTheGatewaysOrModulesOfTheLink) {
    const LastRingCase& c = GetParam();
    Settings s{.link = c.link};
    c.setUp(s);
    Start(s);
    Build();
    // Item positions count from 1, so the number of items is also the position of the last one.
    const int last = Toolbar_GetNumItems(gToolbar);
    const Ring r = FindRing(c.description);
    ASSERT_TRUE(r);
    int index = 0;
    char desc[256];
    ToolbarDescription(BkgndPanel, c.description, desc, sizeof desc);
    Toolbar_GetIndexFromDescription(gToolbar, desc, &index);
    EXPECT_EQ(index, last) << "the ring is the last item";
    int width = 0;
    Toolbar_GetItemAttribute(gToolbar, last, TOOLBAR_ITEM_ATTR_WIDTH, &width);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(ui.itemLabels(r.panel, r.ctrl), c.items);
    if (!c.items.empty()) {
        EXPECT_EQ(Selected(r), c.selected);
    }
    EXPECT_EQ(ui.ctrlDimmed(r.panel, r.ctrl), c.dimmed);
    // Looks for the other of the two rings. It must be absent, because both belong in the same
    // last position and are told apart by their description.
    EXPECT_FALSE(FindRing(c.description == DescGatewayRing ? DescModuleRing : DescGatewayRing))
        << "one ring in the last position";
    // Holds for SelectedGatewayNotOffered too: showing another gateway than the stored one must
    // not overwrite the setting.
    EXPECT_FALSE(Stored(IniFileNameTCP) || Stored(IniFileNameDev)) << "building the rings stores nothing";
}

// The two serial rows are given gateways or modules and still expect an empty, dimmed gateway
// ring. NoGateways is empty as well but not dimmed, which separates nothing to choose from a link
// without a choice.
const LastRingCase kLastRingCases[] = {
    {"Gateways", LinkGateway, FiveGateways, DescGatewayRing, 240, {"Hall", "10.0.0.2"}, 1, false},
    {"SelectedGatewayNotOffered", LinkGateway, SelectedGatewayNotOffered, DescGatewayRing, 240, {"Hall"}, 0, false},
    // No messages: an empty ring that can be opened.
    {"NoGateways", LinkGateway, NoGateways, DescGatewayRing, 240, {}, 0, false},
    {"Modules", LinkOstrabox, TwoModules, DescModuleRing, 280,
     {"Meter room", "02-A9-C4-E6-00-02 (192.168.1.21)"}, 1, false},
    {"RS232", LinkRS232, FiveGateways, DescGatewayRing, 240, {}, 0, true},
    {"RS485", LinkRS485, TwoModules, DescGatewayRing, 240, {}, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Rings, LastRing, ::testing::ValuesIn(kLastRingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- choices --------------------------------------------------------------------

TEST_F(RingsModel, AnAddressChoiceTakesTheItemsLabelAndStoresIt) {
    // A list with a gap: the second item's value (its list index) is 2.
    Start({.link = LinkRS485, .address = 5, .busDevices = {5, 0, 17}});
    Build();
    const Ring r = FindRing(DescAddressRing);
    // Position 1 carries the label 17 and the value 2. Using the value as the address would give
    // 2, and using the position as list index would give the free entry 0, so 17 comes only from
    // the right item.
    ASSERT_TRUE(ui.commitIndex(r.panel, r.ctrl, 1));
    EXPECT_EQ(DeviceAddr, 17);
    EXPECT_TRUE(Holds(File(IniFileName), "DevAddr", 17)) << File(IniFileName);
    EXPECT_FALSE(Stored(IniFileNameTCP));

    // Behind a gateway the unit id changes, in its own file.
    Settings s{.link = LinkGateway, .address = 17, .gateway = 0, .unit = 3};
    SetGateway(s, 0, "127.0.0.1", "Hall", {3, 7});
    // Replaces the settings under the toolbar that is already there and removes the files written
    // so far, so the checks below see only what the second choice stores.
    Start(s);
    // Refills the address ring in place, so r, found before the change, still names the same
    // control.
    InitToolbarDeviceAddr(gToolbar);
    ASSERT_EQ(ui.itemLabels(r.panel, r.ctrl), (std::vector<std::string>{"3", "7"}));
    ASSERT_TRUE(ui.commitIndex(r.panel, r.ctrl, 1));
    EXPECT_EQ(TCPDevAddr, 7);
    // The bus address was set to 17 above and must not follow the unit id.
    EXPECT_EQ(DeviceAddr, 17);
    EXPECT_TRUE(Holds(File(IniFileNameTCP), "DevAddr", 7));
    EXPECT_FALSE(Stored(IniFileName));
}

TEST_F(RingsModel, AnotherGatewayShowsItsDevicesTheSameOneChangesNothing) {
    Settings s{.link = LinkGateway, .gateway = 0, .unit = 2};
    SetGateway(s, 0, "127.0.0.1", "Hall", {1, 2});
    SetGateway(s, 1, "127.0.0.2", "Yard", {5, 6});
    Start(s);
    Build();
    const Ring g = FindRing(DescGatewayRing), a = FindRing(DescAddressRing);
    ASSERT_EQ(ui.itemLabels(g.panel, g.ctrl), (std::vector<std::string>{"Hall", "Yard"}));

    // Position 0 is the gateway already in use. The missing file shows that choosing it again does
    // not write anything.
    ASSERT_TRUE(ui.commitIndex(g.panel, g.ctrl, 0));
    EXPECT_FALSE(Stored(IniFileNameTCP)) << "the gateway already chosen";

    ASSERT_TRUE(ui.commitIndex(g.panel, g.ctrl, 1));
    EXPECT_EQ(GatewayIndex, 1);
    EXPECT_EQ(ui.itemLabels(a.panel, a.ctrl), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(Selected(a), 0);
    // The units of the new gateway are 5 and 6. Unit 2 is not among them, so the first one takes
    // its place, and both the gateway and the unit are stored.
    EXPECT_EQ(TCPDevAddr, 5) << "unit 2 is not behind the other gateway";
    const std::string tcp = File(IniFileNameTCP);
    EXPECT_TRUE(Holds(tcp, "Gateway", 1)) << tcp;
    EXPECT_TRUE(Holds(tcp, "DevAddr", 5)) << tcp;
}

TEST_F(RingsModel, AnotherModuleIsStoredTheSameOneChangesNothing) {
    Settings s{.link = LinkOstrabox};
    TwoModules(s);
    // TwoModules chooses module 1; this starts from module 0 instead, so that both the same and
    // another module can be chosen below.
    s.moduleIndex = 0;
    Start(s);
    Build();
    const Ring m = FindRing(DescModuleRing);
    ASSERT_TRUE(ui.commitIndex(m.panel, m.ctrl, 0));
    EXPECT_FALSE(Stored(IniFileNameDev));
    // The modules are in list order in the ring, so position 1 is module 1, the index expected in
    // the program and in the file.
    ASSERT_TRUE(ui.commitIndex(m.panel, m.ctrl, 1));
    EXPECT_EQ(OstraIndex, 1);
    EXPECT_TRUE(Holds(File(IniFileNameDev), "OstraIx", 1)) << File(IniFileNameDev);
}

// ---- the module box of the main panel, with the whole program ------------------------

TEST_F(ProgramTest, TheModuleBoxSwitchesTheLastRingThereAndBack) {
    // The file has to be there before run(), because the program reads its settings at start-up.
    // OstraIx = 1 chooses the second module, which is the selection expected once the box is
    // ticked.
    storeIni(IniFileNameDev,
             "[Ostrabox]\r\nOstraIx = 1\r\n"
             "[Device0]\r\nMAC = \"02-A9-C4-E6-00-01\"\r\nIP = \"192.168.1.20\"\r\nName = \"Meter room\"\r\n"
             "[Device1]\r\nMAC = \"02-A9-C4-E6-00-02\"\r\nIP = \"192.168.1.21\"\r\nName = \"\"\r\n");
    // Steps post the user's input; the program's loop dispatches it before
    // the next step.
    then([&] {
        ASSERT_EQ(CommType, LinkRS232) << "the default link";
        ASSERT_FALSE(FindRing(DescModuleRing));
        // Ticks the module box. The switch of the link happens in the program's loop, so its
        // effects are checked in the next step.
        ui.commit(MainPanel, 151, 1);
    });
    then([&] {
        EXPECT_EQ(CommType, LinkOstrabox);
        const Ring m = FindRing(DescModuleRing);
        ASSERT_TRUE(m);
        EXPECT_EQ(ui.itemLabels(m.panel, m.ctrl),
                  (std::vector<std::string>{"Meter room", "02-A9-C4-E6-00-02 (192.168.1.21)"}));
        EXPECT_EQ(Selected(m), 1);
        EXPECT_FALSE(ui.ctrlDimmed(m.panel, m.ctrl));
        // The module ring has taken the place of the gateway ring and does not stand beside it.
        EXPECT_FALSE(FindRing(DescGatewayRing));
        const Ring a = FindRing(DescAddressRing);
        // The module link has no address list, so the address ring is there but cannot be opened.
        EXPECT_TRUE(ui.ctrlDimmed(a.panel, a.ctrl));
        ui.commit(MainPanel, 151, 0);
    });
    then([&] {
        EXPECT_EQ(CommType, LinkRS232);
        // Unticking restores the default link but does not bring the gateway ring back: the module
        // ring stays, emptied and dimmed.
        const Ring back = FindRing(DescModuleRing);
        ASSERT_TRUE(back) << "the module ring stays in the last position";
        EXPECT_TRUE(ui.itemLabels(back.panel, back.ctrl).empty());
        EXPECT_TRUE(ui.ctrlDimmed(back.panel, back.ctrl));
        EXPECT_EQ(Search_Result, 0);
    });
    EXPECT_EQ(run(), 0);
}


// ---- the logger toolbar and the way back ------------------------------------------

std::vector<std::pair<int, int>> g_loggerItems;  // (menu bar, item) the buttons ran
void RecordLoggerItem(int bar, int item, void*, int) { g_loggerItems.push_back({bar, item}); }

std::string Description(int n) {
    char desc[256];
    ToolbarDescription(BkgndPanel, n, desc, sizeof desc);
    return desc;
}

// Behind a gateway with units 1, 2 and 7, unit 7 chosen.
class RingsRoundTrip : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The settings must be stored after the base SetUp, which creates the folder setting, and
        // before run(). Language 1 is used so that the later change to language 0 really changes
        // something.
        storeIni(IniFileName, "[Interface]\r\nCOMType = 2\r\n[Options]\r\nLanguage = 1\r\n");
        // The sections count from 1 but the chosen gateway from 0: Gateway = 1 means [Gateway2],
        // with the units 1, 2 and 7. Unit 7 does not exist behind the first gateway, so a wrong
        // choice shows in the address ring.
        storeIni(IniFileNameTCP,
                 "[TCPComm]\r\nNumGate = 2\r\nTCPPort = 1502\r\nGateway = 1\r\nDevAddr = 7\r\n"
                 "[Gateway1]\r\nGatewayIP = \"127.0.0.1\"\r\nGatewayName = \"North\"\r\nDevAddr1 = 1\r\n"
                 "[Gateway2]\r\nGatewayIP = \"127.0.0.2\"\r\nGatewayName = \"\"\r\nDevAddr1 = 1\r\n"
                 "DevAddr2 = 2\r\nDevAddr3 = 7\r\n");
        g_loggerItems.clear();
    }
    // The state that has to survive the trip to the logger and the change of language. Position 2
    // is unit 7, and the second gateway is shown by its address because it has no name. The text
    // passed in names the stage in a failure.
    void ExpectRings(const char* when) {
        SCOPED_TRACE(when);
        const Ring a = FindRing(DescAddressRing), g = FindRing(DescGatewayRing);
        ASSERT_TRUE(a && g);
        EXPECT_EQ(ui.itemLabels(a.panel, a.ctrl), (std::vector<std::string>{"1", "2", "7"}));
        EXPECT_EQ(Selected(a), 2);
        EXPECT_EQ(ui.itemLabels(g.panel, g.ctrl), (std::vector<std::string>{"North", "127.0.0.2"}));
        EXPECT_EQ(Selected(g), 1);
        EXPECT_EQ(TCPDevAddr, 7);
        EXPECT_EQ(GatewayIndex, 1);
    }
};

// The logger toolbar: description, picture and logger menu item of each button.
const struct LoggerRow {
    int desc;
    const char* picture;
    int item;
} kLoggerRows[] = {{15, "return", 7}, {9, "open", 3},     {10, "save", 5},  {11, "upload", 9},
                   {12, "graphic", 13}, {13, "excel", 11}, {14, "find", 15}};

TEST_F(RingsRoundTrip, TheLoggerToolbarRunsItsMenuItemsAndTheRingsComeBack) {
    then([&] {
        ExpectRings("at start");
        // A logger window opens as the logger command opens it.
        Toolbar_Discard(gToolbar);
        HidePanel(MainPanel);
        ASSERT_EQ(ShowPanel(PnlLogger), 1);
        EXPECT_EQ(ui.menuBarOn(BkgndPanel), menuHandle);
        // Looks for an item of the logger's menu, since the handle alone does not tell which menu
        // bar it is.
        ASSERT_NE(rt::ui::menuBar(menuHandle)->find(15), nullptr) << "the logger's menu bar";
        int zoom = 0, menuShown = 0;
        GetPanelAttribute(BkgndPanel, ATTR_WINDOW_ZOOM, &zoom);
        GetPanelAttribute(BkgndPanel, ATTR_MENU_BAR_VISIBLE, &menuShown);
        EXPECT_EQ(zoom, VAL_MAXIMIZE);
        EXPECT_EQ(menuShown, 1);
        EXPECT_EQ(rt::ui::panel(logdisp)->callback, PanelEvents);
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1) << "one toolbar on the background panel";
        EXPECT_TRUE(toolbarVisible(gToolbar));
        double scale = 0;
        Toolbar_GetAttribute(gToolbar, TOOLBAR_ATTR_SCALE, &scale);
        EXPECT_DOUBLE_EQ(scale, 1.2);

        // Each button, followed by a separator, runs its logger menu item.
        ASSERT_EQ(Toolbar_GetNumItems(gToolbar), 14);
        EXPECT_FALSE(FindRing(DescAddressRing) || FindRing(DescGatewayRing) || FindRing(DescModuleRing));
        int position = 1;
        for (const auto& row : kLoggerRows) {
            SCOPED_TRACE(row.picture);
            int index = 0;
            EXPECT_EQ(Toolbar_GetIndexFromDescription(gToolbar, Description(row.desc).c_str(), &index), 0);
            EXPECT_EQ(index, position);
            position += 2;
            int p = 0, c = 0;
            Toolbar_GetCtrlFromDescription(gToolbar, Description(row.desc).c_str(), &p, &c);
            const rt::ui::Control* button = rt::ui::control(p, c);
            ASSERT_NE(button, nullptr);
            ASSERT_EQ(button->images.size(), 1u);
            EXPECT_EQ(std::filesystem::path(button->images[0]).filename(), std::string(row.picture) + ".bmp");
            // The recorder replaces the item's own action, so the test learns which item a button
            // runs without opening or saving files.
            InstallMenuCallback(menuHandle, row.item, RecordLoggerItem, nullptr);
            // The items are enabled first, so that the state of the logger menu has no influence
            // on the result.
            SetMenuBarAttribute(menuHandle, row.item, ATTR_DIMMED, 0);
            ui.commit(p, c);
        }
    });
    then([&] {
        std::vector<std::pair<int, int>> expected;
        // Built before ShowMainPanel, while menuHandle still names the logger's menu bar that the
        // buttons used. The vectors are compared in order, so a missing, doubled or swapped item
        // fails.
        for (const auto& row : kLoggerRows) expected.push_back({menuHandle, row.item});
        EXPECT_EQ(g_loggerItems, expected);

        // Back to the configuration: the main toolbar with the same choices.
        DiscardPanel(logdisp);
        // The logger's toolbar replaced the main one, so a new one is asked for with 1. Its rings
        // are filled again from the program's state and must show the same choices.
        ShowMainPanel(1);
        EXPECT_EQ(toolbarStrips(BkgndPanel), 1);
        ExpectRings("back from the logger");
        EXPECT_EQ(Toolbar_GetNumItems(gToolbar), 15);

        // Another language: the same choices, the tool tips in German.
        ui.chooseMenuOn(BkgndPanel, MenuLangFirst);
    });
    then([&] {
        ASSERT_EQ(Language, 0);
        ExpectRings("in German");
        EXPECT_EQ(Description(DescAddressRing), "Ger\xe4teadresse") << "Windows-1252 in the model";
        const Ring a = FindRing(DescAddressRing);
        // The driver returns UTF-8, so the one byte e4 of the model appears here as the two bytes
        // c3 a4.
        EXPECT_EQ(ui.textAttr(a.panel, a.ctrl, ATTR_TOOLTIP_TEXT), "Ger\xc3\xa4teadresse")
            << "the ring's tool tip";
    });
    EXPECT_EQ(run(), 0);
}

// The toolbar finds its items by these texts: every language must keep them
// apart.
TEST_F(RingsModel, TheSixteenDescriptionsAreDistinctInEveryLanguage) {
    for (const char* lang : {"lang/kolvdeu.lwl", "lang/kolveng.lwl", "lang/kolvned.lwl", "lang/kolvfra.lwl"}) {
        SCOPED_TRACE(lang);
        int panel = 0;
        // Loads a panel of its own for each language and discards it at the end of the round;
        // BkgndPanel from SetUp is not touched.
        ASSERT_EQ(LoadLocalizedPanel(0, UirFile, PnlBackground, lang, &panel), 0) << rt::lastResourceError();
        const auto labels = ui.itemLabels(panel, BkgndTipsRing);
        // Descriptions 0 to 15 cover both toolbars and the rings. An ASSERT, because a short list
        // would make the check for duplicates say little.
        ASSERT_EQ(labels.size(), 16u);
        std::set<std::string> seen;
        for (const auto& l : labels) {
            EXPECT_FALSE(l.empty());
            // insert reports false when the text is already in the set, which marks the second of
            // two equal descriptions.
            EXPECT_TRUE(seen.insert(l).second) << "\"" << l << "\" twice";
        }
        DiscardPanel(panel);
    }
}

}  // namespace
}  // namespace startup_test
