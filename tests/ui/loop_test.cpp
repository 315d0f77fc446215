// The event loop: popups, timers, deferred calls, fd watches, waiting.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "runtime/clock.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"

namespace {

struct Log {
    std::vector<std::string> events;
    int ticksA = 0, ticksB = 0;
    int depthA = 0, maxDepthA = 0;
    double nextInterval = -1;
    bool nestedWait = false;
    std::vector<double> tickTimes;
} lg;

int timerA(int panel, int ctrl, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 1;
    ++lg.ticksA;
    lg.tickTimes.push_back(Timer());
    ++lg.depthA;
    lg.maxDepthA = std::max(lg.maxDepthA, lg.depthA);
    if (lg.nextInterval >= 0) SetCtrlAttribute(panel, ctrl, ATTR_INTERVAL, lg.nextInterval);
    if (lg.nestedWait) {
        // A device request that waits by processing events, as over TCP.
        double t0 = Timer();
        while (Timer() - t0 < 5.0) ProcessSystemEvents();
    }
    --lg.depthA;
    return 0;
}

int timerB(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK) ++lg.ticksB;
    return 0;
}

int logCtrl(int, int ctrl, int event, void*, int d1, int) {
    lg.events.push_back("c" + std::to_string(ctrl) + ":" + std::to_string(event) + ":" + std::to_string(d1));
    return 0;
}

void logMenu(int, int item, void*, int) { lg.events.push_back("m" + std::to_string(item)); }

int quitOnClose(int, int event, void*, int, int) {
    if (event == EVENT_CLOSE) QuitUserInterface(7);
    return 0;
}

