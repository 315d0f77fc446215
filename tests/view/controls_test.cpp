// Widgets show the model's values; only user actions become callbacks.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>

#include <string>
#include <vector>

#include "runtime/qt/list.h"
#include "runtime/ui/model.h"
#include "support.h"
#include "tests/runtime/test_util.h"

namespace {

using viewtest::ViewTest;

// Checks both directions between the model and its Qt widgets: values set by code show up in the
// widgets without an event, and clicks or typing reach the model and then a callback. Controls
// made with add() report to Record, which appends to gEvents. User input waits until
// rt::dispatchPending() runs, so a test acts on the widget, dispatches, and only then looks at the
// events and the model. The list starts empty in each test; later steps either clear it or count
// on from the earlier entries.
struct Event {
    int panel, ctrl, event;
};
// Global because Record is a plain function and gets a null user pointer. The newest event is
// last, so back() is the result of the latest action.
std::vector<Event> gEvents;

// Drops the user pointer and the two event values, so tests can compare which control reported and
// what event, but not details such as the click position.
int Record(int panel, int ctrl, int event, void*, int, int) {
    gEvents.push_back({panel, ctrl, event});
    return 0;
}

class Controls : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        gEvents.clear();
        panel = NewPanel(0, "Controls", 50, 50, 400, 600);
        // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs on an
        // invalid panel.
        ASSERT_GT(panel, 0);
    }
    // Installing Record on each control means that an event from the wrong control is recorded too
    // and upsets the counts. Controls loaded from a resource do not pass through here and need
    // their own InstallCtrlCallback.
    int add(int kind, const char* label, int top, int left) {
        int id = NewCtrl(panel, kind, label, top, left);
        InstallCtrlCallback(panel, id, Record, nullptr);
        return id;
    }
    // The cast gives null when the control has no widget or one of another class. ASSERT works
    // only in functions that return void, so this reports the failure and still returns null;
    // callers that want to stop must check.
    template <class W>
    W* widget(int id) {
        auto* w = qobject_cast<W*>(rt::qt::controlWidget(panel, id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    int panel = 0;
};

TEST_F(Controls, WidgetsShowModelValues) {
    int num = add(CTRL_NUMERIC, "Limit", 20, 10);
    SetCtrlAttribute(panel, num, ATTR_PRECISION, 3);
    SetCtrlVal(panel, num, 12.5);
    int msg = add(CTRL_TEXT_MSG, "", 60, 10);
    SetCtrlVal(panel, msg, "Spannung \xB5V");   // Windows-1252 micro sign
    SetCtrlAttribute(panel, msg, ATTR_TEXT_COLOR, VAL_RED);
    SetCtrlAttribute(panel, msg, ATTR_TEXT_BOLD, 1);
    SetCtrlAttribute(panel, msg, ATTR_TEXT_BGCOLOR, VAL_YELLOW);
    int ring = add(CTRL_RING, "Range", 100, 10);
    InsertListItem(panel, ring, -1, "100 V", 100);
    InsertListItem(panel, ring, -1, "400 V", 400);
    // A ring is set by the value of an item, not its position: 400 selects the second item.
    SetCtrlVal(panel, ring, 400);
    int str = add(CTRL_STRING, "Name", 140, 10);
    SetCtrlVal(panel, str, "Z\xE4hler 1");
    int box = add(CTRL_CHECK_BOX, "On", 180, 10);
    SetCtrlVal(panel, box, 1);
    DisplayPanel(panel);

    // The precision of 3 decides how many decimals are shown, so 12.5 appears with its trailing
    // zeros.
    EXPECT_EQ(widget<QDoubleSpinBox>(num)->text(), "12.500");
    auto* l = widget<QLabel>(msg);
    // The model holds the micro sign as the single byte B5; here the same character is written as
    // its UTF-8 bytes C2 B5.
    EXPECT_EQ(l->text(), QString::fromUtf8("Spannung \xC2\xB5V"));
    EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(l->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_TRUE(l->font().bold());
    EXPECT_EQ(widget<QComboBox>(ring)->currentText(), "400 V");
    EXPECT_EQ(widget<QComboBox>(ring)->count(), 2);
    EXPECT_EQ(widget<QLineEdit>(str)->text(), QString::fromUtf8("Z\xC3\xA4hler 1"));
    EXPECT_TRUE(widget<QCheckBox>(box)->isChecked());

    // Dimmed, hidden and a new label follow at once.
    SetCtrlAttribute(panel, ring, ATTR_DIMMED, 1);
    EXPECT_FALSE(widget<QComboBox>(ring)->isEnabled());
    SetCtrlAttribute(panel, str, ATTR_VISIBLE, 0);
    // isVisible() is also false while a parent is hidden, so this tells something only because the
    // panel was displayed before.
    EXPECT_FALSE(widget<QLineEdit>(str)->isVisible());
    SetCtrlAttribute(panel, num, ATTR_LABEL_TEXT, "Grenze");
    // The label of a numeric is a QLabel of its own beside the field, so it is looked for by its
    // text among all labels of the panel.
    auto labels = rt::qt::panelWidget(panel)->findChildren<QLabel*>();
    bool found = false;
    for (auto* x : labels) found = found || x->text() == "Grenze";
    EXPECT_TRUE(found);
}

TEST_F(Controls, CodeChangesFireNoCallbackUserActionsDo) {
    int btn = add(CTRL_COMMAND_BUTTON, "Go", 10, 10);
    int ring = add(CTRL_RING, "Ring", 50, 10);
    InsertListItem(panel, ring, -1, "a", 1);
    InsertListItem(panel, ring, -1, "b", 2);
    int box = add(CTRL_CHECK_BOX, "Box", 90, 10);
    int num = add(CTRL_NUMERIC, "Num", 130, 10);
    int sld = add(CTRL_SLIDER, "Slider", 170, 10);
    SetCtrlAttribute(panel, sld, ATTR_MIN_VALUE, 0);
    SetCtrlAttribute(panel, sld, ATTR_MAX_VALUE, 15);
    DisplayPanel(panel);

    // Changes made by code: the widgets follow, nothing is posted.
    SetCtrlVal(panel, ring, 2);
    // Puts the ring back on "a" after the line above chose "b", so that the user's pick of item 1
    // further down is a real change.
    SetCtrlIndex(panel, ring, 0);
    SetCtrlVal(panel, box, 1);
    SetCtrlVal(panel, num, 3.0);
    SetCtrlVal(panel, sld, 7);
    SetCtrlAttribute(panel, btn, ATTR_LABEL_TEXT, "Start");
    // Lets Qt deliver what the changes queued; an event sent by mistake would otherwise arrive
    // after the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rt::ui::inputPending());
    rt::dispatchPending();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(widget<QSlider>(sld)->value(), 7);
    EXPECT_EQ(widget<QPushButton>(btn)->text(), "Start");

    // A click on the button.
    QTest::mouseClick(widget<QPushButton>(btn), Qt::LeftButton);
    rt::dispatchPending();
    // From here the list is not cleared, so each user action must add exactly one entry: 1 after
    // the button, 4 after the slider.
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].ctrl, btn);
    EXPECT_EQ(gEvents[0].event, EVENT_COMMIT);

    // The user picks ring item 1: the model has its value before the callback.
    emit widget<QComboBox>(ring)->activated(1);
    rt::dispatchPending();
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[1].ctrl, ring);
    int v = 0;
    GetCtrlVal(panel, ring, &v);
    // Index 1 is item "b", whose value is 2.
    EXPECT_EQ(v, 2);

    // A click on the check box.
    QTest::mouseClick(widget<QCheckBox>(box), Qt::LeftButton);
    rt::dispatchPending();
    ASSERT_EQ(gEvents.size(), 3u);
    GetCtrlVal(panel, box, &v);
    // Code had set the box to 1, so one click turns it off.
    EXPECT_EQ(v, 0);

    // A slider step by the user.
    widget<QSlider>(sld)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    rt::dispatchPending();
    ASSERT_EQ(gEvents.size(), 4u);
    GetCtrlVal(panel, sld, &v);
    EXPECT_EQ(v, 8);
}

