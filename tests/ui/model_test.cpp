// The user-interface model: values, attributes, handles, kinds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"

namespace {

// Checks the user-interface calls by making changes from code, imitating the user through the
// driver `ui`, and reading the model back. The callbacks below write what they receive into the
// shared `calls`, so a test can tell whether a callback ran, how often and for which event. The
// tests also steer recordCtrl through `calls`: `ret` becomes its return value, and
// `discardOnEvent` makes it discard its own panel, with 0 meaning never. Because `calls` is
// global, the fixture resets it before each test.
struct Calls {
    std::vector<std::string> log;
    int ret = 0;
    int discardOnEvent = 0;   // event on which the callback discards its own panel
} calls;

// The entry is logged before any discarding, so the event stays on record even when the callback
// takes its own panel away. The return value matters for keys: with `ret` at 1 a key press counts
// as swallowed and the model skips its own handling.
int recordCtrl(int panel, int ctrl, int event, void*, int d1, int d2) {
    calls.log.push_back("ctrl " + std::to_string(ctrl) + " ev " + std::to_string(event) + " d " + std::to_string(d1) +
                        "," + std::to_string(d2));
    if (calls.discardOnEvent && event == calls.discardOnEvent) {
        EXPECT_EQ(DiscardPanel(panel), 0);
        // The handle is gone at once ...
        int v = 0;
        EXPECT_LT(GetPanelAttribute(panel, ATTR_VISIBLE, &v), 0);
        // Control calls must fail here as well, while the callback of that very control is still
        // running and has not yet returned to the dispatcher.
        EXPECT_LT(SetCtrlVal(panel, ctrl, 1), 0);
    }
    return calls.ret;
}

// Unlike recordCtrl this ignores `calls.ret` and returns 0, so a test that sets `ret` changes the
// outcome of control events only.
int recordPanel(int, int event, void*, int, int) {
    calls.log.push_back("panel ev " + std::to_string(event));
    return 0;
}

class Model : public ::testing::Test {
protected:
    // Without this reset a `ret` or `discardOnEvent` left by one test would swallow keys or
    // discard panels in the next one.
    void SetUp() override { calls = Calls{}; }
    // Members are constructed in this order and destroyed in reverse, so the fake clock is in
    // place before the driver starts and is still there when the driver is torn down.
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
};

// Guarantee 2: changes made by code never fire a callback.
TEST_F(Model, CodeChangesFireNoCallback) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    InstallPanelCallback(p, recordPanel, nullptr);
    struct Case { int kind; };
    // Each kind gets a fresh control with the callback installed before any change, so a change
    // that wrongly fired would land in the log. The branches below exist because the kinds accept
    // different values; a table gets the attribute changes only.
    for (int kind : {CTRL_NUMERIC, CTRL_STRING, CTRL_RING, CTRL_LIST_BOX, CTRL_CHECK_BOX, CTRL_TIMER, CTRL_TABLE}) {
        int c = NewCtrl(p, kind, "x", 0, 0);
        ASSERT_GT(c, 0);
        InstallCtrlCallback(p, c, recordCtrl, nullptr);
        // Items come first because a ring or list box takes only values it holds. SetCtrlVal goes
        // by value, so 2 picks "b" at index 1, whereas SetCtrlIndex goes by position, so 0 picks
        // "a".
        if (kind == CTRL_RING || kind == CTRL_LIST_BOX) {
            InsertListItem(p, c, -1, "a", 1);
            InsertListItem(p, c, -1, "b", 2);
            EXPECT_EQ(SetCtrlVal(p, c, 2), 0);
            EXPECT_EQ(SetCtrlIndex(p, c, 0), 0);
        } else if (kind == CTRL_STRING) {
            EXPECT_EQ(SetCtrlVal(p, c, "text"), 0);
        } else if (kind == CTRL_TIMER) {
            EXPECT_EQ(SetCtrlAttribute(p, c, ATTR_INTERVAL, 5.0), 0);
        } else if (kind != CTRL_TABLE) {
            EXPECT_EQ(SetCtrlVal(p, c, 1), 0);
        }
        SetCtrlAttribute(p, c, ATTR_DIMMED, 0);
        SetCtrlAttribute(p, c, ATTR_LABEL_TEXT, "label");
        SetCtrlAttribute(p, c, ATTR_VISIBLE, 1);
    }
    SetPanelAttribute(p, ATTR_TITLE, "t");
    DisplayPanel(p);
    SetPanelSize(p, 200, 200);
    // Pending events are processed before the log is checked, so a callback that was merely queued
    // by one of the changes would be caught too.
    ProcessSystemEvents();
    // The streamed message is evaluated only when the check fails, and then the log has at least
    // one entry, so front() is never called on an empty vector.
    EXPECT_TRUE(calls.log.empty()) << calls.log.front();
    // The same control does call back on user input.
    int c = NewCtrl(p, CTRL_NUMERIC, "n", 0, 0);
    InstallCtrlCallback(p, c, recordCtrl, nullptr);
    // This shows that the empty log above means something: the same recorder, installed the same
    // way, gets exactly one event when the value comes from the user.
    EXPECT_TRUE(ui.commit(p, c, 4.5));
    ASSERT_EQ(calls.log.size(), 1u);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, c), 4.5);
}

