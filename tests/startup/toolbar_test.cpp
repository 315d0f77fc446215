// The toolbar instrument on the model: items, positions, attributes, the
// buttons that run menu items, and its lifetime against its parent panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/files/files.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"

namespace {

// Drives the toolbar functions and reads their effect back from the panel model. For each test the
// fixture builds a parent panel, a menu bar and an empty toolbar; small helpers append items and
// find the control behind a description, and the driver presses it as a user would. Presses end in
// RecordMenu or RingCallback, which leave their traces in file-level variables, so SetUp clears
// these first.
std::vector<std::pair<int, int>> g_menuCalls;  // (menu item, panel)
int g_discardFromCallback = 0;                 // toolbar the callback discards

// The call is recorded before the toolbar is discarded, so it still counts when the callback
// removes the toolbar whose button started it.
void RecordMenu(int, int item, void*, int panel) {
    g_menuCalls.push_back({item, panel});
    if (g_discardFromCallback) Toolbar_Discard(g_discardFromCallback);
}

int g_ringCommits = 0;
// Only commits are counted, so other events sent to the ring do not disturb the number.
int RingCallback(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++g_ringCommits;
    return 0;
}

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_menuCalls.clear();
        g_discardFromCallback = 0;
        g_ringCommits = 0;
        rt::registerCallback("TbRecordMenu", RecordMenu);
        // Top and left are 0, height 600 and width 1000; the strip is later expected to take the
        // full 1000.
        parent = NewPanel(0, "parent", 0, 0, 600, 1000);
        DisplayPanel(parent);
        // A menu bar with items 3 (live) and 12 (dimmed below).
        menuBar = LoadMenuBar(parent, "MainPan.uir", 2);
        ASSERT_GT(menuBar, 0);
        // RecordMenu becomes the callback of both items, so a press is noted here and no program
        // command is needed.
        InstallMenuCallback(menuBar, 3, RecordMenu, nullptr);
        InstallMenuCallback(menuBar, 12, RecordMenu, nullptr);
        ASSERT_EQ(Toolbar_New(parent, menuBar, "", 0, 0, 1, 1, &tb), 0);
        ASSERT_GT(tb, 0);
    }
    // Tests that discard the toolbar themselves set tb to 0, which Toolbar_Discard accepts as
    // nothing to do.
    void TearDown() override { Toolbar_Discard(tb); }

    // The button has no callback of its own: it names a menu item, whose callback runs on a press.
    // Returns the new position, counted from 1, or an error code.
    int button(const char* desc, int item, const char* picture = "bmp\\new.bmp") {
        return Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_BUTTON, 1, desc, TOOLBAR_CALLBACK_MENU_ITEM, item,
                                  nullptr, nullptr, picture);
    }
    int separator() {
        return Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_SEPARATOR, 1, "", TOOLBAR_CALLBACK_NONE, 0,
                                  nullptr, nullptr, nullptr);
    }
    // A ring reports to its own control callback and has no menu item behind it.
    int ring(const char* desc) {
        return Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_RING, 1, desc, TOOLBAR_CALLBACK_CONTROL, 0,
                                  RingCallback, nullptr, nullptr);
    }
    // Returns the strip panel and the control on it. An unknown description is reported as a
    // failure and gives the pair 0, 0.
    std::pair<int, int> ctrlOf(const char* desc) {
        int p = 0, c = 0;
        EXPECT_EQ(Toolbar_GetCtrlFromDescription(tb, desc, &p, &c), 0) << desc;
        return {p, c};
    }

    testutil::ScopedEnv project{"KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources"};
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
    int parent = 0, menuBar = 0;
    ToolbarType tb = 0;
};

