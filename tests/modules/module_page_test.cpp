// The module page against simulated Ostrabox modules on the device side of
// the private network of tools/privnet.sh: discovery and merge, the
// settings view and its selection, the configuration exchange and what
// counts as its answer, modules entered by hand, delete and the web page.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/Ostrabox.h"
#include "network/OstraWire.h"
#include "network/SelComm.h"
#include "runtime/clock.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/gateway/page_fixture.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"

namespace {

using namespace kolv;
using kolv::test::Peer;

constexpr const char* MacA = "02-A9-C4-E6-00-01";
constexpr const char* MacB = "02-A9-C4-E6-00-02";

// Two modules in one simulator: A on 10.77.0.3, B on 10.77.0.4.
std::unique_ptr<Peer> twoModules() {
    return Peer::onDeviceSide(Peer::simulatorArgv(
        {"--ostrabox", "502", "--unit", "1", "--http-port", "0", "--module",
         "mac=02A9C4E60001,ip=10.77.0.3,mask=255.255.255.0,gw=10.77.0.1,dhcp=00,name=My Box", "--module",
         "mac=02A9C4E60002,ip=10.77.0.4,mask=255.255.255.0,gw=10.77.0.1,dhcp=00,name=Second"}));
}

class ModulePage : public kolv::test::GatewayPageFixture {
protected:
    static inline std::unique_ptr<Peer> sim;

    static void SetUpTestSuite() { sim = twoModules(); }
    static void TearDownTestSuite() { sim.reset(); }

    // No module known yet.
    kolv::test::Settings Scenario() override { return {.link = LinkOstrabox}; }
    void SetUp() override {
        GatewayPageFixture::SetUp();
        ASSERT_TRUE(sim->ready()) << sim->error();
        // Each test starts from the modules as they were started.
        sim->command("module reset");
        sim->command("module log clear");
    }

    int indexOfMAC(const char* mac) const {
        for (int i = 0; i < NumOstra; ++i)
            if (!std::strcmp(OstraDev[i].MAC, mac)) return i;
        return -1;
    }
    int labelColour(int item) const {
        int c = -1;
        GetTreeItemAttribute(handle, OsTree, item, ATTR_LABEL_COLOR, &c);
        return c;
    }
    int highlighted() const { return ui.intAttr(handle, OsTree, ATTR_CTRL_INDEX); }
    nlohmann::json modules() { return nlohmann::json::parse(sim->command("module list")); }
    // The records the modules received since the log was cleared, as text.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        for (const auto& e : nlohmann::json::parse(sim->command("module log"))) {
            std::string hex = e["data"], raw;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            out.push_back(raw);
        }
        return out;
    }
    void select(int i) { ui.clickTreeItem(handle, OsTree, i); }
    void save() { ui.commit(handle, IfSaveNet); }
};

TEST_F(ModulePage, ScanListsBothModulesByMACAndGreysOneThatStopsAnswering) {
    // A known module from the settings file, at an old address, and one that never answers.
    std::strcpy(MACOstra[0], MacB);
    std::strcpy(IPOstra[0], "10.77.0.99");
    std::strcpy(MACOstra[1], "02-A9-C4-E6-00-77");
    std::strcpy(IPOstra[1], "10.77.0.77");
    NumOstra = 2;
    InitOstraboxSelection();

    EXPECT_EQ(NumOstraScan, 2);
    ASSERT_EQ(NumOstra, 3);
    EXPECT_EQ(ui.itemLabels(handle, OsTree),
              (std::vector<std::string>{MacB, "02-A9-C4-E6-00-77", MacA}));
    EXPECT_STREQ(OstraDev[0].IP, "10.77.0.4");
    EXPECT_STREQ(IPOstra[0], "10.77.0.4");
    EXPECT_STREQ(NameOstra[2], "My Box");
    EXPECT_EQ(labelColour(0), 0);
    EXPECT_EQ(labelColour(1), 0xA0A0A0);
    // The scan request, as the modules logged it.
    const auto got = received();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "02A9C4E6FFFF");
    // The port is shown and cannot be edited here.
    EXPECT_EQ(ui.intVal(handle, OsTCPPort), 502);
    EXPECT_EQ(ui.intAttr(handle, OsTCPPort, ATTR_CTRL_MODE), VAL_INDICATOR);

    sim->command("module fault 0 silent");  // A stops
    ui.commit(handle, OsScanButton);
    EXPECT_EQ(NumOstraScan, 1);
    EXPECT_EQ(labelColour(2), 0xA0A0A0);
    EXPECT_EQ(labelColour(0), 0);
    EXPECT_EQ(NumOstra, 3);

    // On to the gateway page in the same popup: the port can be edited again.
    ui.commit(handle, IfCommType, LinkGateway);
    EXPECT_EQ(ui.intAttr(handle, OsTCPPort, ATTR_CTRL_MODE), VAL_HOT);
}

