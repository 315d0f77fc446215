// A table is a view over the model's cells: told which cells changed and
// where rows were inserted or removed (never rebuilt for a change of one
// cell), its texts read from the model, each row and column fitted again
// only where a text changed.

#include <QAbstractItemModel>
#include <QApplication>
#include <QPointer>
#include <QTableView>

#include <string>
#include <vector>

#include "support.h"

namespace {

using viewtest::Announced;
using viewtest::ViewTest;

class Tables : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        panel = NewPanel(0, "Tables", 50, 50, 600, 500);
        table = NewCtrl(panel, CTRL_TABLE, "Cells", 30, 10);
        InsertTableColumns(panel, table, -1, 4, VAL_CELL_STRING);
        InsertTableRows(panel, table, -1, 6, VAL_CELL_STRING);
        SetCtrlAttribute(panel, table, ATTR_VISIBLE_ROWS, 6);
        SetCtrlAttribute(panel, table, ATTR_VISIBLE_COLUMNS, 4);
        DisplayPanel(panel);
        view = qobject_cast<QTableView*>(rt::qt::controlWidget(panel, table));
        ASSERT_NE(view, nullptr);
        announced.watch(view->model());
    }
    std::string shown(int row, int col) {
        return view->model()->index(row - 1, col - 1).data().toString().toStdString();
    }
    int panel = 0, table = 0;
    QTableView* view = nullptr;
    Announced announced;
};

// Changes of cells and headings between two paints come as one redraw of
// the rectangle that holds them; rows inserted or removed are announced
// where they are, and the cells keep their places.
TEST_F(Tables, TheViewIsToldWhichCellsChanged) {
    SetTableCellVal(panel, table, MakePoint(2, 3), "U12");
    SetTableCellAttribute(panel, table, MakePoint(3, 4), ATTR_TEXT_BGCOLOR, VAL_YELLOW);
    SetTableRowAttribute(panel, table, 5, ATTR_LABEL_TEXT, "I3");
    EXPECT_TRUE(announced.log.empty()) << "told before the paint";
    rt::ui::flushView();
    EXPECT_EQ(announced.log, (std::vector<std::string>{"cells 2,1..3,2", "headings 4..4"}));
    EXPECT_EQ(shown(3, 2), "U12");
    EXPECT_EQ(view->model()->index(3, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    EXPECT_EQ(view->model()->headerData(4, Qt::Vertical).toString(), "I3");

    // A cell changed before rows are inserted above it is redrawn where it is now.
    announced.log.clear();
    SetTableCellVal(panel, table, MakePoint(1, 6), "last");
    InsertTableRows(panel, table, 2, 2, VAL_CELL_STRING);
    DeleteTableRows(panel, table, 1, 1);
    rt::ui::flushView();
    ASSERT_EQ(view->model()->rowCount(), 7);
    EXPECT_EQ(announced.log.at(0), "insert 1..2");
    EXPECT_EQ(announced.log.at(1), "remove 0..0");
    EXPECT_EQ(shown(4, 2), "U12");
    EXPECT_EQ(shown(7, 1), "last");
    EXPECT_EQ(view->model()->headerData(5, Qt::Vertical).toString(), "I3");
    for (const auto& e : announced.log) EXPECT_NE(e, "reset");

    // A new column is a change the rows cannot say: the view starts again.
    announced.log.clear();
    InsertTableColumns(panel, table, -1, 1, VAL_CELL_NUMERIC);
    rt::ui::flushView();
    EXPECT_EQ(view->model()->columnCount(), 5);
    EXPECT_EQ(shown(4, 2), "U12");
    EXPECT_EQ(announced.log.at(0), "reset");
}

// A row grows with the most lines of its cells and shrinks back; a column
// follows its widest line, also when rows move under it.
TEST_F(Tables, RowsAndColumnsFollowTheirTexts) {
    rt::ui::flushView();
    const int rowH = view->rowHeight(2), colW = view->columnWidth(1);
    EXPECT_EQ(rowH, rt::ui::kTableRowHeight);
    SetTableCellVal(panel, table, MakePoint(2, 3), "U12\n230.0\nV");
    rt::ui::flushView();
    EXPECT_GE(view->rowHeight(2), 3 * view->fontMetrics().lineSpacing());
    EXPECT_EQ(view->rowHeight(1), rowH);
    const std::string wide = "PFmin.inc.ind PFmin.inc.cap";
    SetTableCellVal(panel, table, MakePoint(2, 3), wide.c_str());
    rt::ui::flushView();
    EXPECT_EQ(view->rowHeight(2), rowH);
    EXPECT_GT(view->columnWidth(1), colW);
    EXPECT_GE(view->columnWidth(1), view->fontMetrics().horizontalAdvance(QString::fromStdString(wide)));
    EXPECT_EQ(view->columnWidth(2), colW);
    // The wide cell's row goes: the column is narrow again.
    DeleteTableRows(panel, table, 3, 1);
    rt::ui::flushView();
    EXPECT_EQ(view->columnWidth(1), colW);
    // Numbers show with the table's precision, or the cell's own.
    InsertTableColumns(panel, table, -1, 1, VAL_CELL_NUMERIC);
    SetTableCellVal(panel, table, MakePoint(5, 1), 2.456);
    SetTableCellVal(panel, table, MakePoint(5, 2), 2.456);
    SetTableCellAttribute(panel, table, MakePoint(5, 2), ATTR_PRECISION, 1);
    rt::ui::flushView();
    EXPECT_EQ(shown(1, 5), "2.46");
    EXPECT_EQ(shown(2, 5), "2.5");
}

// DiscardCtrl frees the control's widgets at once (no Qt loop has to run),
// for every kind with a label and a body of its own.
TEST_F(Tables, DiscardedControlsLeaveNoWidgetBehind) {
    const int widgets = QApplication::allWidgets().size();
    for (int kind : {CTRL_TABLE, CTRL_LIST_BOX, CTRL_NUMERIC, CTRL_RING, CTRL_GRAPH}) {
        int c = NewCtrl(panel, kind, "Gone", 200, 200);
        rt::ui::flushView();
        QPointer<QWidget> w = rt::qt::controlWidget(panel, c);
        ASSERT_FALSE(w.isNull()) << kind;
        ASSERT_EQ(DiscardCtrl(panel, c), 0);
        EXPECT_TRUE(w.isNull()) << kind;
        EXPECT_EQ(QApplication::allWidgets().size(), widgets) << kind;
    }
}

}  // namespace
