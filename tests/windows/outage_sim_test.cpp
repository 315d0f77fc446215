// Every window with a refresh timer behind a simulated gateway that goes
// away while the window polls: the connect error comes once per outage, the
// refreshes go on quietly, the values come back with the gateway, and the
// close button ends the window at any time, also while a refresh waits for
// its connect.

#include <gtest/gtest.h>


#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "app/PanelIds.h"
#include "app/Shell.h"
#include "app/WindowCmds.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "logger/LoggerFile.h"
#include "logger/LoggerWindow.h"
#include "measure/Harmonic.h"
#include "measure/MeanVal.h"
#include "measure/MeasDisp.h"
#include "measure/Meters.h"
#include "measure/MinMax.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/loop.h"
#include "tests/support/listeners.h"
#include "tests/support/peer.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/tcp_hosts.h"
#include "tests/support/messages.h"

using namespace kolv;

namespace {

constexpr int ErrorOk = 4;  // OK button of the error panel

// One window: how the user opens it, its handle, its refresh timer, how the
// user closes it.
struct LiveWindow {
    const char* name;
    void (*open)(int, int, void*, int);
    int menuItem;
    int* handle;
    int timer;
    std::function<void(rt::test::Driver&, int panel)> close;
};

void PrintTo(const LiveWindow& w, std::ostream* os) { *os << w.name; }

std::function<void(rt::test::Driver&, int)> button(int control) {
    return [control](rt::test::Driver& ui, int panel) { ui.commit(panel, control); };
}

const std::vector<LiveWindow>& windows() {
    static const std::vector<LiveWindow> w = {
        {"measurements", CmMeasDisplay, 16, &measdisp, MEAS_TIMER, button(MEAS_CLOSE)},
        {"minmax", CmMinMaxDisplay, 17, &minmaxdisp, MM_TIMER, button(MM_CLOSE)},
        {"meters", CmMetersDisplay, 19, &meterdisp, MTR_TIMER, button(MTR_CLOSE)},
        {"meanvalues", CmMeanValueDisplay, 18, &meandisp, MEANX_TIMER, button(67)},
        {"harmonics", CmHarmonicsDisp, 0, &harmonics, HARM_TIMER, button(2)},
        {"logger", CmLoggerAcquisition, MenuLoggerWithDevice, &logdisp, LogStatusTimer,
         [](rt::test::Driver&, int) { CmCloseLogDisplay(0, 0, nullptr, 0); }},
    };
    return w;
}

class Outage : public kolv::test::ShellTest, public ::testing::WithParamInterface<LiveWindow> {
protected:
    std::unique_ptr<kolv::test::Peer> sim;
    int port = 0;

    void SetUp() override {
        ShellTest::SetUp();
        Start("0");
        ASSERT_TRUE(sim->ready()) << sim->error();
        ASSERT_TRUE(sim->setRegister(1, 540, 0x0400));  // the device logger logs
        port = sim->port();
        kolv::test::StartWith(kolv::test::ThroughGateway({.timeout = 500}, sim->host(), port, 1));
    }
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        TCPPort = DefaultTCPPort;
        ShellTest::TearDown();
    }
    void Start(const std::string& onPort) {
        sim = kolv::test::Peer::simulator({"--tcp", onPort, "--unit", "1:extended", "--network", "4"});
    }

    // The window opened by its command, its first refresh done.
    int Open(const LiveWindow& w) {
        w.open(0, w.menuItem, nullptr, 0);
        ui.advance(0.5);
        return *w.handle;
    }
    double Interval(int panel, int timer) {
        double s = 0.0;
        GetCtrlAttribute(panel, timer, ATTR_INTERVAL, &s);
        return s;
    }
    int ConnectErrors() {
        int n = 0;
        for (const kolv::test::MessageCall& m : kolv::test::messageLog())
            if (m.function == "Error" && m.heading == 8 && m.text == 11) ++n;
        return n;
    }
    int ErrorsShown() {
        int n = 0;
        for (const kolv::test::MessageCall& m : kolv::test::messageLog())
            if (m.function == "Error") ++n;
        return n;
    }
};