class Loop : public ::testing::Test {
protected:
    void SetUp() override { lg = Log{}; }
    void TearDown() override { rt::clearCallbackRegistry(); }
    int timer(int panel, CtrlCallbackPtr fn, double interval, bool enabled) {
        int t = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
        InstallCtrlCallback(panel, t, fn, nullptr);
        SetCtrlAttribute(panel, t, ATTR_INTERVAL, interval);
        SetCtrlAttribute(panel, t, ATTR_ENABLED, enabled ? 1 : 0);
        return t;
    }
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

// Guarantee 4: popups stack; user input reaches only the top one, the
// background's menu bar included; timers of other panels keep ticking.
TEST_F(Loop, StackedPopups) {
    int bg = NewPanel(0, "bg", 0, 0, 700, 1000);
    DisplayPanel(bg);
    int mb = LoadMenuBar(bg, "MainPan.uir", 2);
    InstallMenuCallback(mb, 3, logMenu, nullptr);
    int bgButton = NewCtrl(bg, CTRL_COMMAND_BUTTON, "b", 0, 0);
    InstallCtrlCallback(bg, bgButton, logCtrl, nullptr);
    timer(bg, timerB, 1.0, true);

    int a = NewPanel(bg, "a", 0, 0, 100, 100);
    int aOk = NewCtrl(a, CTRL_COMMAND_BUTTON, "ok", 0, 0);
    int b = NewPanel(a, "b", 0, 0, 100, 100);
    NewCtrl(b, CTRL_COMMAND_BUTTON, "ok", 0, 0);
    int bNo = NewCtrl(b, CTRL_COMMAND_BUTTON, "no", 0, 0);
    ASSERT_EQ(InstallPopup(a), 0);
    ASSERT_EQ(InstallPopup(b), 0);
    EXPECT_EQ(ui.popups(), (std::vector<int>{a, b}));
    EXPECT_EQ(GetActivePanel(), b);

    std::vector<rt::test::Result> shutOut;
    ui.then([&] {
        shutOut.push_back(ui.commit(a, aOk));
        shutOut.push_back(ui.chooseMenu(mb, 3));
        shutOut.push_back(ui.commit(bg, bgButton));
        shutOut.push_back(ui.closeBox(bg));
    });
    ui.then([&] { ui.commit(b, bNo); }, [] { return lg.ticksB >= 3; });
    int panel = 0, ctrl = 0;
    EXPECT_EQ(GetUserEvent(1, &panel, &ctrl), EVENT_COMMIT);
    EXPECT_EQ(panel, b);
    EXPECT_EQ(ctrl, bNo);
    EXPECT_GE(lg.ticksB, 3);           // the background's timer ran meanwhile
    EXPECT_TRUE(lg.events.empty());    // nothing reached the background
    ASSERT_EQ(shutOut.size(), 4u);
    for (auto& r : shutOut) EXPECT_FALSE(r.dispatched);

    // RemovePopup(0) removes the top one; input reaches the next.
    ASSERT_EQ(RemovePopup(0), 0);
    EXPECT_EQ(ui.topPopup(), a);
    EXPECT_FALSE(ui.visible(b));
    EXPECT_FALSE(ui.commit(bg, bgButton).dispatched);
    ui.answerPopup(aOk);
    EXPECT_EQ(GetUserEvent(1, &panel, &ctrl), EVENT_COMMIT);
    EXPECT_EQ(panel, a);
    RemovePopup(0);
    EXPECT_TRUE(ui.commit(bg, bgButton).dispatched);
    EXPECT_TRUE(ui.chooseMenu(mb, 3).dispatched);
    EXPECT_EQ(lg.events, (std::vector<std::string>{"c" + std::to_string(bgButton) + ":1:0", "m3"}));
    EXPECT_EQ(RemovePopup(0), UIE_NO_POPUP);
}

// A popup answered from a callback, as the message panels are used.
TEST_F(Loop, PopupWaitInsideACallback) {
    static int answer = -1;
    int bg = NewPanel(0, "bg", 0, 0, 700, 1000);
    DisplayPanel(bg);
    int btn = NewCtrl(bg, CTRL_COMMAND_BUTTON, "send", 0, 0);
    InstallCtrlCallback(bg, btn, +[](int, int, int event, void*, int, int) {
        if (event != EVENT_COMMIT) return 0;
        int h = 0;
        if (LoadLocalizedPanel(GetActivePanel(), "MainPan.uir", 29, "lang/kolvdeu.lwl", &h) < 0) return 0;
        SetPanelAttribute(h, ATTR_POPUP_STYLE, 0);
        InstallPopup(h);
        SetCtrlAttribute(h, 3, ATTR_CTRL_INDEX, 0);
        SetCtrlAttribute(h, 2, ATTR_CTRL_INDEX, 0);
        SetActiveCtrl(h, 4);
        int p = 0, c = 0;
        GetUserEvent(1, &p, &c);
        RemovePopup(0);
        DiscardPanel(h);
        answer = c == 4 ? 1 : 0;
        return 0;
    }, nullptr);
    std::string shownText;
    ui.then([&] { shownText = ui.shown(ui.topPopup(), 2); }, [] { return rt::ui::topPopup() != 0; });
    ui.answerPopup(4);
    answer = -1;
    EXPECT_TRUE(ui.commit(bg, btn).dispatched);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shownText, "Konfiguration zum Gerät senden?");
    EXPECT_EQ(ui.popups().size(), 0u);
    ui.answerPopup(5);
    ui.commit(bg, btn);
    EXPECT_EQ(answer, 0);
}

// Guarantee 5: interval 0 ticks at once; a new interval restarts the countdown;
// ResetTimer restarts it; disabled timers do not tick.
TEST_F(Loop, TimerIntervals) {
    int p = NewPanel(0, "p", 0, 0, 10, 10);
    lg.nextInterval = 2.0;  // the tick handler sets its steady interval
    int t = timer(p, timerA, 0.0, true);
    double t0 = Timer();
    ProcessSystemEvents();
    ASSERT_EQ(lg.ticksA, 1);
    EXPECT_DOUBLE_EQ(lg.tickTimes[0], t0);
    ui.advance(1.9);
    EXPECT_EQ(lg.ticksA, 1);
    ui.advance(0.2);
    EXPECT_EQ(lg.ticksA, 2);
    EXPECT_NEAR(lg.tickTimes[1] - t0, 2.0, 1e-9);
    // Setting the interval restarts the count from now.
    ui.advance(1.5);
    lg.nextInterval = -1;
    SetCtrlAttribute(p, t, ATTR_INTERVAL, 2.0);
    ui.advance(1.9);
    EXPECT_EQ(lg.ticksA, 2);
    ui.advance(0.2);
    EXPECT_EQ(lg.ticksA, 3);
    EXPECT_NEAR(lg.tickTimes[2] - t0, 2.1 + 1.5 + 2.0, 1e-9);
    // ResetTimer too.
    ui.advance(1.0);
    ResetTimer(p, t);
    ui.advance(1.9);
    EXPECT_EQ(lg.ticksA, 3);
    ui.advance(0.2);
    EXPECT_EQ(lg.ticksA, 4);
    // Disabled: no ticks; enabling restarts.
    SetCtrlAttribute(p, t, ATTR_ENABLED, 0);
    ui.advance(10.0);
    EXPECT_EQ(lg.ticksA, 4);
    SetCtrlAttribute(p, t, ATTR_ENABLED, 1);
    ui.advance(1.9);
    EXPECT_EQ(lg.ticksA, 4);
    ui.advance(0.2);
    EXPECT_EQ(lg.ticksA, 5);
    // Steady ticking.
    ui.advance(20.0);
    EXPECT_EQ(lg.ticksA, 15);
}

