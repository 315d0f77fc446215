// A list box is a view over the model's items: told where rows were
// inserted, removed or changed (never rebuilt for a change of one row; lines
// appended in a row told together), its texts read from the model, painted
// during a long fill at most every 40 ms.

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QListView>

#include <string>
#include <vector>

#include "support.h"

namespace {

using viewtest::PaintCounter;
using viewtest::Announced;
using viewtest::ViewTest;

class Lists : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        panel = NewPanel(0, "Lists", 50, 50, 300, 400);
        list = NewCtrl(panel, CTRL_LIST_BOX, "Lines", 30, 10);
        SetCtrlAttribute(panel, list, ATTR_WIDTH, 300);
        SetCtrlAttribute(panel, list, ATTR_HEIGHT, 200);
        DisplayPanel(panel);
        view = qobject_cast<QListView*>(rt::qt::controlWidget(panel, list));
        ASSERT_NE(view, nullptr);
        announced.watch(view->model());
    }
    std::string shown(int row) { return view->model()->index(row, 0).data().toString().toStdString(); }
    int panel = 0, list = 0;
    QListView* view = nullptr;
    Announced announced;
};

TEST_F(Lists, TheViewIsToldWhereRowsChanged) {
    for (const char* line : {"a", "b", "c", "d"}) InsertListItem(panel, list, -1, line, line);
    InsertListItem(panel, list, 1, "between", "between");
    ReplaceListItem(panel, list, 3, "C", "C");
    CheckListItem(panel, list, 0, 1);
    DeleteListItem(panel, list, 2, 2);
    // The four lines appended in a row come as one insert.
    const std::vector<std::string> want = {"insert 0..3", "insert 1..1", "change 3..3", "change 0..0", "remove 2..3"};
    EXPECT_EQ(announced.log, want);
    ASSERT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(shown(0), "a");
    EXPECT_EQ(shown(1), "between");
    EXPECT_EQ(shown(2), "d");
    EXPECT_EQ(view->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    ClearListCtrl(panel, list);
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(announced.log.back(), "reset");
}

// Rows come in all through a long fill that never returns to the loop: the
// list is painted meanwhile, but not once per row.
TEST_F(Lists, ALongFillIsPaintedAtMostEvery40Ms) {
    PaintCounter counter(view->viewport());
    QElapsedTimer took;
    took.start();
    int n = 0;
    while (took.elapsed() < 150 || n < 2000) {
        std::string line = "2026-12-19 12:00:" + std::to_string(n) + " 230.1 V";
        InsertListItem(panel, list, -1, line.c_str(), line.c_str());
        ++n;
    }
    const qint64 ms = took.elapsed();
    EXPECT_GE(counter.paints, 1) << "nothing shown during " << ms << " ms";
    EXPECT_LE(counter.paints, 1 + ms / 40);
    rt::ui::flushView();
    EXPECT_EQ(view->model()->rowCount(), n);
    // Inserts in batches, one per paint at most, never a reset.
    EXPECT_LE(static_cast<int>(announced.log.size()), counter.paints + 1);
    for (const auto& e : announced.log) EXPECT_EQ(e.rfind("insert ", 0), 0u) << e;
}

}  // namespace

// The visible-line count fills the list at each text size the logger windows
// use: that many whole rows are shown, and not a sliver more.
TEST_F(Lists, VisibleLinesFillTheListAtEachTextSize) {
    SetCtrlAttribute(panel, list, ATTR_WIDTH, 600);  // no scroll bar across
    for (int i = 0; i < 40; ++i) InsertListItem(panel, list, -1, "01.03.27  10:15:00    230.1", i);
    for (int size : {9, 10, 12, 14, 16}) {
        for (int lines : {2, 10, 23}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", " << lines << " lines");
            SetCtrlAttribute(panel, list, ATTR_TEXT_POINT_SIZE, size);
            SetCtrlAttribute(panel, list, ATTR_VISIBLE_LINES, lines);
            ProcessSystemEvents();
            const int h = view->viewport()->height();
            const QRect last = view->visualRect(view->model()->index(lines - 1, 0));
            const QRect next = view->visualRect(view->model()->index(lines, 0));
            EXPECT_LE(last.bottom(), h - 1) << "the last of the lines is cut";
            EXPECT_GE(next.top(), h - 4) << "room for more lines than asked";
        }
    }
}
