// The display-page editor: where every page sits and which bit it owns, the
// toggling rules, the loop time, printing, and the main-panel editors of the
// display and sync settings.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/DeviceConfig.h"
#include "app/DispMode.h"
#include "app/MainPanel.h"
#include "app/Pulsausgang.h"
#include "app/SelDevType.h"
#include "app/ShellCalls.h"
#include "app/Simulat.h"
#include "app/WinOSVersion.h"
#include "link/Kommun.h"
#include "runtime/clock.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/support/shell_fixture.h"

using namespace kolv;

namespace {

// Drives the display-page editor and the main panel's display and sync controls through simulated
// input, then checks the configuration bytes, table cells and panels that result. The fixture
// starts from a default configuration with device type 1 on a 1024 x 768 background. Open stores
// the network type and mode byte before it starts the editor, and dispmode then holds the editor's
// panel. The mode decides whether toggled pages land in the Loop or the User mask. A mask written
// directly reaches the cell colours only after a redraw such as ShowMode. The last tests check the
// resource's controls and callback names.
class DispModeTest : public kolv::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Konf is global, so it is reset here or the settings of one test would carry into the
        // next.
        Konf = DeviceConfig{};
        Konf.setDevType(1);
        // The main panel as the program shows this configuration, on a
        // background panel of 1024 x 768.
        ActivateObjects();
        ShowAll();
        SetPanelAttribute(BkgndPanel, ATTR_WIDTH, 1024);
        SetPanelAttribute(BkgndPanel, ATTR_HEIGHT, 768);
    }
    // A commit on a main-panel editor, which the main panel may show dimmed
    // or hidden for this configuration, or whose ring it fills with only the
    // choices this configuration has: the editor's own rule is under test.
    rt::test::Result CommitMain(int control, int value) {
        // The driver is to act on the control as a user would, so it is first made enabled and
        // visible.
        SetCtrlAttribute(MainPanel, control, ATTR_DIMMED, 0);
        SetCtrlAttribute(MainPanel, control, ATTR_VISIBLE, 1);
        int items = 0, index = 0;
        // A control without a list fails GetNumListItems and skips the insertion, so numeric
        // fields and check boxes pass through here too. A ring gets the value added only when it
        // lacks it, which avoids duplicate entries.
        if (GetNumListItems(MainPanel, control, &items) >= 0 && GetIndexFromValue(MainPanel, control, &index, value) < 0)
            InsertListItem(MainPanel, control, -1, std::to_string(value).c_str(), value);
        return ui.commit(MainPanel, control, value);
    }
    void TearDown() override {
        ShellTest::TearDown();
        // VisibleRowsBySizeAndSystem ends on a case that pretends NT 4.0, and without this reset
        // the later tests would run under it.
        rt::ResetWinOSVersion();
    }
    // Opens the editor for network type `type` and display mode byte `mode`.
    int Open(int type, uint8_t mode = 0x02) {
        // The type and the mode byte must be in Konf before the callback runs, because the editor
        // builds its table from them.
        Konf.setSystem(static_cast<uint8_t>(type));
        Konf.setDispMode(mode);
        CmDispMode(MainPanel, 0, EVENT_COMMIT, nullptr, 0, 0);
        return dispmode;
    }
    // Reads the background colour by which the editor marks a page: yellow when its bit is set,
    // white when it is clear. If the read fails the result stays 0, which is neither of the two.
    int Colour(int col, int row) {
        int c = 0;
        GetTableCellAttribute(dispmode, DispTable, MakePoint(col, row), ATTR_TEXT_BGCOLOR, &c);
        return c;
    }
    // Sets the active cell and a one-cell selection together, since the editor looks at both. A
    // selection left over from an earlier step could otherwise turn a single toggle into a row
    // toggle.
    rt::test::Result DoubleClickCell(int col, int row) {
        SetActiveTableCell(dispmode, DispTable, MakePoint(col, row));
        // MakeRect takes top, left, height and width, so the row comes first here, while MakePoint
        // takes the column first.
        SetTableSelection(dispmode, DispTable, MakeRect(row, col, 1, 1));
        return ui.doubleClick(dispmode, DispTable);
    }
    static bool Bit(const uint8_t* mask, int byte, int bit) { return (mask[byte] >> bit) & 1; }
};

// One expected page position. Rows, columns and pages count from 1, and the mask bit of a page is
// its number less one: page 86 gives 85 = 10 * 8 + 5, so byte 10, bit 5. The same rule holds in
// all three classes; only the cell and the text differ.
struct PageCase {
    int type, q, page;  // network type, DispMode bit 7, page
    int row, col;
    const char* text;
    int byte, bit;
};