// Guarantee 3: a discarded handle is never reused and every call on it fails.
TEST_F(Model, DiscardedHandlesFailAndAreNotReused) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    // A number far above the few handles this test creates, so it stands for a handle that was
    // never given out, as opposed to one that was discarded.
    const int q0 = p + 1000;
    DisplayPanel(p);
    int child = NewPanel(p, "child", 0, 0, 100, 100);
    int c = NewCtrl(p, CTRL_NUMERIC, "n", 0, 0);
    int mb = LoadMenuBar(p, "MainPan.uir", 2);
    ASSERT_GT(mb, 0);
    EXPECT_EQ(SetCtrlVal(p, c, 2.0), 0);
    // Both failures leave callsOnDiscarded at 0: the counter is for control calls on a panel that
    // once existed, not for every bad handle or control number.
    EXPECT_LT(SetCtrlVal(p, c + 100, 2.0), 0);  // no such control: no call on a discarded panel
    EXPECT_LT(SetCtrlVal(q0, c, 2.0), 0);       // a handle never given out
    EXPECT_EQ(ui.callsOnDiscarded(), 0);
    ASSERT_EQ(DiscardPanel(p), 0);
    int i = 0;
    double d = 0;
    std::string s;
    EXPECT_LT(GetPanelAttribute(p, ATTR_VISIBLE, &i), 0);
    // The child was never discarded by name; its handle dies with the parent's. These panel calls
    // do not add to the count checked below, which covers SetCtrlVal, GetCtrlVal, SetCtrlAttribute
    // and GetCtrlAttribute, one each.
    EXPECT_LT(GetPanelAttribute(child, ATTR_VISIBLE, &i), 0);  // children go with it
    EXPECT_LT(SetCtrlVal(p, c, 1.0), 0);
    EXPECT_LT(GetCtrlVal(p, c, &d), 0);
    EXPECT_LT(SetCtrlAttribute(p, c, ATTR_DIMMED, 1), 0);
    EXPECT_LT(GetCtrlAttribute(p, c, ATTR_LABEL_TEXT, s), 0);
    // The four control calls above are counted for the test driver; the
    // driver's own reading of the model is not.
    EXPECT_FALSE(ui.exists(p));
    EXPECT_EQ(ui.text(p, c), "");
    EXPECT_EQ(ui.callsOnDiscarded(), 4);
    EXPECT_LT(DisplayPanel(p), 0);
    EXPECT_LT(InstallPopup(p), 0);
    EXPECT_LT(DiscardPanel(p), 0);
    EXPECT_LT(SetMenuBarAttribute(mb, 41, ATTR_CHECKED, 1), 0);  // its menu bar went too
    EXPECT_LT(PrintPanel(p, "", 1, 0, 1), 0);
    EXPECT_FALSE(ui.closeBox(p));
    int q = NewPanel(0, "q", 0, 0, 10, 10);
    EXPECT_NE(q, p);
    EXPECT_NE(q, child);
    // New panel handles keep counting up past the last one given out instead of filling the gap
    // left by `p` and `child`. A stale handle kept by a caller therefore cannot start to mean
    // another panel.
    EXPECT_GT(q, child);
}

// Guarantee 3: a callback may discard its own panel.
TEST_F(Model, CallbackDiscardsItsOwnPanel) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int child = NewPanel(p, "child", 0, 0, 100, 100);
    int b = NewCtrl(child, CTRL_COMMAND_BUTTON, "close", 0, 0);
    // The button sits on the child, so recordCtrl discards the child and not `p`, which must
    // survive and become the active panel again.
    InstallCtrlCallback(child, b, recordCtrl, nullptr);
    DisplayPanel(p);
    DisplayPanel(child);
    calls.discardOnEvent = EVENT_COMMIT;
    // The driver must be able to report the dispatch although the panel and the button are already
    // gone when the callback returns.
    auto r = ui.commit(child, b);
    EXPECT_TRUE(r.dispatched);
    EXPECT_FALSE(ui.exists(child));
    EXPECT_TRUE(ui.exists(p));
    EXPECT_EQ(GetActivePanel(), p);
    // A timer panel discarded from its own tick: never ticks again.
    int t = NewPanel(0, "t", 0, 0, 10, 10);
    int tm = NewCtrl(t, CTRL_TIMER, "", 0, 0);
    InstallCtrlCallback(t, tm, recordCtrl, nullptr);
    SetCtrlAttribute(t, tm, ATTR_INTERVAL, 1.0);
    // The timer runs although its panel `t` is never displayed.
    SetCtrlAttribute(t, tm, ATTR_ENABLED, 1);
    calls.log.clear();
    calls.discardOnEvent = EVENT_TIMER_TICK;
    // Ten seconds at an interval of one second leave room for about ten ticks. The single log
    // entry proves that discarding the panel in the first tick cancelled the rest.
    ui.advance(10.0);
    EXPECT_EQ(calls.log.size(), 1u);
    EXPECT_FALSE(ui.exists(t));
}

