// A list box draws the model's rows itself: only the rows on the screen, each
// repainted only when it changed or moved; lines appended below the rows
// shown move the scroll bar alone. Clicks and keys choose a row through the
// model; the row shown selected is the model's index, kept in view.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <functional>

#include <string>
#include <vector>

#include "runtime/qt/list.h"
#include "support.h"

namespace {

using viewtest::ViewTest;

// Where a widget was painted since the last clear().
class Painted : public QObject {
public:
    explicit Painted(QWidget* w) { w->installEventFilter(this); }
    QRegion region;
    int paints = 0;
    void clear() { region = QRegion(), paints = 0; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        return false;
    }
};

struct Chosen {
    int event, index;
};
std::vector<Chosen> gChosen;

int OnList(int panel, int ctrl, int event, void*, int, int) {
    int ix = -1;
    GetCtrlIndex(panel, ctrl, &ix);
    gChosen.push_back({event, ix});
    return 0;
}

std::vector<int> gPanelKeys;

int OnPanel(int, int event, void*, int key, int) {
    if (event == EVENT_KEYPRESS) gPanelKeys.push_back(key);
    return 0;
}

constexpr int kLines = 10;   // the box is sized for this many lines

class Lists : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        gChosen.clear();
        gPanelKeys.clear();
        panel = NewPanel(0, "Lists", 50, 50, 300, 500);
        list = NewCtrl(panel, CTRL_LIST_BOX, "Lines", 30, 10);
        SetCtrlAttribute(panel, list, ATTR_WIDTH, 400);
        SetCtrlAttribute(panel, list, ATTR_TEXT_POINT_SIZE, 12);
        SetCtrlAttribute(panel, list, ATTR_VISIBLE_LINES, kLines);
        InstallCtrlCallback(panel, list, OnList, nullptr);
        DisplayPanel(panel);
        box = dynamic_cast<rt::qt::ListBox*>(rt::qt::controlWidget(panel, list));
        ASSERT_NE(box, nullptr);
    }
    void fill(int from, int to) {
        for (int i = from; i < to; ++i) {
            const std::string line = "line " + std::to_string(i);
            InsertListItem(panel, list, -1, line.c_str(), line.c_str());
        }
    }
    // Shows what changed and lets Qt run, as the program's loop does.
    void settle() {
        rt::ui::flushView();
        ProcessSystemEvents();
        QCoreApplication::processEvents();
    }
    // The viewport's picture of a row's check mark and of its text.
    QImage shot(int row, bool check) {
        const QImage all = box->viewport()->grab().toImage();
        const QRect r = box->rowRect(row);
        const int split = r.height() + 2;   // the check mark lies within the row's first square
        return all.copy(check ? QRect(r.left(), r.top(), split, r.height())
                              : QRect(r.left() + split, r.top(), 120, r.height()));
    }
    int panel = 0, list = 0;
    rt::qt::ListBox* box = nullptr;
};

