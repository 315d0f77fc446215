// A tree taller than its control: the model keeps a first visible row, which
// the view draws from and GetIndexFromPoint counts from, and the active item
// stays in view whatever moves it.

#include <gtest/gtest.h>

#include <string>

#include "runtime/clock.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"

namespace {

class TreeScroll : public ::testing::Test {
protected:
    void SetUp() override {
        panel = NewPanel(0, "t", 0, 0, 400, 300);
        tree = NewCtrl(panel, CTRL_TREE, "", 20, 10);
        SetCtrlAttribute(panel, tree, ATTR_HEIGHT, 10 * rt::ui::kTreeRowHeight);
        SetCtrlAttribute(panel, tree, ATTR_WIDTH, 200);
        for (int i = 0; i < 100; ++i)
            InsertTreeItem(panel, tree, VAL_SIBLING, -1, VAL_LAST, ("item " + std::to_string(i)).c_str(), "I", nullptr, i);
        DisplayPanel(panel);
    }
    int first() const { return rt::ui::control(panel, tree)->firstVisible; }
    // The item under the middle of row r of the control.
    int itemAtRow(int r) const {
        int index = -2, area = 0, column = 0;
        GetIndexFromPoint(panel, tree, MakePoint(10 + 60, 20 + r * rt::ui::kTreeRowHeight + 4), &index, &area, &column);
        return index;
    }
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
    int panel = 0, tree = 0;
};

TEST_F(TreeScroll, TheActiveItemStaysInViewAndPointsCountFromTheFirstRow) {
    EXPECT_EQ(first(), 0);
    SetCtrlIndex(panel, tree, 50);
    EXPECT_EQ(first(), 41);  // item 50 is the last row shown
    EXPECT_EQ(itemAtRow(0), 41);
    EXPECT_EQ(itemAtRow(9), 50);
    SetCtrlIndex(panel, tree, 3);
    EXPECT_EQ(first(), 3);
    // Arrow keys past the bottom row scroll.
    SetCtrlIndex(panel, tree, 12);
    ui.key(panel, tree, VAL_DOWN_ARROW_VKEY);
    EXPECT_EQ(ui.intAttr(panel, tree, ATTR_CTRL_INDEX), 13);
    EXPECT_EQ(first(), 4);
    // A click on a row far down lands on that item once scrolled there.
    ui.clickTreeItem(panel, tree, 90);
    EXPECT_EQ(ui.intAttr(panel, tree, ATTR_CTRL_INDEX), 90);
    EXPECT_EQ(itemAtRow(90 - first()), 90);
}

TEST_F(TreeScroll, ScrollingStaysWithinTheItems) {
    EXPECT_EQ(rt::ui::scrollTree(panel, tree, 500), 0);
    EXPECT_EQ(first(), 90);
    EXPECT_EQ(itemAtRow(9), 99);
    rt::ui::scrollTree(panel, tree, -5);
    EXPECT_EQ(first(), 0);
    // Items deleted under the view pull it back.
    rt::ui::scrollTree(panel, tree, 90);
    SetCtrlIndex(panel, tree, 95);
    DeleteListItem(panel, tree, 20, 75);
    EXPECT_LE(first(), 15);
    EXPECT_GE(itemAtRow(0), 0);
    ClearListCtrl(panel, tree);
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(itemAtRow(0), -1);
}

}  // namespace
