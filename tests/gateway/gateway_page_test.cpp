// The gateway page against simulated gateways on the device side of the
// private network of tools/privnet.sh: discovery and merge, the settings
// view, the configuration exchange with its password, add and delete.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/GatewayWire.h"
#include "network/SelComm.h"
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

std::unique_ptr<Peer> gateway(const std::string& ip, const std::string& mac, const std::string& name,
                              const std::string& password = "tulka", const std::string& dhcp = "OFF") {
    return Peer::onDeviceSide(Peer::simulatorArgv({"--tcp", "502", "--host", ip, "--udp", "--mac", mac, "--hostname",
                                                   name, "--password", password, "--dhcp", dhcp, "--unit", "1"}));
}

nlohmann::json udpLog(Peer& p) { return nlohmann::json::parse(p.command("udp log")); }

// The datagrams a gateway received, as text.
std::vector<std::string> received(Peer& p) {
    std::vector<std::string> out;
    for (const auto& e : udpLog(p)) {
        std::string hex = e["data"], raw;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        out.push_back(raw);
    }
    return out;
}

class GatewayPage : public kolv::test::GatewayPageFixture {
protected:
    static inline std::unique_ptr<Peer> gwA, gwB;

    static void SetUpTestSuite() {
        gwA = gateway("10.77.0.2", "02-00-00-00-00-07", "gwA", "secret", "ON");
        gwB = gateway("10.77.0.3", "02-00-00-00-00-08", "gwB");
    }
    static void TearDownTestSuite() {
        gwA.reset();
        gwB.reset();
    }

    // The gateways' Modbus side on port 502, a time-out of 1 s.
    kolv::test::Settings Scenario() override { return {.link = LinkGateway, .timeout = 1000, .tcpPort = 502}; }
    void SetUp() override {
        GatewayPageFixture::SetUp();
        ASSERT_TRUE(gwA->ready()) << gwA->error();
        ASSERT_TRUE(gwB->ready()) << gwB->error();
        gwA->command("udp log clear");
        gwB->command("udp log clear");
    }

    // A gateway as the TCP settings file brings it: IP, MAC and host name.
    static void known(int g, const char* ip, const char* mac, const char* name) {
        std::strcpy(GatewayIP[g], ip);
        std::strcpy(GatewayMAC[g], mac);
        std::strcpy(GatewayName[g], name);
        NumGateways = std::max(NumGateways, g + 1);
    }
    int indexOfMAC(const char* mac) const {
        for (int g = 0; g < NumGateways; ++g)
            if (!std::strcmp(NBD[g].MAC, mac)) return g;
        return -1;
    }
    std::vector<std::string> treeLabels() const {
        std::vector<std::string> out;
        for (const auto& l : ui.itemLabels(handle, GwTree)) out.push_back(l);
        return out;
    }
    int labelColour(int item) const {
        int c = -1;
        GetTreeItemAttribute(handle, GwTree, item, ATTR_LABEL_COLOR, &c);
        return c;
    }
};