TEST_F(Lists, RowsAreDrawnFromTheModelWithTheirChecksAndTheCurrentRowSelected) {
    for (const char* line : {"0123 first", "0123 first", "0123 first", "other"}) InsertListItem(panel, list, -1, line, line);
    CheckListItem(panel, list, 1, 1);
    SetCtrlIndex(panel, list, 2);
    settle();
    ASSERT_EQ(box->rows(), 4);
    EXPECT_EQ(box->rowText(3).toStdString(), "other");
    // Rows alike look alike; a check mark, the selection and another text each show.
    EXPECT_EQ(shot(0, true), shot(3, true));
    EXPECT_NE(shot(0, true), shot(1, true)) << "the check mark of row 1 is not drawn";
    EXPECT_EQ(shot(0, false), shot(1, false));
    EXPECT_NE(shot(0, false), shot(2, false)) << "the current row is not drawn selected";
    EXPECT_NE(shot(0, false), shot(3, false)) << "row 3's text is not drawn";
    // The selected row's text stands on the highlight while the list has the
    // focus, on a grey bar while it has not.
    const QColor highlight = box->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor grey(200, 200, 200);
    auto pixelsOf = [](const QImage& img, const QColor& c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor px = img.pixelColor(x, y);
                n += std::abs(px.red() - c.red()) + std::abs(px.green() - c.green()) + std::abs(px.blue() - c.blue()) < 60;
            }
        return n;
    };
    box->clearFocus();
    settle();
    ASSERT_FALSE(box->hasFocus());
    const QImage unfocused = shot(2, false);
    EXPECT_GT(pixelsOf(unfocused, grey), box->rowHeight() * 20) << "no grey bar behind the selected row without focus";
    EXPECT_EQ(pixelsOf(unfocused, highlight), 0) << "a list without the focus shows its row as chosen";
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    settle();
    ASSERT_TRUE(box->hasFocus());
    const QImage selectedFirst = shot(2, false);
    EXPECT_GT(pixelsOf(selectedFirst, highlight), box->rowHeight() * 20) << "no highlight behind the selected row's text";
    EXPECT_EQ(pixelsOf(shot(1, false), highlight), 0);
    SetCtrlIndex(panel, list, 3);
    settle();
    EXPECT_NE(shot(3, false), selectedFirst) << "the selected row's text is not drawn";
    SetCtrlIndex(panel, list, 2);
    settle();
    const QImage empty = shot(4, false);
    EXPECT_EQ(empty.pixelColor(empty.width() / 2, empty.height() / 2), box->palette().color(QPalette::Base));
    // Dimmed, the texts are drawn in the disabled colour.
    const QImage live = shot(0, false);
    SetCtrlAttribute(panel, list, ATTR_DIMMED, 1);
    settle();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_NE(shot(0, false), live);
}

// A change repaints the rows it touches when they are on the screen, and no
// others; lines appended below them repaint nothing but the scroll bar.
TEST_F(Lists, OnlyTheRowsThatChangedOnTheScreenAreRepainted) {
    fill(0, 40);
    settle();
    Painted painted(box->viewport());
    ASSERT_EQ(box->topRow(), 0);
    const int maxBefore = box->verticalScrollBar()->maximum();

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<int> repainted;   // rows; kLines: the part row at the bottom
    };
    auto span = [](int first, int last) {
        std::vector<int> rows;
        for (int r = first; r <= last; ++r) rows.push_back(r);
        return rows;
    };
    const Case cases[] = {
        {"append 500 below", [&] { fill(40, 540); }, {}},
        {"check a row below", [&] { CheckListItem(panel, list, 300, 1); }, {}},
        {"replace a row below", [&] { ReplaceListItem(panel, list, 200, "x", "x"); }, {}},
        {"check row 3", [&] { CheckListItem(panel, list, 3, 1); }, {3}},
        {"replace row 5", [&] { ReplaceListItem(panel, list, 5, "five", "five"); }, {5}},
        {"relabel row 6", [&] { SetTreeItemAttribute(panel, list, 6, ATTR_LABEL_TEXT, "six"); }, {6}},
        {"move the current row", [&] { SetCtrlIndex(panel, list, 4); }, {0, 4}},
        {"insert at row 7", [&] { InsertListItem(panel, list, 7, "new", "new"); }, span(7, kLines)},
        {"delete row 8", [&] { DeleteListItem(panel, list, 8, 1); }, span(8, kLines)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        painted.clear();
        c.change();
        settle();
        QRegion want;
        for (int r : c.repainted) want += box->rowRect(r);
        want &= box->viewport()->rect();
        EXPECT_EQ(painted.region & box->viewport()->rect(), want);
    }
    EXPECT_EQ(box->rows(), 540);
    EXPECT_EQ(box->verticalScrollBar()->maximum(), maxBefore + 500);
    EXPECT_EQ(box->rowText(5).toStdString(), "five");
    EXPECT_EQ(box->rowText(6).toStdString(), "six");
    EXPECT_EQ(box->rowText(7).toStdString(), "new");
    EXPECT_EQ(box->rowText(8).toStdString(), "line 8");
}