TEST_F(Model, NumericRangePrecisionAndTypes) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int n = NewCtrl(p, CTRL_NUMERIC, "n", 0, 0);
    SetCtrlAttribute(p, n, ATTR_MIN_VALUE, -5.0);
    // The limit is passed as an int while the minimum above is a double; both must work on a
    // double numeric.
    SetCtrlAttribute(p, n, ATTR_MAX_VALUE, 10);
    SetCtrlAttribute(p, n, ATTR_PRECISION, 3);
    // Values out of range are pulled to the nearest limit, not refused: 12.0 becomes 10.0 and -7.5
    // becomes -5.0, while 1.25 and 0.0 pass unchanged.
    struct { double in, out; } cases[] = {{1.25, 1.25}, {12.0, 10.0}, {-7.5, -5.0}, {0.0, 0.0}};
    for (auto& c : cases) {
        SetCtrlVal(p, n, c.in);
        EXPECT_DOUBLE_EQ(ui.doubleVal(p, n), c.out) << c.in;
    }
    SetCtrlVal(p, n, 2.5);
    // The precision affects only the displayed text; the stored value stays 2.5, as the reads
    // below confirm.
    EXPECT_EQ(ui.shown(p, n), "2.500");
    int i = 0;
    float f = 0;
    EXPECT_EQ(GetCtrlVal(p, n, &i), 0);  // int from a double numeric: rounded
    // 2.5 gives 3, which rules out both truncation and rounding a half to the even neighbour, as
    // either would give 2.
    EXPECT_EQ(i, 3);
    EXPECT_EQ(GetCtrlVal(p, n, &f), 0);
    EXPECT_FLOAT_EQ(f, 2.5f);
    // Wrong types are refused and change nothing.
    EXPECT_EQ(SetCtrlVal(p, n, "abc"), UIE_BAD_VALUE);
    std::string s;
    EXPECT_EQ(GetCtrlVal(p, n, s), UIE_BAD_VALUE);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, n), 2.5);
    // A count beyond the int range stays whole.
    long long big = 3000000000LL;
    // The maximum has to be raised first, or the value would be cut to the 10 set earlier.
    // 3000000000 is above 2147483647, so any detour through a 32-bit int would spoil it.
    SetCtrlAttribute(p, n, ATTR_MAX_VALUE, 1e12);
    SetCtrlVal(p, n, big);
    EXPECT_DOUBLE_EQ(ui.doubleVal(p, n), 3e9);
}

TEST_F(Model, TextIntoCharArraysIsBounded) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int s = NewCtrl(p, CTRL_STRING, "s", 0, 0);
    SetCtrlVal(p, s, "0123456789");
    // Passing the array itself lets the call know its size: five bytes hold four characters and
    // the terminator, so "0123456789" is cut to "0123" and the call still reports success.
    char small[5];
    EXPECT_EQ(GetCtrlVal(p, s, small), 0);
    EXPECT_STREQ(small, "0123");
    char big[64];
    GetCtrlVal(p, s, big);
    EXPECT_STREQ(big, "0123456789");
    // A plain pointer carries no size, so here the caller must make sure there is room. "xy" needs
    // three bytes of the 64 behind `ptr`.
    char* ptr = big;
    SetCtrlVal(p, s, "xy");
    GetCtrlVal(p, s, ptr);
    EXPECT_STREQ(big, "xy");
    // The maximum entry length bounds what the user types.
    SetCtrlAttribute(p, s, ATTR_MAX_ENTRY_LENGTH, 4);
    ui.commit(p, s, std::string("abcdefgh"));
    EXPECT_EQ(ui.text(p, s), "abcd");
    // Panel attributes follow the same bound: eight bytes take seven characters, the last of them
    // the blank after "long", and the terminator.
    char title[8];
    SetPanelAttribute(p, ATTR_TITLE, "a long panel title");
    GetPanelAttribute(p, ATTR_TITLE, title);
    EXPECT_STREQ(title, "a long ");
}

TEST_F(Model, RingsAndListsByValueAndIndex) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    // The values 10, 20 and 50 differ from the positions 0, 1 and 2, so a mix-up between value and
    // index cannot pass unnoticed.
    int r = NewCtrl(p, CTRL_RING, "r", 0, 0);
    InsertListItem(p, r, -1, "zero", 10);
    InsertListItem(p, r, -1, "one", 20);
    InsertListItem(p, r, -1, "two", 50);
    EXPECT_EQ(SetCtrlVal(p, r, 50), 0);
    EXPECT_EQ(ui.intAttr(p, r, ATTR_CTRL_INDEX), 2);
    EXPECT_EQ(SetCtrlVal(p, r, 51), UIE_BAD_VALUE);  // no such value: unchanged
    EXPECT_EQ(ui.intVal(p, r), 50);
    int idx = -2;
    EXPECT_EQ(GetIndexFromValue(p, r, &idx, 20), 0);
    EXPECT_EQ(idx, 1);
    EXPECT_LT(GetIndexFromValue(p, r, &idx, 99), 0);
    char label[16];
    EXPECT_EQ(GetLabelFromIndex(p, r, 1, label), 0);
    EXPECT_STREQ(label, "one");
    // Indices start at 0, so with three items index 3 is the first one past the end.
    EXPECT_LT(GetLabelFromIndex(p, r, 3, label), 0);
    int n = 0;
    GetNumListItems(p, r, &n);
    EXPECT_EQ(n, 3);
    ClearListCtrl(p, r);
    GetNumListItems(p, r, &n);
    EXPECT_EQ(n, 0);
    int v = 0;
    // An empty ring has no current item and thus no value; the read fails instead of reporting
    // some default.
    EXPECT_LT(GetCtrlVal(p, r, &v), 0);

    int l = NewCtrl(p, CTRL_LIST_BOX, "l", 0, 0);
    InsertListItem(p, l, -1, "line a", "line a");
    InsertListItem(p, l, -1, "line b", "line b");
    CheckListItem(p, l, 1, 1);
    int checked = -1;
    IsListItemChecked(p, l, 0, &checked);
    EXPECT_EQ(checked, 0);
    IsListItemChecked(p, l, 1, &checked);
    EXPECT_EQ(checked, 1);
    std::string val;
    GetValueFromIndex(p, l, 1, val);
    EXPECT_EQ(val, "line b");
    // A text value equal to its label is found and read back like any other,
    // also after the label or the value alone changed.
    ReplaceListItem(p, l, 0, "line A", "line a");
    GetValueFromIndex(p, l, 0, val);
    EXPECT_EQ(val, "line a");
    EXPECT_EQ(GetIndexFromValue(p, l, &idx, "line b"), 0);
    EXPECT_EQ(idx, 1);
    EXPECT_LT(GetIndexFromValue(p, l, &idx, "line A"), 0);
    EXPECT_EQ(SetCtrlVal(p, l, "line b"), 0);
    char cur[16] = "";
    EXPECT_EQ(GetCtrlVal(p, l, cur), 0);
    EXPECT_STREQ(cur, "line b");
    // Now the label stays and only the value changes, the reverse of the replacement above. The
    // value must not go on being taken from the equal label.
    ReplaceListItem(p, l, 1, "line b", "other");
    GetValueFromIndex(p, l, 1, val);
    EXPECT_EQ(val, "other");
    // Height follows the visible lines and the text size.
    SetCtrlAttribute(p, l, ATTR_TEXT_POINT_SIZE, 12);
    SetCtrlAttribute(p, l, ATTR_VISIBLE_LINES, 10);
    int h10 = ui.intAttr(p, l, ATTR_HEIGHT);
    SetCtrlAttribute(p, l, ATTR_VISIBLE_LINES, 2);
    int h2 = ui.intAttr(p, l, ATTR_HEIGHT);
    SetCtrlAttribute(p, l, ATTR_TEXT_POINT_SIZE, 16);
    int h2big = ui.intAttr(p, l, ATTR_HEIGHT);
    // Only the order of the heights is checked, not exact pixels: ten lines are taller than two,
    // and two lines at size 16 are taller than two at size 12.
    EXPECT_GT(h10, h2);
    EXPECT_GT(h2big, h2);
}

