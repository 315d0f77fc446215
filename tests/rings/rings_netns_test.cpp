// The module ring in the whole program against two simulated modules at
// 127.0.0.2 and 127.0.0.3 on the module's fixed port 502. The port is below
// 1024, so this runs only inside the private network of tools/privnet.sh
// (CTest starts it there).

#include <string>

#include "app/INI_File.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "tests/rings/rings_fixture.h"

namespace rings_test {
namespace {

// Both modules use the same port and unit, so only the host tells them apart, and the log of each
// simulator shows which of them a request reached.
class TwoModules : public RingsProgram {
protected:
    void SetUp() override {
        RingsProgram::SetUp();
        ASSERT_TRUE(kolv::test::privateNetwork()) << "refusing to bind port 502 outside tools/privnet.sh";
        for (const char* host : {"127.0.0.2", "127.0.0.3"}) {
            modules.push_back(kolv::test::Peer::simulator({"--ostrabox", "502", "--host", host, "--unit", "1"}));
            ASSERT_TRUE(modules.back()->ready()) << modules.back()->error();
        }
        storeIni(IniFileName, "[Interface]\r\nCOMType = 3\r\n[Options]\r\nLanguage = 1\r\n");
        // OstraIx = 0 makes the first device the current one at the start. The second device has
        // an empty name, so the ring has to label it with its MAC and IP address instead.
        storeIni(IniFileNameDev,
                 "[Ostrabox]\r\nOstraIx = 0\r\n"
                 "[Device0]\r\nMAC = \"02-A9-C4-E6-00-01\"\r\nIP = \"127.0.0.2\"\r\nName = \"Meter room\"\r\n"
                 "[Device1]\r\nMAC = \"02-A9-C4-E6-00-02\"\r\nIP = \"127.0.0.3\"\r\nName = \"\"\r\n");
    }
    void TearDown() override {
        // Connections are closed while the simulators still run: the members of the fixture, and
        // with them the peers, are destroyed only after TearDown.
        CloseTCPConnection(AllTCPSlots);
        RingsProgram::TearDown();
    }
    std::vector<std::unique_ptr<kolv::test::Peer>> modules;
};

// The stages are only queued here and run inside RunProgram, so the order of these calls is the
// order of the session. Each stage checks what the one before it set off.
TEST_F(TwoModules, AModuleChoiceClosesTheConnectionAndTheNextReadReachesTheOther) {
    VersionAfter([&] {
        const Ring m = FindRing(DescModuleRing);
        ASSERT_TRUE(m);
        EXPECT_EQ(ui.itemLabels(m.panel, m.ctrl),
                  (std::vector<std::string>{"Meter room", "02-A9-C4-E6-00-02 (127.0.0.3)"}));
        EXPECT_EQ(SelectedLabel(m), "Meter room");
        EXPECT_FALSE(FindRing(DescGatewayRing));
        // Emptied before the command is chosen, so the two reads counted in the next stage belong
        // to this command alone.
        modules[0]->clearLog();
    });
    Step([&] {
        EXPECT_EQ(ReadsOf(*modules[0], 0xFF), 2) << "the version command reads the first module";
        EXPECT_EQ(ConnectionsOf(*modules[0]).closed, 0);
        const Ring m = FindRing(DescModuleRing);
        ui.commitIndex(m.panel, m.ctrl, 1);
    });
    VersionAfter([&] {
        // The simulator notices the close in its own time, so the count is polled rather than read
        // once.
        EXPECT_EQ(WaitClosed(*modules[0], 1).closed, 1) << "the open connection was not closed";
        EXPECT_EQ(OstraIndex, 1);
        EXPECT_TRUE(Holds(storedFile(IniFileNameDev), "OstraIx", 1)) << storedFile(IniFileNameDev);
        modules[0]->clearLog();
        modules[1]->clearLog();
    });
    Step([&] {
        EXPECT_EQ(ReadsOf(*modules[1], 0xFF), 2) << "the next reads reach the other module";
        EXPECT_TRUE(modules[0]->requests().empty());
    });
    RunProgram();
}

}  // namespace
}  // namespace rings_test
