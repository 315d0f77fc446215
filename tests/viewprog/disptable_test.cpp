// The display-page editor as a person sees and uses it: the table of panel 6
// filled by the program, then toggled with the mouse and the keyboard.

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <filesystem>

#include "app/DeviceConfig.h"
#include "app/DispMode.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "program.h"

using namespace kolv;

namespace {

class DispTableView : public viewprog::ViewProgram {
protected:
    // Opens the editor from the main panel's button, for network type 4
    // (wiring class 2: 24 rows) in the automatic loop (mask Loop).
    void openEditor() {
        then([] {
            Konf.setDevType(1);   // the extended model has display pages
            Konf.setSystem(4);
            Konf.setDispMode(0x02);
            std::memset(Konf.Loop(), 0, DeviceConfig::PagesSize);
            Konf.Loop()[0] = 0x01;   // page 1 (row 1, column 1) is on
            ActivateObjects();
            ShowAll();
            auto* b = widget<QPushButton>(MainPanel, 71);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->isVisible() && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        });
    }
    QTableView* table() const { return widget<QTableView>(dispmode, DispTable); }
    static QRect cellRect(QTableView* t, int col, int row) { return t->visualRect(t->model()->index(row - 1, col - 1)); }
    static bool bit(int page) { return (Konf.Loop()[(page - 1) / 8] >> ((page - 1) % 8)) & 1; }
    static QColor shown(QTableView* t, int col, int row) { return t->model()->index(row - 1, col - 1).data(Qt::BackgroundRole).value<QBrush>().color(); }
};

TEST_F(DispTableView, ShowsThePagesWithColoursFontsAndRowsThatHoldThreeLines) {
    openEditor();
    bool checked = false;
    then([&] {
        ASSERT_GT(dispmode, 0);
        QTableView* t = table();
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->isVisible());
        ASSERT_EQ(t->model()->rowCount(), 24);
        ASSERT_EQ(t->model()->columnCount(), 14);
        EXPECT_EQ(t->model()->index(0, 0).data().toString(), "U1\nU2\nU3");
        EXPECT_EQ(t->model()->index(1, 4).data().toString(), "\nIN\nIN max");
        EXPECT_EQ(shown(t, 1, 1), QColor(Qt::yellow));
        EXPECT_EQ(shown(t, 2, 1), QColor(Qt::white));
        int bkgndWidth = 0;
        GetPanelAttribute(BkgndPanel, ATTR_WIDTH, &bkgndWidth);
        const int size = bkgndWidth > 1250 ? 7 : bkgndWidth > 1000 ? 7 : 8;
        QFont f = t->model()->index(0, 0).data(Qt::FontRole).value<QFont>();
        EXPECT_TRUE(f.bold());
        EXPECT_EQ(f.pixelSize(), size);
        QFont hf = t->model()->headerData(0, Qt::Vertical, Qt::FontRole).value<QFont>();
        EXPECT_TRUE(hf.bold());
        EXPECT_EQ(hf.pixelSize(), size + 5);
        // Every row holds the three lines of its cells.
        const int lines3 = 3 * QFontMetrics(f).lineSpacing();
        for (int r = 0; r < 24; ++r) EXPECT_GE(t->rowHeight(r), lines3) << "row " << r + 1;
        // The table shows the rows the program asked for, whole.
        int visible = 0;
        GetCtrlAttribute(dispmode, DispTable, ATTR_VISIBLE_ROWS, &visible);
        EXPECT_GE(visible, 9);
        int need = t->horizontalHeader()->height();
        for (int r = 0; r < visible; ++r) need += t->rowHeight(r);
        EXPECT_GE(t->viewport()->height(), need - t->horizontalHeader()->height());
        // The active cell (1, 1) is the table's current cell.
        EXPECT_EQ(t->currentIndex().row(), 0);
        EXPECT_EQ(t->currentIndex().column(), 0);
        checked = true;
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(checked);
}

// Toggling with the mouse and the keyboard: each step acts on the widget,
// the program's loop dispatches it, the next step looks at the result.
TEST_F(DispTableView, DoubleClickEnterAndSelectionsToggleThePages) {
    openEditor();
    QTableView* t = nullptr;
    then([&] {
        t = table();
        ASSERT_NE(t, nullptr);
        // Row 7 holds one page: a double click on its second cell does nothing.
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cellRect(t, 2, 7).center());
    });
    then([&] {
        for (int b = 0; b < DeviceConfig::PagesSize; ++b) EXPECT_EQ(Konf.Loop()[b], b == 0 ? 0x01 : 0) << "byte " << b;
        EXPECT_EQ(shown(t, 2, 7), QColor(Qt::white));
        // The neutral-current page (row 2, column 5: page 13) by double click.
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cellRect(t, 5, 2).center());
    });
    then([&] {
        EXPECT_TRUE(bit(13));
        EXPECT_EQ(shown(t, 5, 2), QColor(Qt::yellow));
        EXPECT_EQ(t->currentIndex().row(), 1);
        EXPECT_EQ(t->currentIndex().column(), 4);
        // A letter is swallowed: no page changes and the cell does not move
        // to a text starting with it (Qt's keyboard search).
        QTest::keyClick(t, Qt::Key_U);
    });
    then([&] {
        EXPECT_TRUE(bit(13));
        EXPECT_EQ(t->currentIndex().row(), 1);
        EXPECT_EQ(t->currentIndex().column(), 4);
        // Enter toggles the active cell back.
        QTest::keyClick(t, Qt::Key_Return);
    });
    then([&] {
        EXPECT_FALSE(bit(13));
        EXPECT_EQ(shown(t, 5, 2), QColor(Qt::white));
        // A selection from column 1 to 4 of row 2 (pages 9..12), press on the
        // first cell and shift-click on the last: Enter sets the whole row
        // from its first page on, as the first page now is.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cellRect(t, 1, 2).center());
    });
    then([&] {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellRect(t, 4, 2).center());
    });
    then([&] {
        Rect sel{};
        GetTableSelection(dispmode, DispTable, &sel);
        EXPECT_EQ(sel.top, 2);
        EXPECT_EQ(sel.left, 1);
        EXPECT_EQ(sel.height, 1);
        EXPECT_EQ(sel.width, 4);
        Point active{};
        GetActiveTableCell(dispmode, DispTable, &active);
        EXPECT_EQ(active.x, 1);   // the cell the selection started from
        EXPECT_EQ(active.y, 2);
        QTest::keyClick(t, Qt::Key_Return);
    });
    then([&] {
        for (int page = 9; page <= 13; ++page) EXPECT_TRUE(bit(page)) << "page " << page;
        for (int col = 1; col <= 5; ++col) EXPECT_EQ(shown(t, col, 2), QColor(Qt::yellow)) << "column " << col;
        EXPECT_FALSE(bit(14));   // row 3 starts with page 14
        // A selection over two rows: Enter changes nothing.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cellRect(t, 1, 3).center());
    });
    then([&] { QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellRect(t, 2, 4).center()); });
    then([&] {
        Rect sel{};
        GetTableSelection(dispmode, DispTable, &sel);
        EXPECT_EQ(sel.height, 2);
        QTest::keyClick(t, Qt::Key_Return);
    });
    then([&] {
        for (int page = 14; page <= 19; ++page) EXPECT_FALSE(bit(page)) << "page " << page;
        // The down arrow moves the active cell (the program lets it through).
        QTest::keyClick(t, Qt::Key_Down);
    });
    then([&] {
        Point active{};
        GetActiveTableCell(dispmode, DispTable, &active);
        EXPECT_EQ(active.y, 4);
        EXPECT_EQ(t->currentIndex().row(), 3);
        // A selection set by code is the one the table shows.
        SetTableSelection(dispmode, DispTable, MakeRect(5, 2, 2, 3));
        rt::ui::flushView();   // what the loop does when it next runs
        auto ranges = t->selectionModel()->selection();
        ASSERT_EQ(ranges.size(), 1);
        EXPECT_EQ(ranges[0].top(), 4);
        EXPECT_EQ(ranges[0].left(), 1);
        EXPECT_EQ(ranges[0].height(), 2);
        EXPECT_EQ(ranges[0].width(), 3);
        ui.commit(dispmode, DispClose);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dispmode, 0);
}