TEST_F(Model, TreeItemsPointsAndContextMenu) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    // The tree's top is 20 and its left edge 10; the points further down are built from these two
    // numbers.
    int t = NewCtrl(p, CTRL_TREE, "t", 20, 10);
    SetCtrlAttribute(p, t, ATTR_WIDTH, 200);
    SetCtrlAttribute(p, t, ATTR_HEIGHT, 200);
    // Gateways with a "Devices" child each: item 2g is gateway g, 2g+1 its child.
    for (int g = 0; g < 3; ++g) {
        // Indices run through the tree in display order with children counted, so gateway 1 lands
        // at 2 and its child at 3. Each gateway is appended after the previous one's child.
        int gi = InsertTreeItem(p, t, VAL_SIBLING, -1, VAL_LAST, ("gw" + std::to_string(g)).c_str(), "Gateway", nullptr, g);
        EXPECT_EQ(gi, 2 * g);
        int di = InsertTreeItem(p, t, VAL_CHILD, gi, VAL_LAST, "Devices", "Devices", nullptr, 0);
        EXPECT_EQ(di, 2 * g + 1);
    }
    int parent = 0;
    GetTreeItemParent(p, t, 3, &parent);
    EXPECT_EQ(parent, 2);
    SetTreeItemAttribute(p, t, 2, ATTR_LABEL_BOLD, 1);
    SetTreeItemAttribute(p, t, 2, ATTR_LABEL_COLOR, VAL_GRAY);
    int bold = 0;
    GetTreeItemAttribute(p, t, 2, ATTR_LABEL_BOLD, &bold);
    EXPECT_EQ(bold, 1);
    // GetIndexFromPoint takes (x, y) = (event data 2, event data 1) of a click.
    int idx = -1, area = -1, col = -1;
    // Points are in panel coordinates, so the control's own position is added in. Vertically 20 +
    // 2 * 16 + 3 = 55 is three pixels into the third row of 16, which is item 2 since the child
    // rows count; horizontally the point is 49, on the label.
    GetIndexFromPoint(p, t, MakePoint(10 + 16 + 18 + 5, 20 + 2 * 16 + 3), &idx, &area, &col);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(area, VAL_ITEM_LABEL_AREA);
    // The panel's corner lies outside the tree, whose corner is at (10, 20), so there is no item
    // and the index is -1.
    GetIndexFromPoint(p, t, MakePoint(0, 0), &idx, &area, &col);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(area, VAL_NOWHERE);
    InstallCtrlCallback(p, t, recordCtrl, nullptr);
    auto r = ui.clickTreeItem(p, t, 4);
    EXPECT_TRUE(r.dispatched);
    EXPECT_EQ(ui.intAttr(p, t, ATTR_CTRL_INDEX), 4);
    ASSERT_EQ(calls.log.size(), 1u);
    // Arrow keys move the active item after the callback (unless swallowed).
    ui.key(p, t, VAL_UP_ARROW_VKEY);
    EXPECT_EQ(ui.intAttr(p, t, ATTR_CTRL_INDEX), 3);
    calls.ret = 1;
    EXPECT_TRUE(ui.key(p, t, VAL_UP_ARROW_VKEY).swallowed);
    EXPECT_EQ(ui.intAttr(p, t, ATTR_CTRL_INDEX), 3);
    calls.ret = 0;
    // Context-menu ids count on and are never reused.
    std::vector<int> ids;
    // The entry with the empty label takes an id of its own too, so the four calls yield 1 to 4
    // without a gap. After all four are discarded the next id is 5.
    for (const char* l : {"open", "", "add", "delete"}) ids.push_back(NewCtrlMenuItem(p, t, l, -1, nullptr, nullptr));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
    for (int id : ids) EXPECT_EQ(DiscardCtrlMenuItem(p, t, id), 0);
    EXPECT_EQ(NewCtrlMenuItem(p, t, "open", -1, nullptr, nullptr), 5);
    // Built-in items have ids of their own, such as -3; an id like 2, as given to added items, is
    // refused.
    EXPECT_EQ(HideBuiltInCtrlMenuItem(p, t, -3), 0);
    EXPECT_LT(HideBuiltInCtrlMenuItem(p, t, 2), 0);
}