TEST_F(GatewayPage, ScanMergesByMACKeepsHandMadeEntriesAndAppendsNewOnes) {
    known(0, "10.77.0.99", "02-00-00-00-00-07", "old name");  // gwA under an old address
    known(1, "10.1.1.5", HandMadeMAC, "");                     // made by hand
    known(2, "10.77.0.50", "02-00-00-00-00-42", "gone");       // does not answer
    InitGatewaySelection();

    EXPECT_EQ(NumGatewaysScan, 2);
    ASSERT_EQ(NumGateways, 4);
    EXPECT_STREQ(NBD[0].IP, "10.77.0.2");
    EXPECT_STREQ(NBD[0].HN, "gwA");
    EXPECT_STREQ(GatewayIP[0], "10.77.0.2");
    EXPECT_STREQ(GatewayName[0], "gwA");
    EXPECT_EQ(NBD[0].Online, 1);
    EXPECT_STREQ(NBD[1].IP, "10.1.1.5");
    EXPECT_EQ(NBD[1].Online, 0);
    EXPECT_EQ(NBD[2].Online, 0);
    EXPECT_STREQ(NBD[3].MAC, "02-00-00-00-00-08");  // new: appended
    EXPECT_STREQ(GatewayMAC[3], "02-00-00-00-00-08");

    const std::vector<std::string> expect = {"Gateway: 02-00-00-00-00-07", "Devices", "Gateway: 10.1.1.5", "Devices",
                                             "Gateway: 02-00-00-00-00-42", "Devices", "Gateway: 02-00-00-00-00-08",
                                             "Devices"};
    EXPECT_EQ(treeLabels(), expect);
    EXPECT_EQ(labelColour(0), 0);
    EXPECT_EQ(labelColour(2), 0xA0A0A0);
    EXPECT_EQ(labelColour(4), 0xA0A0A0);
    EXPECT_EQ(labelColour(6), 0);
    // The scan selects item 0: tree, index and settings agree.
    EXPECT_EQ(ui.intAttr(handle, GwTree, ATTR_CTRL_INDEX), 0);
    EXPECT_EQ(SelIndex, 0);
    EXPECT_EQ(GatewayIndex, 0);
    EXPECT_EQ(ui.text(handle, GwIP), "10.77.0.2");
    EXPECT_EQ(ui.intVal(handle, GwDhcpOn), 1);  // gwA reports DHCP ON
    EXPECT_EQ(ui.intVal(handle, GwDhcpOff), 0);
    EXPECT_FALSE(ui.ctrlDimmed(handle, GwSubnetMask));

    // A scan nobody answers keeps every flag.
    gwA->command("udp fault silent");
    gwB->command("udp fault silent");
    ui.commit(handle, GwScanButton);
    gwA->command("udp fault none");
    gwB->command("udp fault none");
    EXPECT_EQ(NumGatewaysScan, 0);
    EXPECT_EQ(NumGateways, 4);
    EXPECT_EQ(NBD[0].Online, 1);
    EXPECT_EQ(NBD[3].Online, 1);
}

// A datagram longer than any reply is skipped; the scan reads on and still
// finds both gateways (not the padded one's MAC, not a cut copy of it).
TEST_F(GatewayPage, AnOversizeReplyIsSkippedAndTheScanGoesOn) {
    gwA->command("udp fault oversize");
    InitGatewaySelection();
    gwA->command("udp fault none");
    EXPECT_EQ(NumGatewaysScan, 2);
    ASSERT_EQ(NumGateways, 2);
    EXPECT_GE(indexOfMAC("02-00-00-00-00-07"), 0);
    EXPECT_GE(indexOfMAC("02-00-00-00-00-08"), 0);
    EXPECT_EQ(indexOfMAC("02-00-00-00-00-99"), -1);
}

TEST_F(GatewayPage, AHandMadeEntryShowsOnlyItsAddressAndName) {
    known(0, "10.1.1.5", HandMadeMAC, "");
    InitGatewaySelection();
    ui.clickTreeItem(handle, GwTree, 0);
    EXPECT_EQ(ui.text(handle, GwIP), "10.1.1.5");
    for (int c : {GwSubnetMask, GwDefaultGateway, GwDhcpOn, GwDhcpOff}) EXPECT_TRUE(ui.ctrlDimmed(handle, c)) << c;
    // Editing the address of an entry that had a real MAC makes it hand-made.
    const int b = indexOfMAC("02-00-00-00-00-08");
    ASSERT_GE(b, 0);
    NBD[b].Online = 0;  // as after the page was built again
    ui.clickTreeItem(handle, GwTree, 2 * b);
    ui.commit(handle, GwIP, "010.077.000.033");
    ui.commit(handle, 284);  // save
    EXPECT_STREQ(NBD[b].MAC, HandMadeMAC);
    EXPECT_STREQ(GatewayIP[b], "10.77.0.33");  // canonical
    EXPECT_TRUE(received(*gwB).empty() || received(*gwB).back().rfind("Configure", 0) != 0);
}