// Scrolled down, appends leave the rows shown where they are; an insert above
// them moves them down by its rows, repainted whole; a clear goes back to the top.
TEST_F(Lists, AppendsWhileScrolledKeepTheRowsShown) {
    fill(0, 100);
    SetCtrlIndex(panel, list, 60);
    settle();
    const int top = box->topRow();
    ASSERT_GT(top, 50);
    ASSERT_LE(top, 60);
    ASSERT_LT(60, top + kLines);
    Painted painted(box->viewport());
    fill(100, 300);
    settle();
    EXPECT_EQ(box->topRow(), top);
    EXPECT_EQ(painted.paints, 0);
    EXPECT_EQ(box->shownRow(), 60);

    InsertListItem(panel, list, 0, "above", "above");
    settle();
    EXPECT_EQ(box->topRow(), top);
    EXPECT_EQ(box->shownRow(), 61) << "the current row moves with its line";
    EXPECT_EQ(box->rowText(top).toStdString(), "line " + std::to_string(top - 1));
    EXPECT_TRUE((painted.region & box->viewport()->rect()).contains(box->viewport()->rect()));

    ClearListCtrl(panel, list);
    fill(0, 50);
    settle();
    EXPECT_EQ(box->topRow(), 0);
    EXPECT_EQ(box->shownRow(), 0);
    EXPECT_EQ(box->rows(), 50);
}

// The user's click or key chooses a row: a value-changed event with the
// model's index on it, and the row shown selected.
TEST_F(Lists, ClicksAndKeysChooseARowThroughTheModel) {
    fill(0, 100);
    settle();
    struct Case {
        const char* what;
        int from;
        std::function<void()> act;
        int want;   // the index chosen; -1: no event
    };
    auto key = [&](Qt::Key k) { return [this, k] { QTest::keyClick(box, k); }; };
    auto click = [&](int row) {
        return [this, row] { QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->rowRect(row).center()); };
    };
    const Case cases[] = {
        {"Down", 3, key(Qt::Key_Down), 4},
        {"Up", 3, key(Qt::Key_Up), 2},
        {"Up on the first row", 0, key(Qt::Key_Up), -1},
        {"Page Down", 3, key(Qt::Key_PageDown), 3 + kLines},
        {"Page Up near the top", 3, key(Qt::Key_PageUp), 0},
        {"Home", 50, key(Qt::Key_Home), 0},
        {"End", 3, key(Qt::Key_End), 99},
        {"Down on the last row", 99, key(Qt::Key_Down), -1},
        {"two Downs before the loop runs", 3, [&] { QTest::keyClick(box, Qt::Key_Down); QTest::keyClick(box, Qt::Key_Down); }, 5},
        {"click row 2", 0, click(2), 2},
        {"click the current row", 2, click(2), -1},
        {"press on row 1, release on row 3",
         0,
         [&] {
             QTest::mousePress(box->viewport(), Qt::LeftButton, {}, box->rowRect(1).center());
             QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, box->rowRect(3).center());
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCtrlIndex(panel, list, c.from);
        settle();
        gChosen.clear();
        c.act();
        settle();
        if (c.want < 0) {
            EXPECT_TRUE(gChosen.empty());
            continue;
        }
        ASSERT_FALSE(gChosen.empty());
        EXPECT_EQ(gChosen.back().event, EVENT_VAL_CHANGED);
        EXPECT_EQ(gChosen.back().index, c.want);
        EXPECT_EQ(box->shownRow(), c.want);
        EXPECT_GE(c.want, box->topRow());
        EXPECT_LT(c.want, box->topRow() + kLines) << "the chosen row is out of view";
    }
    // A list the program shows only (an indicator) keeps its row; other keys
    // go on to the panel.
    SetCtrlAttribute(panel, list, ATTR_CTRL_MODE, VAL_INDICATOR);
    SetCtrlIndex(panel, list, 10);
    settle();
    gChosen.clear();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->rowRect(12).center());
    settle();
    EXPECT_TRUE(gChosen.empty());
    EXPECT_EQ(box->shownRow(), 10);
    InstallPanelCallback(panel, OnPanel, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    ASSERT_EQ(gPanelKeys.size(), 1u);
    EXPECT_EQ(gPanelKeys[0], VAL_ENTER_VKEY);
    EXPECT_TRUE(gChosen.empty());
}