// Types over the whole text of a numeric field, presses Enter and lets the
// loop dispatch what that made (the events recorded since).
static void typeAndEnter(QDoubleSpinBox* sb, const char* typed) {
    // Cleared before typing, so that what the caller finds afterwards comes from this entry alone.
    gEvents.clear();
    sb->setFocus();
    // Selected text is replaced by the first key; without this the digits would be added to the
    // number already shown.
    sb->selectAll();
    QTest::keyClicks(sb, typed);
    QTest::keyClick(sb, Qt::Key_Return);
    rt::dispatchPending();
}

TEST_F(Controls, TypedNumberIsClampedToTheRange) {
    int num = add(CTRL_NUMERIC, "Percent", 20, 10);
    SetCtrlAttribute(panel, num, ATTR_MIN_VALUE, 0.0);
    SetCtrlAttribute(panel, num, ATTR_MAX_VALUE, 100.0);
    SetCtrlAttribute(panel, num, ATTR_PRECISION, 1);
    DisplayPanel(panel);
    auto* sb = widget<QDoubleSpinBox>(num);
    struct Case { const char* typed; double want; };
    // 150 and -3 lie outside and must end at the nearer limit; 42.24 lies inside and shows what
    // the one decimal does to it.
    for (Case c : {Case{"150", 100.0}, Case{"-3", 0.0}, Case{"42.24", 42.2}}) {
        SCOPED_TRACE(c.typed);
        typeAndEnter(sb, c.typed);
        ASSERT_FALSE(gEvents.empty());
        EXPECT_EQ(gEvents.back().event, EVENT_COMMIT);
        double d = -1;
        GetCtrlVal(panel, num, &d);
        // A little more than half of the last decimal: 42.24 and 42.2 differ by 0.04, so this
        // passes whether the model keeps the typed number or the rounded one.
        EXPECT_NEAR(d, c.want, 0.051);
        // The tolerance above would let 100.05 pass, so the limits are checked separately and
        // exactly.
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 100.0);
    }
}

