// Panel events from the window (close box, resize, click) and the tree's
// context menu and images.

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <vector>

#include "support.h"

namespace {

// Checks that close requests, resizes, clicks, key presses and context menu choices made on real
// widgets reach the callbacks a program installed. Each test builds a panel through the program's
// calls, fetches its widget with panelWidget or controlWidget, and acts on it as a user would.
// rt::dispatchPending() then has to run before the recorded events are read. The callbacks only
// append to two file-wide vectors, which the fixture empties before each test. The tree test also
// looks at drawn pixels and at a button's icon.
struct PanelEvent {
    int panel, event, d1, d2;
};
std::vector<PanelEvent> gPanelEvents;
// Copies the arguments unchanged, so tests can check d1 and d2, whose meaning depends on the
// event.
int OnPanel(int panel, int event, void*, int d1, int d2) {
    gPanelEvents.push_back({panel, event, d1, d2});
    return 0;
}

std::vector<int> gCtx;
void OnCtx(int, int, int item, void*) { gCtx.push_back(item); }

// The vectors outlive a single test, so without this clearing the exact counts would include
// events from earlier tests.
class Events : public viewtest::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        gPanelEvents.clear();
        gCtx.clear();
    }
};

TEST_F(Events, CloseBoxAsksTheProgramAndKeepsTheWindow) {
    int h = NewPanel(0, "Main", 40, 40, 200, 300);
    InstallPanelCallback(h, OnPanel, nullptr);
    DisplayPanel(h);
    QWidget* w = rt::qt::panelWidget(h);
    w->close();
    rt::dispatchPending();
    // An ASSERT, because indexing an empty vector on the next line would be undefined.
    ASSERT_EQ(gPanelEvents.size(), 1u);
    EXPECT_EQ(gPanelEvents[0].event, EVENT_CLOSE);
    EXPECT_TRUE(w->isVisible());   // the program decides
    // Starts at 0 so that a call which leaves it unset fails the check for 1.
    int vis = 0;
    GetPanelAttribute(h, ATTR_VISIBLE, &vis);
    EXPECT_EQ(vis, 1);
}

TEST_F(Events, UserResizeReachesThePanelCallbackCodeResizeDoesNot) {
    int h = NewPanel(0, "Main", 40, 40, 200, 300);
    InstallPanelCallback(h, OnPanel, nullptr);
    DisplayPanel(h);
    // Height comes first here, while QWidget::resize below takes width first.
    SetPanelSize(h, 250, 350);
    QCoreApplication::processEvents();
    rt::dispatchPending();
    // Must be checked before the second resize; otherwise the single event found later could have
    // come from SetPanelSize.
    EXPECT_TRUE(gPanelEvents.empty());
    QWidget* w = rt::qt::panelWidget(h);
    w->resize(500, 400);   // as the window manager does when the user drags the frame
    QCoreApplication::processEvents();
    rt::dispatchPending();
    ASSERT_EQ(gPanelEvents.size(), 1u);
    EXPECT_EQ(gPanelEvents[0].event, EVENT_PANEL_SIZE);
    int wd = 0, ht = 0;
    GetPanelAttribute(h, ATTR_WIDTH, &wd);
    GetPanelAttribute(h, ATTR_HEIGHT, &ht);
    EXPECT_EQ(wd, 500);
    EXPECT_EQ(ht, 400);
}

TEST_F(Events, ClickOnTheBackgroundOrOnATextGoesToThePanel) {
    int h = NewPanel(0, "About", 40, 40, 200, 300);
    InstallPanelCallback(h, OnPanel, nullptr);
    int msg = NewCtrl(h, CTRL_TEXT_MSG, "", 50, 20);
    SetCtrlVal(h, msg, "Kolvdesk");
    DisplayPanel(h);
    QTest::mouseClick(rt::qt::panelWidget(h), Qt::LeftButton, {}, QPoint(150, 150));
    // The text sits at top 50, left 20, so its local point (5, 5) is panel y 55, x 25. Unlike the
    // click at (150, 150), this one shows that d1 is y and d2 is x.
    QTest::mouseClick(rt::qt::controlWidget(h, msg), Qt::LeftButton, {}, QPoint(5, 5));
    rt::dispatchPending();
    ASSERT_EQ(gPanelEvents.size(), 2u);
    EXPECT_EQ(gPanelEvents[0].event, EVENT_LEFT_CLICK);
    EXPECT_EQ(gPanelEvents[0].d1, 150);   // y
    EXPECT_EQ(gPanelEvents[1].event, EVENT_LEFT_CLICK);
    EXPECT_EQ(gPanelEvents[1].d1, 55);
    EXPECT_EQ(gPanelEvents[1].d2, 25);
    // A key press is a key event, not a click.
    QTest::keyClick(rt::qt::panelWidget(h), Qt::Key_A);
    rt::dispatchPending();
    ASSERT_EQ(gPanelEvents.size(), 3u);
    EXPECT_EQ(gPanelEvents[2].event, EVENT_KEYPRESS);
    // No modifier is held, so the key arrives as the lower-case letter.
    EXPECT_EQ(gPanelEvents[2].d1, 'a');
}