TEST_F(ToolbarTest, PositionsCountSeparatorsAndFollowInsertAndRemove) {
    EXPECT_EQ(button("New", 3), 1);
    EXPECT_EQ(separator(), 2);
    EXPECT_EQ(button("Print", 12), 3);
    EXPECT_EQ(separator(), 4);
    EXPECT_EQ(ring("Address"), 5);
    EXPECT_EQ(Toolbar_GetNumItems(tb), 5);

    int index = 0;
    EXPECT_EQ(Toolbar_GetIndexFromDescription(tb, "Print", &index), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(Toolbar_GetIndexFromDescription(tb, "Address", &index), 0);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(Toolbar_GetIndexFromDescription(tb, "nothing", &index), TOOLBAR_ERR_NOT_FOUND);
    EXPECT_EQ(Toolbar_GetIndexFromDescription(tb, "", &index), TOOLBAR_ERR_NOT_FOUND) << "separators have no description";

    // Insert before position 1, then remove the last item: the ring.
    EXPECT_EQ(Toolbar_InsertItem(tb, 1, TOOLBAR_ITEM_BUTTON, 1, "First", TOOLBAR_CALLBACK_NONE, 0, nullptr, nullptr,
                                 nullptr),
              1);
    EXPECT_EQ(Toolbar_GetIndexFromDescription(tb, "Print", &index), 0);
    // Print was at 3, and the item inserted before position 1 moves it to 4.
    EXPECT_EQ(index, 4);
    // Noted before the removal, because the description can no longer be found afterwards.
    auto [strip, ringCtrl] = ctrlOf("Address");
    EXPECT_EQ(Toolbar_RemoveItem(tb, TOOLBAR_LAST), 0);
    EXPECT_EQ(Toolbar_GetIndexFromDescription(tb, "Address", &index), TOOLBAR_ERR_NOT_FOUND);
    EXPECT_EQ(rt::ui::control(strip, ringCtrl), nullptr) << "the ring's control is gone";
    // Five items are left, so position 9 is out of range for removing as well as for inserting.
    EXPECT_EQ(Toolbar_RemoveItem(tb, 9), TOOLBAR_ERR_BAD_INDEX);
    EXPECT_EQ(Toolbar_InsertItem(tb, 9, TOOLBAR_ITEM_SEPARATOR, 1, "", 0, 0, nullptr, nullptr, nullptr),
              TOOLBAR_ERR_BAD_INDEX);
}

TEST_F(ToolbarTest, ItemsSitLeftToRightInsideAStripUnderTheMenuBar) {
    button("New", 3);
    separator();
    ring("Address");
    // The button is at 1 and the separator at 2, so the ring is item 3.
    ASSERT_EQ(Toolbar_SetItemAttribute(tb, 3, TOOLBAR_ITEM_ATTR_WIDTH, 45), 0);
    ASSERT_EQ(Toolbar_Display(tb), 0);
    auto [strip, newCtrl] = ctrlOf("New");
    auto [strip2, ringCtrl] = ctrlOf("Address");
    ASSERT_EQ(strip, strip2);

    const rt::ui::Panel* s = rt::ui::panel(strip);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->parent, parent);
    EXPECT_TRUE(s->visible);
    EXPECT_EQ(s->frame, 0);
    int mark = 0, menuHeight = 0, height = 0;
    GetPanelAttribute(strip, ATTR_TOOLBAR_STRIP, &mark);
    EXPECT_EQ(mark, 1);
    GetPanelAttribute(parent, ATTR_MENU_HEIGHT, &menuHeight);
    EXPECT_EQ(s->top, menuHeight) << "just under the menu bar";
    EXPECT_EQ(s->width, 1000) << "as wide as the parent";
    ASSERT_EQ(Toolbar_GetAttribute(tb, TOOLBAR_ATTR_HEIGHT, &height), 0);
    EXPECT_EQ(s->height, height);

    const rt::ui::Control* b = rt::ui::control(strip, newCtrl);
    const rt::ui::Control* r = rt::ui::control(strip, ringCtrl);
    ASSERT_TRUE(b && r);
    EXPECT_EQ(b->kind, rt::ui::Kind::CommandButton);
    EXPECT_EQ(b->label, "New");
    ASSERT_EQ(b->images.size(), 1u);
    EXPECT_EQ(b->images[0], rt::projectDir() + "/bmp/new.bmp");
    EXPECT_EQ(r->kind, rt::ui::Kind::Ring);
    EXPECT_EQ(r->width, 45);
    // Strictly greater, so there is a gap between the right edge of the button and the ring.
    EXPECT_GT(r->left, b->left + b->width) << "the separator lies between them";
    EXPECT_LE(r->top + r->height, height);

    // The ring shows its description as its tool tip, not as a label beside it.
    EXPECT_EQ(r->label, "");
    EXPECT_EQ(ui.textAttr(strip, ringCtrl, ATTR_TOOLTIP_TEXT), "Address");
    EXPECT_EQ(ui.textAttr(strip, newCtrl, ATTR_TOOLTIP_TEXT), "New");

    // A larger picture scale makes the strip higher and the set widths wider.
    ASSERT_EQ(Toolbar_SetAttribute(tb, TOOLBAR_ATTR_SCALE, 1.2), 0);
    int scaled = 0;
    Toolbar_GetAttribute(tb, TOOLBAR_ATTR_HEIGHT, &scaled);
    EXPECT_GT(scaled, height);
    EXPECT_EQ(rt::ui::panel(strip)->height, scaled);
    // The set width of 45 times 1.2 is 54. Only the control grows; the stored attribute keeps the
    // unscaled 45, so a later scale starts from the set value.
    EXPECT_EQ(rt::ui::control(strip, ringCtrl)->width, 54);
    int width = 0;
    Toolbar_GetItemAttribute(tb, 3, TOOLBAR_ITEM_ATTR_WIDTH, &width);
    EXPECT_EQ(width, 45) << "the attribute reads back as set";
    // A scale of 0 is refused as a bad value, while the height, which follows from the scale,
    // cannot be set at all.
    EXPECT_EQ(Toolbar_SetAttribute(tb, TOOLBAR_ATTR_SCALE, 0.0), TOOLBAR_ERR_BAD_VALUE);
    EXPECT_EQ(Toolbar_SetAttribute(tb, TOOLBAR_ATTR_HEIGHT, 10), TOOLBAR_ERR_BAD_ATTRIBUTE);

    EXPECT_EQ(Toolbar_Hide(tb), 0);
    EXPECT_FALSE(rt::ui::panel(strip)->visible);
    int vis = 1;
    Toolbar_GetAttribute(tb, TOOLBAR_ATTR_VISIBLE, &vis);
    EXPECT_EQ(vis, 0);
}