// Guarantee 5: a timer never re-enters its own callback, even while the
// callback waits with ProcessSystemEvents; other timers tick meanwhile.
TEST_F(Loop, NoReentryDuringANestedWait) {
    int p = NewPanel(0, "p", 0, 0, 10, 10);
    int q = NewPanel(0, "q", 0, 0, 10, 10);
    lg.nestedWait = true;
    timer(p, timerA, 1.0, true);
    timer(q, timerB, 0.5, true);
    ui.advance(12.0);
    EXPECT_EQ(lg.maxDepthA, 1);
    EXPECT_GE(lg.ticksA, 2);
    EXPECT_GE(lg.ticksB, 20);
}

// A tick handler waits for a reply by processing events; meanwhile the user
// closes its window. The handler finds its panel gone and touches nothing.
TEST_F(Loop, PanelDiscardedWhileItsTickHandlerWaits) {
    static int win, closeBtn, afterWait;
    win = NewPanel(0, "meas", 0, 0, 100, 100);
    DisplayPanel(win);
    closeBtn = NewCtrl(win, CTRL_COMMAND_BUTTON, "close", 0, 0);
    int value = NewCtrl(win, CTRL_TEXT_MSG, "", 0, 0);
    static int valueCtrl;
    valueCtrl = value;
    InstallCtrlCallback(win, closeBtn, +[](int panel, int, int event, void*, int, int) {
        if (event == EVENT_COMMIT) DiscardPanel(panel);
        return 0;
    }, nullptr);
    int t = NewCtrl(win, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(win, t, +[](int panel, int, int event, void*, int, int) {
        if (event != EVENT_TIMER_TICK) return 1;
        double t0 = Timer();
        while (Timer() - t0 < 2.0) ProcessSystemEvents();
        int visible = 0;
        afterWait = GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
        if (afterWait >= 0) SetCtrlVal(panel, valueCtrl, "230.0 V");
        return 0;
    }, nullptr);
    SetCtrlAttribute(win, t, ATTR_INTERVAL, 0.0);
    SetCtrlAttribute(win, t, ATTR_ENABLED, 1);
    ui.then([] { rt::ui::Input in; in.panel = win; in.ctrl = closeBtn; rt::ui::postInput(in); });
    afterWait = 0;
    ui.advance(5.0);
    EXPECT_LT(afterWait, 0);
    EXPECT_FALSE(ui.exists(win));
}

TEST_F(Loop, TimersOfDiscardedOrHiddenPanels) {
    int p = NewPanel(0, "p", 0, 0, 10, 10);
    int q = NewPanel(0, "q", 0, 0, 10, 10);
    timer(p, timerA, 1.0, true);
    timer(q, timerB, 1.0, true);
    HidePanel(q);  // hidden panels' timers keep ticking
    ui.advance(2.5);
    EXPECT_EQ(lg.ticksA, 2);
    EXPECT_EQ(lg.ticksB, 2);
    DiscardPanel(p);
    ui.advance(5.0);
    EXPECT_EQ(lg.ticksA, 2);
    EXPECT_EQ(lg.ticksB, 7);
}

// Guarantee 1 and the fd interface: a watcher runs only from the loop.
TEST_F(Loop, WatchFdDeliversFromTheLoopOnly) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    int id = 0;
    id = rt::watchFd(fds[0], [&] {
        EXPECT_TRUE(rt::loopRunning());
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        if (got.size() >= 6) rt::unwatchFd(id);
    });
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    EXPECT_EQ(got, "");  // nothing happens until the loop runs
    ProcessSystemEvents();
    EXPECT_EQ(got, "abc");
    ASSERT_EQ(write(fds[1], "def", 3), 3);
    int panel = NewPanel(0, "p", 0, 0, 1, 1);
    int t = timer(panel, +[](int, int, int ev, void*, int, int) {
        if (ev == EVENT_TIMER_TICK) QuitUserInterface(0);
        return 0;
    }, 5.0, true);
    (void)t;
    RunUserInterface();
    EXPECT_EQ(got, "abcdef");
    ASSERT_EQ(write(fds[1], "ghi", 3), 3);
    ProcessSystemEvents();
    EXPECT_EQ(got, "abcdef");  // unwatched from inside its own callback
    close(fds[0]);
    close(fds[1]);
}