TEST_F(Model, TableCellsRowsAndSelection) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int t = NewCtrl(p, CTRL_TABLE, "t", 0, 0);
    InsertTableColumns(p, t, -1, 14, VAL_CELL_STRING);
    InsertTableRows(p, t, -1, 19, VAL_CELL_STRING);
    int rows = 0, cols = 0;
    GetNumTableRows(p, t, &rows);
    GetNumTableColumns(p, t, &cols);
    EXPECT_EQ(rows, 19);
    EXPECT_EQ(cols, 14);
    // A cell is addressed as (column, row) counted from 1, so (14, 19) is the last cell of this
    // table, while column 15 and column 0 are both refused below.
    EXPECT_EQ(SetTableCellAttribute(p, t, MakePoint(14, 19), ATTR_CTRL_VAL, "a\nb\nc"), 0);
    EXPECT_EQ(ui.cell(p, t, 14, 19), "a\nb\nc");
    EXPECT_LT(SetTableCellAttribute(p, t, MakePoint(15, 1), ATTR_CTRL_VAL, "x"), 0);
    EXPECT_LT(SetTableCellAttribute(p, t, MakePoint(0, 1), ATTR_TEXT_BGCOLOR, VAL_YELLOW), 0);
    EXPECT_EQ(SetTableCellAttribute(p, t, MakePoint(1, 1), ATTR_TEXT_BGCOLOR, VAL_YELLOW), 0);
    EXPECT_EQ(SetTableCellAttribute(p, t, MakePoint(1, 1), ATTR_TEXT_FONT, "NIMenu"), 0);
    EXPECT_EQ(SetTableRowAttribute(p, t, 2, ATTR_LABEL_TEXT, "U12max"), 0);
    std::string lab;
    GetTableRowAttribute(p, t, 2, ATTR_LABEL_TEXT, lab);
    EXPECT_EQ(lab, "U12max");
    int bg = 0;
    GetTableCellAttribute(p, t, MakePoint(2, 2), ATTR_TEXT_BGCOLOR, &bg);
    // Colouring cell (1, 1) must not spill over: an untouched cell still reads as the default
    // white.
    EXPECT_EQ(bg, VAL_WHITE);
    SetActiveTableCell(p, t, MakePoint(3, 4));
    Point a{};
    GetActiveTableCell(p, t, &a);
    EXPECT_EQ(a.x, 3);
    EXPECT_EQ(a.y, 4);
    // The rectangle is top, left, height, width: three rows from row 2 in column 1 alone.
    SetTableSelection(p, t, MakeRect(2, 1, 3, 1));
    Rect sel{};
    GetTableSelection(p, t, &sel);
    EXPECT_EQ(sel.height, 3);
    SetCtrlAttribute(p, t, ATTR_VISIBLE_ROWS, 12);
    int h12 = ui.intAttr(p, t, ATTR_HEIGHT);
    // Asking for 24 visible rows makes the control taller even though the table has only 19 rows.
    SetCtrlAttribute(p, t, ATTR_VISIBLE_ROWS, 24);  // as for printing
    EXPECT_GT(ui.intAttr(p, t, ATTR_HEIGHT), h12);
    // Starting at row 1, a count of -1 means all rows to the end.
    DeleteTableRows(p, t, 1, -1);
    GetNumTableRows(p, t, &rows);
    EXPECT_EQ(rows, 0);
    // Numeric cells hold doubles.
    int h = NewCtrl(p, CTRL_TABLE, "h", 0, 0);
    InsertTableColumns(p, h, -1, 15, VAL_CELL_NUMERIC);
    InsertTableRows(p, h, -1, 6, VAL_CELL_NUMERIC);
    EXPECT_EQ(SetTableCellVal(p, h, MakePoint(15, 6), 1.5), 0);
    double d = 0;
    GetTableCellVal(p, h, MakePoint(15, 6), &d);
    EXPECT_DOUBLE_EQ(d, 1.5);
}