TEST_F(ToolbarTest, AMissingPictureLeavesTheButtonWithItsDescription) {
    // The position comes back as usual, so a picture that cannot be loaded does not count as an
    // error.
    EXPECT_EQ(button("Ghost", 3, "bmp\\nothing-here.bmp"), 1);
    auto [strip, ctrl] = ctrlOf("Ghost");
    ASSERT_NE(rt::ui::control(strip, ctrl), nullptr);
    EXPECT_TRUE(rt::ui::control(strip, ctrl)->images.empty());
}

TEST_F(ToolbarTest, AButtonRunsItsMenuItemUnlessItOrTheItemIsDimmed) {
    button("New", 3);
    separator();
    button("Print", 12);
    Toolbar_Display(tb);
    auto [strip, newCtrl] = ctrlOf("New");
    auto [strip2, printCtrl] = ctrlOf("Print");

    EXPECT_TRUE(ui.commit(strip, newCtrl));
    ASSERT_EQ(g_menuCalls.size(), 1u);
    EXPECT_EQ(g_menuCalls[0], std::make_pair(3, parent)) << "the menu callback gets the parent panel";

    // Here the menu item is dimmed and the button is not: the press gets through to the button,
    // and the menu item's state stops it.
    SetMenuBarAttribute(menuBar, 12, ATTR_DIMMED, 1);
    ui.commit(strip, printCtrl);
    EXPECT_EQ(g_menuCalls.size(), 1u) << "a dimmed menu item runs nothing";
    SetMenuBarAttribute(menuBar, 12, ATTR_DIMMED, 0);

    ASSERT_EQ(Toolbar_DimItem(tb, 3, 1), 0);
    // Now the button itself is dimmed, by its position 3, and the driver reports the press as
    // blocked before it reaches the menu item.
    EXPECT_TRUE(ui.commit(strip, printCtrl).blocked);
    int dimmed = 0;
    Toolbar_GetItemAttribute(tb, 3, TOOLBAR_ITEM_ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 1);
    Toolbar_DimItem(tb, 3, 0);
    EXPECT_TRUE(ui.commit(strip, printCtrl));
    // The call for New and this one for Print make two, so neither of the dimmed presses was
    // recorded.
    ASSERT_EQ(g_menuCalls.size(), 2u);
    EXPECT_EQ(g_menuCalls[1].first, 12);
    EXPECT_EQ(Toolbar_DimItem(tb, 2, 1), TOOLBAR_ERR_WRONG_KIND) << "a separator cannot be dimmed";
}

TEST_F(ToolbarTest, AHiddenToolbarTakesNoInput) {
    button("New", 3);
    auto [strip, ctrl] = ctrlOf("New");
    // A new toolbar starts hidden, so the press fails even before the first Toolbar_Display.
    EXPECT_FALSE(ui.commit(strip, ctrl));
    Toolbar_Display(tb);
    Toolbar_Hide(tb);
    EXPECT_FALSE(ui.commit(strip, ctrl));
    EXPECT_TRUE(g_menuCalls.empty());
}

TEST_F(ToolbarTest, ARingCallsItsOwnControlCallback) {
    ring("Address");
    Toolbar_Display(tb);
    auto [strip, ctrl] = ctrlOf("Address");
    // Position -1 appends, so 17 has index 0 and 32 has index 1, the entry committed below.
    InsertListItem(strip, ctrl, -1, "17", 0);
    InsertListItem(strip, ctrl, -1, "32", 1);
    EXPECT_TRUE(ui.commitIndex(strip, ctrl, 1));
    EXPECT_EQ(g_ringCommits, 1);
    EXPECT_TRUE(g_menuCalls.empty());
}