// Both sides of each skip of alternatives, the neutral-current page and the
// last page of each class.
const PageCase kPages[] = {
    // class 0
    {0, 0, 1, 1, 1, "Umax\nU\nUmin", 0, 0},
    {0, 0, 13, 8, 4, "\nEPout LT\n", 1, 4},
    {0, 0, 14, 9, 1, "\nEQind HT\n", 1, 5},
    {0, 1, 14, 9, 1, "\nEQinc HT\n", 1, 5},
    {0, 0, 17, 9, 4, "\nEQcap LT\n", 2, 0},
    {0, 1, 17, 9, 4, "\nEQout LT\n", 2, 0},
    {0, 1, 18, 10, 1, "P\nQ\nS", 2, 1},
    {0, 0, 37, 14, 7, "\nP.out-int-4\n", 4, 4},
    {0, 0, 38, 15, 1, "Q.ind-int\n(Trend)\n", 4, 5},
    {0, 1, 38, 15, 1, "Q.inc-int\n(Trend)\n", 4, 5},
    {0, 0, 51, 16, 7, "\nQ.cap-int-4\n", 6, 2},
    {0, 1, 51, 16, 7, "\nQ.out-int-4\n", 6, 2},
    {0, 1, 52, 17, 1, "S.int\n(Trend)\n", 6, 3},
    {0, 0, 86, 19, 14, "\nH15.I\n(+max)", 10, 5},
    // class 1
    {3, 0, 17, 8, 4, "\nEPout LT\n", 2, 0},
    {3, 0, 18, 9, 1, "\nEQind HT\n", 2, 1},
    {3, 1, 18, 9, 1, "\nEQinc HT\n", 2, 1},
    {3, 1, 21, 9, 4, "\nEQout LT\n", 2, 4},
    {19, 0, 22, 10, 1, "P\nQ\nS", 2, 5},
    {3, 0, 46, 15, 1, "Q.ind-int\n(Trend)\n", 5, 5},
    {3, 1, 59, 16, 7, "\nQ.out-int-4\n", 7, 2},
    {3, 0, 60, 17, 1, "S.int\n(Trend)\n", 7, 3},
    {3, 1, 73, 18, 7, "\nH8.U12 \n(+max)", 9, 0},
    {3, 0, 150, 23, 14, "\nH15.I3\n(+max)", 18, 5},
    {3, 1, 23, 10, 2, "UØ\nIØ\nP", 2, 6},  // as the view shows it; the model holds 0xD8
    // class 2
    {4, 0, 13, 2, 5, "\nIN\nIN max", 1, 4},
    {4, 0, 30, 8, 4, "\nEPout LT\n", 3, 5},
    {4, 0, 31, 9, 1, "\nEQind HT\n", 3, 6},
    {20, 1, 31, 9, 1, "\nEQinc HT\n", 3, 6},
    {4, 1, 35, 10, 1, "P\nQ\nS", 4, 2},
    {4, 0, 65, 16, 1, "Q.ind-int\n(Trend)\n", 8, 0},
    {4, 1, 65, 16, 1, "Q.inc-int\n(Trend)\n", 8, 0},
    {4, 0, 78, 17, 7, "\nQ.cap-int-4\n", 9, 5},
    {4, 1, 79, 18, 1, "S.int\n(Trend)\n", 9, 6},
    {4, 0, 92, 19, 7, "\nH8.U1 \n(+max)", 11, 3},
    {4, 0, 169, 24, 14, "\nH15.I3\n(+max)", 21, 0},
};

TEST_F(DispModeTest, EveryClassPutsEachPageInItsCellAndBit) {
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " form " << c.q << " page " << c.page);
        // Mode 2 in the low bits makes the editor work on the Loop mask, and bit 7 selects between
        // the two forms of the texts, such as EQind and EQinc.
        const int p = Open(c.type, static_cast<uint8_t>(0x02 | (c.q ? 0x80 : 0)));
        ASSERT_GT(p, 0);
        EXPECT_EQ(ui.cell(p, DispTable, c.col, c.row), c.text);
        // Opening the editor has set netz and qdisp for this type and form, so PageLayout is asked
        // about the same table that is on show.
        const PageCell layout = PageLayout(netz, qdisp, c.page);
        EXPECT_EQ(layout.row, c.row);
        EXPECT_EQ(layout.col, c.col);

        // With the mask empty, one toggle must leave exactly one bit set. ShowMode then brings the
        // cell colours into line with the emptied mask.
        std::memset(Konf.Loop(), 0, DeviceConfig::PagesSize);
        ShowMode();
        EXPECT_FALSE(DoubleClickCell(c.col, c.row).swallowed);
        // The whole mask is compared, so a toggle that also touched a neighbouring page or another
        // byte would show up.
        for (int b = 0; b < DeviceConfig::PagesSize; ++b)
            EXPECT_EQ(Konf.Loop()[b], b == c.byte ? (1 << c.bit) : 0) << "byte " << b;
        EXPECT_EQ(Colour(c.col, c.row), VAL_YELLOW);
        // The editor is closed before the next case opens it for another network type.
        CmDispModeDone(p, DispClose, EVENT_COMMIT, nullptr, 0, 0);
    }
}