// A typed number takes the interface language's decimal comma as well as the
// point; what cannot be read is refused and the old value stays.
TEST_F(Controls, TypedNumberTakesTheLanguageDecimalComma) {
    struct Case { const char* lang; const char* typed; double want; };  // want < 0: refused, 100 stays
    // The same text can go either way: "230,5" is read in German, Dutch and French but refused in
    // English. Two commas are refused in each language where they are tried.
    const Case cases[] = {
        {"lang/kolvdeu.lwl", "230,5", 230.5}, {"lang/kolvdeu.lwl", "230.5", 230.5},
        {"lang/kolvdeu.lwl", "2,3,4", -1}, {"lang/kolvdeu.lwl", "abc", -1},
        {"lang/kolvned.lwl", "230,5", 230.5}, {"lang/kolvned.lwl", "2,3,4", -1},
        {"lang/kolvfra.lwl", "230,5", 230.5}, {"lang/kolvfra.lwl", "abc", -1},
        {"lang/kolveng.lwl", "230.5", 230.5}, {"lang/kolveng.lwl", "230,5", -1},
        {"lang/kolveng.lwl", "2,3,4", -1}, {"lang/kolveng.lwl", "abc", -1},
    };
    constexpr int kVoltagePrimary = 7;   // a float field of the main panel, 3 decimals
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.typed);
        int h = 0;
        // A new panel for each case, because the language is chosen when loading.
        ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 18, c.lang, &h), 0);
        InstallCtrlCallback(h, kVoltagePrimary, Record, nullptr);
        SetCtrlVal(h, kVoltagePrimary, 100.0);
        DisplayPanel(h);
        // Delivers whatever displaying the panel produced before the typing starts, so it cannot
        // be taken for a result of the entry.
        rt::dispatchPending();
        // widget() looks only on the fixture's own panel, so the lookup and cast are done here for
        // the loaded one.
        auto* sb = qobject_cast<QDoubleSpinBox*>(rt::qt::controlWidget(h, kVoltagePrimary));
        ASSERT_NE(sb, nullptr);
        typeAndEnter(sb, c.typed);
        double d = -1;
        GetCtrlVal(h, kVoltagePrimary, &d);
        // A refused entry must leave no trace: the model keeps 100, no callback runs, and the
        // field itself goes back from the typed text to 100.
        if (c.want < 0) {
            EXPECT_EQ(d, 100.0);
            EXPECT_TRUE(gEvents.empty());
            EXPECT_EQ(sb->value(), 100.0);
        } else {
            // 230.5 fits the field's three decimals, so nothing may be rounded away and the
            // tolerance can be tiny.
            EXPECT_NEAR(d, c.want, 1e-9);
            ASSERT_FALSE(gEvents.empty());
            EXPECT_EQ(gEvents.back().event, EVENT_COMMIT);
        }
        // Each case loads the panel again, so this one is released first. An ASSERT that fails
        // earlier in the round skips this.
        DiscardPanel(h);
    }
}