TEST_F(ToolbarTest, ButtonsFollowTheParentsNewMenuBarWhenTheirOwnIsGone) {
    button("New", 3);
    Toolbar_Display(tb);
    auto [strip, ctrl] = ctrlOf("New");
    int fresh = LoadMenuBar(parent, "MainPan.uir", 2);  // replaces (discards) the first one
    ASSERT_GT(fresh, 0);
    // The new menu bar does not know RecordMenu yet, so it is installed again for item 3.
    InstallMenuCallback(fresh, 3, RecordMenu, nullptr);
    ui.commit(strip, ctrl);
    // The toolbar was made with the first menu bar's handle; the press still arrives, through the
    // bar now on the parent.
    ASSERT_EQ(g_menuCalls.size(), 1u);
}

TEST_F(ToolbarTest, DiscardingZeroDoesNothingAndADiscardedHandleIsDead) {
    button("New", 3);
    auto [strip, ctrl] = ctrlOf("New");
    // This count includes the strip, so after the discard it must be lower by exactly one: the
    // parent stays.
    const int panelsBefore = static_cast<int>(rt::ui::panels().size());
    EXPECT_EQ(Toolbar_Discard(0), 0);
    EXPECT_EQ(static_cast<int>(rt::ui::panels().size()), panelsBefore);
    EXPECT_TRUE(rt::ui::panel(strip) != nullptr);

    EXPECT_EQ(Toolbar_Discard(tb), 0);
    EXPECT_EQ(rt::ui::panel(strip), nullptr) << "the strip goes with the toolbar";
    // A second discard of the same handle (a caller that kept it) is harmless.
    EXPECT_EQ(Toolbar_Discard(tb), TOOLBAR_ERR_BAD_HANDLE);
    EXPECT_EQ(Toolbar_Display(tb), TOOLBAR_ERR_BAD_HANDLE);
    int h = 0;
    EXPECT_EQ(Toolbar_GetAttribute(tb, TOOLBAR_ATTR_HEIGHT, &h), TOOLBAR_ERR_BAD_HANDLE);
    EXPECT_EQ(button("Late", 3), TOOLBAR_ERR_BAD_HANDLE);
    EXPECT_EQ(static_cast<int>(rt::ui::panels().size()), panelsBefore - 1);

    // Handles are never reused.
    ToolbarType next = 0;
    ASSERT_EQ(Toolbar_New(parent, menuBar, "", 0, 0, 1, 1, &next), 0);
    EXPECT_GT(next, tb);
    Toolbar_Discard(next);
    // The toolbar is already gone, so TearDown is left with the harmless 0.
    tb = 0;
}

TEST_F(ToolbarTest, DiscardingTheParentLeavesADeadHandle) {
    button("New", 3);
    // The strip is a child of this panel and goes with it, although nobody has discarded the
    // toolbar.
    ASSERT_EQ(DiscardPanel(parent), 0);
    int h = 0;
    EXPECT_EQ(Toolbar_GetAttribute(tb, TOOLBAR_ATTR_HEIGHT, &h), TOOLBAR_ERR_BAD_HANDLE);
    EXPECT_EQ(Toolbar_Display(tb), TOOLBAR_ERR_BAD_HANDLE);
    // Returns 0 because this is the first discard of the handle; in the test above a second one
    // gives TOOLBAR_ERR_BAD_HANDLE.
    EXPECT_EQ(Toolbar_Discard(tb), 0) << "forgetting a dead toolbar is fine";
    tb = 0;
    ToolbarType other = 0;
    EXPECT_LT(Toolbar_New(parent, menuBar, "", 0, 0, 1, 1, &other), 0) << "no parent, no toolbar";
    // On failure the output handle stays 0, so a caller can pass it on to Toolbar_Discard.
    EXPECT_EQ(other, 0);
}

TEST_F(ToolbarTest, AButtonMayDiscardItsOwnToolbar) {
    button("New", 3);
    // A second item, so the strip holds more than the pressed button when it is taken down in the
    // middle of the press.
    button("Other", 3);
    Toolbar_Display(tb);
    auto [strip, ctrl] = ctrlOf("New");
    // RecordMenu discards this toolbar while the commit is still running, so the press must not
    // use the button or its strip after the callback returns.
    g_discardFromCallback = tb;
    EXPECT_TRUE(ui.commit(strip, ctrl));
    ASSERT_EQ(g_menuCalls.size(), 1u);
    EXPECT_EQ(rt::ui::panel(strip), nullptr);
    EXPECT_EQ(Toolbar_GetNumItems(tb), TOOLBAR_ERR_BAD_HANDLE);
    tb = 0;
}

}  // namespace