TEST_F(DispModeTest, TableShapeFollowsTheClass) {
    // One network type from each of the three classes.
    for (int type : {0, 3, 4}) {
        const int p = Open(type);
        const int w = netz;
        int rows = 0, cols = 0;
        GetNumTableRows(p, DispTable, &rows);
        GetNumTableColumns(p, DispTable, &cols);
        EXPECT_EQ(rows, PageRows[w]);
        EXPECT_EQ(cols, 14);
        int pages = 0;
        for (int r = 1; r <= rows; ++r)
            for (int col = 1; col <= 14; ++col) {
                // Column numbers start at 1 and a row is filled from the left, so a cell holds a
                // page exactly when its column is not beyond the row's count in used.
                const bool holds = col <= used[w][r - 1];
                EXPECT_EQ(!ui.cell(p, DispTable, col, r).empty(), holds) << r << "/" << col;
                pages += holds;
            }
        // The cells counted one by one must add up to the class's page total, which ties the used
        // table to PagesShown.
        EXPECT_EQ(pages, PagesShown(w));
        if (w == WiringThreeWire) {  // the mean-value page in the model's Windows-1252
            std::string raw;
            GetTableCellVal(p, DispTable, MakePoint(2, 10), raw);
            EXPECT_EQ(raw, "U\xD8\nI\xD8\nP");
        }
        CmDispModeDone(p, DispClose, EVENT_COMMIT, nullptr, 0, 0);
    }
}

TEST_F(DispModeTest, OpeningHidesTheMainPanelAndDropsTheToolbar) {
    // The handle is kept because opening the editor sets gToolbar to 0, and the old handle is
    // needed to show that the toolbar is really gone.
    const ToolbarType toolbar = gToolbar;
    const int p = Open(4, 0x12);
    EXPECT_FALSE(ui.visible(MainPanel));
    int h = 0;
    EXPECT_LT(Toolbar_GetAttribute(toolbar, TOOLBAR_ATTR_HEIGHT, &h), 0) << "the main toolbar is discarded";
    EXPECT_EQ(gToolbar, 0);
    EXPECT_EQ(ui.intVal(p, DispModeRing), 2);
    // In 0x12 the low bits hold mode 2 and bits 3 to 6 hold code 2. The field shows 2 + 2 * code,
    // so 6.
    EXPECT_EQ(ui.intVal(p, DispLoopTime), 6);
    EXPECT_FALSE(ui.ctrlDimmed(p, DispLoopTime));
    EXPECT_FALSE(ui.ctrlDimmed(p, DispUnbI));
    EXPECT_EQ(ui.intVal(p, DispUnbI), 0);
    // Commits the editor's own button instead of calling the callback, so the binding of the
    // button is exercised as well.
    ui.commit(p, DispClose);
    EXPECT_FALSE(ui.exists(p));
    EXPECT_EQ(dispmode, 0);
    ExpectMainPanelShown();  // with the menu bar and a new main toolbar
    EXPECT_NE(gToolbar, 0);
}