TEST_F(Model, GraphPlotsAxesAndCursors) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int g = NewCtrl(p, CTRL_GRAPH, "g", 0, 0);
    double x[] = {0, 1, 2, 3}, y[] = {5, -1, 7, 2};
    int h = PlotXY(p, g, x, y, 4, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID, 1, VAL_RED);
    EXPECT_GT(h, 0);
    int r = PlotRectangle(p, g, 0.59, 0, 0.81, 3.5, VAL_BLUE, VAL_BLUE);
    EXPECT_GT(r, h);
    ASSERT_EQ(ui.plots(p, g).size(), 2u);
    EXPECT_EQ(ui.plots(p, g)[0].y, (std::vector<double>{5, -1, 7, 2}));
    int mode = -9;
    double lo = 0, hi = 0;
    GetAxisScalingMode(p, g, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    // The automatic range comes from the smallest and largest y of the curve, -1 and 7. The
    // rectangle spans 0 to 3.5 and so does not widen it.
    EXPECT_DOUBLE_EQ(lo, -1);
    EXPECT_DOUBLE_EQ(hi, 7);
    // With VAL_NO_CHANGE the two zeros that follow are ignored, so the x axis keeps its
    // autoscaling while the y axis becomes manual.
    SetAxisRange(p, g, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, 0.0, 20.0);
    GetAxisScalingMode(p, g, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_DOUBLE_EQ(hi, 20.0);
    GetAxisScalingMode(p, g, VAL_XAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);  // unchanged
    // A minimum of 5 above a maximum of 1 is refused.
    EXPECT_LT(SetAxisRange(p, g, VAL_MANUAL, 5, 1, VAL_NO_CHANGE, 0, 0), 0);
    // Axis items are kept with the axis and not as plots, so the plot count stays at 2.
    for (int i = 0; i < 7; ++i) InsertAxisItem(p, g, VAL_XAXIS, -1, "00:00", i * 16.0);
    EXPECT_EQ(ui.plots(p, g).size(), 2u);
    DeleteAxisItem(p, g, VAL_XAXIS, 0, -1);
    EXPECT_TRUE(rt::ui::control(p, g)->xAxis.items.empty());
    EXPECT_EQ(DeleteGraphPlot(p, g, h, VAL_IMMEDIATE_DRAW), 0);
    EXPECT_LT(DeleteGraphPlot(p, g, h, VAL_IMMEDIATE_DRAW), 0);
    // The first plot went by its handle, and a second delete of that handle failed; this call
    // clears whatever is left, here the rectangle.
    DeleteGraphPlot(p, g, VAL_ALL_PLOTS, VAL_IMMEDIATE_DRAW);
    EXPECT_TRUE(ui.plots(p, g).empty());
    SetGraphCursor(p, g, 3, 96.0, 12.0);
    double cx = 0, cy = 0;
    GetGraphCursor(p, g, 3, &cx, &cy);
    EXPECT_DOUBLE_EQ(cx, 96.0);
    EXPECT_LT(SetGraphCursor(p, g, 4, 0, 0), 0);
    InstallCtrlCallback(p, g, recordCtrl, nullptr);
    // SetGraphCursor ran before the callback was installed, so the single log entry belongs to
    // this move. Moving a cursor as the user also makes it the active one.
    ui.moveCursor(p, g, 2, 10.0, 1.0);
    int active = 0;
    GetActiveGraphCursor(p, g, &active);
    EXPECT_EQ(active, 2);
    EXPECT_EQ(calls.log.size(), 1u);
}

TEST_F(Model, AttributesByNumberKeepUnknownOnes) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int c = NewCtrl(p, CTRL_TEXT_MSG, "v", 0, 0);
    SetCtrlAttribute(p, c, ATTR_TEXT_COLOR, VAL_RED);
    SetCtrlAttribute(p, c, ATTR_VALUE_TEXT_COLOR, VAL_RED);
    SetCtrlAttribute(p, c, ATTR_TEXT_BOLD, 1);
    // An attribute given by a bare number is stored and read back like a named one.
    SetCtrlAttribute(p, c, 1901, 1);
    EXPECT_EQ(ui.intAttr(p, c, ATTR_TEXT_COLOR), VAL_RED);
    EXPECT_EQ(ui.intAttr(p, c, 1901), 1);
    EXPECT_EQ(ui.intAttr(p, c, ATTR_TEXT_BGCOLOR), VAL_WHITE);  // default
    // Two different errors: a number for a text attribute is a bad value, while an interval on a
    // text message is the wrong kind of control, whatever the value.
    EXPECT_EQ(SetCtrlAttribute(p, c, ATTR_LABEL_TEXT, 5), UIE_BAD_VALUE);
    EXPECT_EQ(SetCtrlAttribute(p, c, ATTR_INTERVAL, 1.0), UIE_WRONG_KIND);
    SetPanelAttribute(p, ATTR_POPUP_STYLE, 0);
    int v = 1;
    GetPanelAttribute(p, ATTR_POPUP_STYLE, &v);
    EXPECT_EQ(v, 0);
    // Maximising fills the screen.
    rt::ui::setScreenSize(1600, 900);
    SetPanelAttribute(p, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
    int w = 0, h = 0;
    GetPanelAttribute(p, ATTR_WIDTH, &w);
    GetPanelAttribute(p, ATTR_HEIGHT, &h);
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 900);
}

TEST_F(Model, ActivePanelAndHiddenPanels) {
    int a = NewPanel(0, "a", 0, 0, 10, 10);
    int b = NewPanel(a, "b", 0, 0, 10, 10);
    DisplayPanel(a);
    DisplayPanel(b);
    EXPECT_EQ(GetActivePanel(), b);
    // Hiding the active panel hands the activity to the parent that is still shown; the hidden
    // panel keeps its handle and can be activated again.
    HidePanel(b);
    EXPECT_EQ(GetActivePanel(), a);
    EXPECT_EQ(SetActivePanel(b), 0);  // shows it again
    EXPECT_TRUE(ui.visible(b));
    EXPECT_EQ(GetActivePanel(), b);
}

