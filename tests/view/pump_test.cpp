// The loop waits in Qt's event loop: user input, readable fds and timers wake it.

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <chrono>

#include "support.h"

namespace {

using Clock = std::chrono::steady_clock;

int gCommits = 0, gTicks = 0;
int OnCommit(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++gCommits;
    return 0;
}
int OnTick(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK) ++gTicks;
    return 0;
}

class Pump : public viewtest::ViewTest {};

TEST_F(Pump, ClickDuringTheWaitRunsItsCallbackAtOnce) {
    gCommits = 0;
    int h = NewPanel(0, "Wait", 50, 50, 100, 200);
    int btn = NewCtrl(h, CTRL_COMMAND_BUTTON, "OK", 20, 20);
    InstallCtrlCallback(h, btn, OnCommit, nullptr);
    DisplayPanel(h);
    auto* b = qobject_cast<QPushButton*>(rt::qt::controlWidget(h, btn));
    QTimer::singleShot(50, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    auto t0 = Clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [] { return gCommits > 0; }));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(gCommits, 1);
}

TEST_F(Pump, ReadableFdAndTimersWakeTheLoop) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int reads = 0;
    int id = rt::watchFd(fds[0], [&] {
        char c;
        if (::read(fds[0], &c, 1) == 1) ++reads;
    });
    QTimer::singleShot(50, [w = fds[1]] { (void)!::write(w, "x", 1); });
    auto t0 = Clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [&] { return reads > 0; }));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    rt::unwatchFd(id);
    ::close(fds[0]);
    ::close(fds[1]);

    // A timer control ticks while the loop waits in Qt.
    gTicks = 0;
    int h = NewPanel(0, "Timer", 50, 50, 100, 200);
    int tm = NewCtrl(h, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(h, tm, OnTick, nullptr);
    SetCtrlAttribute(h, tm, ATTR_INTERVAL, 0.05);
    SetCtrlAttribute(h, tm, ATTR_ENABLED, 1);
    t0 = Clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [] { return gTicks >= 3; }));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
}

}  // namespace