TEST_F(DispModeTest, TogglingRules) {
    const int p = Open(0);
    std::memset(Konf.Loop(), 0, DeviceConfig::PagesSize);
    ShowMode();
    uint8_t before[DeviceConfig::PagesSize];

    // An empty cell to the right of the row's last page.
    std::memcpy(before, Konf.Loop(), sizeof before);
    // A double-click on a cell without a page is swallowed, whereas one on a page is let through
    // after the toggle.
    EXPECT_TRUE(DoubleClickCell(2, 1).swallowed);
    EXPECT_EQ(std::memcmp(before, Konf.Loop(), sizeof before), 0);

    // A letter is swallowed and changes nothing.
    SetActiveTableCell(p, DispTable, MakePoint(1, 9));
    EXPECT_TRUE(ui.key(p, DispTable, 'x').swallowed);
    EXPECT_EQ(std::memcmp(before, Konf.Loop(), sizeof before), 0);
    // An arrow key is left to the table.
    EXPECT_FALSE(ui.key(p, DispTable, VAL_DOWN_ARROW_VKEY).swallowed);

    // Enter toggles page 14 on and off again.
    SetActiveTableCell(p, DispTable, MakePoint(1, 9));
    // Row 9, column 1 holds page 14, whose bit number 13 is byte 1, bit 5.
    SetTableSelection(p, DispTable, MakeRect(9, 1, 1, 1));
    ui.key(p, DispTable, VAL_ENTER_VKEY);
    EXPECT_TRUE(Bit(Konf.Loop(), 1, 5));
    EXPECT_EQ(Colour(1, 9), VAL_YELLOW);
    ui.key(p, DispTable, VAL_ENTER_VKEY);
    EXPECT_FALSE(Bit(Konf.Loop(), 1, 5));
    EXPECT_EQ(Colour(1, 9), VAL_WHITE);

    // A selection from column 1 over part of row 13 (pages 24..30) sets the whole row.
    SetActiveTableCell(p, DispTable, MakePoint(1, 13));
    // The selection covers only three of the row's seven pages. Starting in column 1 is what makes
    // it count as the whole row.
    SetTableSelection(p, DispTable, MakeRect(13, 1, 1, 3));
    ui.doubleClick(p, DispTable);
    // Page 24 is bit 23, byte 2 bit 7, and page 30 is bit 29, byte 3 bit 5, so the row crosses a
    // byte boundary. Pages 23 and 31, checked next, are the neighbours on either side.
    for (int page = 24; page <= 30; ++page) EXPECT_TRUE(Bit(Konf.Loop(), (page - 1) / 8, (page - 1) % 8)) << page;
    EXPECT_FALSE(Bit(Konf.Loop(), 2, 6));  // page 23
    EXPECT_FALSE(Bit(Konf.Loop(), 3, 6));  // page 31
    for (int col = 1; col <= 7; ++col) EXPECT_EQ(Colour(col, 13), VAL_YELLOW);
    EXPECT_EQ(Colour(8, 13), VAL_WHITE);

    // A selection that does not hold the active cell is not acted on: one page.
    std::memset(Konf.Loop(), 0, DeviceConfig::PagesSize);
    // Row 9, column 2 holds page 15: bit number 14, so byte 1, bit 6, the 0x40 expected further
    // down.
    SetActiveTableCell(p, DispTable, MakePoint(2, 9));
    SetTableSelection(p, DispTable, MakeRect(13, 1, 1, 3));
    ui.key(p, DispTable, VAL_ENTER_VKEY);
    // This selection is two rows tall, but as the active cell lies outside it, it does not block
    // the toggle either. The double-click switches page 15 off again after Enter had switched it
    // on.
    SetTableSelection(p, DispTable, MakeRect(14, 1, 2, 3));
    ui.doubleClick(p, DispTable);
    for (int b = 0; b < DeviceConfig::PagesSize; ++b) EXPECT_EQ(Konf.Loop()[b], 0) << b;   // page 15 on and off
    ui.key(p, DispTable, VAL_ENTER_VKEY);
    EXPECT_TRUE(Bit(Konf.Loop(), 1, 6));
    EXPECT_EQ(Konf.Loop()[1], 0x40);

    // A selection taller than one row changes nothing.
    std::memcpy(before, Konf.Loop(), sizeof before);
    // Now the active cell lies inside the two-row selection, and that is what makes the editor
    // refuse it.
    SetActiveTableCell(p, DispTable, MakePoint(1, 14));
    SetTableSelection(p, DispTable, MakeRect(14, 1, 2, 3));
    EXPECT_TRUE(ui.doubleClick(p, DispTable).swallowed);
    EXPECT_EQ(std::memcmp(before, Konf.Loop(), sizeof before), 0);

    // The row's toggle stops at its last page: the last row ends the mask.
    std::memset(Konf.Loop(), 0, DeviceConfig::PagesSize);
    SetActiveTableCell(p, DispTable, MakePoint(1, 19));
    SetTableSelection(p, DispTable, MakeRect(19, 1, 1, 14));
    ui.doubleClick(p, DispTable);
    // Page 81 is bit 0 of byte 10 and page 86 is bit 5, which gives 0x3F. Bits 6 and 7 would
    // belong to pages 87 and 88, which this class does not have.
    EXPECT_EQ(Konf.Loop()[10], 0x3F);  // pages 81..86
    for (int b = 11; b < DeviceConfig::PagesSize; ++b) EXPECT_EQ(Konf.Loop()[b], 0) << b;
}