// When a popup has gone, the window system hands the focus back to the main
// window (the view reports that as an activation of the top-level panel):
// the child panel the user works in stays the active one, so a print of "the
// active panel" prints it and not the background.
TEST_F(Model, AWindowActivatedAfterAPopupKeepsTheChildTheUserWorksIn) {
    int top = NewPanel(0, "background", 0, 0, 400, 300);
    int main = NewPanel(top, "main", 0, 0, 100, 100);
    int window = NewPanel(top, "window", 0, 0, 100, 100);
    DisplayPanel(top);
    DisplayPanel(main);
    DisplayPanel(window);
    HidePanel(main);
    ASSERT_EQ(GetActivePanel(), window);

    int popup = NewPanel(0, "error", 0, 0, 50, 50);
    ASSERT_EQ(InstallPopup(popup), 0);
    EXPECT_EQ(GetActivePanel(), popup);
    RemovePopup(0);
    // The activation names the top-level panel, but `window`, the panel active before the popup,
    // lies inside it and is put back.
    EXPECT_TRUE(ui.activate(top));
    EXPECT_EQ(GetActivePanel(), window);

    // Active was the background itself (a child discarded meanwhile): the
    // topmost shown child inside it becomes active; with none, the window.
    DiscardPanel(window);
    EXPECT_TRUE(ui.activate(top));
    EXPECT_EQ(GetActivePanel(), top);  // main is hidden
    DisplayPanel(main);
    // Displaying `main` may already have made it active, so the background is made active again
    // first; otherwise the activation below would prove nothing.
    ASSERT_EQ(SetActivePanel(top), 0);
    EXPECT_TRUE(ui.activate(top));
    EXPECT_EQ(GetActivePanel(), main);
}

TEST_F(Model, MenuBarsReplaceAndDispatch) {
    // The callback is a lambda turned into a plain function pointer by the leading plus, so it
    // cannot capture anything and can write only to static variables. They outlive the test body,
    // hence the assignment that follows.
    static int chosen = 0, chosenPanel = 0;
    chosen = 0;
    rt::registerCallback("CmLangNed", +[](int, int item, void*, int panel) {
        chosen = item;
        chosenPanel = panel;
    });
    int p = NewPanel(0, "bg", 0, 0, 700, 1000);
    DisplayPanel(p);
    int m2 = LoadMenuBar(p, "MainPan.uir", 2);
    ASSERT_GT(m2, 0);
    EXPECT_EQ(ui.menuBarOn(p), m2);
    // Exactly one of the four items, 43, ends up checked, like a radio group.
    for (int i = 41; i <= 44; ++i) SetMenuBarAttribute(m2, i, ATTR_CHECKED, i == 43);
    EXPECT_TRUE(ui.menuChecked(m2, 43));
    EXPECT_FALSE(ui.menuChecked(m2, 41));
    EXPECT_TRUE(ui.chooseMenu(m2, 43));
    EXPECT_EQ(chosen, 43);
    EXPECT_EQ(chosenPanel, p);
    SetMenuBarAttribute(m2, 43, ATTR_DIMMED, 1);
    // Cleared so that the 43 from the earlier choice cannot be mistaken for a new call; a dimmed
    // item reports blocked and leaves this at 0.
    chosen = 0;
    EXPECT_TRUE(ui.chooseMenu(m2, 43).blocked);
    EXPECT_EQ(chosen, 0);
    // Loading another menu bar replaces the one shown.
    int m1 = LoadMenuBar(p, "MainPan.uir", 1);
    ASSERT_GT(m1, 0);
    EXPECT_EQ(ui.menuBarOn(p), m1);
    // Loading the second bar discarded the first one, so its handle is dead for attributes and for
    // discarding.
    EXPECT_LT(SetMenuBarAttribute(m2, 41, ATTR_CHECKED, 1), 0);
    EXPECT_LT(DiscardMenuBar(m2), 0);
    EXPECT_EQ(DiscardMenuBar(m1), 0);
    EXPECT_EQ(ui.menuBarOn(p), 0);
    int mh = 0;
    GetPanelAttribute(p, ATTR_MENU_HEIGHT, &mh);
    EXPECT_EQ(mh, 0);
    // The registry is shared by the whole program, so the lambda is taken out before other tests
    // run.
    rt::clearCallbackRegistry();
}

TEST_F(Model, PrintRequestsSnapshotThePanel) {
    int p = NewPanel(0, "Main", 0, 0, 300, 400);
    int time = NewCtrl(p, CTRL_TEXT_MSG, "", 0, 0);
    SetCtrlAttribute(p, time, ATTR_VISIBLE, 0);
    SetCtrlVal(p, time, "12:00:00");
    SetCtrlAttribute(p, time, ATTR_VISIBLE, 1);
    SetPrintAttributeEx(ATTR_PRINT_1327, 1);
    PrintPanel(p, "", 1, 0, 1);
    // The control is hidden again after the print call. The request still shows it visible with
    // its text, so it must hold a copy made at the time of the call and not a reference to the
    // live panel.
    SetCtrlAttribute(p, time, ATTR_VISIBLE, 0);
    ASSERT_EQ(ui.printRequests().size(), 1u);
    auto& r = ui.printRequests()[0];
    EXPECT_EQ(r.panel, p);
    EXPECT_EQ(r.confirmDialog, 1);
    ASSERT_EQ(r.controls.size(), 1u);
    EXPECT_TRUE(r.controls[0].visible);
    EXPECT_EQ(r.controls[0].text, "12:00:00");
    // at() and std::get both throw if the attribute is absent or is not held as an int, which also
    // fails the test.
    EXPECT_EQ(std::get<int>(r.printAttrs.at(ATTR_PRINT_1327)), 1);
}

// Guarantee 6: the view hears of every change before the call returns, and
// nothing it does dispatches a callback.
struct RecordingView : rt::ui::View {
    // Each notice is kept as its kind and control number in order of arrival; the control number
    // is 0 for changes to a panel or to the popups.
    std::vector<std::pair<rt::ui::Change, int>> changes;
    void changed(rt::ui::Change what, int, int ctrl) override {
        EXPECT_FALSE(rt::loopRunning());
        changes.emplace_back(what, ctrl);
    }
};

