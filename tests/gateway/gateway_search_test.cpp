// The search for the devices behind a gateway, on loopback against the
// simulator and the fault peer, and the tick list it leaves on the page.
// Inside the private network of tools/privnet.sh, so that no command of the
// page can broadcast on the machine's network.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
using Clock = std::chrono::steady_clock;

std::vector<int> row(int g) {
    std::vector<int> out;
    for (int i = 0; i < MaxTCPDevices && DevicesTCP[g][i]; ++i) out.push_back(DevicesTCP[g][i]);
    return out;
}

class GatewaySearch : public kolv::test::GatewayPageFixture {
protected:
    kolv::test::Settings Scenario() override { return {.link = LinkGateway, .timeout = 300}; }
    void SetUp() override {
        GatewayPageFixture::SetUp();
        NumGateways = 2;
        for (int g = 0; g < 2; ++g) {
            std::strcpy(NBD[g].IP, "127.0.0.1");
            std::strcpy(NBD[g].MAC, HandMadeMAC);
            std::strcpy(GatewayIP[g], "127.0.0.1");
            std::strcpy(GatewayMAC[g], HandMadeMAC);
        }
        DisplayGatewayTree();
        ui.clickTreeItem(handle, GwTree, 1);  // gateway 0's "Devices" node
        ASSERT_EQ(DeviceSelection, 1);
    }
    void use(Peer& p) {
        ASSERT_TRUE(p.ready()) << p.error();
        TCPPort = p.port();
    }
    // Runs the search as the search button does; its seconds.
    double search() {
        const auto t0 = Clock::now();
        SearchGatewayDevices();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
    bool ticked(int address) const { return ui.intVal(handle, address + 5) == 1; }
};

TEST_F(GatewaySearch, FindsTheAnsweringUnitsInOrderAndTicksThem) {
    auto sim = Peer::simulator({"--tcp", "0", "--unit", "2", "--unit", "7", "--unit", "30"});
    use(*sim);
    DevicesTCP[0][0] = 99;  // the old row goes
    search();
    EXPECT_EQ(row(0), (std::vector<int>{2, 7, 30}));
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(sim->requests().size(), 32u);
    EXPECT_TRUE(ticked(2) && ticked(7) && ticked(30));
    EXPECT_FALSE(ticked(3));
    EXPECT_FALSE(ui.ctrlVisible(handle, GwSearchAddr));
    EXPECT_EQ(TCP_Connection[0], 1);  // the link's connection stays open
}

TEST_F(GatewaySearch, FaultsOfTheGateway) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<int> found;
        bool timeout;
    };
    std::vector<int> all, but5;
    for (int a = 1; a <= 32; ++a) {
        all.push_back(a);
        if (a != 5) but5.push_back(a);
    }
    const std::vector<Case> cases = {
        {"silent", {"--fault", "silent"}, {}, true},
        {"unit 6 answers for 5", {"--fault", "wrongunit", "--skip", "4", "--count", "1"}, but5, false},
        {"exception 02", {"--fault", "exception", "--code", "2", "--skip", "3", "--count", "1"}, {1, 2, 3}, true},
        {"echo in two pieces", {"--fault", "split", "--segments", "2"}, all, false},
        {"echo in three pieces", {"--fault", "split", "--segments", "3"}, all, false},
        {"echo as 9 + 3: the header whole, the PDU cut", {"--fault", "split", "--split-at", "9"}, all, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CloseTCPConnection(AllTCPSlots);
        kolv::test::messageLog().clear();
        std::vector<std::string> args = {"--tcp", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto peer = Peer::faultPeer(args);
        use(*peer);
        if (c.timeout) ui.answerPanel(PnlError, 4);
        const double s = search();
        EXPECT_EQ(row(0), c.found);
        if (c.timeout) {
            ASSERT_EQ(kolv::test::messageLog().size(), 1u);
            EXPECT_EQ(kolv::test::messageLog()[0].heading, 9);
            EXPECT_EQ(kolv::test::messageLog()[0].text, 16);
            if (c.found.empty()) {
                EXPECT_GT(s, 0.28);  // the first probe waits RecTimeout
                EXPECT_LT(s, 2.0);
            }
        } else {
            EXPECT_TRUE(kolv::test::messageLog().empty());
        }
    }
}

// A late echo after the search has given up is not credited to the row, and
// the page's other commands wait while the search runs.
TEST_F(GatewaySearch, NothingCountsOnceTheSearchHasEnded) {
    auto peer = Peer::faultPeer({"--tcp", "0", "--fault", "late", "--delay", "0.6"});
    use(*peer);
    ui.then([&] {
        ui.commit(handle, GwScanButton);
        ui.clickTreeItem(handle, GwTree, 2);
        ui.commit(handle, 284);
        ui.commit(handle, IfClose);  // the popup's close button
    });
    ui.answerPanel(PnlError, 4);
    search();
    EXPECT_EQ(NumGatewaysScan, 0);
    EXPECT_EQ(SelIndex, 1);
    EXPECT_GT(handle, 0);
    ui.advance(1.0);  // the echo arrives now
    EXPECT_EQ(row(0), std::vector<int>{});
}

TEST_F(GatewaySearch, TicksAreTakenBySaveAndDroppedByMovingAway) {
    ui.commit(handle, 2 + 5, 1);
    ui.commit(handle, 7 + 5, 1);
    // Moving to the gateway above drops the ticks.
    ui.clickTreeItem(handle, GwTree, 0);
    EXPECT_EQ(row(0), std::vector<int>{});
    ui.clickTreeItem(handle, GwTree, 1);
    ui.commit(handle, 2 + 5, 1);
    ui.commit(handle, 7 + 5, 1);
    TCPDevAddr = 9;
    ui.commit(handle, 284);  // save
    EXPECT_EQ(row(0), (std::vector<int>{2, 7}));
    EXPECT_EQ(TCPDevAddr, 2);
    // The tick list stays shown, not the gateway's fields.
    EXPECT_TRUE(ui.ctrlVisible(handle, 7));
    EXPECT_FALSE(ui.ctrlVisible(handle, GwIP));
    // Cancel shows the stored ticks again.
    ui.commit(handle, 30 + 5, 1);
    ui.commit(handle, 285);
    EXPECT_FALSE(ticked(30));
    EXPECT_TRUE(ticked(7));
    // The context menu takes the ticks first, then acts on the item it was opened on.
    ui.commit(handle, 30 + 5, 1);
    SetCtrlIndex(handle, GwTree, 2);
    MenuContextHandling(handle, GwTree, 3, nullptr);  // add
    EXPECT_EQ(row(0), (std::vector<int>{2, 7, 30}));
    EXPECT_EQ(NumGateways, 3);
}

}  // namespace