// Typing in a list chooses the next line that starts with what was typed,
// as in any list: characters typed quickly after each other are one text,
// the same one typed again steps on, the blanks a right-aligned column
// starts with are passed over, letters in either case, round past the end.
TEST_F(Lists, TypedCharactersChooseTheNextLineStartingWithThem) {
    const char* lines[] = {"apple", "  banana", "Berry", "cherry", "elder", "blue", "\xC4pfel", "   230.5", "e x"};
    for (const char* l : lines) InsertListItem(panel, list, -1, l, l);
    for (int i : {2, 5}) CheckListItem(panel, list, i, 1);
    settle();
    const int interval = QApplication::keyboardInputInterval();
    // A key event as the keyboard gives it: its key, its text, its modifiers.
    auto send = [this](QString text, Qt::KeyboardModifiers mods = {}) {
        const int k = text == " " ? Qt::Key_Space : text.isEmpty() ? Qt::Key_unknown : text.toUpper()[0].unicode();
        QKeyEvent press(QEvent::KeyPress, k, mods, text), release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    };
    struct Case {
        const char* what;
        int from;
        const char* typed;
        bool apart;   // each character after the input interval
        int want;     // the index chosen; -1: no event
    };
    const Case cases[] = {
        {"a line after its blanks", 0, "b", false, 1},
        {"the other case", 1, "b", false, 2},
        {"the same key steps on", 0, "bbb", false, 5},
        {"a text typed quickly", 0, "be", false, 2},
        {"the same two apart", 0, "be", true, 4},
        {"round past the end", 5, "c", false, 3},
        {"from the line after the current one", 3, "c", false, -1},
        {"eight-bit letters", 0, "\u00e4", false, 6},
        {"digits of a column", 0, "23", false, 7},
        {"no line starts so", 0, "x", false, -1},
        {"a blank on its own", 0, " ", false, -1},
        {"a blank in a text", 0, "e x", false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCtrlIndex(panel, list, c.from);
        settle();
        gChosen.clear();
        bool first = true;
        for (QChar ch : QString::fromUtf8(c.typed)) {
            // A new search starts after the input interval: a short one
            // passed before a character typed apart, a long one while the
            // others are typed.
            const bool apart = first || c.apart;
            QApplication::setKeyboardInputInterval(apart ? 1 : 60000);
            if (apart) QTest::qWait(5);
            send(QString(ch));
            settle();
            first = false;
        }
        if (c.want < 0) {
            EXPECT_TRUE(gChosen.empty()) << "chose " << gChosen.back().index;
            EXPECT_EQ(box->shownRow(), c.from);
        } else {
            ASSERT_FALSE(gChosen.empty());
            EXPECT_EQ(gChosen.back().event, EVENT_VAL_CHANGED);
            EXPECT_EQ(gChosen.back().index, c.want);
            EXPECT_EQ(box->shownRow(), c.want);
        }
    }
    QApplication::setKeyboardInputInterval(interval);
    // The check marks are the program's: no key ticks or clears one.
    for (int i = 0; i < 9; ++i) {
        int on = -1;
        IsListItemChecked(panel, list, i, &on);
        EXPECT_EQ(on, i == 2 || i == 5) << "line " << i;
    }
    // Keys with Ctrl, Enter and Escape are the panel's, and choose nothing.
    InstallPanelCallback(panel, OnPanel, nullptr);
    SetCtrlIndex(panel, list, 0);
    settle();
    gChosen.clear();
    QTest::keyClick(box, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(gChosen.empty());
    ASSERT_GE(gPanelKeys.size(), 2u);
    EXPECT_EQ(std::vector<int>(gPanelKeys.end() - 2, gPanelKeys.end()), (std::vector<int>{VAL_ENTER_VKEY, VAL_ESC_VKEY}));
}

// Lines appended to several lists in turn (the module logger fills two at
// once) each reach their own list, also past the first few lists.
TEST_F(Lists, FillsOfSeveralListsInTurnEachReachTheirList) {
    std::vector<int> lists = {list};
    for (int k = 1; k < 6; ++k) {
        const int id = NewCtrl(panel, CTRL_LIST_BOX, "", 30 + 40 * k, 10);
        SetCtrlAttribute(panel, id, ATTR_VISIBLE_LINES, 1);
        lists.push_back(id);
    }
    for (int i = 0; i < 300; ++i)
        for (std::size_t k = 0; k < lists.size(); ++k) {
            const std::string line = std::to_string(k) + ": " + std::to_string(i);
            InsertListItem(panel, lists[k], -1, line.c_str(), line.c_str());
            CheckListItem(panel, lists[k], i, static_cast<int>((i + k) % 2));
        }
    settle();
    for (std::size_t k = 0; k < lists.size(); ++k) {
        SCOPED_TRACE(k);
        auto* b = dynamic_cast<rt::qt::ListBox*>(rt::qt::controlWidget(panel, lists[k]));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->rows(), 300);
        EXPECT_EQ(b->rowText(299).toStdString(), std::to_string(k) + ": 299");
        EXPECT_EQ(b->verticalScrollBar()->maximum(), 300 - (k == 0 ? kLines : 1));
    }
}

// A line wider than the box gives it a range across, and the keys scroll there.
TEST_F(Lists, TheWidestLineSetsTheRangeAcross) {
    fill(0, 20);
    settle();
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    const std::string wide(120, 'W');
    InsertListItem(panel, list, 15, wide.c_str(), wide.c_str());
    settle();
    const int need = box->fontMetrics().horizontalAdvance(QString::fromStdString(wide));
    EXPECT_GE(box->horizontalScrollBar()->maximum(), need - box->viewport()->width());
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_GT(box->horizontalScrollBar()->value(), 0);
    EXPECT_LT(box->rowRect(0).left(), 0);
    DeleteListItem(panel, list, 15, 1);
    settle();
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    // A wide line replaced by a short one, and a clear, give the range back.
    ReplaceListItem(panel, list, 3, wide.c_str(), wide.c_str());
    settle();
    EXPECT_GE(box->horizontalScrollBar()->maximum(), need - box->viewport()->width());
    ReplaceListItem(panel, list, 3, "short", "short");
    settle();
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    InsertListItem(panel, list, -1, wide.c_str(), wide.c_str());
    ClearListCtrl(panel, list);
    fill(0, 5);
    settle();
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
}

// Rows come in all through a long fill that never returns to the loop: the
// list is painted meanwhile, but not once per row.
TEST_F(Lists, ALongFillIsPaintedAtMostEvery40Ms) {
    Painted rows(box->viewport()), bar(box->verticalScrollBar());
    QElapsedTimer took;
    took.start();
    int n = 0;
    while (took.elapsed() < 150 || n < 2000) {
        std::string line = "2026-12-19 12:00:" + std::to_string(n) + " 230.1 V";
        InsertListItem(panel, list, -1, line.c_str(), line.c_str());
        ++n;
    }
    const qint64 ms = took.elapsed();
    EXPECT_GE(rows.paints, 1) << "nothing shown during " << ms << " ms";
    EXPECT_LE(rows.paints + bar.paints, 1 + ms / 40);
    settle();
    EXPECT_EQ(box->rows(), n);
}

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
            settle();
            EXPECT_EQ(box->rowHeight(), rt::ui::listLineHeight(size));
            const int h = box->viewport()->height();
            EXPECT_LE(box->rowRect(lines - 1).bottom(), h - 1) << "the last of the lines is cut";
            EXPECT_GE(box->rowRect(lines).top(), h - 4) << "room for more lines than asked";
        }
    }
}

}  // namespace