TEST_F(Controls, StringCommitsTheTypedText) {
    int str = add(CTRL_STRING, "IP", 20, 10);
    SetCtrlAttribute(panel, str, ATTR_MAX_ENTRY_LENGTH, 15);
    DisplayPanel(panel);
    auto* e = widget<QLineEdit>(str);
    e->setFocus();
    // 17 characters for a limit of 15: the last two, ".1", must be dropped and the rest committed
    // unchanged.
    QTest::keyClicks(e, "192.168.100.200.1");
    QTest::keyClick(e, Qt::Key_Return);
    rt::dispatchPending();
    // Seventeen keys and Enter give a single event, so nothing is reported while typing.
    ASSERT_EQ(gEvents.size(), 1u);
    std::string s;
    GetCtrlVal(panel, str, s);
    EXPECT_EQ(s, "192.168.100.200");
}

// Tab leaves a text box for the next control, Shift+Tab goes back; nothing
// is typed into the text, which is committed on leaving.
TEST_F(Controls, TabMovesOnFromATextBox) {
    int before = add(CTRL_STRING, "Name", 20, 10);
    int box = add(CTRL_TEXT_BOX, "Description", 60, 10);
    int after = add(CTRL_STRING, "Place", 160, 10);
    DisplayPanel(panel);
    // hasFocus() is true only in the active window, and displaying a panel does not guarantee that
    // it becomes active.
    QApplication::setActiveWindow(rt::qt::panelWidget(panel));
    auto* text = widget<QPlainTextEdit>(box);
    text->setFocus();
    QTest::keyClicks(text, "Hall 2");
    // A QPlainTextEdit by default inserts a tab character here, so the view has to turn that off
    // for the focus to move.
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_TRUE(widget<QLineEdit>(after)->hasFocus());
    rt::dispatchPending();
    std::string s;
    GetCtrlVal(panel, box, s);
    EXPECT_EQ(s, "Hall 2");
    // Only the text box reports. The field that gains the focus was not edited and must stay
    // silent.
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].ctrl, box);
    text->setFocus();
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, so sending Key_Tab with Shift would
    // not be what a keyboard does.
    QTest::keyClick(text, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(widget<QLineEdit>(before)->hasFocus());
    EXPECT_EQ(text->toPlainText(), "Hall 2");
}