TEST_F(ModulePage, SelectionShowsTheModuleAndStaysWithItAfterASave) {
    InitOstraboxSelection();
    const int a = indexOfMAC(MacA), b = indexOfMAC(MacB);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    select(b);
    EXPECT_EQ(OstraIndex, b);
    EXPECT_EQ(ui.text(handle, OsIP), "10.77.0.4");
    EXPECT_EQ(ui.text(handle, OsName), "Second");
    select(a);  // back to item 0 after another one
    EXPECT_EQ(OstraIndex, a);
    EXPECT_EQ(ui.text(handle, OsIP), "10.77.0.3");
    EXPECT_EQ(ui.text(handle, OsSubnetMask), "255.255.255.0");
    EXPECT_EQ(ui.text(handle, OsDefaultGateway), "10.77.0.1");
    EXPECT_EQ(ui.text(handle, OsName), "My Box");
    EXPECT_EQ(ui.intVal(handle, OsDhcpOff), 1);

    select(b);
    ui.commit(handle, OsName, "B renamed");
    save();
    EXPECT_EQ(OstraIndex, b);
    EXPECT_EQ(highlighted(), b);
    EXPECT_EQ(ui.text(handle, OsName), "B renamed");
}

TEST_F(ModulePage, ChangeReachesThatModuleOnlyAndCountsOnItsAnswer) {
    InitOstraboxSelection();
    const int b = indexOfMAC(MacB);
    select(b);
    // A connection to B's old address must not outlive the change.
    TCPPort = 502;
    ASSERT_EQ(InitTCPConnection(), 1);
    sim->command("module log clear");
    ui.commit(handle, OsIP, "10.77.0.5");
    ui.commit(handle, OsName, "My Box 2  ");
    save();
    EXPECT_TRUE(kolv::test::messageLog().empty());
    const auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "02A9C4E60002 00 0a4d0005 ffffff00 0a4d0001 My Box 2" + std::string(24, ' '));
    const auto mods = modules();
    EXPECT_EQ(mods[0]["IP"], "10.77.0.3");
    EXPECT_EQ(mods[1]["IP"], "10.77.0.5");
    EXPECT_EQ(mods[1]["Name"], "My Box 2");  // inner blank kept, trailing ones dropped
    EXPECT_STREQ(OstraDev[b].IP, "10.77.0.5");
    EXPECT_STREQ(IPOstra[b], "10.77.0.5");
    EXPECT_STREQ(NameOstra[b], "My Box 2");
    EXPECT_EQ(rt::tcpOpenConnections(), 0);

    // The link reaches the module's meter at its new address.
    OstraIndex = b;  // picked on the toolbar's module ring
    TCPPort = 502;
    EXPECT_EQ(InitTCPConnection(), 1);
}

TEST_F(ModulePage, NoAnswerOrAnAnswerFromAnotherModuleLeavesRecordAndCopies) {
    InitOstraboxSelection();
    const int b = indexOfMAC(MacB);
    select(b);
    const OstraboxRecord before = OstraDev[b];
    for (const char* fault : {"silent", "othermac", "junk 6"}) {
        SCOPED_TRACE(fault);
        sim->command(std::string("module fault 1 ") + fault);
        kolv::test::messageLog().clear();
        ui.commit(handle, OsIP, "10.77.0.6");
        ui.answerPanel(PnlError, 4);
        EXPECT_EQ(ui.commit(handle, IfSaveNet).swallowed, std::strcmp(fault, "junk 6") != 0);
        if (!std::strcmp(fault, "junk 6")) {
            // Junk before the right answer does not hide it.
            EXPECT_TRUE(kolv::test::messageLog().empty());
            EXPECT_STREQ(OstraDev[b].IP, "10.77.0.6");
            break;
        }
        ASSERT_EQ(kolv::test::messageLog().size(), 1u);
        EXPECT_EQ(kolv::test::messageLog()[0].heading, 10);
        EXPECT_EQ(kolv::test::messageLog()[0].text, 2);
        EXPECT_EQ(std::memcmp(&OstraDev[b], &before, sizeof before), 0);
        EXPECT_STREQ(IPOstra[b], "10.77.0.4");
        EXPECT_EQ(ui.text(handle, OsIP), "10.77.0.6");  // the page keeps what was typed
    }
}

TEST_F(ModulePage, DhcpChangeWaitsFiveSecondsRescansAndKeepsTheModuleShown) {
    InitOstraboxSelection();
    const int b = indexOfMAC(MacB);
    ASSERT_GT(b, 0);
    select(b);
    rt::ScopedFakeClock clock;
    const double t0 = Timer();
    ui.commit(handle, OsDhcpOff, 0);
    SetCtrlVal(handle, OsDhcpOn, 1);  // the pair as the DHCP callback keeps it
    save();
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_GE(Timer() - t0, 5.0);
    const auto mods = modules();
    EXPECT_EQ(mods[1]["DHCP"], "01");
    EXPECT_EQ(OstraIndex, b);
    EXPECT_EQ(highlighted(), b);
    EXPECT_STREQ(OstraDev[b].DHCP, "01");
    EXPECT_EQ(ui.text(handle, OsIP), std::string(mods[1]["IP"]));  // as the module now reports it
    EXPECT_EQ(ui.text(handle, OsName), "Second");
    EXPECT_STREQ(DHCPOstra[b], "01");
}

