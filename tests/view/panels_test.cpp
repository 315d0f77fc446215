// Every panel and menu bar of the resource, in every language, shown and
// rendered to an image.

#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "runtime/ui/resources.h"
#include "support.h"

namespace {

using viewtest::ViewTest;

// Each path holds its language code at characters 9 to 11. The gallery file names cut it out with
// mid(9, 3), so "lang\kolvdeu.lwl" gives "deu".
const char* const kLanguages[] = {"", "lang\\kolvdeu.lwl", "lang\\kolveng.lwl", "lang\\kolvned.lwl", "lang\\kolvfra.lwl"};

// More than one colour in the image: something was drawn.
int colours(const QImage& img) {
    // Looks at every second pixel in both directions and stops at the 51st different colour. The
    // result therefore never exceeds 50, and a check against this function has to use a lower
    // limit. An image without pixels gives 0.
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            seen.insert(img.pixel(x, y));
            if (seen.size() > 50) return 50;
        }
    return static_cast<int>(seen.size());
}

class Panels : public ViewTest {};

TEST_F(Panels, EveryPanelInEveryLanguageRenders) {
    std::string err;
    auto index = rt::readResourceIndex(rt::resourcePath("MainPan.uir"), &err);
    ASSERT_TRUE(index) << err;
    // With an empty list the loop below would run zero times and the test would pass without
    // having checked a panel.
    ASSERT_FALSE(index->panels.empty());
    for (const char* lang : kLanguages) {
        for (const auto& e : index->panels) {
            // The same checks run for every pair of panel and language, so the trace is what tells
            // which pair a failure belongs to.
            SCOPED_TRACE(std::string("panel ") + e.name + " language \"" + lang + "\"");
            int h = 0;
            ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", e.id, lang, &h), 0) << rt::lastResourceError();
            ASSERT_EQ(DisplayPanel(h), 0);
            QWidget* w = rt::qt::panelWidget(h);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible());
            const rt::ui::Panel* p = rt::ui::panel(h);
            EXPECT_EQ(w->size(), QSize(p->width, p->height));
            EXPECT_EQ(w->windowTitle().toStdString(), rt::cp1252ToUtf8(p->title));
            // Every shown control has a widget at the resource's geometry.
            for (const auto& c : p->controls) {
                // A timer has no widget, so the lookup below would give null and end the test.
                if (c->kind == rt::ui::Kind::Timer) continue;
                QWidget* cw = rt::qt::controlWidget(h, c->id);
                ASSERT_NE(cw, nullptr) << "control " << c->id;
                if (c->kind == rt::ui::Kind::TextMsg) {   // grows to show all its lines
                    EXPECT_EQ(cw->pos(), QPoint(c->left, c->top)) << "control " << c->id;
                    EXPECT_EQ(cw->width(), c->width) << "control " << c->id;
                    EXPECT_GE(cw->height(), c->height) << "control " << c->id;
                } else {
                    // Qt wants x, y, width, height, so left comes before top here, the reverse of
                    // the order in which the panel functions take them.
                    EXPECT_EQ(cw->geometry(), QRect(c->left, c->top, c->width, c->height)) << "control " << c->id;
                }
                // isVisibleTo() looks only at the steps between the control and the panel. A
                // control the resource hides must still have its widget and its geometry, which
                // were checked above; it is just not shown.
                EXPECT_EQ(cw->isVisibleTo(w), c->visible) << "control " << c->id;
            }
            QImage img = w->grab().toImage();
            ASSERT_FALSE(img.isNull());
            // grab() delivers device pixels while size() counts logical ones. At a ratio of 2, a
            // panel of 300 x 200 gives an image of 600 x 400.
            EXPECT_EQ(img.size(), w->size() * img.devicePixelRatio());
            // A second colour is demanded only where something is sure to be drawn: a visible
            // control that is neither a timer nor a text message with an empty text. A panel
            // without one may be plain background.
            bool drawn = std::any_of(p->controls.begin(), p->controls.end(),
                                     [h](auto& c) {
                                         return c->visible && c->kind != rt::ui::Kind::Timer &&
                                                (c->kind != rt::ui::Kind::TextMsg || !rt::ui::displayText(h, c->id).empty());
                                     });
            if (drawn) {
                EXPECT_GT(colours(img), 1);
            }
            if (const char* dir = std::getenv("KOLVDESK_GALLERY_DIR"))
                img.save(QString("%1/%2-%3.png").arg(dir, QString::fromStdString(e.name), QString(lang).mid(9, 3)));
            // The panel goes before the next one is loaded, so the panels of all languages never
            // pile up. Afterwards the handle must no longer lead to a widget.
            ASSERT_EQ(DiscardPanel(h), 0);
            EXPECT_EQ(rt::qt::panelWidget(h), nullptr);
        }
        for (const auto& m : index->menuBars) {
            SCOPED_TRACE(std::string("menu bar ") + m.name + " language \"" + lang + "\"");
            // A menu bar is loaded into a panel, so each one gets a bare panel of its own,
            // discarded at the end of the round.
            int h = NewPanel(0, "menu", 40, 40, 300, 600);
            ASSERT_GT(h, 0);
            int mb = *lang ? LoadLocalizedMenuBar(h, "MainPan.uir", m.id, lang) : LoadMenuBar(h, "MainPan.uir", m.id);
            ASSERT_GT(mb, 0) << rt::lastResourceError();
            DisplayPanel(h);
            QWidget* w = rt::qt::panelWidget(h);
            auto* bar = w->findChild<QMenuBar*>();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_FALSE(bar->actions().isEmpty());
            QImage mimg = w->grab().toImage();
            EXPECT_FALSE(mimg.isNull());
            if (const char* dir = std::getenv("KOLVDESK_GALLERY_DIR"))
                mimg.save(QString("%1/menu-%2-%3.png").arg(dir, QString::fromStdString(m.name), QString(lang).mid(9, 3)));
            // Hidden with the panel attribute.
            SetPanelAttribute(h, ATTR_MENU_BAR_VISIBLE, 0);
            EXPECT_FALSE(w->findChild<QMenuBar*>()->isVisible());
            DiscardPanel(h);
        }
    }
}