TEST_F(Events, TreeContextMenuAndImages) {
    auto png = std::filesystem::temp_directory_path() / ("kolv-icon-" + std::to_string(::getpid()) + ".png");
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(QString::fromStdString(png.string())));

    int h = NewPanel(0, "Interface", 40, 40, 300, 400);
    int tree = NewCtrl(h, CTRL_TREE, "Tree", 20, 20);
    SetCtrlAttribute(h, tree, ATTR_WIDTH, 250);
    SetCtrlAttribute(h, tree, ATTR_HEIGHT, 150);
    int bm = 0;
    ASSERT_EQ(GetBitmapFromFile(png.string().c_str(), &bm), 0);
    int img = AddTreeImage(h, tree, bm);
    ASSERT_GE(img, 0);
    InsertTreeItem(h, tree, VAL_SIBLING, -1, VAL_LAST, "Gateway", "Gateway", nullptr, 0);
    SetTreeItemAttribute(h, tree, 0, ATTR_IMAGE_INDEX, img);
    int first = NewCtrlMenuItem(h, tree, "Read device", -1, OnCtx, nullptr);
    // The empty label shows up as a separator but still takes a position, which puts "Connect" at
    // index 2.
    NewCtrlMenuItem(h, tree, "", -1, OnCtx, nullptr);
    int third = NewCtrlMenuItem(h, tree, "Connect", -1, OnCtx, nullptr);
    DisplayPanel(h);
    QWidget* tw = rt::qt::controlWidget(h, tree);

    // The icon is drawn before the label.
    QImage shot = tw->grab().toImage();
    // Half the icon's 16 pixels past the indent, at mid-height of the first row. The solid red
    // fill allows an exact colour match.
    QColor at = shot.pixelColor(rt::ui::kTreeIndent + 8, rt::ui::kTreeRowHeight / 2);
    EXPECT_EQ(at, QColor(Qt::red));

    // The user picks the third entry of the context menu.
    QStringList shown;
    // Armed before the event is sent, since it has to fire while the menu is open, and no event
    // loop is run here afterwards. A failed ASSERT inside leaves only the lambda; the checks below
    // then fail on the empty list.
    QTimer::singleShot(20, [&] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(m, nullptr);
        for (QAction* a : m->actions()) shown << (a->isSeparator() ? "-" : a->text());
        m->actions().at(2)->trigger();
        m->close();
    });
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(30, 8), tw->mapToGlobal(QPoint(30, 8)));
    QApplication::sendEvent(tw, &ev);
    rt::dispatchPending();
    EXPECT_EQ(shown, (QStringList{"Read device", "-", "Connect"}));
    ASSERT_EQ(gCtx, std::vector<int>{third});
    EXPECT_EQ(first, 1);

    // A command button with a picture (the toolbar's): the picture, the label as its tip.
    int btn = NewCtrl(h, CTRL_COMMAND_BUTTON, "Print", 200, 20);
    SetCtrlAttribute(h, btn, ATTR_WIDTH, 26);
    SetCtrlAttribute(h, btn, ATTR_HEIGHT, 26);
    int bm2 = 0;
    ASSERT_EQ(GetBitmapFromFile(png.string().c_str(), &bm2), 0);
    AddTreeImage(h, btn, bm2);
    auto* pb = qobject_cast<QPushButton*>(rt::qt::controlWidget(h, btn));
    ASSERT_NE(pb, nullptr);
    EXPECT_FALSE(pb->icon().isNull());
    EXPECT_TRUE(pb->text().isEmpty());
    EXPECT_EQ(pb->toolTip(), "Print");
    std::filesystem::remove(png);
}

}  // namespace