TEST_F(DispModeTest, UserModeEditsTheUserMask) {
    const int p = Open(4, 0x02);
    std::memset(Konf.Loop(), 0, DeviceConfig::PagesSize);
    std::memset(Konf.User(), 0, DeviceConfig::PagesSize);
    // Page 1 is set in the User mask only. When its cell turns yellow after the mode change, the
    // table must have been redrawn from that mask and not from the empty Loop mask.
    Konf.User()[0] = 0x01;
    ui.commit(p, DispModeRing, 1);
    EXPECT_EQ(Konf.DispMode() & 3, 1);
    // The main panel has a ring for the same setting, and it has to follow a change made in the
    // editor.
    EXPECT_EQ(ui.intVal(MainPanel, MainDispModeRing), 1);
    // The loop time can be edited in mode 2 but is dimmed in mode 1.
    EXPECT_TRUE(ui.ctrlDimmed(p, DispLoopTime));
    EXPECT_EQ(Colour(1, 1), VAL_YELLOW);
    DoubleClickCell(2, 1);
    // Page 2 adds bit 1 to the 0x01 already there, and the Loop mask stays untouched.
    EXPECT_EQ(Konf.User()[0], 0x03);
    EXPECT_EQ(Konf.Loop()[0], 0);
    ui.commit(p, DispClear);
    for (int b = 0; b < DeviceConfig::PagesSize; ++b) EXPECT_EQ(Konf.User()[b], 0);
    EXPECT_EQ(Colour(1, 1), VAL_WHITE);
}

TEST_F(DispModeTest, LoopTimeCodeStaysInItsBits) {
    const int p = Open(4, 0x86);  // bit 7 and the lock set, mode 2
    ui.commit(p, DispLoopTime, 7);
    // An entry of 7 is rounded down to a code: (7 - 2) / 2 = 2, stored in bits 3 to 6 as 0x10. The
    // byte becomes 0x96, and the field is written back as 2 + 2 * 2 = 6.
    EXPECT_EQ(Konf.DispMode(), 0x86 | (2 << 3));
    EXPECT_EQ(ui.intVal(p, DispLoopTime), 6);
    // Values the field should never pass on still leave the other bits alone.
    SetCtrlAttribute(p, DispLoopTime, ATTR_MIN_VALUE, 0);
    // The field's own limits are widened so that 0 and 400 reach the callback, whose clamping is
    // what the next checks look at.
    SetCtrlAttribute(p, DispLoopTime, ATTR_MAX_VALUE, 1000);
    ui.commit(p, DispLoopTime, 0);
    // 0 is below the shortest time, so the code becomes 0 and the field shows 2.
    EXPECT_EQ(Konf.DispMode(), 0x86);
    EXPECT_EQ(ui.intVal(p, DispLoopTime), 2);
    ui.commit(p, DispLoopTime, 400);
    // 400 is held at the largest four-bit code, 15, which is 0x78 in bits 3 to 6 and shows as 2 +
    // 2 * 15 = 32. Without the clamp the surplus would run into bit 7.
    EXPECT_EQ(Konf.DispMode(), 0x86 | 0x78);
    EXPECT_EQ(ui.intVal(p, DispLoopTime), 32);
}

TEST_F(DispModeTest, UnbalanceCurrentPage) {
    const int p = Open(4);
    ui.commit(p, DispUnbI, 1);
    // The choice is stored as bit 6 of the Freq byte, and page 13 in row 2, column 5 changes its
    // text at once.
    EXPECT_TRUE(Konf.Freq() & 0x40);
    EXPECT_EQ(ui.cell(p, DispTable, 5, 2), "\nUnb.I\nUnb.Imax");
    ui.commit(p, DispUnbI, 0);
    EXPECT_FALSE(Konf.Freq() & 0x40);
    EXPECT_EQ(ui.cell(p, DispTable, 5, 2), "\nIN\nIN max");
    // Reopened with the bit set, the page shows the unbalance at once.
    Konf.setFreq(0x40);
    CmDispModeDone(p, DispClose, EVENT_COMMIT, nullptr, 0, 0);
    const int q = Open(4);
    EXPECT_EQ(ui.cell(q, DispTable, 5, 2), "\nUnb.I\nUnb.Imax");
    EXPECT_EQ(ui.intVal(q, DispUnbI), 1);
}

