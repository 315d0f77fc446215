// The interface page on all four link types: which controls each shows, and
// what the close does with the TCP connection, the configuration and the
// settings files. The gateway and module pages scan the network by broadcast
// as they open, so this program runs only inside the private network of
// tools/privnet.sh and refuses to run anywhere else.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/DeviceConfig.h"
#include "runtime/tcp/tcp.h"
#include "tests/network/page_fixture.h"
#include "tests/support/peer.h"

using namespace kolv;
using network_test::LoopbackListener;
using network_test::PageTest;

namespace {

class PrivateNetPage : public PageTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kolv::test::privateNetwork()) << "these pages broadcast: run this program through tools/privnet.sh";
        PageTest::SetUp();
    }
};

// The visibility of each control the page switches, on RS-232, RS-485, a
// gateway and a module link ('1' = shown).
struct Shown {
    int ctrl;
    const char* byType;
};
const Shown kVisibility[] = {
    {255, "0010"}, {280, "0010"}, {257, "0100"}, {264, "0100"}, {265, "0100"}, {276, "0011"}, {267, "0100"},
    {278, "0100"}, {268, "0100"}, {277, "0100"}, {269, "1100"}, {271, "0100"}, {279, "0100"}, {253, "0100"},
    {272, "0011"}, {259, "0011"}, {266, "0011"}, {263, "0011"}, {262, "0011"}, {261, "0011"}, {260, "0011"},
    {273, "0011"}, {258, "0011"}, {3, "1100"},   {4, "0011"},   {270, "0010"}, {254, "0001"}, {256, "0011"},
    {5, "0011"},
    // the address boxes
    {6, "0100"}, {100, "0100"}, {252, "0100"},
    // the network page's save and cancel, the time-out and the search progress
    {IfSaveNet, "0011"}, {IfCancelNet, "0011"}, {IfTimeout, "1111"}, {IfSearchAddr, "0000"}, {IfClose, "1111"},
};

void ExpectPageOf(rt::test::Driver& ui, int page, int type, bool opened) {
    const char* how = opened ? "opened" : "changed to";
    for (const auto& s : kVisibility)
        EXPECT_EQ(ui.ctrlVisible(page, s.ctrl), s.byType[type] == '1')
            << "control " << s.ctrl << " on link type " << type << " (" << how << ")";
    // The module page dims the DHCP-on radio; nothing but the gateway's own
    // settings view takes the dimming back, so after a change only the
    // module page is certain.
    if (opened || type == LinkOstrabox)
        EXPECT_EQ(ui.ctrlDimmed(page, 259), type == LinkOstrabox) << "link type " << type << " (" << how << ")";
}

TEST_F(PrivateNetPage, EachLinkTypeShowsItsControls) {
    for (int type = LinkRS232; type <= LinkOstrabox; ++type) {
        kolv::test::StartWith({.link = type});
        then([&, type] {
            OpenPage();
            ExpectPageOf(ui, page, type, true);
            ClosePage();
        });
        run();
    }
    // Changing the type on the page gives the same pages.
    kolv::test::StartWith({.link = LinkRS232});
    then([&] {
        OpenPage();
        for (int type : {LinkRS485, LinkGateway, LinkOstrabox, LinkRS485, LinkRS232}) {
            Commit(IfCommType, type);
            ExpectPageOf(ui, page, type, false);
        }
        ClosePage();
    });
    run();
}

// What closing does with a gateway connection made before the page opened.
struct CloseCase {
    int atOpen;
    int atClose;        // the type chosen on the page
    bool connectionClosed;
};
const CloseCase kCloses[] = {
    {LinkRS232, LinkRS232, true},      {LinkRS485, LinkRS485, true},     {LinkGateway, LinkGateway, false},
    {LinkOstrabox, LinkOstrabox, false}, {LinkGateway, LinkOstrabox, true}, {LinkOstrabox, LinkGateway, true},
    {LinkGateway, LinkRS485, true},
};

TEST_F(PrivateNetPage, CloseKeepsTheConnectionOnlyOnAnUnchangedNetworkType) {
    for (const auto& c : kCloses) {
        LoopbackListener gw;
        bool connected = false, closed = false, stillOpen = false;
        ASSERT_GT(gw.port(), 0);
        GatewayAt(gw);
        then([&] {
            connected = ConnectGateway(gw);
            // The connection left open whatever the link type now is (the
            // page's own changes close it): no settings file starts so.
            CommType = c.atOpen;
            OpenPage();
            Commit(IfCommType, c.atClose);
            ClosePage();
            stillOpen = rt::tcpOpenConnections() > 0;
            closed = gw.closedByProgram(c.connectionClosed ? 2000 : 200);
            CloseTCPConnection(AllTCPSlots);
        });
        run();
        ASSERT_TRUE(connected);
        EXPECT_EQ(closed, c.connectionClosed) << c.atOpen << " -> " << c.atClose << ": the gateway sees it";
        EXPECT_EQ(stillOpen, !c.connectionClosed) << c.atOpen << " -> " << c.atClose;
    }
}

TEST_F(PrivateNetPage, CloseMarksTheModuleOnlyOnTheModuleLinkAndWritesAllThreeFiles) {
    for (int type : {LinkGateway, LinkOstrabox}) {
        uint8_t comm = 0;
        kolv::test::StartWith({.link = type});
        then([&, type] {
            Konf.setCommByte(0x0B);
            OpenPage();
            for (const char* f : {IniFileName, IniFileNameTCP, IniFileNameDev})
                std::filesystem::remove(home.file(f));
            ClosePage();
            comm = Konf.CommByte();
        });
        run();
        EXPECT_EQ(comm, type == LinkOstrabox ? 0x4B : 0x0B) << "link type " << type;
        for (const char* f : {IniFileName, IniFileNameTCP, IniFileNameDev})
            EXPECT_TRUE(std::filesystem::exists(home.file(f))) << f << " on link type " << type;
        EXPECT_EQ(IniValue(IniFileName, "COMType"), std::to_string(type));
    }
}

}  // namespace
