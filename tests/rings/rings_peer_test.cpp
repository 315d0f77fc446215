// The toolbar's rings in the whole program against two simulated gateways
// on 127.0.0.1 and 127.0.0.2 at one port: a unit choice moves the next read
// to that unit, a gateway choice closes the open connection and moves the
// next request to the other gateway, and a choice while a reply is awaited
// changes nothing.

#include <filesystem>
#include <string>

#include "app/INI_File.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "tests/rings/rings_fixture.h"

namespace rings_test {
namespace {

// Settings for two gateways that share one port. Gateway counts from 0 but the sections count from
// 1, so Gateway = 0 selects [Gateway1]. Units 1 and 2 are behind the first gateway and only unit 1
// behind the second, so a switch made while unit 2 is selected has to change the unit too.
std::string TwoGatewaysIni(int port) {
    return "[TCPComm]\r\nNumGate = 2\r\nTCPPort = " + std::to_string(port) +
           "\r\nGateway = 0\r\nDevAddr = 1\r\n"
           "[Gateway1]\r\nGatewayIP = \"127.0.0.1\"\r\nGatewayName = \"North\"\r\nDevAddr1 = 1\r\nDevAddr2 = 2\r\n"
           "[Gateway2]\r\nGatewayIP = \"127.0.0.2\"\r\nGatewayName = \"South\"\r\nDevAddr1 = 1\r\n";
}

// Each test calls Start itself instead of leaving it to SetUp, because the tests need different
// arguments for the north simulator.
class TwoGateways : public RingsProgram {
protected:
    void Start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--tcp", "0", "--unit", "1", "--unit", "2:basic"};
        args.insert(args.end(), extra.begin(), extra.end());
        // North starts with port 0 and is asked afterwards which port it got. South must take that
        // same port at its own address, since the settings hold a single TCPPort.
        north = kolv::test::Peer::simulator(args);
        ASSERT_TRUE(north->ready()) << north->error();
        south = kolv::test::Peer::simulator(
            {"--tcp", std::to_string(north->port()), "--host", "127.0.0.2", "--unit", "1"});
        ASSERT_TRUE(south->ready()) << south->error();
        ASSERT_EQ(south->host(), "127.0.0.2");
        storeIni(IniFileName, "[Interface]\r\nCOMType = 2\r\n[Options]\r\nLanguage = 1\r\n");
        storeIni(IniFileNameTCP, TwoGatewaysIni(north->port()));
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        RingsProgram::TearDown();
    }
    std::unique_ptr<kolv::test::Peer> north, south;
};

TEST_F(TwoGateways, AUnitAndAGatewayChosenAsAUserWould) {
    Start();
    VersionAfter([&] {
        const Ring a = FindRing(DescAddressRing), g = FindRing(DescGatewayRing);
        ASSERT_TRUE(a && g);
        EXPECT_EQ(ui.itemLabels(a.panel, a.ctrl), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(SelectedLabel(a), "1");
        EXPECT_EQ(ui.itemLabels(g.panel, g.ctrl), (std::vector<std::string>{"North", "South"}));
        EXPECT_EQ(SelectedLabel(g), "North");
        // Unit 2: the next read goes there, and the choice is kept.
        ui.commitIndex(a.panel, a.ctrl, 1);
        // The choice above is made before the version command, and the log is cleared before
        // either is handled, so a read of unit 1 counted later would mean that the choice came too
        // late.
        north->clearLog();
    });
    Step([&] {
        EXPECT_EQ(ReadsOf(*north, 2), 2) << "both reads of the version command reach unit 2";
        EXPECT_EQ(ReadsOf(*north, 1), 0);
        EXPECT_TRUE(Holds(storedFile(IniFileNameTCP), "DevAddr", 2)) << storedFile(IniFileNameTCP);
        const Connections c = ConnectionsOf(*north);
        EXPECT_EQ(c.opened, 1) << "a unit choice keeps the connection";
        EXPECT_EQ(c.closed, 0);
        // The other gateway.
        const Ring g = FindRing(DescGatewayRing);
        ui.commitIndex(g.panel, g.ctrl, 1);
    });
    VersionAfter([&] {
        // The open connection is closed, the next request goes south.
        EXPECT_EQ(WaitClosed(*north, 1).closed, 1) << "the open connection was not closed";
        // A slot holds 1 while its connection is open. Slot 1 is still 0 here because the gateway
        // choice alone does not connect; the version command chosen after these checks does.
        for (int open : TCP_Connection) EXPECT_EQ(open, 0);
        const Ring a = FindRing(DescAddressRing);
        EXPECT_EQ(ui.itemLabels(a.panel, a.ctrl), std::vector<std::string>{"1"});
        // Unit 2 was selected and South lists only unit 1, so the selection falls back to 1 and
        // DevAddr in the file goes from 2 to 1.
        EXPECT_EQ(TCPDevAddr, 1) << "unit 2 is not behind the south gateway";
        const std::string tcp = storedFile(IniFileNameTCP);
        EXPECT_TRUE(Holds(tcp, "Gateway", 1)) << tcp;
        EXPECT_TRUE(Holds(tcp, "DevAddr", 1)) << tcp;
        north->clearLog();
        south->clearLog();
    });
    Step([&] {
        EXPECT_EQ(ReadsOf(*south, 1), 2);
        EXPECT_TRUE(north->requests().empty());
        // The same gateway again.
        std::filesystem::remove(home.file(IniFileNameTCP));
        // With the file gone, a write set off by choosing the current gateway again would create
        // it anew, which the next stage can see.
        const Ring g = FindRing(DescGatewayRing);
        ui.commitIndex(g.panel, g.ctrl, 1);
    });
    Step([&] {
        EXPECT_FALSE(stored(IniFileNameTCP)) << "the same gateway rewrote the settings";
        EXPECT_EQ(TCP_Connection[1], 1) << "the connection to the south gateway stays open";
        // There is no event to wait for when no close is expected, so a fixed pause gives an
        // unwanted one time to reach the simulator.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(ConnectionsOf(*south).closed, 0);
    });
    RunProgram();
}

// The delayed reply keeps a read pending long enough for a stage to run during it. The conditions
// put the stages in place: a request pending, then the popup up, then no popup.
TEST_F(TwoGateways, AChoiceWhileAReplyIsAwaitedChangesNothing) {
    Start({"--reply-delay", "0.3"});
    std::string tcpBefore;
    int tries = 0;
    // VersionAfter is not used here, because it queues the answer to the popup right behind the
    // command and leaves no room for the two stages between them.
    ui.then([&] {
        // Read when the stage runs, not before the program starts, so that settings written during
        // the start do not count as a change.
        tcpBefore = storedFile(IniFileNameTCP);
        north->clearLog();
        ui.chooseMenuOn(BkgndPanel, MenuVersion);
    });
    // Inside the first read's wait for its reply: the user picks unit 2 and
    // the south gateway.
    ui.then(
        [&] {
            const Ring a = FindRing(DescAddressRing), g = FindRing(DescGatewayRing);
            ui.commitIndex(a.panel, a.ctrl, 1);
            ui.commitIndex(g.panel, g.ctrl, 1);
            // Shows at the end that this stage ran, and so that the unchanged state was really put
            // to the test.
            ++tries;
        },
        [] { return RequestPending(); });
    ui.then(
        [&] {
            // The popup follows both reads, so the two choices have been dealt with by now, and
            // the command is not yet finished.
            const Ring a = FindRing(DescAddressRing), g = FindRing(DescGatewayRing);
            EXPECT_EQ(SelectedLabel(a), "1") << "the address ring shows the current unit again";
            EXPECT_EQ(SelectedLabel(g), "North") << "the gateway ring shows the current gateway again";
            EXPECT_EQ(TCPDevAddr, 1);
            EXPECT_EQ(GatewayIndex, 0);
            EXPECT_EQ(TCP_Connection[0], 1) << "the connection under the request was closed";
        },
        [] { return rt::ui::topPopup() != 0; });
    ui.answerPopup(VersionOk);
    Step([&] {
        EXPECT_EQ(tries, 1);
        EXPECT_EQ(ReadsOf(*north, 1), 2) << "every telegram of the command reaches the first unit";
        EXPECT_EQ(ReadsOf(*north, 2), 0);
        EXPECT_TRUE(south->requests().empty());
        EXPECT_EQ(ConnectionsOf(*north).closed, 0);
        EXPECT_EQ(storedFile(IniFileNameTCP), tcpBefore) << "the settings file changed";
        EXPECT_EQ(TCPDevAddr, 1);
        EXPECT_EQ(GatewayIndex, 0);
    });
    RunProgram();
}

}  // namespace
}  // namespace rings_test