TEST_F(Model, TheViewIsToldAtOnce) {
    RecordingView v;
    // The model now points at a local object. It has to be detached at the end, because the
    // fixture's driver outlives `v` and later changes would reach a destroyed view.
    rt::ui::setView(&v);
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int c = NewCtrl(p, CTRL_STRING, "s", 0, 0);
    InstallCtrlCallback(p, c, recordCtrl, nullptr);
    using rt::ui::Change;
    // Avoids back() on an empty vector. PanelAttr is none of the kinds expected below, so a
    // missing notice makes the comparison fail.
    auto last = [&] { return v.changes.empty() ? Change::PanelAttr : v.changes.back().first; };
    DisplayPanel(p);
    // Searches the whole list, since showing a panel may send other notices after this one.
    EXPECT_TRUE(std::count(v.changes.begin(), v.changes.end(), std::make_pair(Change::PanelShown, 0)));
    SetCtrlVal(p, c, "busy");
    EXPECT_EQ(last(), Change::ControlValue);
    EXPECT_EQ(v.changes.back().second, c);
    SetCtrlAttribute(p, c, ATTR_VISIBLE, 0);
    EXPECT_EQ(last(), Change::ControlAttr);
    int q = NewPanel(p, "popup", 0, 0, 10, 10);
    // Emptied so that the Popups notice can come only from InstallPopup.
    v.changes.clear();
    InstallPopup(q);
    EXPECT_TRUE(std::count(v.changes.begin(), v.changes.end(), std::make_pair(Change::Popups, 0)));
    EXPECT_TRUE(calls.log.empty());
    rt::ui::setView(nullptr);
}

TEST_F(Model, PasswordsAreNeverShown) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int s = NewCtrl(p, CTRL_STRING, "pw", 0, 0);
    EXPECT_EQ(PasswordCtrl_ConvertFromString(p, s), s);
    PasswordCtrl_SetAttribute(p, s, ATTR_PASSWORD_MAX_LENGTH, 29);
    // The 40 characters typed are cut to the maximum of 29. The true text is available only
    // through ATTR_PASSWORD_VAL; the screen and the print request get one star per character.
    ui.commit(p, s, std::string(40, 'x'));
    char pw[64];
    EXPECT_EQ(PasswordCtrl_GetAttribute(p, s, ATTR_PASSWORD_VAL, pw), 0);
    EXPECT_EQ(std::string(pw), std::string(29, 'x'));
    EXPECT_EQ(ui.shown(p, s), std::string(29, '*'));
    PrintPanel(p, "", 1, 0, 1);
    EXPECT_EQ(ui.printRequests().back().controls[0].text, std::string(29, '*'));
    int plain = NewCtrl(p, CTRL_STRING, "plain", 0, 0);
    // An ordinary string control was never converted, so the password call refuses it.
    EXPECT_LT(PasswordCtrl_GetAttribute(p, plain, ATTR_PASSWORD_VAL, pw), 0);
}

}  // namespace

// Arrow keys the callback does not swallow move a table's active cell, and
// stop at the table's edges; the selection is then the active cell alone
// (a wider one left behind would still be acted on).
TEST_F(Model, ArrowKeysMoveATablesActiveCellAndItsSelection) {
    int p = NewPanel(0, "p", 0, 0, 300, 400);
    DisplayPanel(p);
    int t = NewCtrl(p, CTRL_TABLE, "t", 0, 0);
    InsertTableColumns(p, t, -1, 3, VAL_CELL_STRING);
    InsertTableRows(p, t, -1, 2, VAL_CELL_STRING);
    SetActiveTableCell(p, t, MakePoint(1, 1));
    SetTableSelection(p, t, MakeRect(1, 1, 2, 3));
    // One key press and the cell expected to be active after it, as column and row.
    struct Step { int key; int x, y; };
    // Repeated keys test the edges of the table of three columns and two rows: the third right
    // arrow stays at column 3, the second down arrow at row 2 and the last left arrow at column 1.
    const Step steps[] = {
        {VAL_RIGHT_ARROW_VKEY, 2, 1}, {VAL_RIGHT_ARROW_VKEY, 3, 1}, {VAL_RIGHT_ARROW_VKEY, 3, 1},
        {VAL_DOWN_ARROW_VKEY, 3, 2},  {VAL_DOWN_ARROW_VKEY, 3, 2},  {VAL_LEFT_ARROW_VKEY, 2, 2},
        {VAL_UP_ARROW_VKEY, 2, 1},    {VAL_LEFT_ARROW_VKEY, 1, 1},  {VAL_LEFT_ARROW_VKEY, 1, 1},
    };
    for (const Step& s : steps) {
        // No callback is installed on this table, so nothing can swallow the key and the model
        // moves the cell itself.
        ui.key(p, t, s.key);
        Point a{};
        GetActiveTableCell(p, t, &a);
        EXPECT_EQ(a.x, s.x) << "key " << std::hex << s.key;
        EXPECT_EQ(a.y, s.y) << "key " << std::hex << s.key;
        Rect sel{};
        GetTableSelection(p, t, &sel);
        EXPECT_EQ(sel.top, s.y);
        EXPECT_EQ(sel.left, s.x);
        EXPECT_EQ(sel.height, 1);
        EXPECT_EQ(sel.width, 1);
    }
}
