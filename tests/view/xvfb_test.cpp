// Under Xvfb (ctest view_xvfb_screenshot): a screenshot of a shown panel
// taken from the X server is not blank.

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "runtime/ui/resources.h"
#include "runtime/clock.h"
#include "support.h"

namespace {

class Xvfb : public viewtest::ViewTest {
protected:
    void SetUp() override {
        if (!std::getenv("KOLVDESK_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run (ctest view_xvfb_screenshot)";
        ViewTest::SetUp();
    }
};

TEST_F(Xvfb, ScreenshotOfAPanelIsNotBlank) {
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    int h = LoadPanel(0, "MainPan.uir", 1);   // the about box: texts only
    ASSERT_GT(h, 0) << rt::lastResourceError();
    ASSERT_EQ(DisplayPanel(h), 0);
    QWidget* w = rt::qt::panelWidget(h);
    ASSERT_NE(w, nullptr);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    QImage shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString(KOLV_BINARY_DIR) + "/tests/view/xvfb-panel.png");
    std::set<QRgb> seen;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) seen.insert(shot.pixel(x, y));
    EXPECT_GT(seen.size(), 3u) << "the screenshot is blank";

    // A value set by code is on the X server's screen while the program
    // blocks next (a Delay, as before a blocking serial exchange), though no
    // event is processed in between.
    int busy = NewPanel(0, "Please wait", 300, 300, 80, 300);
    int msg = NewCtrl(busy, CTRL_TEXT_MSG, "", 20, 20);
    SetCtrlAttribute(busy, msg, ATTR_WIDTH, 260);
    DisplayPanel(busy);
    QWidget* bw = rt::qt::panelWidget(busy);
    QRect br(bw->mapToGlobal(QPoint(0, 0)), bw->size());
    QImage before = screen->grabWindow(0, br.x(), br.y(), br.width(), br.height()).toImage();
    struct ProbeClock : rt::SystemClock {
        std::function<void()> onSleep;
        void sleepFor(double s) override {
            onSleep();
            rt::SystemClock::sleepFor(s);
        }
    } clock;
    QImage during;
    clock.onSleep = [&] { during = screen->grabWindow(0, br.x(), br.y(), br.width(), br.height()).toImage(); };
    rt::setClock(&clock);
    SetCtrlVal(busy, msg, "Reading device 1 of 3");
    Delay(0.01);
    rt::setClock(nullptr);
    during.save(QString(KOLV_BINARY_DIR) + "/tests/view/xvfb-busy.png");
    EXPECT_NE(before, during) << "the new text was not on the screen during the Delay";
}

// Dark pixels in a part of the screen.
int darkPixels(const QImage& shot) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 90) ++n;
    return n;
}

// With no window manager, DisplayPanel brings a top-level panel's window in
// front of the others and activates it, also when it is shown (and the active
// panel) already while another window lies over it.
TEST_F(Xvfb, DisplayPanelBringsItsWindowToTheFront) {
    int about = NewPanel(0, "About", 200, 200, 200, 400);
    int msg = NewCtrl(about, CTRL_TEXT_MSG, "", 40, 20);
    SetCtrlAttribute(about, msg, ATTR_WIDTH, 360);
    SetCtrlAttribute(about, msg, ATTR_HEIGHT, 120);
    SetCtrlAttribute(about, msg, ATTR_TEXT_POINT_SIZE, 60);
    SetCtrlAttribute(about, msg, ATTR_TEXT_BOLD, 1);
    SetCtrlVal(about, msg, "ABOUT");
    ASSERT_EQ(DisplayPanel(about), 0);
    QWidget* aw = rt::qt::panelWidget(about);
    QScreen* screen = QGuiApplication::primaryScreen();
    auto shotOf = [&] {
        ProcessSystemEvents();   // back in the loop: what appeared is painted
        QRect r(aw->mapToGlobal(QPoint(0, 0)), aw->size());
        return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    };
    const int ink = darkPixels(shotOf());
    ASSERT_GT(ink, 1000) << "the about window shows no text";

    // The main window opens over it, and is brought in front again by the
    // window system (a click), unknown to the program.
    int main = NewPanel(0, "Main", 50, 50, 700, 900);
    ASSERT_EQ(DisplayPanel(main), 0);
    EXPECT_LT(darkPixels(shotOf()), ink / 10) << "the main window does not cover the about window";
    ASSERT_EQ(DisplayPanel(about), 0);
    EXPECT_GT(darkPixels(shotOf()), ink * 9 / 10) << "the about window is not in front after DisplayPanel";
    rt::qt::panelWidget(main)->raise();
    EXPECT_EQ(GetActivePanel(), about);
    ASSERT_EQ(DisplayPanel(about), 0);
    QImage shot = shotOf();
    shot.save(QString(KOLV_BINARY_DIR) + "/tests/view/xvfb-front.png");
    EXPECT_GT(darkPixels(shot), ink * 9 / 10) << "the about window stays behind the main window";
    QElapsedTimer t;
    t.start();
    while (!aw->isActiveWindow() && t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(aw->isActiveWindow());
}

// The error popup on the screen with its longest text: left as xvfb-error.png.
TEST_F(Xvfb, ErrorPopupShowsItsLongestTextWhole) {
    int h = LoadPanel(0, "MainPan.uir", 7);
    ASSERT_GT(h, 0) << rt::lastResourceError();
    int n = 0;
    GetNumListItems(h, 2, &n);
    std::size_t longest = 0;
    int index = 0;
    for (int i = 0; i < n; ++i) {
        char label[1024] = "";
        GetLabelFromIndex(h, 2, i, label);
        if (std::strlen(label) > longest) longest = std::strlen(label), index = i;
    }
    SetCtrlIndex(h, 2, index);
    ASSERT_EQ(InstallPopup(h), 0);
    QWidget* w = rt::qt::panelWidget(h);
    QCoreApplication::processEvents();
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    shot.save(QString(KOLV_BINARY_DIR) + "/tests/view/xvfb-error.png");
    // Text on more than one line inside the ring's 80 pixels.
    QWidget* ring = rt::qt::controlWidget(h, 2);
    QImage part = shot.copy(ring->geometry());
    int rows = 0;
    for (int y = 0; y < part.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < part.width() && !ink; ++x) ink = qGray(part.pixel(x, y)) < 90;
        rows += ink;
    }
    EXPECT_GT(rows, 2 * QFontMetrics(ring->font()).ascent()) << "one line only";
    RemovePopup(0);
}

}  // namespace