TEST_F(GatewayPage, ChangedHostNameGoesOutWithTheDefaultPasswordAndComesBack) {
    auto gwC = gateway("10.77.0.4", "02-00-00-00-00-0C", "gwC");
    ASSERT_TRUE(gwC->ready()) << gwC->error();
    InitGatewaySelection();
    const int c = indexOfMAC("02-00-00-00-00-0C");
    ASSERT_GE(c, 0);
    ui.clickTreeItem(handle, GwTree, 2 * c);
    gwC->command("udp log clear");

    // Nothing changed: nothing sent, no password asked.
    ui.commit(handle, 284);
    EXPECT_TRUE(received(*gwC).empty());

    ui.commit(handle, GwHostName, "newname");
    ui.commit(handle, 284);
    const auto got = received(*gwC);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::string("Configure: 02-00-00-00-00-0C;Password: tulka;IP = 10.77.0.4;SN = 255.255.255.0;"
                                  "GW = 0.0.0.0;DHCP = OFF;HN = newname;DNS1 = 0.0.0.0;DNS2 = 0.0.0.0;") +
                          '\0');
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_STREQ(NBD[c].HN, "newname");
    EXPECT_STREQ(GatewayName[c], "newname");
    EXPECT_STREQ(NBD[c].Password, "");  // wiped after the exchange
    ui.commit(handle, GwScanButton);
    EXPECT_STREQ(NBD[indexOfMAC("02-00-00-00-00-0C")].HN, "newname");
}

TEST_F(GatewayPage, WrongPasswordOrNoGatewayLeavesTheRecordAsItWas) {
    InitGatewaySelection();
    const int a = indexOfMAC("02-00-00-00-00-07");  // password "secret"
    ASSERT_GE(a, 0);
    ui.clickTreeItem(handle, GwTree, 2 * a);
    gwA->command("udp log clear");  // the scan's request
    ui.commit(handle, GwDefaultPassword, 0);
    ui.commit(handle, GwHostName, "renamed");

    // A password with ";" is refused and the popup stays; then a wrong one.
    ui.answerPopupWith([](int p) { PasswordCtrl_SetAttribute(p, PwText, ATTR_PASSWORD_VAL, "a;b"); }, PwOK);
    ui.answerPopupWith([](int p) { PasswordCtrl_SetAttribute(p, PwText, ATTR_PASSWORD_VAL, "wrong"); }, PwOK);
    ui.answerPanel(PnlError, 4);
    ui.commit(handle, 284);
    ASSERT_EQ(kolv::test::messageLog().size(), 1u);
    EXPECT_EQ(kolv::test::messageLog()[0].heading, 10);
    EXPECT_EQ(kolv::test::messageLog()[0].text, 2);
    EXPECT_STREQ(NBD[a].HN, "gwA");
    EXPECT_EQ(ui.text(handle, GwHostName), "renamed");  // the page keeps what was typed
    const auto got = received(*gwA);
    ASSERT_EQ(got.size(), 1u);  // the refused password sent nothing
    EXPECT_NE(got[0].find("Password: wrong;"), std::string::npos);

    // Cancelled: nothing sent, refused.
    ui.answerPopup(PwCancel);
    ui.commit(handle, 284);
    EXPECT_EQ(received(*gwA).size(), 1u);
    EXPECT_STREQ(NBD[a].HN, "gwA");

    // The right one.
    ui.answerPopupWith([](int p) { PasswordCtrl_SetAttribute(p, PwText, ATTR_PASSWORD_VAL, "secret"); }, PwOK);
    ui.commit(handle, 284);
    EXPECT_STREQ(NBD[a].HN, "renamed");
    gwA->command("udp log clear");

    // No gateway at all (it went silent): (10,2) and nothing changes.
    gwA->command("udp fault silent");
    ui.commit(handle, GwHostName, "again");
    ui.answerPopupWith([](int p) { PasswordCtrl_SetAttribute(p, PwText, ATTR_PASSWORD_VAL, "secret"); }, PwOK);
    ui.answerPanel(PnlError, 4);
    ui.commit(handle, 284);
    gwA->command("udp fault none");
    EXPECT_STREQ(NBD[a].HN, "renamed");
    // Put the name back for the other tests.
    ui.answerPopupWith([](int p) { PasswordCtrl_SetAttribute(p, PwText, ATTR_PASSWORD_VAL, "secret"); }, PwOK);
    ui.commit(handle, GwHostName, "gwA");
    ui.commit(handle, 284);
    EXPECT_STREQ(NBD[a].HN, "gwA");
}