// Guarantee 7: waits block; with a fake clock they cost no real time.
TEST_F(Loop, FakeClockWaitsCostNoRealTime) {
    int p = NewPanel(0, "p", 0, 0, 10, 10);
    InstallPanelCallback(p, quitOnClose, nullptr);
    DisplayPanel(p);
    timer(p, timerB, 60.0, true);
    ui.maxIdle = 2 * 24 * 3600.0;
    ui.then([&] { ui.closeBox(p); }, [] { return lg.ticksB >= 24 * 60; });
    auto t0 = std::chrono::steady_clock::now();
    double f0 = Timer();
    EXPECT_EQ(RunUserInterface(), 7);
    auto real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(Timer() - f0, 24 * 3600.0 - 1);
    EXPECT_LT(real, 2.0);
    // A program-style wait loop ends on the fake clock too.
    double w0 = Timer();
    while (Timer() - w0 < 2.0) ProcessSystemEvents();
    EXPECT_LT(Timer() - w0, 2.1);
}

TEST(LoopRealClock, ProcessSystemEventsDoesNotSpin) {
    rt::test::Driver ui;
    std::clock_t c0 = std::clock();
    auto t0 = std::chrono::steady_clock::now();
    int calls = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(300)) {
        ProcessSystemEvents();
        ++calls;
    }
    double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    EXPECT_LT(cpu, 0.15);       // mostly asleep
    EXPECT_LT(calls, 1000);     // each call waited about 2 ms
}

// A peer's reply on a pipe the loop watches.
struct ReplyPipe {
    ReplyPipe() {
        if (::pipe(fds) != 0) fds[0] = fds[1] = -1;
        id = rt::watchFd(fds[0], [this] {
            char c;
            if (::read(fds[0], &c, 1) == 1) replied = true;
        });
    }
    ~ReplyPipe() {
        rt::unwatchFd(id);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void answer() { (void)!::write(fds[1], "x", 1); }
    int fds[2];
    int id = 0;
    bool replied = false;
};

// A wait for a reply sleeps in the loop until the reply's fd is readable or
// the deadline passes: it looks at its condition only when something woke it
// (a silent peer costs a few passes, not one every few ms).
TEST(LoopRealClock, WaitForAReplySleepsUntilTheFdOrTheDeadline) {
    rt::test::Driver ui;
    ReplyPipe pipe;
    bool& replied = pipe.replied;
    struct Case {
        const char* what;
        int answerAfterMs;   // < 0: the peer stays silent
        bool done;
    };
    for (const Case& k : {Case{"reply after 100 ms", 100, true}, Case{"silent peer", -1, false}}) {
        SCOPED_TRACE(k.what);
        replied = false;
        int looks = 0;
        std::thread peer;
        if (k.answerAfterMs >= 0)
            peer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(k.answerAfterMs));
                pipe.answer();
            });
        auto t0 = std::chrono::steady_clock::now();
        bool done = ProcessSystemEventsUntil(0.4, [&] {
            ++looks;
            return replied;
        });
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (peer.joinable()) peer.join();
        EXPECT_EQ(done, k.done);
        if (k.done) EXPECT_LT(took, 0.35);
        else EXPECT_GE(took, 0.4);
        EXPECT_LT(looks, 12) << "the wait woke up without cause";
    }
}

