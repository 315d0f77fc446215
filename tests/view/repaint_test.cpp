// Changes are painted together: a change marks its control, the view paints
// what changed when the loop next runs and before every call that blocks
// without events; a discarded panel's widgets are gone when DiscardPanel
// returns.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>

#include "runtime/clock.h"
#include "support.h"

namespace {

using viewtest::PaintCounter;
using viewtest::ViewTest;

// A real clock whose sleep first lets the test look at the screen.
class ProbeClock : public rt::SystemClock {
public:
    std::function<void()> onSleep;
    void sleepFor(double seconds) override {
        if (onSleep) onSleep();
        rt::SystemClock::sleepFor(seconds);
    }
};

// The colour on the screen (as the platform shows it) at the middle of w.
QRgb shownColour(QWidget* w) {
    QWidget* win = w->window();
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(win->winId()).toImage();
    QPoint mid = w->mapTo(win, w->rect().center());
    return shot.isNull() ? 0 : shot.pixel(mid);
}

class Repaint : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        panel = NewPanel(0, "Repaint", 60, 60, 200, 300);
        msg = NewCtrl(panel, CTRL_TEXT_MSG, "", 40, 20);
        SetCtrlAttribute(panel, msg, ATTR_WIDTH, 120);
        SetCtrlAttribute(panel, msg, ATTR_HEIGHT, 40);
        SetCtrlAttribute(panel, msg, ATTR_TEXT_BGCOLOR, VAL_WHITE);
        num = NewCtrl(panel, CTRL_NUMERIC, "Value", 120, 20);
        DisplayPanel(panel);
        ProcessSystemEvents();
    }
    void TearDown() override {
        rt::setClock(nullptr);
        ViewTest::TearDown();
    }
    int panel = 0, msg = 0, num = 0;
};

// What the program changed right before a Delay is on the screen during the
// Delay, though no event is processed then.
TEST_F(Repaint, ChangeBeforeADelayIsOnTheScreenDuringIt) {
    QWidget* w = rt::qt::controlWidget(panel, msg);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(shownColour(w), qRgb(255, 255, 255));
    ProbeClock clock;
    QRgb during = 0;
    QString text;
    clock.onSleep = [&] {
        during = shownColour(w);
        text = static_cast<QLabel*>(w)->text();
    };
    rt::setClock(&clock);
    SetCtrlAttribute(panel, msg, ATTR_TEXT_BGCOLOR, VAL_RED);
    SetCtrlVal(panel, msg, "230.1 V");
    Delay(0.01);
    EXPECT_EQ(during, qRgb(255, 0, 0));
    EXPECT_EQ(text, "230.1 V");
}

// A thousand changes and one return to the loop: the control is painted once
// (at most once more for every 40 ms the changes took), and shows the last.
TEST_F(Repaint, ManyChangesAndOneReturnToTheLoopPaintOnce) {
    QWidget* w = rt::qt::controlWidget(panel, num);
    ASSERT_NE(w, nullptr);
    PaintCounter counter(w);
    QElapsedTimer took;
    took.start();
    for (int i = 1; i <= 1000; ++i) {
        SetCtrlVal(panel, num, i);
        SetCtrlAttribute(panel, num, ATTR_TEXT_COLOR, i % 2 ? VAL_RED : VAL_BLUE);
    }
    const qint64 ms = took.elapsed();
    ProcessSystemEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 1 + ms / 40) << "changes took " << ms << " ms";
    EXPECT_EQ(static_cast<QAbstractSpinBox*>(w)->text(), "1000.00");
    // Nothing changed: the loop paints nothing more.
    const int before = counter.paints;
    ProcessSystemEvents();
    EXPECT_EQ(counter.paints, before);
}