// Every kind of control on one panel, drawn; KOLVDESK_GALLERY=file.png keeps the picture.
TEST_F(Panels, EveryControlKindRenders) {
    int h = NewPanel(0, "Gallery", 20, 20, 560, 820);
    // The position and size fields follow the order NewCtrl takes, top before left. A width of 0
    // marks an entry whose size is left alone.
    struct K { int kind; const char* label; int top, left, width, height; };
    // The order of the rows matters: ids[i] below is the control made from kinds[i], for example
    // ids[7] the table and ids[13] the slider. A row put in between shifts every later index, and
    // the timer has to stay last because the final checks treat ids.back() as the timer.
    const K kinds[] = {
        {CTRL_NUMERIC, "Numeric", 20, 10, 120, 22},   {CTRL_STRING, "String", 70, 10, 120, 22},
        {CTRL_TEXT_BOX, "Text box", 120, 10, 150, 60}, {CTRL_TEXT_MSG, "", 200, 10, 150, 20},
        {CTRL_RING, "Ring", 250, 10, 120, 24},         {CTRL_LIST_BOX, "List box", 300, 10, 150, 90},
        {CTRL_TREE, "Tree", 420, 10, 180, 100},        {CTRL_TABLE, "Table", 20, 250, 300, 130},
        {CTRL_GRAPH, "Graph", 180, 250, 320, 220},     {CTRL_LED, "LED", 20, 600, 20, 20},
        {CTRL_BINARY_SWITCH, "Switch", 60, 600, 120, 22}, {CTRL_CHECK_BOX, "Check box", 90, 600, 120, 22},
        {CTRL_RADIO_BUTTON, "Radio", 120, 600, 120, 22}, {CTRL_SLIDER, "Slider", 170, 600, 180, 36},
        {CTRL_COMMAND_BUTTON, "Command", 230, 600, 100, 26}, {CTRL_PICTURE, "Picture", 280, 600, 100, 60},
        {CTRL_DECORATION, "", 360, 600, 180, 80},     {CTRL_TIMER, "", 0, 0, 0, 0},
    };
    std::vector<int> ids;
    for (const K& k : kinds) {
        int id = NewCtrl(h, k.kind, k.label, k.top, k.left);
        ASSERT_GT(id, 0);
        if (k.width) {
            SetCtrlAttribute(h, id, ATTR_WIDTH, k.width);
            SetCtrlAttribute(h, id, ATTR_HEIGHT, k.height);
        }
        ids.push_back(id);
    }
    SetCtrlVal(h, ids[0], 230.25);
    SetCtrlVal(h, ids[1], "192.168.1.10");
    SetCtrlVal(h, ids[2], "first line\nsecond line");
    SetCtrlVal(h, ids[3], "Text message");
    SetCtrlAttribute(h, ids[3], ATTR_TEXT_COLOR, VAL_BLUE);
    SetCtrlAttribute(h, ids[3], ATTR_TEXT_BOLD, 1);
    InsertListItem(h, ids[4], -1, "400 V", 400);
    for (const char* l : {"1  12:00  OK", "2  12:15  OK", "3  12:30  --"}) InsertListItem(h, ids[5], -1, l, l);
    CheckListItem(h, ids[5], 0, 1);
    InsertTreeItem(h, ids[6], VAL_SIBLING, -1, VAL_LAST, "Gateway 10.0.0.5", "Gateway", nullptr, 0);
    // The child hangs under item 0, the gateway inserted just before, and becomes item 1 itself.
    // That is the index the bold attribute is set on next.
    InsertTreeItem(h, ids[6], VAL_CHILD, 0, VAL_LAST, "Kolv 3 (address 1)", "Devices", nullptr, 1);
    SetTreeItemAttribute(h, ids[6], 1, ATTR_LABEL_BOLD, 1);
    // Columns and rows start out missing, so both are inserted before cell (2, 2) gets its value
    // and colour.
    InsertTableColumns(h, ids[7], -1, 4, VAL_CELL_NUMERIC);
    InsertTableRows(h, ids[7], -1, 3, VAL_CELL_NUMERIC);
    SetTableCellVal(h, ids[7], MakePoint(2, 2), 3.25);
    SetTableCellAttribute(h, ids[7], MakePoint(2, 2), ATTR_TEXT_BGCOLOR, VAL_YELLOW);
    double x[24], y[24];
    // The curve stays between 50 - 40 = 10 and 50 + 40 = 90, inside the 0 to 100 set for the y
    // axis below. The x values 0 to 23 fill the x axis exactly.
    for (int i = 0; i < 24; ++i) x[i] = i, y[i] = 50 + 40 * std::sin(i / 3.0);
    PlotXY(h, ids[8], x, y, 24, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_LINE, VAL_SOLID_SQUARE, VAL_SOLID, 1, VAL_BLUE);
    PlotXY(h, ids[8], x, y, 24, VAL_DOUBLE, VAL_DOUBLE, VAL_BASE_ZERO_VERTICAL_BAR, VAL_SOLID_SQUARE, VAL_SOLID, 1, 0x80C080);
    // Centred on x = 3 and 0.8 wide, the rectangle covers the lower part of that bar, which
    // reaches up to 50 + 40 * sin(1), about 83.7.
    PlotRectangle(h, ids[8], 2.6, 0, 3.4, 30, VAL_RED, VAL_RED);
    SetCtrlAttribute(h, ids[8], ATTR_XUSE_LABEL_STRINGS, 1);
    // Seven labels are spread evenly over 0 to 23: i = 0 is "0:00" at 0, i = 3 is "12:00" at 11.5,
    // i = 6 is "00:00" at 23. The temporary string behind c_str() lives until the call has
    // returned.
    for (int i = 0; i <= 6; ++i) InsertAxisItem(h, ids[8], VAL_XAXIS, -1, i == 6 ? "00:00" : (std::to_string(i * 4) + ":00").c_str(), i * 23 / 6.0);
    SetAxisRange(h, ids[8], VAL_MANUAL, 0, 23, VAL_MANUAL, 0, 100);
    SetGraphCursor(h, ids[8], 1, 0, 10);
    SetGraphCursor(h, ids[8], 2, 11, 60);
    SetGraphCursor(h, ids[8], 3, 23, 95);
    SetCtrlVal(h, ids[9], 1);
    SetCtrlVal(h, ids[11], 1);
    SetCtrlAttribute(h, ids[13], ATTR_MAX_VALUE, 15);
    SetCtrlVal(h, ids[13], 9);
    DisplayPanel(h);
    QWidget* w = rt::qt::panelWidget(h);
    QImage img = w->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(colours(img), 10);
    // The bound i + 1 < size leaves out the last id, the timer, which the next line checks for the
    // opposite.
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) EXPECT_NE(rt::qt::controlWidget(h, ids[i]), nullptr) << i;
    EXPECT_EQ(rt::qt::controlWidget(h, ids.back()), nullptr);   // timers are not shown
    if (const char* out = std::getenv("KOLVDESK_GALLERY")) img.save(out);
}