TEST_F(DispModeTest, VisibleRowsBySizeAndSystem) {
    struct Case { int width; bool nt4; int rows; };
    // The widths sit on both sides of the limits: 1000 is still the small size, 1001 the middle
    // one and 1251 the large one. NT 4.0 lowers the row count at the small size, from 12 to 9, but
    // not at the large one.
    const Case cases[] = {{1000, false, 12}, {1000, true, 9}, {1001, true, 13}, {1251, false, 14}, {1251, true, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.nt4 ? " NT 4.0" : ""));
        SetPanelAttribute(BkgndPanel, ATTR_WIDTH, c.width);
        SetPanelAttribute(BkgndPanel, ATTR_HEIGHT, 700);
        if (c.nt4)
            rt::PretendWinOSVersion({4, 0, 1381, 2});
        else
            rt::ResetWinOSVersion();
        const int p = Open(4);
        EXPECT_EQ(ui.intAttr(p, DispTable, ATTR_VISIBLE_ROWS), c.rows);
        EXPECT_EQ(ui.intAttr(p, DispTable, ATTR_VISIBLE_COLUMNS), 14);
        // The small size has the larger type: 8 points up to a width of 1000 and 7 above it. The
        // row labels are 5 points larger than the cells.
        const int size = c.width > 1000 ? 7 : 8;
        int cellSize = 0, bold = 0, rowSize = 0;
        std::string font;
        // Column 14 of row 24 is the last cell of this class, so the check shows that the font
        // settings reach the far corner of the table.
        GetTableCellAttribute(p, DispTable, MakePoint(14, 24), ATTR_TEXT_POINT_SIZE, &cellSize);
        GetTableCellAttribute(p, DispTable, MakePoint(14, 24), ATTR_TEXT_BOLD, &bold);
        GetTableCellAttribute(p, DispTable, MakePoint(14, 24), ATTR_TEXT_FONT, font);
        GetTableRowAttribute(p, DispTable, 24, ATTR_LABEL_POINT_SIZE, &rowSize);
        EXPECT_EQ(cellSize, size);
        EXPECT_EQ(bold, 1);
        EXPECT_EQ(font, "NIMenu");
        EXPECT_EQ(rowSize, size + 5);
        int top = 0, left = 0, width = 0, height = 0;
        GetPanelAttribute(p, ATTR_TOP, &top);
        GetPanelAttribute(p, ATTR_LEFT, &left);
        GetPanelAttribute(p, ATTR_WIDTH, &width);
        GetPanelAttribute(p, ATTR_HEIGHT, &height);
        EXPECT_EQ(top, inittop);
        int frame = 0;
        GetPanelAttribute(p, ATTR_FRAME_THICKNESS, &frame);
        EXPECT_EQ(left, frame);
        // The panel starts one frame thickness from the left and gives up one on each side, so it
        // fits the background's width exactly.
        EXPECT_EQ(width, c.width - 2 * frame);
        EXPECT_EQ(height, 700 - 4 * frame);
    }
}

TEST(WinOSVersion, ThisSystemIsNotWindowsNT4) {
    int major = -1, minor = -1, build = -1, platform = -1;
    EXPECT_EQ(GetWinOSVersion(&major, &minor, &build, &platform), 0);
    // Both values are needed to tell NT 4.0: Windows 95 and 98 also report major version 4, but
    // with platform 1.
    EXPECT_FALSE(platform == 2 && major == 4);
}

// Records what the table looked like when the panel was printed.
struct PrintWatch : rt::ui::View {
    int rows = -1;
    // Both start as visible, so the checks for hidden buttons fail if printPanel is never called.
    int printVisible = 1, closeVisible = 1;
    void changed(rt::ui::Change, int, int) override {}
    int printPanel(const rt::ui::PrintRequest& r) override {
        // The attributes are read during the print call, because the editor restores the table and
        // the buttons once it is over.
        GetCtrlAttribute(r.panel, DispTable, ATTR_VISIBLE_ROWS, &rows);
        GetCtrlAttribute(r.panel, DispPrint, ATTR_VISIBLE, &printVisible);
        GetCtrlAttribute(r.panel, DispClose, ATTR_VISIBLE, &closeVisible);
        return 0;
    }
};

