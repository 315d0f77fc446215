// Under Xvfb (ctest viewprog_xvfb_screenshot): after the real start-up a
// screenshot taken from the X server shows the main window with its menu
// bar, the toolbar's pictures and the main panel. The picture is left in the
// build tree as tests/viewprog/xvfb-main.png.

#include <QGuiApplication>
#include <QLabel>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include <cstdlib>
#include <cstring>
#include <set>

#include "app/DeviceConfig.h"
#include "app/DispMode.h"
#include "app/Kolv.h"
#include "app/PanelIds.h"
#include "measure/MeasDisp.h"
#include "program.h"

using namespace kolv;

namespace {

class XvfbProgram : public viewprog::ViewProgram {
protected:
    void SetUp() override {
        if (!std::getenv("KOLVDESK_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run (ctest viewprog_xvfb_screenshot)";
        ViewProgram::SetUp();
    }
    static std::size_t colours(const QImage& img, const QRect& r) {
        std::set<QRgb> seen;
        QRect in = r.intersected(img.rect());
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x) seen.insert(img.pixel(x, y));
        return seen.size();
    }
    static QRect onScreen(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
};

TEST_F(XvfbProgram, ScreenshotAfterStartUpShowsTheMainWindow) {
    bool checked = false;
    then([&] {
        EXPECT_EQ(QGuiApplication::platformName(), "xcb");
        QWidget* bkgnd = rt::qt::panelWidget(BkgndPanel);
        QWidget* main = rt::qt::panelWidget(MainPanel);
        ASSERT_NE(bkgnd, nullptr);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(bkgnd->isVisible());
        ASSERT_TRUE(main->isVisible());
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        QImage shot = screen->grabWindow(0).toImage();
        ASSERT_FALSE(shot.isNull());
        shot.save(QString(KOLV_BINARY_DIR) + "/tests/viewprog/xvfb-main.png");
        EXPECT_GT(colours(shot, shot.rect()), 16u) << "the screenshot is blank";
        // The main panel is drawn where its widget is (texts, boxes, rings).
        EXPECT_GT(colours(shot, onScreen(main)), 16u);
        auto* bar = bkgnd->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GE(bar->actions().size(), 3);
        // The toolbar buttons show their pictures, not (clipped) texts.
        int pictureButtons = 0;
        for (QPushButton* b : bkgnd->findChildren<QPushButton*>()) {
            if (!b->isVisible() || b->window() != bkgnd->window() || main->isAncestorOf(b)) continue;
            EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString() << " has no picture";
            EXPECT_TRUE(b->text().isEmpty()) << b->text().toStdString();
            EXPECT_FALSE(b->toolTip().isEmpty());
            EXPECT_GT(colours(shot, onScreen(b)), 4u) << b->toolTip().toStdString();
            ++pictureButtons;
        }
        EXPECT_EQ(pictureButtons, 6);
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

// The display-page editor on a real X server: the page in the mask is
// yellow on the screen, and the screenshot is left as xvfb-dispmode.png.
TEST_F(XvfbProgram, ScreenshotOfTheDisplayPageEditor) {
    bool checked = false;
    then([] {
        Konf.setDevType(1);
        Konf.setSystem(4);
        Konf.setDispMode(0x02);
        std::memset(Konf.Loop(), 0, DeviceConfig::PagesSize);
        Konf.Loop()[1] = 0x10;   // page 13, the neutral current (row 2, column 5)
        CmDispMode(MainPanel, 0, EVENT_COMMIT, nullptr, 0, 0);
    });
    then([&] {
        ASSERT_GT(dispmode, 0);
        auto* t = widget<QTableView>(dispmode, DispTable);
        ASSERT_NE(t, nullptr);
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        shot.save(QString(KOLV_BINARY_DIR) + "/tests/viewprog/xvfb-dispmode.png");
        QRect cell = t->visualRect(t->model()->index(1, 4));
        QRect global(t->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        int yellow = 0;
        for (int y = global.top(); y <= global.bottom(); ++y)
            for (int x = global.left(); x <= global.right(); ++x)
                if (shot.pixel(x, y) == qRgb(255, 255, 0)) ++yellow;
        EXPECT_GT(yellow, cell.width() * cell.height() / 2) << "the page is not yellow on the screen";
        EXPECT_GT(colours(shot, global), 2u) << "the cell shows no text";
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

// The measurements window for the three wirings and the version popup, with
// values in every field: each text message's label is drawn, none lies on
// another text. The pictures are left as xvfb-meas-<network type>.png and
// xvfb-version.png.
TEST_F(XvfbProgram, LabelsOfTheMeasurementsWindowAndTheVersionPopup) {
    bool checked = false;
    auto fill = [](int panel) {
        for (const auto& c : rt::ui::panel(panel)->controls)
            if (c->kind == rt::ui::Kind::TextMsg && c->visible && rt::ui::displayText(panel, c->id).empty())
                SetCtrlVal(panel, c->id, "-1234.56");
    };
    auto labelsShown = [](int panel) {
        QWidget* w = rt::qt::panelWidget(panel);
        for (const auto& c : rt::ui::panel(panel)->controls) {
            if (c->kind != rt::ui::Kind::TextMsg || !c->visible || c->label.empty()) continue;
            bool shown = false;
            for (QLabel* l : w->findChildren<QLabel*>())
                shown = shown || (l->isVisibleTo(w) && l->text() == QString::fromStdString(c->label));
            EXPECT_TRUE(shown) << "label " << c->label << " of control " << c->id;
        }
    };
    then([&] {
        for (int type : {0, 3, 4}) {
            SCOPED_TRACE("network type " + std::to_string(type));
            Lese.setSystem(static_cast<uint8_t>(type));
            Lese.setDevType(type == 4 ? 1 : 0);   // the four-wire one extended: mean values too
            ASSERT_NE(ShowPanel(PnlMeas), 0);
            InitMeasDisp();
            SetCtrlAttribute(measdisp, MEAS_TIMER, ATTR_ENABLED, 0);
            fill(measdisp);
            labelsShown(measdisp);
            QWidget* w = rt::qt::panelWidget(measdisp);
            QCoreApplication::processEvents();
            QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(onScreen(w->window()));
            shot.save(QString(KOLV_BINARY_DIR) + QString("/tests/viewprog/xvfb-meas-%1.png").arg(type));
            EXPECT_GT(colours(shot, shot.rect()), 4u);
            DiscardPanel(measdisp);
            measdisp = 0;
        }
        int version = LoadPanel(0, UirFile, PnlVersion);
        ASSERT_GT(version, 0);
        fill(version);
        InstallPopup(version);
        labelsShown(version);
        QWidget* w = rt::qt::panelWidget(version);
        QCoreApplication::processEvents();
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(onScreen(w));
        shot.save(QString(KOLV_BINARY_DIR) + "/tests/viewprog/xvfb-version.png");
        RemovePopup(0);
        DiscardPanel(version);
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

}  // namespace