TEST_F(Controls, ListTableTreeAndGraphFollowTheModel) {
    int list = add(CTRL_LIST_BOX, "Data", 20, 10);
    SetCtrlAttribute(panel, list, ATTR_WIDTH, 150);
    SetCtrlAttribute(panel, list, ATTR_HEIGHT, 100);
    InsertListItem(panel, list, -1, "line 1", "line 1");
    InsertListItem(panel, list, -1, "line 2", "line 2");
    CheckListItem(panel, list, 1, 1);
    int table = add(CTRL_TABLE, "Table", 20, 200);
    SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
    SetCtrlAttribute(panel, table, ATTR_HEIGHT, 120);
    InsertTableColumns(panel, table, -1, 3, VAL_CELL_STRING);
    InsertTableRows(panel, table, -1, 2, VAL_CELL_STRING);
    // The point is column then row, both from 1: column 2, row 1. The Qt model takes row then
    // column from 0, so the same cell is index(0, 1) below. The line breaks must survive as part
    // of one cell.
    SetTableCellVal(panel, table, MakePoint(2, 1), "U12\n230.0\nV");
    SetTableCellAttribute(panel, table, MakePoint(2, 1), ATTR_TEXT_BGCOLOR, VAL_YELLOW);
    SetTableCellAttribute(panel, table, MakePoint(2, 1), ATTR_TEXT_BOLD, 1);
    SetTableRowAttribute(panel, table, 1, ATTR_LABEL_TEXT, "U12max");
    int tree = add(CTRL_TREE, "Tree", 160, 10);
    SetCtrlAttribute(panel, tree, ATTR_WIDTH, 180);
    SetCtrlAttribute(panel, tree, ATTR_HEIGHT, 100);
    InsertTreeItem(panel, tree, VAL_SIBLING, -1, VAL_LAST, "Gateway", "Gateway", nullptr, 0);
    // Both devices are children of item 0, which gives them the indexes 1 and 2 in the order they
    // are inserted.
    InsertTreeItem(panel, tree, VAL_CHILD, 0, VAL_LAST, "Device 1", "Devices", nullptr, 1);
    InsertTreeItem(panel, tree, VAL_CHILD, 0, VAL_LAST, "Device 2", "Devices", nullptr, 2);
    SetTreeItemAttribute(panel, tree, 1, ATTR_LABEL_BOLD, 1);
    int graph = add(CTRL_GRAPH, "Profile", 160, 200);
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, 300);
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, 200);
    double x[] = {0, 1, 2, 3}, y[] = {1, 3, 2, 4};
    PlotXY(panel, graph, x, y, 4, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID, 1, VAL_BLUE);
    PlotRectangle(panel, graph, 0.5, 0, 0.8, 2, VAL_RED, VAL_RED);
    // Fixed ranges that contain all four points and the rectangle, so both plots are certain to
    // lie in the drawn area.
    SetAxisRange(panel, graph, VAL_MANUAL, 0, 3, VAL_MANUAL, 0, 5);
    SetGraphCursor(panel, graph, 2, 1.5, 2.5);
    DisplayPanel(panel);

    // ListBox is the project's own list widget, so it is fetched with a dynamic_cast and not with
    // widget().
    auto* lw = dynamic_cast<rt::qt::ListBox*>(rt::qt::controlWidget(panel, list));
    ASSERT_NE(lw, nullptr);
    ASSERT_EQ(lw->rows(), 2);
    EXPECT_EQ(lw->rowText(1).toStdString(), "line 2");
    auto* tw = widget<QTableView>(table);
    ASSERT_EQ(tw->model()->rowCount(), 2);
    ASSERT_EQ(tw->model()->columnCount(), 3);
    EXPECT_EQ(tw->model()->index(0, 1).data().toString(), "U12\n230.0\nV");
    EXPECT_EQ(tw->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    EXPECT_TRUE(tw->model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
    // Row label 1 of the model is section 0 of the vertical header.
    EXPECT_EQ(tw->model()->headerData(0, Qt::Vertical).toString(), "U12max");

    // The user picks list line 2: a value-changed event with the new index.
    QRect r1 = lw->rowRect(1);
    // A click outside the viewport would miss the line and look like a missing event; the message
    // then gives the position and the height.
    ASSERT_TRUE(lw->viewport()->rect().contains(r1.center())) << r1.y() << " " << lw->viewport()->height();
    // Mouse input goes to the viewport, the child widget that shows the rows, and not to the frame
    // around it.
    QTest::mouseClick(lw->viewport(), Qt::LeftButton, {}, r1.center());
    rt::dispatchPending();
    ASSERT_FALSE(gEvents.empty());
    EXPECT_EQ(gEvents.back().ctrl, list);
    EXPECT_EQ(gEvents.back().event, EVENT_VAL_CHANGED);
    int ix = -1;
    GetCtrlIndex(panel, list, &ix);
    EXPECT_EQ(ix, 1);

    // A click on the label of tree item 2 ("Device 2") reaches the callback
    // with a point that GetIndexFromPoint finds on that label.
    gEvents.clear();
    QWidget* trw = rt::qt::controlWidget(panel, tree);
    // Counted from the top of the widget: two full rows down and 8 pixels into the third, which is
    // item 2. The x value goes past the indent, so the point is on the label and not in front of
    // it.
    QPoint onLabel(rt::ui::kTreeIndent * 2 + 10, rt::ui::kTreeRowHeight * 2 + 8);
    QTest::mouseClick(trw, Qt::LeftButton, {}, onLabel);
    rt::dispatchPending();
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].event, EVENT_LEFT_CLICK);
    GetCtrlIndex(panel, tree, &ix);
    EXPECT_EQ(ix, 2);

    // Double click on a table cell: the active cell is the clicked one.
    gEvents.clear();
    // Qt row 1, column 2 from zero is the last cell of the table; the model must report it as x =
    // 3, y = 2.
    QRect cell = tw->visualRect(tw->model()->index(1, 2));
    QTest::mouseDClick(tw->viewport(), Qt::LeftButton, {}, cell.center());
    rt::dispatchPending();
    ASSERT_FALSE(gEvents.empty());
    // Only the last event is checked, because a double click may be preceded by events for the
    // single click.
    EXPECT_EQ(gEvents.back().event, EVENT_LEFT_DOUBLE_CLICK);
    Point active{};
    GetActiveTableCell(panel, table, &active);
    EXPECT_EQ(active.x, 3);
    EXPECT_EQ(active.y, 2);

    // The graph draws its plots: blue (the step plot) and red (the rectangle) are on it.
    QImage img = rt::qt::controlWidget(panel, graph)->grab().toImage();
    bool blue = false, red = false;
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx) {
            QColor c = img.pixelColor(xx, yy);
            // Limits instead of exact colours, so pixels blended at the edge of a line do not
            // matter; one clear pixel of each colour is enough.
            blue = blue || (c.blue() > 200 && c.red() < 60 && c.green() < 60);
            red = red || (c.red() > 200 && c.blue() < 60 && c.green() < 60);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);
}