// A suspended watch (its watcher runs a nested loop) is neither called nor
// waited on, though its fd is readable, so the loop sleeps; resumed, it is
// called again.
TEST(LoopRealClock, ASuspendedWatchIsNeitherCalledNorWaitedOn) {
    rt::test::Driver ui;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int calls = 0;
    const int id = rt::watchFd(fds[0], [&] {
        char c;
        if (::read(fds[0], &c, 1) == 1) ++calls;
    });
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    rt::suspendWatch(id, true);
    const std::clock_t c0 = std::clock();
    rt::runFor(0.2);
    EXPECT_EQ(calls, 0);
    EXPECT_LT(static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC, 0.1) << "the loop spun on the suspended fd";
    rt::suspendWatch(id, false);
    EXPECT_TRUE(rt::runFor(2.0, [&] { return calls == 1; }));
    rt::unwatchFd(id);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A watcher that has read more from its fd than it has handed on (the TCP
// client reads a whole reply at once) says so: it is called again while it
// holds input, though its fd has nothing more, and the loop does not go to
// sleep on the fd meanwhile.
TEST(LoopRealClock, InputAWatcherHoldsIsHandedOnWithoutWaiting) {
    rt::test::Driver ui;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string held, got;
    int spurious = 0;
    const int id = rt::watchFd(
        fds[0],
        [&] {
            if (held.empty()) {
                char buf[16];
                const ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n <= 0) {
                    ++spurious;
                    return;
                }
                held.assign(buf, static_cast<std::size_t>(n));
            }
            got += held[0];   // one byte a call
            held.erase(0, 1);
        },
        [&] { return !held.empty(); });
    ASSERT_EQ(::write(fds[1], "abcd", 4), 4);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(rt::runFor(5.0, [&] { return got.size() == 4; }));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(got, "abcd");
    EXPECT_EQ(spurious, 0);
    rt::unwatchFd(id);
    ::close(fds[0]);
    ::close(fds[1]);
}

// With the fake clock the wait still gives a real peer time to answer: the
// fake time moves in short steps while an fd is watched.
TEST_F(Loop, WaitForAReplyOnTheFakeClockSeesARealPeer) {
    ReplyPipe pipe;
    bool& replied = pipe.replied;
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pipe.answer();
    });
    const double f0 = Timer();
    EXPECT_TRUE(ProcessSystemEventsUntil(5.0, [&] { return replied; }));
    peer.join();
    EXPECT_LT(Timer() - f0, 5.0);
    // Nobody answers: the deadline passes on the fake clock, and no sooner in
    // real time, so a peer slowed by a loaded machine still gets its time.
    replied = false;
    const auto r0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProcessSystemEventsUntil(0.5, [&] { return replied; }));
    EXPECT_GE(Timer() - f0, 0.5);
    EXPECT_GE(std::chrono::steady_clock::now() - r0, std::chrono::milliseconds(500));
}

// A live window polling on its timer costs next to no CPU between ticks.
TEST(LoopRealClock, ALiveWindowSleepsBetweenTicks) {
    rt::test::Driver ui;
    static int ticks;
    ticks = 0;
    int p = NewPanel(0, "live", 0, 0, 10, 10);
    int t = NewCtrl(p, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(p, t, +[](int, int, int event, void*, int, int) {
        if (event == EVENT_TIMER_TICK && ++ticks == 5) QuitUserInterface(0);
        return 0;
    }, nullptr);
    SetCtrlAttribute(p, t, ATTR_INTERVAL, 0.08);
    SetCtrlAttribute(p, t, ATTR_ENABLED, 1);
    std::clock_t c0 = std::clock();
    auto t0 = std::chrono::steady_clock::now();
    RunUserInterface();
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    EXPECT_EQ(ticks, 5);
    EXPECT_GE(real, 0.35);
    EXPECT_LT(cpu, 0.1);
}

TEST_F(Loop, DeferredCallRunsAfterTheDefaultAction) {
    static int seen = -1;
    int p = NewPanel(0, "p", 0, 0, 300, 300);
    DisplayPanel(p);
    int tree = NewCtrl(p, CTRL_TREE, "t", 0, 0);
    for (int i = 0; i < 3; ++i) InsertTreeItem(p, tree, VAL_SIBLING, -1, VAL_LAST, "x", "", nullptr, i);
    SetCtrlIndex(p, tree, 1);
    static int thePanel, theTree;
    thePanel = p;
    theTree = tree;
    InstallCtrlCallback(p, tree, +[](int, int, int event, void*, int key, int) {
        if (event == EVENT_KEYPRESS && key == VAL_DOWN_ARROW_VKEY)
            PostDeferredCall(+[](void*) { GetCtrlIndex(thePanel, theTree, &seen); }, nullptr);
        return 0;
    }, nullptr);
    seen = -1;
    auto r = ui.key(p, tree, VAL_DOWN_ARROW_VKEY);
    EXPECT_FALSE(r.swallowed);
    EXPECT_EQ(seen, 2);
}

TEST_F(Loop, InputToDimmedHiddenOrIndicatorControlsIsDropped) {
    int p = NewPanel(0, "p", 0, 0, 300, 300);
    DisplayPanel(p);
    int n = NewCtrl(p, CTRL_NUMERIC, "n", 0, 0);
    InstallCtrlCallback(p, n, logCtrl, nullptr);
    SetCtrlAttribute(p, n, ATTR_DIMMED, 1);
    EXPECT_TRUE(ui.commit(p, n, 1.0).blocked);
    SetCtrlAttribute(p, n, ATTR_DIMMED, 0);
    SetCtrlAttribute(p, n, ATTR_CTRL_MODE, VAL_INDICATOR);
    EXPECT_TRUE(ui.commit(p, n, 2.0).blocked);
    SetCtrlAttribute(p, n, ATTR_CTRL_MODE, VAL_HOT);
    SetCtrlAttribute(p, n, ATTR_VISIBLE, 0);
    EXPECT_TRUE(ui.commit(p, n, 3.0).blocked);
    SetCtrlAttribute(p, n, ATTR_VISIBLE, 1);
    HidePanel(p);  // a hidden window (or one inside it) gets no input
    EXPECT_TRUE(ui.commit(p, n, 4.0).blocked);
    int child = NewPanel(p, "child", 0, 0, 10, 10);
    DisplayPanel(child);
    int cn = NewCtrl(child, CTRL_NUMERIC, "n", 0, 0);
    InstallCtrlCallback(child, cn, logCtrl, nullptr);
    EXPECT_TRUE(ui.commit(child, cn, 4.0).blocked);
    EXPECT_TRUE(ui.closeBox(child).blocked);
    DisplayPanel(p);
    EXPECT_TRUE(ui.commit(child, cn, 4.0).dispatched);
    lg.events.clear();
    EXPECT_TRUE(lg.events.empty());
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, n), 0.0);
}