TEST_F(GatewayPage, DeletingTheMiddleOfThreeMovesEverythingAndClosesTheConnection) {
    InitGatewaySelection();  // gwA and gwB
    CmAddGateway();
    ASSERT_EQ(NumGateways, 3);
    for (int g = 0; g < 3; ++g) DevicesTCP[g][0] = 10 + g;
    // A connection on slot 0 (gwA's Modbus side), picked on the toolbar's gateway ring.
    GatewayIndex = 0;
    ASSERT_EQ(InitTCPConnection(), 1);
    const GatewayRecord third = NBD[2];

    ui.clickTreeItem(handle, GwTree, 2);
    ui.chooseCtxMenu(handle, GwTree, CtrlMenuItems[3]);
    ASSERT_EQ(NumGateways, 2);
    EXPECT_STREQ(NBD[1].IP, third.IP);
    EXPECT_STREQ(GatewayIP[1], third.IP);
    EXPECT_STREQ(GatewayMAC[1], third.MAC);
    EXPECT_EQ(DevicesTCP[1][0], 12);
    EXPECT_STREQ(NBD[2].IP, "");
    EXPECT_STREQ(GatewayIP[2], "");
    EXPECT_EQ(DevicesTCP[2][0], 0);
    EXPECT_EQ(TCP_Connection[0], 0);
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
    EXPECT_EQ(treeLabels().size(), 4u);

    // An item id beyond 4 stands for the entry in the same position: 7 adds.
    MenuContextHandling(handle, GwTree, 7, nullptr);
    EXPECT_EQ(NumGateways, 3);
    EXPECT_STREQ(NBD[2].IP, "10.1.1.0");
    EXPECT_EQ(SelIndex, 4);
}

TEST_F(GatewayPage, WebPageOpensOnlyForAValidAddress) {
    testutil::TempDir bin, out;
    const std::string script = bin.file("xdg-open");
    testutil::writeAll(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$KOLV_TEST_LOG\"\n");
    chmod(script.c_str(), 0755);
    const char* old = getenv("PATH");
    testutil::ScopedEnv path("PATH", (bin.path() + ":" + (old ? old : "/usr/bin:/bin")).c_str());
    testutil::ScopedEnv log("KOLV_TEST_LOG", out.file("args").c_str());

    known(0, "1.2.3.4;x", HandMadeMAC, "");  // as a damaged INI file may hold it
    InitGatewaySelection();
    const int a = indexOfMAC("02-00-00-00-00-07");
    ui.clickTreeItem(handle, GwTree, 0);
    ui.chooseCtxMenu(handle, GwTree, CtrlMenuItems[0]);
    ui.clickTreeItem(handle, GwTree, 2 * a);
    ui.chooseCtxMenu(handle, GwTree, CtrlMenuItems[0]);
    // The opener runs on its own: its file appears as its shell opens it,
    // the line follows; then a moment for any second opener.
    std::string args;
    for (int i = 0; i < 600 && (args.empty() || args.back() != '\n'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        args = testutil::readAll(out.file("args"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(testutil::readAll(out.file("args")), "http://10.77.0.2/\n");
}

TEST_F(GatewayPage, TheDefaultPasswordNeverReachesAFileOrTheScreen) {
    testutil::TempDir home;
    testutil::ScopedEnv h("KOLVDESK_HOME", home.path().c_str());
    DefaultGatewayPassword = "Zq9-unique-pw";
    InitGatewaySelection();
    for (const auto& c : rt::ui::panel(handle)->controls) EXPECT_EQ(ui.shown(handle, c->id).find("Zq9"), std::string::npos);
    NewINIFile();
    NewINIFileTCP();
    NewDevINIFile();
    for (const auto& f : std::filesystem::recursive_directory_iterator(home.path()))
        EXPECT_EQ(testutil::readAll(f.path().string()).find("Zq9"), std::string::npos) << f.path();
}

}  // namespace
