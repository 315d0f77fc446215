// The RS-485 bus search against the device simulator on a pseudo-terminal
// ("COM1" = $KOLVDESK_COM1), counted in the simulator's request log: the
// probes, the list, the ticks, the main settings file before the page closes
// and the address the close makes current. Serial time-outs are real.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Toolbar.h"
#include "link/Messages.h"
#include "tests/network/page_fixture.h"
#include "tests/support/settings.h"
#include "tests/runtime/test_util.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"

using namespace kolv;
using kolv::test::Peer;
using network_test::PageTest;

namespace {

// A receive time-out that a loaded machine's simulator still meets.
constexpr int kTimeoutMs = 200;

struct BusCase {
    const char* name;
    std::vector<int> meters;
    int probes;              // function-8 requests the range 1..32 takes
    std::vector<int> found;  // Devices485 from the front
};
void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }
const BusCase kBuses[] = {
    {"meters 5 and 17", {5, 17}, 33, {5, 17}},
    {"meters 1, 5 and 17", {1, 5, 17}, 32, {1, 5, 17}},
    {"none in the range", {200}, 33, {}},
};

class BusSearch : public PageTest, public ::testing::WithParamInterface<BusCase> {
protected:
    void StartBus(const std::vector<int>& meters) {
        Peer::Args args = {"--rtu"};
        for (int m : meters) args.insert(args.end(), {"--unit", std::to_string(m)});
        sim = Peer::simulator(args);
        ASSERT_TRUE(sim->ready()) << sim->error();
        com1 = std::make_unique<testutil::ScopedEnv>("KOLVDESK_COM1", sim->ptyPath().c_str());
    }
    // The RS-485 link on COM1, address 9 and an old list; the search range
    // is 1..32, as every start leaves it.
    static void BusLink() {
        kolv::test::StartWith({.link = LinkRS485,
                               .port = 1,
                               .baud = 3,
                               .parity = 3,
                               .address = 9,
                               .rtsFlow = 0,
                               .timeout = kTimeoutMs,
                               .busDevices = {9, 30}});
    }
    std::unique_ptr<Peer> sim;
    std::unique_ptr<testutil::ScopedEnv> com1;
};

TEST_P(BusSearch, ProbesTheRangeAndKeepsWhatAnswers) {
    const BusCase& c = GetParam();
    StartBus(c.meters);
    ASSERT_TRUE(sim->clearLog());
    BusLink();
    then([&] {
        OpenPage();
        Commit(IfSearchButton);
        EXPECT_EQ(CommPortOpen, 0) << "the search closes the port";
        EXPECT_FALSE(ui.ctrlVisible(page, IfSearchAddr));
        for (int a = 1; a <= MaxBusDevices; ++a)
            EXPECT_EQ(Ticked(a), std::count(c.found.begin(), c.found.end(), a) == 1) << "box of " << a;
        // Kept at once: the main settings file holds the list before the page closes.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(IniValue(IniFileName, "DevAddr" + std::to_string(i + 1)),
                      std::to_string(i < c.found.size() ? c.found[i] : 0));
        EXPECT_EQ(Search_Result, c.found.empty() ? 0 : 1);
        EXPECT_EQ(DeviceAddr, 9) << "the search leaves the address to the close";
        ClosePage();
    });
    run();
    for (int i = 0; i < MaxBusDevices; ++i)
        EXPECT_EQ(Devices485[i], i < static_cast<int>(c.found.size()) ? c.found[i] : 0) << "entry " << i;
    EXPECT_EQ(DeviceAddr, c.found.empty() ? 9 : c.found[0]);

    // Every probe is function 8 to 1..32 in ascending order; address 1 twice when silent.
    const auto seen = sim->requests();
    ASSERT_EQ(static_cast<int>(seen.size()), c.probes);
    std::vector<int> units;
    for (const auto& r : seen) {
        EXPECT_EQ(r.fc, 8);
        units.push_back(r.unit);
    }
    EXPECT_TRUE(std::is_sorted(units.begin(), units.end()));
    EXPECT_EQ(units.front(), 1);
    EXPECT_EQ(units.back(), 32);
}

INSTANTIATE_TEST_SUITE_P(Buses, BusSearch, ::testing::ValuesIn(kBuses),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Closing after a search offers what the search found: the address ring of
// the toolbar then holds the two meters.
TEST_F(BusSearch, TheToolbarOffersTheFoundMetersAfterTheClose) {
    StartBus({5, 17});
    std::vector<std::string> offered;
    BusLink();
    then([&] {
        OpenPage();
        Commit(IfSearchButton);
        ClosePage();
        char desc[256];
        ToolbarDescription(BkgndPanel, DescAddressRing, desc, sizeof desc);
        int panel = 0, ctrl = 0;
        ASSERT_GE(Toolbar_GetCtrlFromDescription(gToolbar, desc, &panel, &ctrl), 0);
        offered = ui.itemLabels(panel, ctrl);
    });
    run();
    EXPECT_EQ(offered, (std::vector<std::string>{"5", "17"}));
}

// On a line where every address answers but one probe is lost: the second
// try of address 1 finds it, while any other address has only its one probe.
TEST_F(BusSearch, OnlyTheFirstAddressGetsASecondProbe) {
    struct Lost {
        const char* skip;  // answered probes before the lost one
        std::vector<int> missing;
    };
    for (const Lost& c : {Lost{"0", {}}, Lost{"1", {2}}}) {
        SCOPED_TRACE(std::string("probes answered before the lost one: ") + c.skip);
        auto line = Peer::faultPeer({"--rtu", "--fault", "silent", "--count", "1", "--skip", c.skip});
        ASSERT_TRUE(line->ready()) << line->error();
        testutil::ScopedEnv port("KOLVDESK_COM1", line->ptyPath().c_str());
        BusLink();
        then([&] {
            OpenPage();
            Commit(IfSearchButton);
            ClosePage();
        });
        run();
        std::vector<int> want;
        for (int a = 1; a <= 32; ++a)
            if (std::count(c.missing.begin(), c.missing.end(), a) == 0) want.push_back(a);
        std::vector<int> got(Devices485, Devices485 + want.size());
        EXPECT_EQ(got, want);
        EXPECT_EQ(Devices485[want.size()], 0);
    }
}

// The port cannot be opened: its error, and the old list stays, on the page and in the file.
TEST_F(BusSearch, PortThatCannotOpenChangesNothing) {
    testutil::TempDir none;
    com1 = std::make_unique<testutil::ScopedEnv>("KOLVDESK_COM1", none.file("no-such-tty").c_str());
    kolv::test::messageLog().clear();
    std::string before;
    BusLink();
    then([&] {
        before = storedIni(IniFileName);
        OpenPage();
        Commit(IfSearchButton);  // the error popup waits for its OK (queued below)
        EXPECT_EQ(storedIni(IniFileName), before);
        EXPECT_TRUE(Ticked(9));
        EXPECT_TRUE(Ticked(30));
        EXPECT_FALSE(ui.ctrlVisible(page, IfSearchAddr));
        EXPECT_TRUE(ui.ctrlVisible(page, IfSearchButton));
        ClosePage();
    });
    ui.answerPanel(PnlError, 4);
    run();
    bool shown = false;
    for (const auto& m : kolv::test::messageLog()) shown |= m.function == "Error" && m.heading == 0 && m.text == 0;
    EXPECT_TRUE(shown) << "Error (0,0)";
    EXPECT_EQ(Devices485[0], 9);
    EXPECT_EQ(Devices485[1], 30);
}

}  // namespace