TEST_F(Loop, KeysAndClicksCarryTheirData) {
    int p = NewPanel(0, "p", 0, 0, 300, 300);
    DisplayPanel(p);
    int t = NewCtrl(p, CTRL_TABLE, "t", 0, 0);
    InstallCtrlCallback(p, t, +[](int, int, int event, void*, int key, int) {
        lg.events.push_back(std::to_string(event) + ":" + std::to_string(key));
        // Characters are swallowed so the cells cannot be edited.
        return event == EVENT_KEYPRESS && (key & VAL_VKEY_MASK) == 0 ? 1 : 0;
    }, nullptr);
    EXPECT_TRUE(ui.key(p, t, 'a').swallowed);
    EXPECT_FALSE(ui.key(p, t, VAL_ENTER_VKEY).swallowed);
    ui.doubleClick(p, t, 5, 7);
    ui.click(p, t, 5, 7);
    EXPECT_EQ(lg.events, (std::vector<std::string>{"7:97", "7:1280", "4:7", "3:7"}));
}

TEST_F(Loop, PanelEventsAndQuit) {
    int p = NewPanel(0, "p", 0, 0, 300, 300);
    DisplayPanel(p);
    static std::vector<int> ev;
    ev.clear();
    InstallPanelCallback(p, +[](int, int event, void*, int, int) {
        ev.push_back(event);
        if (event == EVENT_CLOSE) QuitUserInterface(3);
        return 0;
    }, nullptr);
    DisplayPanel(p);
    ui.resizePanel(p, 640, 480);
    ui.clickPanel(p, 10, 20);
    ui.key(p, 0, 'x');
    int w = 0;
    GetPanelAttribute(p, ATTR_WIDTH, &w);
    EXPECT_EQ(w, 640);
    ui.then([&] { ui.closeBox(p); });
    EXPECT_EQ(RunUserInterface(), 3);
    EXPECT_EQ(ev, (std::vector<int>{EVENT_PANEL_SIZE, EVENT_LEFT_CLICK, EVENT_KEYPRESS, EVENT_CLOSE}));
}