TEST_F(DispModeTest, PrintingShowsEveryRowAndRestoresTheView) {
    const int p = Open(4);
    PrintWatch watch;
    rt::ui::setView(&watch);
    // Earlier requests are dropped so that the count of one below belongs to this commit.
    rt::ui::clearPrintRequests();
    ui.commit(p, DispPrint);
    // The view is a local object, so it is detached before the test ends and the pointer to it
    // goes stale.
    rt::ui::setView(nullptr);
    ASSERT_EQ(ui.printRequests().size(), 1u);
    EXPECT_EQ(ui.printRequests()[0].panel, p);
    // All 24 rows of this class are shown for the print, against the 13 on screen.
    EXPECT_EQ(watch.rows, 24);
    EXPECT_FALSE(watch.printVisible);
    EXPECT_FALSE(watch.closeVisible);
    EXPECT_EQ(ui.intAttr(p, DispTable, ATTR_VISIBLE_ROWS), 13);  // size class 1
    EXPECT_TRUE(ui.ctrlVisible(p, DispPrint));
    EXPECT_TRUE(ui.ctrlVisible(p, DispClose));
    int attr = 0;
    GetPrintAttribute(ATTR_PRINT_1300, &attr);
    EXPECT_EQ(attr, 2);
}

// ---- the main-panel editors --------------------------------------------------------------

struct SyncCase { int mode, link; uint8_t before, after; };
// Entering mode 0 or 1 with interval 0 puts in 15. In mode 0 this is needed because 0x40 would
// still read as mode 2, so it becomes 0x4F.
const SyncCase kSync[] = {
    {1, LinkOstrabox, 0x40, 0xCF},  // interval 0 -> 15, tariff kept
    {1, LinkOstrabox, 0x05, 0x85},
    {1, LinkRS232, 0x40, 0x8F},     // tariff cleared off the module link
    {1, LinkGateway, 0x45, 0x85},
    {1, LinkRS485, 0x8A, 0x8A},
    {2, LinkRS232, 0xC5, 0x40},     // interval cleared, tariff kept
    {2, LinkOstrabox, 0x05, 0x00},
    {2, LinkRS232, 0x40, 0x40},     // already mode 2
    {0, LinkRS232, 0x85, 0x05},
    {0, LinkRS232, 0x40, 0x4F},
    {0, LinkGateway, 0x80, 0x0F},
    {0, LinkOstrabox, 0x45, 0x45},  // already mode 0
};

TEST_F(DispModeTest, SyncModeByModeLinkAndByte) {
    for (const SyncCase& c : kSync) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " link " << c.link << " byte " << int(c.before));
        EXPECT_EQ(SyncModeByte(c.before, c.mode, c.link), c.after);
        // A commit applies the rule and redraws the main panel (whose own
        // rules for the link and module then apply: tests/mainpanel).
        CommType = c.link;  // as the interface page sets it, the configuration kept
        // The byte is stored afresh for each case, since the commit of the case before has changed
        // it.
        Konf.setEnergyControl(c.before);
        // Redrawn reports on the time since this mark, so the mark is set directly before the
        // commit.
        MarkMainPanel();
        CommitMain(MainSyncModeRing, c.mode);
        EXPECT_TRUE(Redrawn());
    }
}

TEST_F(DispModeTest, SyncModeOneRefillsThePulseOutputsMeterRings) {
    Konf.setDigout(0, 0x44);  // pulse output
    Konf.setDigout(1, 0x05);  // limit output
    const int meterRing0 = dout_ctrl[0][0];
    // The ring is emptied first, so that whatever it holds afterwards was put there by the commit.
    ClearListCtrl(MainPanel, meterRing0);
    CommitMain(MainSyncModeRing, 1);
    // The pulse output's meter ring holds the meters of its function.
    EXPECT_FALSE(DigoutItems(0, 2).empty());
    // The check before this one rules out an empty list, as two empty lists would also compare
    // equal.
    EXPECT_EQ(ui.items(MainPanel, meterRing0).size(), DigoutItems(0, 2).size());
}

TEST_F(DispModeTest, SyncIntervalStaysInItsBits) {
    Konf.setEnergyControl(0xC5);
    CommitMain(MainSyncInterval, 0);
    // 0xC5 holds interval 5 under bits 6 and 7. An entry of 0 is raised to 1, which gives 0xC1,
    // and the field is corrected to match.
    EXPECT_EQ(Konf.EnergyControl(), 0xC1);
    EXPECT_EQ(ui.intVal(MainPanel, MainSyncInterval), 1);
    CommitMain(MainSyncInterval, 63);
    EXPECT_EQ(Konf.EnergyControl(), 0xFF);
    // The field's limit is raised so that 200 reaches the callback, which holds it at 63, the
    // largest value six bits can take.
    SetCtrlAttribute(MainPanel, MainSyncInterval, ATTR_MAX_VALUE, 1000);
    Konf.setEnergyControl(0x40);
    CommitMain(MainSyncInterval, 200);
    EXPECT_EQ(Konf.EnergyControl(), 0x40 | 63);
    EXPECT_EQ(ui.intVal(MainPanel, MainSyncInterval), 63);
}