// After a selection dragged over three pages of row 2 (pages 9..11), what
// the user does next acts on one page: a click on a cell, inside the old
// selection or outside, starts a new selection, and Enter or a double click
// then toggles that cell's page alone; so do Enter and a double click after
// the arrow keys moved on from the selection.
TEST_F(DispTableView, AfterADragOneCellTogglesOnePage) {
    struct Case {
        const char* what;
        void (*act)(QTableView*);   // after the drag
        int page;                     // the one page that toggles
    };
    static const auto at = [](QTableView* t, int col, int row) { return cellRect(t, col, row).center(); };
    // A double click as the window system delivers it: press, release, then
    // a press that comes with the double-click event, and its release.
    static const auto doubleClick = [](QTableView* t, QPoint p) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
        QTest::mousePress(t->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, p);
    };
    const Case cases[] = {
        {"click inside, Enter", [](QTableView* t) {
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at(t, 2, 2));
             QTest::keyClick(t, Qt::Key_Return);
         }, 10},
        {"click outside, Enter", [](QTableView* t) {
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at(t, 5, 2));
             QTest::keyClick(t, Qt::Key_Return);
         }, 13},
        {"double click inside", [](QTableView* t) { doubleClick(t, at(t, 1, 2)); }, 9},
        {"double click outside", [](QTableView* t) { doubleClick(t, at(t, 2, 3)); }, 15},
        {"arrow key down, Enter", [](QTableView* t) {
             QTest::keyClick(t, Qt::Key_Down);
             QTest::keyClick(t, Qt::Key_Return);
         }, 14},   // from the cell the drag started on (row 2, column 1) to row 3's first page
    };
    openEditor();
    QTableView* t = nullptr;
    std::vector<uint8_t> before;
    for (const Case& c : cases) {
        then([&] {
            t = table();
            ASSERT_NE(t, nullptr);
            before.assign(Konf.Loop(), Konf.Loop() + DeviceConfig::PagesSize);
            QTest::mousePress(t->viewport(), Qt::LeftButton, {}, at(t, 1, 2));
            QTest::mouseMove(t->viewport(), at(t, 2, 2));
            QTest::mouseMove(t->viewport(), at(t, 3, 2));
            QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, at(t, 3, 2));
        });
        then([&] {
            SCOPED_TRACE(c.what);
            Rect sel{};
            GetTableSelection(dispmode, DispTable, &sel);
            EXPECT_EQ(sel.width, 3);   // the drag's selection
            c.act(t);
        });
        then([&] {
            SCOPED_TRACE(c.what);
            int changed = 0, which = 0;
            for (int page = 1; page <= 169; ++page) {
                const bool was = (before[(page - 1) / 8] >> ((page - 1) % 8)) & 1;
                if (was != bit(page)) {
                    ++changed;
                    which = page;
                }
            }
            EXPECT_EQ(changed, 1);
            EXPECT_EQ(which, c.page);
        });
    }
    then([&] { ui.commit(dispmode, DispClose); });
    EXPECT_EQ(run(), 0);
}