TEST_P(Outage, OneMessagePerOutageQuietRefreshesAndTheValuesComeBack) {
    const LiveWindow& w = GetParam();
    const int p = Open(w);
    ASSERT_GT(p, 0);
    ASSERT_TRUE(ui.exists(p));
    const double interval = Interval(p, w.timer);
    ASSERT_GT(interval, 0.0);
    kolv::test::messageLog().clear();

    sim->stop();
    ui.answerPanel(PnlError, ErrorOk);  // the one message of this outage
    ui.advance(4 * interval + 1.0);
    EXPECT_EQ(ConnectErrors(), 1);
    EXPECT_EQ(ErrorsShown(), 1);
    EXPECT_EQ(ui.topPopup(), 0);
    EXPECT_TRUE(ui.exists(p));
    if (w.handle == &measdisp) {
        EXPECT_EQ(ui.text(p, 27), "----");
        EXPECT_EQ(ui.intAttr(p, 27, ATTR_TEXT_COLOR), VAL_RED);
    }

    // The gateway back on its port: the next refreshes read again.
    Start(std::to_string(port));
    ASSERT_TRUE(sim->ready()) << sim->error();
    ASSERT_TRUE(sim->setFloat(1, 102, 231.26f));  // U1N
    ui.advance(2 * interval + 1.0);
    EXPECT_EQ(ErrorsShown(), 1);
    if (w.handle == &measdisp) {
        EXPECT_EQ(ui.text(p, 27), "231.3");
        EXPECT_EQ(ui.intAttr(p, 27, ATTR_TEXT_COLOR), VAL_BLACK);
    }
    int answered = 0;
    for (const auto& r : sim->requests())
        if (r.reply == "ok") ++answered;
    EXPECT_GE(answered, 1);

    // A new outage after a good read has its own message.
    sim->stop();
    ui.answerPanel(PnlError, ErrorOk);
    ui.advance(3 * interval + 1.0);
    EXPECT_EQ(ConnectErrors(), 2);
    EXPECT_EQ(ErrorsShown(), 2);

    w.close(ui, p);
    ui.advance(0.1);
    EXPECT_FALSE(ui.exists(p));
    EXPECT_EQ(ErrorsShown(), 2);
}

INSTANTIATE_TEST_SUITE_P(Windows, Outage, ::testing::ValuesIn(windows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The gateway moved to an address whose connect hangs; the user closes the
// window (button or close box) while the refresh waits for that connect.
class CloseDuringConnect : public Outage {
protected:
    // The window open, its connection closed and the gateway's port one
    // whose connect hangs: the next refresh waits for that connect.
    int OpenAndStall(const LiveWindow& w) {
        const int p = Open(w);
        EXPECT_TRUE(ui.exists(p));
        CloseTCPConnection(AllTCPSlots);
        TCPPort = stalled.port;
        kolv::test::messageLog().clear();
        return p;
    }
    kolv::test::StalledListener stalled;
};

TEST_P(CloseDuringConnect, TheButtonEndsTheWindowAtOnceAndNothingIsShown) {
    const LiveWindow& w = GetParam();
    const int p = OpenAndStall(w);

    double closedAt = -1.0;
    ui.then(
        [&] {
            closedAt = Timer();
            w.close(ui, p);
        },
        [] { return RequestPending(); });
    ui.advance(Interval(p, w.timer) + 0.5);
    ASSERT_GE(closedAt, 0.0) << "no refresh waited for its connect";
    EXPECT_FALSE(ui.exists(p));
    EXPECT_EQ(ui.topPopup(), 0);
    EXPECT_FALSE(RequestPending());
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(TCP_Connection[0], 0);
    ui.advance(10.0);
    EXPECT_TRUE(kolv::test::messageLog().empty());
    EXPECT_EQ(rt::tcpOpenConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, CloseDuringConnect, ::testing::ValuesIn(windows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseDuringConnect, TheCloseBoxEndsTheProgramWithoutWaitingForTheConnect) {
    const LiveWindow& w = windows()[0];
    const int p = OpenAndStall(w);

    double closedAt = -1.0, endedAt = -1.0;
    ui.then(
        [&] {
            closedAt = Timer();
            ui.closeBox(p);
        },
        [] { return RequestPending(); });
    ui.then([&] { endedAt = Timer(); }, [] { return !RequestPending(); });
    ui.advance(Interval(p, w.timer) + 0.5);
    ASSERT_GE(closedAt, 0.0);
    EXPECT_TRUE(rt::quitRequested());
    EXPECT_GE(endedAt, closedAt);
    EXPECT_LT(endedAt - closedAt, 0.5);  // not the 5 s of the connect time-out
    EXPECT_TRUE(kolv::test::messageLog().empty());
}

}  // namespace