TEST_F(ModulePage, JunkFloodEndsTheScan) {
    sim->command("module fault 1 flood 20");
    const auto t0 = std::chrono::steady_clock::now();
    InitOstraboxSelection();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim->command("module fault 1 none");
    EXPECT_LT(took, 12.0);
    EXPECT_GE(indexOfMAC(MacA), 0);
}

TEST_F(ModulePage, MacEntryRefusesBadTextsAndAddsAModuleWithTheDefaults) {
    InitOstraboxSelection();
    const int n = NumOstra;
    for (const char* bad : {"02-a9-c4-e6-00-09", "02-A9-C4-E6-00-0", "02-A9-C4-E6-00-099", "02:A9:C4:E6:00:09"}) {
        ui.answerPopupWith([bad](int p) { SetCtrlVal(p, MacText, bad); }, MacOK);
        ui.answerPanel(PnlError, 4);
    }
    ui.answerPopupWith([](int p) { SetCtrlVal(p, MacText, "02-A9-C4-E6-00-09"); }, MacOK);
    EXPECT_EQ(CmAddOstrabox(), 1);
    ASSERT_EQ(kolv::test::messageLog().size(), 4u);
    for (const auto& m : kolv::test::messageLog()) EXPECT_EQ((std::pair{m.heading, m.text}), (std::pair{14, 20}));
    ASSERT_EQ(NumOstra, n + 1);
    const OstraboxRecord& r = OstraDev[n];
    EXPECT_STREQ(r.MAC, "02-A9-C4-E6-00-09");
    EXPECT_STREQ(r.IP, "10.1.1.100");
    EXPECT_STREQ(r.SubMask, "255.255.255.0");
    EXPECT_STREQ(r.Gateway, "10.1.2.4");
    EXPECT_STREQ(r.DHCP, "00");
    EXPECT_STREQ(r.Name, "");
    EXPECT_EQ(r.Online, 0);
    EXPECT_STREQ(IPOstra[n], "10.1.1.100");
    EXPECT_STREQ(MACOstra[n], "02-A9-C4-E6-00-09");
    EXPECT_STREQ(DHCPOstra[n], "00");
    EXPECT_EQ(OstraIndex, n);
    EXPECT_EQ(highlighted(), n);
    EXPECT_EQ(ui.text(handle, OsIP), "10.1.1.100");

    // Cancelled: nothing added.
    ui.answerPopup(MacCancel);
    EXPECT_EQ(CmAddOstrabox(), 0);
    EXPECT_EQ(NumOstra, n + 1);

    // An offline module changes locally only; nothing goes out.
    sim->command("module log clear");
    ui.commit(handle, OsDhcpOff, 0);
    SetCtrlVal(handle, OsDhcpOn, 1);
    save();
    EXPECT_TRUE(received().empty());
    EXPECT_STREQ(OstraDev[n].DHCP, "01");
    EXPECT_STREQ(DHCPOstra[n], "01");

    // Delete: the module goes, its copies too.
    ui.chooseCtxMenu(handle, OsTree, CtrlMenuItems[3]);
    EXPECT_EQ(NumOstra, n);
    EXPECT_STREQ(MACOstra[n], "");
    EXPECT_EQ(indexOfMAC("02-A9-C4-E6-00-09"), -1);
}

TEST_F(ModulePage, WebPageOpensTheShownModulesAddressOnly) {
    const auto dir = std::filesystem::temp_directory_path() / ("kolv-xdg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto record = dir / "opened";
    {
        std::ofstream s(dir / "xdg-open");
        s << "#!/bin/sh\necho \"$@\" >> '" << record.string() << "'\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = dir.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    testutil::ScopedEnv onPath{"PATH", path.c_str()};

    std::strcpy(MACOstra[0], "02-A9-C4-E6-00-55");
    std::strcpy(IPOstra[0], "10.1.1.1 x");  // from a damaged settings file
    NumOstra = 1;
    InitOstraboxSelection();
    const int a = indexOfMAC(MacA);
    ui.clickTreeItem(handle, OsTree, a);
    ui.chooseCtxMenu(handle, OsTree, CtrlMenuItems[0]);
    EXPECT_TRUE(kolv::test::messageLog().empty());

    ui.clickTreeItem(handle, OsTree, 0);
    ui.answerPanel(PnlError, 4);
    ui.chooseCtxMenu(handle, OsTree, CtrlMenuItems[0]);
    ASSERT_EQ(kolv::test::messageLog().size(), 1u);
    EXPECT_EQ((std::pair{kolv::test::messageLog()[0].heading, kolv::test::messageLog()[0].text}), (std::pair{11, 17}));
    // The opener runs on its own: its file appears as its shell opens it,
    // the line follows; then a moment for any second opener.
    std::string all;
    for (int i = 0; i < 1500 && (all.empty() || all.back() != '\n'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        all = testutil::readAll(record.string());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    all = testutil::readAll(record.string());
    EXPECT_EQ(all, "http://10.77.0.3/\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