TEST_F(Loop, DialogsGoThroughTheDriver) {
    ui.answerMessage();
    MessagePopup("Communication error", "Data transmission failure");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, "Data transmission failure");
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
    char path[260] = "unchanged";
    ui.pickFile("/tmp/kolvdesk-new-file.Ko0");
    EXPECT_EQ(FileSelectPopup("", "*.Ko0", "*.Ko0", "Save", VAL_SAVE_BUTTON, 0, 0, 1, 1, path), VAL_NEW_FILE_SELECTED);
    EXPECT_STREQ(path, "/tmp/kolvdesk-new-file.Ko0");
    ui.cancelFile();
    EXPECT_EQ(FileSelectPopup("", "*.Ko0", "*.Ko0", "Open", VAL_LOAD_BUTTON, 0, 0, 1, 0, path), VAL_NO_FILE_SELECTED);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(ui.fileDialogs().size(), 2u);
    EXPECT_EQ(ui.fileDialogs()[1].request.buttonLabel, VAL_LOAD_BUTTON);
    EXPECT_EQ(FileSelectPopup("", "", "", "", 0, 0, 0, 1, 0, path), VAL_NO_FILE_SELECTED);  // unexpected
    EXPECT_EQ(ui.unexpectedDialogs(), 1);
}

// A chosen path that does not fit the caller's buffer is never cut (the cut
// path names another file): the buffer gets "" and the result is an error.
TEST_F(Loop, AFileDialogPathTooLongForTheBufferIsRefusedNotCut) {
    const std::string fits259 = "/tmp/" + std::string(250, 'p') + ".Ko0";
    ASSERT_EQ(fits259.size(), 259u);
    struct Case {
        std::string chosen;
        int result260, result16;
    };
    const Case cases[] = {
        {fits259, VAL_NEW_FILE_SELECTED, UIE_PATH_TOO_LONG},
        {fits259 + "x", UIE_PATH_TOO_LONG, UIE_PATH_TOO_LONG},
        {"/tmp/short.Ko0", VAL_NEW_FILE_SELECTED, VAL_NEW_FILE_SELECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        char big[260] = "old", small[16] = "old";
        ui.pickFile(c.chosen);
        EXPECT_EQ(FileSelectPopup("", "*.Ko0", "*.Ko0", "Save", VAL_SAVE_BUTTON, 0, 0, 1, 1, big), c.result260);
        EXPECT_EQ(std::string(big), c.result260 > 0 ? c.chosen : "");
        ui.pickFile(c.chosen);
        EXPECT_EQ(FileSelectPopup("", "*.Ko0", "*.Ko0", "Save", VAL_SAVE_BUTTON, 0, 0, 1, 1, small), c.result16);
        EXPECT_EQ(std::string(small), c.result16 > 0 ? c.chosen : "");
    }
}

// A commit the callback swallows does not end a wait; stacked message panels
// are answered by their resource id.
TEST_F(Loop, GetUserEventSkipsSwallowedCommits) {
    int err = LoadPanel(0, "MainPan.uir", 7);
    int warn = LoadPanel(err, "MainPan.uir", 29);
    InstallPopup(err);
    InstallPopup(warn);
    InstallCtrlCallback(warn, 5, +[](int, int, int, void*, int, int) { return 1; }, nullptr);
    ui.answerPanel(29, 5);   // swallowed
    ui.answerPanel(29, 4);
    int panel = 0, ctrl = 0;
    EXPECT_EQ(GetUserEvent(1, &panel, &ctrl), EVENT_COMMIT);
    EXPECT_EQ(panel, warn);
    EXPECT_EQ(ctrl, 4);
    RemovePopup(0);
    ui.answerPanel(7, 4);
    EXPECT_EQ(GetUserEvent(1, &panel, &ctrl), EVENT_COMMIT);
    EXPECT_EQ(panel, err);
}

// Enter and Escape that no callback swallows operate a popup's buttons: the
// ones the resource gives the keys, else a popup's only button; Enter on a
// button operates that button. A panel that is no popup keeps its keys.
std::vector<int> gCommits;
int RecordCommit(int, int ctrl, int event, void*, int, int) {
    if (event == EVENT_COMMIT) gCommits.push_back(ctrl);
    return 0;
}

TEST_F(Loop, EnterAndEscapeOperateThePopupsButtons) {
    enum How { Popup, Shown, ButtonDimmed, PanelSwallows };
    struct Case {
        const char* what;
        int resourceId;
        How how;
        int ctrl;   // where the key arrives (0: the panel)
        int key;
        int operated;   // the button committed, 0: none
    } cases[] = {
        {"error: Enter", 7, Popup, 0, VAL_ENTER_VKEY, 4},
        {"error: Escape", 7, Popup, 0, VAL_ESC_VKEY, 4},
        {"version: Enter", 9, Popup, 0, VAL_ENTER_VKEY, 2},
        {"brightness: Escape", 5, Popup, 0, VAL_ESC_VKEY, 3},
        {"warning: Enter is Yes", 29, Popup, 0, VAL_ENTER_VKEY, 4},
        {"warning: Escape is No", 29, Popup, 0, VAL_ESC_VKEY, 5},
        {"logger warning: Escape is Cancel", 15, Popup, 0, VAL_ESC_VKEY, 5},
        {"logger warning: Enter on its box is OK", 15, Popup, 8, VAL_ENTER_VKEY, 4},
        {"password: Enter is OK", 23, Popup, 0, VAL_ENTER_VKEY, 2},
        {"password: Escape is Cancel", 23, Popup, 0, VAL_ESC_VKEY, 3},
        {"warning: Enter on No is No", 29, Popup, 5, VAL_ENTER_VKEY, 5},
        {"warning: Escape on Yes is No", 29, Popup, 4, VAL_ESC_VKEY, 5},
        {"warning: an arrow key operates nothing", 29, Popup, 0, VAL_DOWN_ARROW_VKEY, 0},
        {"error shown as a panel: its only button keeps still", 7, Shown, 0, VAL_ENTER_VKEY, 0},
        {"warning: a dimmed Yes is not operated", 29, ButtonDimmed, 0, VAL_ENTER_VKEY, 0},
        {"error: a key its panel callback swallows", 7, PanelSwallows, 0, VAL_ESC_VKEY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gCommits.clear();
        int h = LoadPanel(0, "MainPan.uir", c.resourceId);
        ASSERT_GT(h, 0);
        for (const auto& ctrl : rt::ui::panel(h)->controls)
            if (ctrl->kind == rt::ui::Kind::CommandButton) InstallCtrlCallback(h, ctrl->id, RecordCommit, nullptr);
        if (c.how == ButtonDimmed) SetCtrlAttribute(h, c.operated ? c.operated : 4, ATTR_DIMMED, 1);
        if (c.how == PanelSwallows)
            InstallPanelCallback(h, +[](int, int event, void*, int, int) { return event == EVENT_KEYPRESS ? 1 : 0; }, nullptr);
        if (c.how == Shown) DisplayPanel(h);
        else InstallPopup(h);
        EXPECT_TRUE(ui.key(h, c.ctrl, c.key).dispatched);
        EXPECT_EQ(gCommits, c.operated ? std::vector<int>{c.operated} : std::vector<int>{});
        if (c.how != Shown) RemovePopup(0);
        DiscardPanel(h);
    }
}

// A watched fd readable at every step (a peer that floods) never lets the
// loop come to a point where it would block: the user's answer to the popup
// the program waits on comes all the same, within about a second.
TEST_F(Loop, AnFdThatStaysReadableCannotHoldOffTheUsersAnswer) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const auto t0 = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    int reads = 0;
    const int id = rt::watchFd(fds[0], [&] {
        char c;
        if (::read(fds[0], &c, 1) == 1) ++reads;
        if (since() < 10.0) EXPECT_EQ(::write(fds[1], "x", 1), 1);  // the flood, for ten seconds
    });
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    const int p = NewPanel(0, "p", 0, 0, 100, 100);
    const int ok = NewCtrl(p, CTRL_COMMAND_BUTTON, "OK", 0, 0);
    InstallPopup(p);
    // The user answers once the flood is on.
    ui.then([&] { ui.commit(p, ok); }, [&] { return reads > 100; });
    int panel = 0, ctrl = 0;
    GetUserEvent(1, &panel, &ctrl);
    const double took = since();
    EXPECT_EQ(ctrl, ok);
    EXPECT_LT(took, 5.0) << "the answer waited for the fd to fall quiet";
    RemovePopup(0);
    DiscardPanel(p);
    rt::unwatchFd(id);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(Loop, AWaitNobodyCanAnswerFailsLoudly) {
    int p = NewPanel(0, "p", 0, 0, 10, 10);
    InstallPopup(p);
    int panel = 0, ctrl = 0;
    EXPECT_THROW(GetUserEvent(1, &panel, &ctrl), rt::test::Stuck);
    EXPECT_EQ(GetUserEvent(0, &panel, &ctrl), EVENT_NONE);
}

}  // namespace
