// Under Xvfb (ctest view_xvfb_screenshot): a screenshot of a shown panel
// taken from the X server is not blank.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <set>

#include "runtime/ui/resources.h"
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

    // A value set by code is on the screen before the program goes on
    // (no event processing in between, as before a blocking serial exchange).
    int busy = NewPanel(0, "Please wait", 300, 300, 80, 300);
    int msg = NewCtrl(busy, CTRL_TEXT_MSG, "", 20, 20);
    SetCtrlAttribute(busy, msg, ATTR_WIDTH, 260);
    DisplayPanel(busy);
    QWidget* bw = rt::qt::panelWidget(busy);
    QRect br(bw->mapToGlobal(QPoint(0, 0)), bw->size());
    QImage before = screen->grabWindow(0, br.x(), br.y(), br.width(), br.height()).toImage();
    SetCtrlVal(busy, msg, "Reading device 1 of 3");
    QImage after = screen->grabWindow(0, br.x(), br.y(), br.width(), br.height()).toImage();
    after.save(QString(KOLV_BINARY_DIR) + "/tests/view/xvfb-busy.png");
    EXPECT_NE(before, after) << "the new text was not painted at once";
}

}  // namespace