// A run of short reply waits (a logger read: hundreds of requests) paints
// what changed at most every 40 ms, not at every wait; what changed last is
// on the screen within that while the wait goes on.
TEST_F(Repaint, ReplyWaitsPaintAtMostEvery40Ms) {
    QWidget* w = rt::qt::controlWidget(panel, num);
    ASSERT_NE(w, nullptr);
    PaintCounter counter(w);
    QElapsedTimer took;
    took.start();
    for (int i = 1; i <= 100; ++i) {
        SetCtrlVal(panel, num, i);
        ProcessSystemEventsUntil(0.002, nullptr);
    }
    const qint64 ms = took.elapsed();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2 + ms / 40) << "100 waits took " << ms << " ms";
    ProcessSystemEventsUntil(0.1, nullptr);
    EXPECT_EQ(static_cast<QAbstractSpinBox*>(w)->text(), "100.00");
}

// The window of a top-level panel, found without a flush (which would paint it).
QWidget* windowTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title) return w;
    return nullptr;
}

// A window that appears is painted once, with what the program put in it
// before it returned to the loop (a child panel, a menu bar, values), not
// once for the window and again for each thing added to it.
TEST_F(Repaint, AWindowThatAppearsIsPaintedOnceWithWhatWasBuiltInIt) {
    int h = NewPanel(0, "Appears", 80, 80, 300, 400);
    SetPanelAttribute(h, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
    DisplayPanel(h);
    QWidget* win = windowTitled("Appears");
    ASSERT_NE(win, nullptr);
    PaintCounter counter(win);
    int child = NewPanel(h, "Inside", 40, 10, 200, 300);
    int msgs[20];
    for (int i = 0; i < 20; ++i) msgs[i] = NewCtrl(child, CTRL_TEXT_MSG, "", 10 + 8 * i, 10);
    DisplayPanel(child);
    for (int i = 0; i < 20; ++i) SetCtrlVal(child, msgs[i], "230.1 V");
    EXPECT_EQ(counter.paints, 0) << "painted before the program returned to the loop";
    ProcessSystemEvents();
    ProcessSystemEventsUntil(0.05, nullptr);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(static_cast<QLabel*>(rt::qt::controlWidget(child, msgs[19]))->text(), "230.1 V");
}

// A window shown right before a Delay (the splash at start-up) is on the
// screen during the Delay, though no event is processed then.
TEST_F(Repaint, AWindowShownBeforeADelayIsOnTheScreenDuringIt) {
    int h = NewPanel(0, "Splash", 120, 120, 100, 200);
    int msg = NewCtrl(h, CTRL_TEXT_MSG, "", 20, 20);
    SetCtrlAttribute(h, msg, ATTR_WIDTH, 120);
    SetCtrlAttribute(h, msg, ATTR_HEIGHT, 40);
    SetCtrlAttribute(h, msg, ATTR_TEXT_BGCOLOR, VAL_RED);
    DisplayPanel(h);
    QWidget* win = windowTitled("Splash");
    ASSERT_NE(win, nullptr);
    QRgb during = 0;
    ProbeClock clock;
    clock.onSleep = [&] {
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(win->winId()).toImage();
        during = shot.isNull() ? 0 : shot.pixel(20 + 60, 20 + 20);
    };
    rt::setClock(&clock);
    Delay(0.01);
    EXPECT_EQ(during, qRgb(255, 0, 0));
}

// A window built before it is shown (the start-up builds its main window
// behind the splash): a flush draws it off the screen and leaves it unmapped;
// shown, it appears with what was built in it, painted once.
TEST_F(Repaint, AWindowBuiltHiddenStaysOffTheScreenUntilShownThenShowsWhatWasBuilt) {
    int h = NewPanel(0, "Behind", 80, 80, 300, 400);
    SetPanelAttribute(h, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
    int child = NewPanel(h, "Inside", 40, 10, 200, 300);
    int msg = NewCtrl(child, CTRL_TEXT_MSG, "", 20, 20);
    SetCtrlAttribute(child, msg, ATTR_WIDTH, 120);
    SetCtrlAttribute(child, msg, ATTR_HEIGHT, 40);
    SetCtrlAttribute(child, msg, ATTR_TEXT_BGCOLOR, VAL_RED);
    SetCtrlVal(child, msg, "230.1 V");
    DisplayPanel(child);
    ProcessDrawEvents();
    QWidget* win = windowTitled("Behind");
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(win->isVisible());
    ASSERT_NE(win->windowHandle(), nullptr) << "not made ready while hidden";
    EXPECT_FALSE(win->windowHandle()->isVisible()) << "mapped before it was shown";
    EXPECT_FALSE(win->windowHandle()->isExposed());
    QWidget* w = rt::qt::controlWidget(child, msg);
    ASSERT_NE(w, nullptr);
    PaintCounter counter(w);
    ProcessSystemEvents();
    EXPECT_EQ(counter.paints, 0) << "painted again while hidden";
    DisplayPanel(h);
    ProcessSystemEvents();
    ASSERT_TRUE(win->isVisible());
    EXPECT_TRUE(win->isMaximized());
    EXPECT_EQ(shownColour(w), qRgb(255, 0, 0));
    EXPECT_EQ(static_cast<QLabel*>(w)->text(), "230.1 V");
    EXPECT_EQ(counter.paints, 1);
}

// ProcessDrawEvents puts what changed on the screen and takes no input: a
// click waiting in the queue runs no callback.
int gClicked = 0;
int CountClick(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++gClicked;
    return 0;
}

TEST_F(Repaint, ProcessDrawEventsPaintsAndRunsNoCallback) {
    QWidget* w = rt::qt::controlWidget(panel, msg);
    ASSERT_NE(w, nullptr);
    int btn = NewCtrl(panel, CTRL_COMMAND_BUTTON, "Go", 120, 160);
    InstallCtrlCallback(panel, btn, CountClick, nullptr);
    gClicked = 0;
    rt::ui::Input in;
    in.type = rt::ui::Input::Commit;
    in.panel = panel;
    in.ctrl = btn;
    rt::ui::postInput(in);
    SetCtrlAttribute(panel, msg, ATTR_TEXT_BGCOLOR, VAL_RED);
    ProcessDrawEvents();
    EXPECT_EQ(shownColour(w), qRgb(255, 0, 0));
    EXPECT_EQ(gClicked, 0) << "a callback ran";
    ProcessSystemEvents();
    EXPECT_EQ(gClicked, 1) << "the click was lost";
}

// DiscardPanel frees the panel's widgets at once (no Qt loop has to run),
// also when a callback discards its own panel.
int gDiscarded = 0;
int DiscardOwnPanel(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        DiscardPanel(panel);
        ++gDiscarded;
    }
    return 0;
}

TEST_F(Repaint, DiscardedPanelLeavesNoWidgetBehind) {
    const int widgets = QApplication::allWidgets().size();
    for (int round = 0; round < 3; ++round) {
        int h = NewPanel(0, "Gone", 80, 80, 200, 300);
        int child = NewPanel(h, "Child", 10, 10, 100, 100);
        NewCtrl(child, CTRL_STRING, "Name", 30, 10);
        int ring = NewCtrl(h, CTRL_RING, "Range", 120, 10);
        InsertListItem(h, ring, -1, "100 V", 100);
        NewCtrl(h, CTRL_TABLE, "Table", 160, 10);
        DisplayPanel(child);
        DisplayPanel(h);
        QPointer<QWidget> pw = rt::qt::panelWidget(h);
        ASSERT_FALSE(pw.isNull());
        DiscardPanel(h);
        EXPECT_TRUE(pw.isNull());
        EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "round " << round;
    }
    gDiscarded = 0;
    int h = NewPanel(0, "Self", 80, 80, 200, 300);
    int btn = NewCtrl(h, CTRL_COMMAND_BUTTON, "Close", 20, 20);
    InstallCtrlCallback(h, btn, DiscardOwnPanel, nullptr);
    DisplayPanel(h);
    rt::ui::Input in;
    in.type = rt::ui::Input::Commit;
    in.panel = h;
    in.ctrl = btn;
    rt::ui::postInput(in);
    ProcessSystemEvents();
    EXPECT_EQ(gDiscarded, 1);
    EXPECT_EQ(rt::qt::panelWidget(h), nullptr);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
}

}  // namespace