// Printing shows all 24 rows (the last holds the harmonics of I3 up to
// H15.I3) without the print and close buttons; afterwards the table has its
// row count and the buttons back.
TEST_F(DispTableView, PrintShowsEveryRowAndRestoresTheRowCount) {
    testutil::TempDir out;
    const std::string pdf = out.file("pages.pdf");
    testutil::ScopedEnv printTo("KOLVDESK_PRINT_TO", pdf.c_str());
    openEditor();
    int rowsBefore = 0, heightBefore = 0;
    then([&] {
        QTableView* t = table();
        ASSERT_NE(t, nullptr);
        GetCtrlAttribute(dispmode, DispTable, ATTR_VISIBLE_ROWS, &rowsBefore);
        ASSERT_LT(rowsBefore, 24);
        heightBefore = t->height();
        auto* print = widget<QPushButton>(dispmode, DispPrint);
        ASSERT_NE(print, nullptr);
        QTest::mouseClick(print, Qt::LeftButton);
    });
    then([&] {
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::string text = sh("pdftotext -layout '" + pdf + "' - 2>&1");
        for (const char* s : {"U1", "IN max", "H2.I1", "H15.I2", "H15.I3", "Clear", "Display mode"})
            EXPECT_NE(text.find(s), std::string::npos) << s << " is not printed:\n" << text;
        EXPECT_EQ(text.find("Close"), std::string::npos) << text;
        EXPECT_EQ(text.find("Print"), std::string::npos) << text;
        int rows = 0;
        GetCtrlAttribute(dispmode, DispTable, ATTR_VISIBLE_ROWS, &rows);
        EXPECT_EQ(rows, rowsBefore);
        EXPECT_EQ(table()->height(), heightBefore);
        EXPECT_TRUE(widget<QPushButton>(dispmode, DispPrint)->isVisible());
        EXPECT_TRUE(widget<QPushButton>(dispmode, DispClose)->isVisible());
        QWidget* panel = rt::qt::panelWidget(dispmode);
        int w = 0, h = 0;
        GetPanelAttribute(dispmode, ATTR_WIDTH, &w);
        GetPanelAttribute(dispmode, ATTR_HEIGHT, &h);
        EXPECT_EQ(panel->size(), QSize(w, h));
    });
    EXPECT_EQ(run(), 0);
}

}  // namespace