TEST_F(DispModeTest, DisplayModeLockRefreshAndTariff) {
    Konf.setDispMode(0x92);
    Konf.setDisplay(0x38);
    MarkMainPanel();
    CommitMain(MainDispModeRing, 1);
    // Only the mode in the low bits changes, from 2 to 1; bit 7 and the loop time code in 0x90
    // stay.
    EXPECT_EQ(Konf.DispMode(), 0x91);
    EXPECT_TRUE(Redrawn());
    CommitMain(MainDispLock, 1);
    // The lock is bit 2, so 0x91 becomes 0x95 and goes back when it is released.
    EXPECT_EQ(Konf.DispMode(), 0x95);
    CommitMain(MainDispLock, 0);
    EXPECT_EQ(Konf.DispMode(), 0x91);
    CommitMain(MainRefreshRing, 15);
    // The refresh value fills the upper four bits: 15 gives 0xF0, and the lower half of 0x38 is
    // kept as 0x08.
    EXPECT_EQ(Konf.Display(), 0xF8);

    Konf.setEnergyControl(0x0F);
    MarkMainPanel();
    CommitMain(MainTariffRing, 2);
    // Tariff 2 sets bit 6 and tariff 1 clears it, with the interval of 15 unchanged.
    EXPECT_EQ(Konf.EnergyControl(), 0x4F);
    EXPECT_TRUE(Redrawn());
    MarkMainPanel();
    CommitMain(MainTariffRing, 2);  // no change: no redraw
    EXPECT_FALSE(Redrawn());
    CommitMain(MainTariffRing, 1);
    EXPECT_EQ(Konf.EnergyControl(), 0x0F);
    EXPECT_TRUE(Redrawn());
}

}  // namespace

namespace {

TEST(DispModeResources, ControlsTheEditorsUse) {
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
    using K = rt::ui::Kind;
    // checkControls returns a list of mismatches, so comparing with an empty list prints every
    // wrong control on failure. The first argument is the panel's number in the resource, 6 for
    // the page editor.
    EXPECT_EQ(rt::test::checkControls(6, {{DispTable, K::Table},
                                          {DispPrint, K::CommandButton},
                                          {DispClear, K::CommandButton},
                                          {DispClose, K::CommandButton},
                                          {DispModeRing, K::Ring, 4},
                                          {DispLoopTime, K::Numeric},
                                          {DispUnbI, K::CheckBox}}),
              std::vector<std::string>{});
    EXPECT_EQ(rt::test::checkControls(26, {{2, K::BinarySwitch},
                                           {3, K::BinarySwitch},
                                           {4, K::BinarySwitch},
                                           {5, K::BinarySwitch},
                                           {6, K::CommandButton}}),
              std::vector<std::string>{});
    // The panel is loaded without the editor's callback, so the column count is the one stored in
    // the resource.
    const int p = LoadPanel(0, "MainPan.uir", 6);
    int cols = 0;
    GetNumTableColumns(p, DispTable, &cols);
    EXPECT_EQ(cols, DispColumns);
    DiscardPanel(p);
}

}  // namespace

namespace {

// Every name this area lets the resource bind is a function of ours, in its form.
TEST(DispModeResources, BoundNamesAreRegistered) {
    RegisterDispModeCallbacks();
    RegisterSelDevTypeCallbacks();
    RegisterSimulationCallbacks();
    // The list is read from the source tree, one binding per line as a form and a name; blank
    // lines and those starting with # are skipped.
    std::ifstream in(std::string(KOLV_SOURCE_DIR) + "/tests/ui/bindings/dispmode.txt");
    ASSERT_TRUE(in);
    std::string line;
    int names = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string form, name;
        words >> form >> name;
        EXPECT_EQ(form, "control") << line;
        EXPECT_TRUE(rt::isRegistered(name, rt::CallbackForm::Control)) << name;
        ++names;
    }
    // An empty list would pass the loop without checking anything, so at least one name is
    // required.
    EXPECT_GT(names, 0);
    EXPECT_TRUE(rt::isRegistered("CmSimulation", rt::CallbackForm::Menu));
    // The registry is shared by the whole program, so it is emptied again for the tests that
    // follow.
    rt::clearCallbackRegistry();
}

}  // namespace