TEST_F(Panels, ChildPanelSitsInsideItsParent) {
    int top = NewPanel(0, "Background", 10, 10, 400, 600);
    int child = NewPanel(top, "Child", 50, 20, 100, 200);
    DisplayPanel(top);
    DisplayPanel(child);
    QWidget* tw = rt::qt::panelWidget(top);
    QWidget* cw = rt::qt::panelWidget(child);
    ASSERT_TRUE(tw && cw);
    EXPECT_TRUE(tw->isWindow());
    EXPECT_FALSE(cw->isWindow());
    EXPECT_EQ(cw->parentWidget(), tw);
    // NewPanel takes top, left, height, width and QRect takes x, y, width, height, so 50, 20, 100,
    // 200 turns into (20, 50, 200, 100).
    EXPECT_EQ(cw->geometry(), QRect(20, 50, 200, 100));
    SetPanelPos(child, 60, 30);
    SetPanelSize(child, 120, 210);
    // Read through the same pointer and without running the loop: the existing widget has to
    // follow the move and the resize at once.
    EXPECT_EQ(cw->geometry(), QRect(30, 60, 210, 120));
    HidePanel(child);
    EXPECT_FALSE(cw->isVisible());
    SetPanelAttribute(top, ATTR_TITLE, "Titel \xE4");   // Windows-1252 a-umlaut
    EXPECT_EQ(tw->windowTitle(), QString::fromUtf8("Titel \xC3\xA4"));
    // Discarding the parent takes the child's window along.
    DiscardPanel(top);
    // A widget released with deleteLater() goes only when its DeferredDelete event is delivered.
    // No event loop runs here, so such events are sent by hand. The checks then ask by handle,
    // since tw and cw may no longer be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rt::qt::panelWidget(child), nullptr);
    EXPECT_EQ(rt::qt::panelWidget(top), nullptr);
}

}  // namespace

namespace {

// The harmonics table is headed by the orders and "THD", as the resource
// names its columns, not by the column numbers.
TEST_F(Panels, TableShowsTheResourcesColumnHeadings) {
    int h = 0;
    ASSERT_EQ(LoadLocalizedPanel(0, "MainPan.uir", 10, "lang\\kolvdeu.lwl", &h), 0) << rt::lastResourceError();
    ASSERT_EQ(DisplayPanel(h), 0);
    // The cast gives null both for a missing widget and for one that is no table view, so the next
    // check covers the two cases.
    auto* t = qobject_cast<QTableView*>(rt::qt::controlWidget(h, 7));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->columnCount(), 15);
    // The first 14 columns carry the orders 2 to 15: column 0 is headed "2" and column 13 "15".
    // Column 14, the last of the 15, is the one for "THD".
    for (int col = 0; col < 14; ++col)
        EXPECT_EQ(t->model()->headerData(col, Qt::Horizontal).toString(), QString::number(col + 2)) << col;
    EXPECT_EQ(t->model()->headerData(14, Qt::Horizontal).toString(), "THD");
    DiscardPanel(h);
}

}  // namespace
