// The interface page on the serial link types: the time-out, the serial
// settings, the search range, the ticks and the change of link type.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/network/page_fixture.h"
#include "tests/support/settings.h"

using namespace kolv;
using network_test::PageTest;

namespace {

// The time-out as the user types it and the milliseconds it must give.
struct TimeoutCase {
    double seconds;
    int ms;
};
// A fraction of a millisecond is dropped, not rounded: 0.2999 s gives 299. The drop must not cost
// a typed 0.29 s a count, although its single-precision value lies just below, so 290 is expected
// there. The result does not fall under 1 ms: 0.0001 s gives 1.
const TimeoutCase kTimeouts[] = {
    {0.25, 250}, {0.2999, 299}, {0.29, 290}, {0.7, 700}, {1.005, 1005}, {65.535, 65535}, {0.0001, 1}, {0.001, 1},
};

TEST_F(PageTest, TimeOutIsTheTypedValueInWholeMilliseconds) {
    // StartWith sets up the settings and then() only queues the step. The step runs inside run(),
    // so the check on the saved file has to come after run().
    kolv::test::StartWith({.link = LinkRS232});
    then([&] {
        OpenPage();
        for (const auto& c : kTimeouts) {
            Commit(IfTimeout, c.seconds);
            EXPECT_EQ(RecTimeout, c.ms) << c.seconds << " s";
        }
        ClosePage();
    });
    run();
    // The last case, 0.001 s, is what the page still holds when it closes, so the file gets 1.
    EXPECT_EQ(IniValue(IniFileName, "Timeout"), "1");
}

// Every whole millisecond the control can hold comes back as itself, although
// most of them have no exact single-precision value (0.29 s is 0.28999999 s).
TEST(TimeoutMs, EveryWholeMillisecondIsExact) {
    int wrong = 0, first = 0;
    for (int ms = 1; ms <= 65535; ++ms) {
        // Dividing in double and narrowing once gives the float nearest to ms / 1000, which may
        // lie slightly below the true value; a plain cut after multiplying back could then lose a
        // millisecond.
        const float seconds = static_cast<float>(ms / 1000.0);
        // wrong++ is evaluated on a mismatch only, and its old value is 0 just for the first one,
        // so first keeps the lowest failing millisecond while the count goes on.
        if (TimeoutMs(seconds) != ms && !wrong++) first = ms;
    }
    EXPECT_EQ(wrong, 0) << "first wrong: " << first << " ms";
    // Zero, a negative value and NaN all end at the lower bound of 1 ms.
    EXPECT_EQ(TimeoutMs(0.0f), 1);
    EXPECT_EQ(TimeoutMs(-1.0f), 1);
    EXPECT_EQ(TimeoutMs(std::nanf("")), 1);
}

TEST_F(PageTest, PageShowsTheSettingsAndTheSerialCallbacksOnlySetThem) {
    kolv::test::StartWith({.link = LinkRS485,
                           .port = 3,
                           .baud = 1,
                           .parity = 2,
                           .rtsFlow = 1,
                           .autoClose = 0,
                           .timeout = 1500,
                           .busDevices = {2, 247}});
    then([&] {
        Last_Device = 247;  // the range of an earlier search in this run: no setting
        OpenPage();
        EXPECT_EQ(ui.intVal(page, IfCommType), LinkRS485);
        // CommPort counts from 1 and the ring from 0, so port 3 is entry 2.
        EXPECT_EQ(ui.intVal(page, IfCommPort), 2);
        EXPECT_EQ(ui.intVal(page, IfBaudrate), 1);
        EXPECT_EQ(ui.intVal(page, IfParity), 2);
        EXPECT_EQ(ui.intVal(page, IfAutoClose), 0);
        EXPECT_EQ(ui.intVal(page, IfRTSFlow), 1);
        EXPECT_NEAR(ui.doubleVal(page, IfTimeout), 1.5, 1e-6);
        EXPECT_EQ(ui.intVal(page, IfRange32), 0);
        EXPECT_EQ(ui.intVal(page, IfRange247), 1);
        // Each address is compared with the expected list, so a box ticked by mistake fails just
        // like a missing tick.
        for (int a = 1; a <= MaxBusDevices; ++a) EXPECT_EQ(Ticked(a), a == 2 || a == 247) << a;

        // The whole text is kept, so a write to any key by one of the callbacks below shows up,
        // not only a write to the keys read after run().
        const std::string before = storedIni(IniFileName);
        Commit(IfCommPort, 0);  // the first entry is COM1
        Commit(IfBaudrate, 4);
        Commit(IfParity, 3);
        Commit(IfAutoClose, 1);
        Commit(IfRTSFlow, 0);
        EXPECT_EQ(CommPort, 1);
        EXPECT_EQ(Baudrate, 4);
        EXPECT_EQ(Parity, 3);
        EXPECT_EQ(AutoPortClose, 1);
        EXPECT_EQ(RTSFlow, 0);
        EXPECT_EQ(storedIni(IniFileName), before) << "nothing is written before the page closes";
        ClosePage();
    });
    run();
    EXPECT_EQ(IniValue(IniFileName, "COMPort"), "1");
    EXPECT_EQ(IniValue(IniFileName, "Baudrate"), "4");
    EXPECT_EQ(IniValue(IniFileName, "Parity"), "3");
    EXPECT_EQ(IniValue(IniFileName, "RTSFlow"), "0");
}

// Commit of one radio of the range pair and the range it selects.
struct RangeCase {
    int ctrl;
    int value;
    int lastDevice;
};
// Clearing one radio counts as choosing the other: IfRange32 committed with 0 selects 247.
const RangeCase kRanges[] = {
    {IfRange32, 1, 32}, {IfRange32, 0, 247}, {IfRange247, 1, 247}, {IfRange247, 0, 32},
};

TEST_F(PageTest, RangePairSelectsTheSearchRangeAndStaysExclusive) {
    kolv::test::StartWith({.link = LinkRS485});
    then([&] {
        OpenPage();
        for (const auto& c : kRanges) {
            Last_Device = c.lastDevice == 32 ? 247 : 32;  // start from the other range
            Commit(c.ctrl, c.value);
            EXPECT_EQ(Last_Device, c.lastDevice) << c.ctrl << " = " << c.value;
            EXPECT_EQ(ui.intVal(page, IfRange32), c.lastDevice == 32 ? 1 : 0);
            EXPECT_EQ(ui.intVal(page, IfRange247), c.lastDevice == 32 ? 0 : 1);
        }
        ClosePage();
    });
    run();
}

TEST_F(PageTest, TicksBecomeTheBusListAndTheFirstTheAddressOnClose) {
    kolv::test::StartWith({.link = LinkRS485, .address = 9, .busDevices = {9}});
    then([&] {
        OpenPage();
        // A box's control id is its bus address plus IfAddrBoxOffset. 200 is ticked before 3, yet
        // the list must come out as 3, 200: address order, not click order.
        Commit(9 + IfAddrBoxOffset, 0);
        Commit(200 + IfAddrBoxOffset, 1);
        Commit(3 + IfAddrBoxOffset, 1);
        EXPECT_EQ(DeviceAddr, 9) << "ticks count when the page closes";
        ClosePage();
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(ui.topPopup(), 0);
    });
    run();
    EXPECT_EQ(Devices485[0], 3);
    EXPECT_EQ(Devices485[1], 200);
    // Unused entries must be 0; the unticked address 9 leaves nothing behind.
    for (int i = 2; i < MaxBusDevices; ++i) EXPECT_EQ(Devices485[i], 0) << i;
    EXPECT_EQ(DeviceAddr, 3);
    EXPECT_EQ(IniValue(IniFileName, "DevAddr"), "3");
    // The numbered keys count from 1, so DevAddr1 holds Devices485[0].
    EXPECT_EQ(IniValue(IniFileName, "DevAddr1"), "3");
    EXPECT_EQ(IniValue(IniFileName, "DevAddr2"), "200");
    EXPECT_EQ(IniValue(IniFileName, "DevAddr3"), "0");
}

TEST_F(PageTest, NoTickKeepsTheAddressAndEmptiesTheList) {
    kolv::test::StartWith({.link = LinkRS485, .address = 12, .busDevices = {12}});
    then([&] {
        OpenPage();
        Commit(12 + IfAddrBoxOffset, 0);
        ClosePage();
    });
    run();
    EXPECT_EQ(Devices485[0], 0);
    // Without a tick there is no first device to take over, so the address stays 12 although the
    // list no longer holds it.
    EXPECT_EQ(DeviceAddr, 12);
}

TEST_F(PageTest, LeavingRS485KeepsItsTicksAndTheSameTypeChangesNothing) {
    kolv::test::StartWith({.link = LinkRS485});
    then([&] {
        OpenPage();
        Commit(7 + IfAddrBoxOffset, 1);
        Commit(40 + IfAddrBoxOffset, 1);
        Commit(IfCommType, LinkRS485);
        EXPECT_EQ(Devices485[0], 0) << "the same type takes nothing";
        EXPECT_TRUE(ui.ctrlVisible(page, 7 + IfAddrBoxOffset));

        // Changing away from RS-485 takes the ticks over as a close would: 7 and 40 go to the list
        // and the lower one becomes the address.
        Commit(IfCommType, LinkRS232);
        EXPECT_EQ(CommType, LinkRS232);
        EXPECT_EQ(Devices485[0], 7);
        EXPECT_EQ(Devices485[1], 40);
        EXPECT_EQ(DeviceAddr, 7);
        EXPECT_FALSE(ui.ctrlVisible(page, 7 + IfAddrBoxOffset));
        EXPECT_FALSE(ui.ctrlVisible(page, IfBaudrate));
        EXPECT_TRUE(ui.ctrlVisible(page, IfCommPort));

        Commit(IfCommType, LinkRS485);  // back: the list is shown again
        EXPECT_TRUE(Ticked(7));
        EXPECT_TRUE(Ticked(40));
        ClosePage();
    });
    run();
    EXPECT_EQ(IniValue(IniFileName, "COMType"), "1");
}

TEST_F(PageTest, OpeningThePageClosesTheSerialPort) {
    kolv::test::StartWith({.link = LinkRS232});
    then([&] {
        CommPortOpen = 1;  // stands for a port a command left open (AutoClose off): no real port here
        OpenPage();
        // Tested before ClosePage, so it is the opening that must have closed the port.
        EXPECT_EQ(CommPortOpen, 0);
        ClosePage();
    });
    run();
}

}  // namespace