TEST_F(Controls, ClickOnAHiddenOrDimmedControlDoesNothing) {
    int btn = add(CTRL_COMMAND_BUTTON, "Go", 10, 10);
    DisplayPanel(panel);
    // Dimmed after the panel is displayed, so the widget that already exists has to follow before
    // the click comes.
    SetCtrlAttribute(panel, btn, ATTR_DIMMED, 1);
    QTest::mouseClick(widget<QPushButton>(btn), Qt::LeftButton);
    rt::dispatchPending();
    EXPECT_TRUE(gEvents.empty());
}

// A picture button (the toolbar's) shows its picture in every state as a
// button given a fresh icon of its file shows it, and reads the file once:
// changed on disk after it was first shown, the button keeps its picture
// through dimming, a new label and back.
TEST_F(Controls, APictureButtonShowsItsPictureInEachStateReadOnce) {
    testutil::TempDir dir;
    const QString file = QString::fromStdString(dir.file("print.png"));
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    // A diagonal in a second colour, so that a shifted, scaled or mirrored picture would not
    // compare equal to the right one.
    for (int i = 4; i < 16; ++i) picture.setPixelColor(i, i, QColor(20, 20, 220));
    ASSERT_TRUE(picture.save(file));
    int btn = add(CTRL_COMMAND_BUTTON, "Print", 10, 10);
    SetCtrlAttribute(panel, btn, ATTR_WIDTH, 26);
    SetCtrlAttribute(panel, btn, ATTR_HEIGHT, 26);
    int bm = 0;
    ASSERT_EQ(GetBitmapFromFile(file.toStdString().c_str(), &bm), 0);
    AddTreeImage(panel, btn, bm);
    DisplayPanel(panel);
    // First the pending model changes are passed to the widgets, then Qt handles the events from
    // that. In the other order a picture could be taken of the old state.
    auto show = [] {
        rt::ui::flushView();
        QCoreApplication::processEvents();
    };
    show();
    auto* b = widget<QPushButton>(btn);
    ASSERT_NE(b, nullptr);
    // The button as it looked with a fresh icon of the file at each update.
    QPushButton fresh(b->parentWidget());
    // Same size as the real button but 40 pixels lower, so neither covers the other. The shared
    // parent gives both the same style and palette.
    fresh.setGeometry(b->geometry().translated(0, 40));
    fresh.setAutoDefault(false);
    // The file is read here, while it still holds the first picture, so the reference must be made
    // before the file is overwritten below.
    fresh.setIcon(QIcon(QPixmap(file)));
    fresh.setIconSize(b->iconSize());
    fresh.show();
    // Both sides are brought to one pixel format, so the comparison of images depends on their
    // content alone.
    auto looks = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    fresh.setEnabled(true);
    const QImage enabled = looks(&fresh);
    fresh.setEnabled(false);
    const QImage dimmed = looks(&fresh);
    // If both states looked alike, the comparisons in the loop could not tell a dimmed button from
    // an enabled one.
    ASSERT_NE(enabled, dimmed);

    EXPECT_EQ(looks(b), enabled);
    QImage other(20, 20, QImage::Format_RGB32);
    other.fill(QColor(30, 200, 30));
    // From now on the file is green. A button that read it again at any update would no longer
    // match the pictures taken above.
    ASSERT_TRUE(other.save(file));
    struct Step {
        const char* what;
        int dimmed;
        const char* label;
    };
    // The order matters: dim, undim, change the label, then dim with the new label, so each kind
    // of update happens after the file has changed.
    for (const Step& s : {Step{"dimmed", 1, "Print"}, Step{"again", 0, "Print"}, Step{"a new label", 0, "Drucken"},
                          Step{"dimmed with it", 1, "Drucken"}}) {
        SCOPED_TRACE(s.what);
        SetCtrlAttribute(panel, btn, ATTR_DIMMED, s.dimmed);
        SetCtrlAttribute(panel, btn, ATTR_LABEL_TEXT, s.label);
        show();
        // The expected picture depends on the dimmed state alone, so a new label must not show on
        // the button; it appears as the tool tip instead.
        EXPECT_EQ(looks(b), s.dimmed ? dimmed : enabled);
        EXPECT_EQ(b->toolTip(), s.label);
    }
}

}  // namespace

