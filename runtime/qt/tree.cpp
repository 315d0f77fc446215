// Trees, drawn row by row with the geometry GetIndexFromPoint uses (every
// item shown from the model's first visible row on, kTreeRowHeight per row,
// kTreeIndent per level, the image before the label), so a click lands on the
// item the model finds at that point. The wheel scrolls the model's rows.

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>

#include "runtime/qt/controls.h"

namespace rt::qt::internal {

namespace {

// Paints the model's flat list of tree items and turns what the user does into inputs for the
// program. The widget stores no items, selection or scroll position: each paint reads them from
// the model. Clicks, keys and menu choices are posted rather than applied here, and the wheel asks
// the model to scroll. A change in the model therefore becomes visible only with the next repaint,
// which updateTree requests.
class TreeView : public QWidget {
public:
    TreeView(int panel, int ctrl, QWidget* parent) : QWidget(parent), panel_(panel), ctrl_(ctrl) {
        setFocusPolicy(Qt::StrongFocus);
        // Qt fills the widget with the white Window colour before each paint, so paintEvent draws
        // no background itself.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        QPainter g(this);
        g.setPen(palette().color(QPalette::Mid));
        g.drawRect(rect().adjusted(0, 0, -1, -1));
        QFont base = font();
        // A negative first row is raised to 0 before the cast, which would otherwise turn it into
        // a huge index.
        for (std::size_t i = static_cast<std::size_t>(std::max(0, c->firstVisible)); i < c->items.size(); ++i) {
            const auto& it = c->items[i];
            int y = (static_cast<int>(i) - c->firstVisible) * rt::ui::kTreeRowHeight;
            if (y > height()) break;
            int x = it.level * rt::ui::kTreeIndent;
            // Items carry only a level, so one has children when the next item lies deeper: with
            // levels 0, 1, 1 only the first gets a box.
            bool hasKids = i + 1 < c->items.size() && c->items[i + 1].level > it.level;
            if (hasKids) {
                g.setPen(QColor(90, 90, 90));
                int cx = x + rt::ui::kTreeIndent / 2, cy = y + rt::ui::kTreeRowHeight / 2;
                g.drawRect(cx - 4, cy - 4, 8, 8);
                g.drawLine(cx - 2, cy, cx + 2, cy);
            }
            // The box's width is left free on items without children too, so labels of one level
            // line up: at level 2 the content starts at 3 * kTreeIndent.
            x += rt::ui::kTreeIndent;
            auto img = it.attrs().find(ATTR_IMAGE_INDEX);
            if (img != it.attrs().end()) {
                int k = -1;
                rt::ui::detail::toInt(img->second, &k);
                if (k >= 0 && k < static_cast<int>(c->images.size())) {
                    QPixmap px(QString::fromStdString(c->images[static_cast<std::size_t>(k)]));
                    if (!px.isNull())
                        g.drawPixmap(QRect(x, y, rt::ui::kTreeRowHeight, rt::ui::kTreeRowHeight), px);
                }
                // The space is kept even when the index is out of range or the image does not
                // load; only an item without the attribute has no gap.
                x += rt::ui::kTreeImageWidth;
            }
            QFont f = base;
            if (intAttr(it.attrs(), ATTR_LABEL_BOLD, 0)) f.setBold(true);
            g.setFont(f);
            QRect lr(x, y, std::max(0, width() - x - 2), rt::ui::kTreeRowHeight);
            bool sel = static_cast<int>(i) == c->index;
            if (sel) {
                // The bar is as wide as the label in the font set above, so a bold label gets a
                // wider one.
                g.fillRect(QRect(x - 1, y, g.fontMetrics().horizontalAdvance(qs(it.label)) + 4, rt::ui::kTreeRowHeight),
                           hasFocus() ? palette().color(QPalette::Highlight) : kUnfocusedSelection);
            }
            g.setPen(sel && hasFocus() ? palette().color(QPalette::HighlightedText)
                                       : colour(intAttr(it.attrs(), ATTR_LABEL_COLOR, 0)));
            g.drawText(lr.adjusted(1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, qs(it.label));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Comes before the button test, so a press with any button takes the focus.
        setFocus(Qt::MouseFocusReason);
        if (e->button() != Qt::LeftButton) return;
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        Input in;
        // Double clicks arrive here too, through mouseDoubleClickEvent, and differ only in this
        // type.
        in.type = e->type() == QEvent::MouseButtonDblClick ? Input::DoubleClick : Input::Click;
        in.panel = panel_;
        in.ctrl = ctrl_;
        // data1 is the vertical and data2 the horizontal position, moved from the widget's own
        // origin by the control's top and left: a click at y 25 in a tree with top 40 gives 65.
        in.data1 = c->top + static_cast<int>(e->position().y());
        in.data2 = c->left + static_cast<int>(e->position().x());
        rt::ui::postInput(in);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void wheelEvent(QWheelEvent* e) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c) return;
        // One notch is 120 units, so 120 / 40 = 3 rows; turning the wheel up is positive and
        // lowers the first visible row.
        const int steps = e->angleDelta().y() / 40;  // three rows a notch
        if (steps) rt::ui::scrollTree(panel_, ctrl_, c->firstVisible - steps);
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        int k = modelKey(e);
        if (!k) return QWidget::keyPressEvent(e);
        postKey(panel_, ctrl_, k);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        const Control* c = modelCtrl(panel_, ctrl_);
        if (!c || c->ctxMenu.empty()) return;
        QMenu m;
        for (const auto& it : c->ctxMenu) {
            if (it.label.empty()) {
                m.addSeparator();
                continue;
            }
            QAction* a = m.addAction(qs(it.label));
            // The id travels with the action, so the control need not be read again after exec,
            // which runs an event loop of its own.
            a->setData(it.id);
        }
        QAction* chosen = nullptr;
        QObject::connect(&m, &QMenu::triggered, &m, [&chosen](QAction* a) { chosen = a; });
        m.exec(e->globalPos());
        // Stays null when the menu is closed without a choice, and nothing is posted.
        if (!chosen) return;
        Input in;
        in.type = Input::CtxMenu;
        in.panel = panel_;
        in.ctrl = ctrl_;
        in.item = chosen->data().toInt();
        rt::ui::postInput(in);
    }
    // The selected row's colours depend on the focus, so gaining or losing it needs a repaint.
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    int panel_, ctrl_;
};
}  // namespace

QWidget* buildTree(PanelWidget* pw, const Control& c) {
    return new TreeView(pw->handle(), c.id, pw);
}

void updateTree(PanelWidget*, const Control&, QWidget* w) {
    w->update();
}

}  // namespace rt::qt::internal