// A numeric that does not coerce (from the resource) shows a value outside
// its range as it is; its range limits what is typed.
TEST_F(Controls, ValueOutsideTheRangeOfANumericThatDoesNotCoerce) {
    testutil::TempDir dir;
    testutil::writeAll(dir.file("p.uir"),
                       R"({"format": "kolvdesk-uir 1", "panels": [{"id": 3, "name": "P", "file": "p3.json"}]})");
    // The file switches coercion off. The range of 0 to 100 and the precision of 1 are the same as
    // in the clamping test above.
    testutil::writeAll(dir.file("p3.json"),
                       R"({"id": 3, "name": "P", "controls": [{"id": 2, "kind": "numeric", "min": 0, "max": 100,)"
                       R"( "precision": 1, "coerce": false, "top": 10, "left": 10, "width": 120}]})");
    // Loaded by its full path, so the project folder plays no part here.
    const int p = LoadPanel(0, dir.file("p.uir").c_str(), 3);
    ASSERT_GT(p, 0);
    InstallCtrlCallback(p, 2, Record, nullptr);
    // 250 is above the maximum of 100 and must be accepted unchanged because of the coerce
    // setting.
    ASSERT_EQ(SetCtrlVal(p, 2, 250.0), 0);
    DisplayPanel(p);
    auto* sb = qobject_cast<QDoubleSpinBox*>(rt::qt::controlWidget(p, 2));
    ASSERT_NE(sb, nullptr);
    // A plain QDoubleSpinBox with a range of 0 to 100 would cut the value to 100.0, so the view
    // must not let the widget's own limit change what the model holds.
    EXPECT_EQ(sb->text(), "250.0");
    // Leaving the field untouched keeps the value and sends nothing.
    sb->setFocus();
    // Enter without typing must not count as an entry; otherwise merely visiting the field would
    // clamp 250 to 100.
    QTest::keyClick(sb, Qt::Key_Return);
    rt::dispatchPending();
    EXPECT_TRUE(gEvents.empty());
    double d = 0;
    GetCtrlVal(p, 2, &d);
    EXPECT_EQ(d, 250.0);
    struct Case { const char* typed; double want; };
    // The first case starts from 250, outside the range, and the others from the result before.
    // 300 ends at 100 and -5 at 0, although code may set such values.
    for (Case c : {Case{"300", 100.0}, Case{"42.24", 42.2}, Case{"-5", 0.0}}) {
        SCOPED_TRACE(c.typed);
        gEvents.clear();
        sb->selectAll();
        QTest::keyClicks(sb, c.typed);
        QTest::keyClick(sb, Qt::Key_Return);
        rt::dispatchPending();
        ASSERT_FALSE(gEvents.empty());
        EXPECT_EQ(gEvents.back().event, EVENT_COMMIT);
        GetCtrlVal(p, 2, &d);
        // Much tighter than in the clamping test: the model must hold 42.2 itself, so the typed
        // 42.24 is rounded to the field's one decimal before it is stored.
        EXPECT_NEAR(d, c.want, 1e-9);
    }
}
