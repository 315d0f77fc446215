// The view object: keeps one widget per panel in step with the model.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QBackingStore>
#include <QVariant>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <time.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "runtime/qt/internal.h"
#include "runtime/qt/view.h"

namespace rt::qt::internal {

using rt::ui::Change;
using rt::ui::Input;

constexpr int kMenuBarHeight = 22;   // as the model reports it (ATTR_MENU_HEIGHT)

// True while the view itself processes events to show what changed: a window
// activated then was activated by the program, not by the user.
static bool gShowing = false;

int intAttr(const std::map<int, Value>& attrs, int attr, int def) {
    auto it = attrs.find(attr);
    if (it == attrs.end()) return def;
    int v = def;
    if (rt::ui::detail::toInt(it->second, &v) < 0) return def;
    return v;
}

std::string textAttr(const std::map<int, Value>& attrs, int attr) {
    auto it = attrs.find(attr);
    if (it == attrs.end()) return "";
    if (auto s = std::get_if<std::string>(&it->second)) return *s;
    return "";
}

QFont textFont(const std::map<int, Value>& attrs, const QFont& base) {
    QFont f = base;
    int size = intAttr(attrs, ATTR_TEXT_POINT_SIZE, 0);
    if (size > 0) f.setPixelSize(std::clamp(size, 4, 200));
    if (intAttr(attrs, ATTR_TEXT_BOLD, 0)) f.setBold(true);
    std::string face = textAttr(attrs, ATTR_TEXT_FONT);
    // The resource's symbolic faces ("NIDialog", "NIMenu" ...) stand for the system font.
    if (!face.empty() && face.rfind("NI", 0) != 0 && face.rfind("VAL_", 0) != 0) f.setFamily(qs(face));
    return f;
}

// ---- panels ------------------------------------------------------------------

PanelWidget::PanelWidget(int handle) : QWidget(nullptr), handle_(handle) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
}

void PanelWidget::closeEvent(QCloseEvent* e) {
    // The close box asks the program; it closes the window itself if it wants to.
    e->ignore();
    Input in;
    in.type = Input::Close;
    in.panel = handle_;
    rt::ui::postInput(in);
}

void PanelWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (menu) menu->setGeometry(0, 0, width(), kMenuBarHeight);
    if (applying) return;
    const Panel* p = rt::ui::panel(handle_);
    if (!p || (p->width == width() && p->height == height())) return;
    if (!asWindow) return;   // a child panel changes size only by code
    Input in;
    in.type = Input::PanelSize;
    in.panel = handle_;
    in.data1 = width();
    in.data2 = height();
    rt::ui::postInput(in);
}

void PanelWidget::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    Input in;
    in.type = Input::PanelClick;
    in.panel = handle_;
    in.data1 = static_cast<int>(e->position().y());
    in.data2 = static_cast<int>(e->position().x());
    rt::ui::postInput(in);
}

void PanelWidget::keyPressEvent(QKeyEvent* e) {
    int k = modelKey(e);
    if (!k) return QWidget::keyPressEvent(e);
    Input in;
    in.type = Input::Key;
    in.panel = handle_;
    in.data1 = k;
    rt::ui::postInput(in);
}

void PanelWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !gShowing && isActiveWindow() && asWindow &&
        rt::ui::activePanel() != handle_ && rt::ui::acceptsInput(handle_)) {
        Input in;
        in.type = Input::Activate;
        in.panel = handle_;
        rt::ui::postInput(in);
    }
}

void PanelWidget::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    const Panel* p = rt::ui::panel(handle_);
    if (!p) return;
    // A popup that the window system shows without a frame (no window
    // manager runs) draws its own edge: else it runs into the window under
    // it, whose texts just above it look like its own top rows.
    const bool bare = asWindow && windowType() == Qt::Dialog && frameGeometry() == geometry();
    if (!bare && (asWindow || p->frame <= 0)) return;
    QPainter g(this);
    g.setPen(QPen(palette().color(bare ? QPalette::Shadow : QPalette::Dark), bare ? 1 : std::min(p->frame, 4)));
    g.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- the view ------------------------------------------------------------------

// Milliseconds on the kernel's coarse monotonic clock (a few nanoseconds to
// read, a few milliseconds fine). elapsed() counts the clock's resolution
// against the time, so it never says an interval is over early.
class CoarseTimer {
public:
    void start() { start_ = now(); }
    qint64 elapsed() const { return now() - start_ - resolution(); }

private:
    static qint64 now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    static qint64 resolution() {
        static const qint64 ms = [] {
            timespec res{};
            clock_getres(CLOCK_MONOTONIC_COARSE, &res);
            return static_cast<qint64>(res.tv_sec) * 1000 + (res.tv_nsec + 999999) / 1000000;
        }();
        return ms;
    }
    qint64 start_ = 0;
};

// A few controls by (panel, control), the one added first dropped for a new one.
template <class T>
class RecentControls {
public:
    T* find(std::pair<int, int> key) {
        for (int i = 0; i < kSize; ++i)
            if (keys_[i] == key) return &values_[i];
        return nullptr;
    }
    T* add(std::pair<int, int> key, T value) {
        const int i = next_;
        next_ = (next_ + 1) % kSize;
        keys_[i] = key;
        values_[i] = std::move(value);
        return &values_[i];
    }
    void forget(std::pair<int, int> key) {
        for (auto& k : keys_)
            if (k == key) k = {0, 0};
    }
    void forgetPanel(int panel) {
        for (auto& k : keys_)
            if (k.first == panel) k = {0, 0};
    }
    void clear() {
        for (auto& k : keys_) k = {0, 0};
    }

private:
    static constexpr int kSize = 4;
    std::pair<int, int> keys_[kSize] = {};
    T values_[kSize] = {};
    int next_ = 0;
};

class QtView : public rt::ui::View {
public:
    void changed(Change what, int panel, int ctrl) override;
    int printPanel(const rt::ui::PrintRequest& req) override {
        PanelWidget* w = find(req.panel);
        if (!w) return UIE_BAD_PANEL;
        flush();
        return printPanelWidget(w, req);
    }
    // Drops the windows of panels the model no longer has (after resetAll,
    // which forgets the view before it discards).
    void purge() {
        std::vector<int> gone;
        for (auto& [h, w] : panels_)
            if (!rt::ui::panel(h)) gone.push_back(h);
        for (int h : gone) discard(h);
    }
    PanelWidget* find(int h) {
        auto it = panels_.find(h);
        return it == panels_.end() ? nullptr : it->second.data();
    }
    // Copies every control changed since the last flush into its widget and
    // paints them, one repaint per window; dispatches nothing.
    void flush() override;
    // Paints now when the last paint is the interim interval ago, else when
    // the interval is over (a timer Qt runs in the wait that follows).
    void flushSoon() override;
    void rowsChanged(int panel, int ctrl, Rows what, int first, int count) override {
        // A fill tells the same controls again and again: each is looked up once.
        RowsBody* r = rowsBodies_.find({panel, ctrl});
        if (!r || !r->body) {
            if (r) rowsBodies_.forget({panel, ctrl});
            PanelWidget* w = find(panel);
            if (!w) return;
            auto it = w->ctrls.find(ctrl);
            if (it == w->ctrls.end() || !it->second.body) return;
            r = rowsBodies_.add({panel, ctrl}, RowsBody{it->second.body, it->second.kind});
        }
        if (r->kind == Kind::ListBox) listRowsChanged(r->body, what, first, count);
        else if (r->kind == Kind::Table) tableRowsChanged(r->body, what, first, count);
    }
    void cellChanged(int panel, int ctrl, int row, int col) override {
        PanelWidget* w = find(panel);
        if (!w) return;
        auto it = w->ctrls.find(ctrl);
        if (it != w->ctrls.end() && it->second.kind == Kind::Table && it->second.body)
            tableCellChanged(it->second.body, row, col);
    }

private:
    void markDirty(PanelWidget* w, int ctrl);
    PanelWidget* ensure(int h);
    void sync(int h);
    void place(PanelWidget* w, const Panel& p);
    void syncPopups();
    void buildMenu(PanelWidget* w);
    void showNow(PanelWidget* w);
    void paintShown();
    void prepareHidden(QWidget* win);
    // Makes a window the active one (the window system tells when it is).
    void activate(QWidget* win) {
        activated_ = win;
        win->activateWindow();
    }
    void discard(int h);
    std::map<int, QPointer<PanelWidget>> panels_;
    bool waitCursor_ = false;
    std::set<std::pair<int, int>> dirty_;   // (panel, control) changed since the last flush
    CoarseTimer sinceFlush_;                // looked at on every change of a fill: cheap
    QElapsedTimer sincePaint_;              // since the last flush that painted
    std::unique_ptr<QTimer> soon_;          // a paint flushSoon put off
    bool flushing_ = false;
    std::vector<QPointer<QWidget>> shown_;  // windows that appeared and wait for their first paint
    QPointer<QWidget> activated_;           // the window made active last
    // The controls marked last (in dirty_ until the next flush), and the
    // widgets rowsChanged told last: a fill of two lists at once alternates.
    RecentControls<bool> recentDirty_;
    struct RowsBody {
        QPointer<QWidget> body;
        Kind kind = Kind::Decoration;
    };
    RecentControls<RowsBody> rowsBodies_;
};

// While the program changes controls without returning to the loop (a long
// fill), what changed is painted at most this often.
constexpr qint64 kInterimPaintMs = 40;

QtView& theView() {
    static QtView v;
    return v;
}

PanelWidget* panelWidgetOf(int panel) {
    theView().flush();
    return theView().find(panel);
}
// F10, and Alt pressed and released alone, open the first menu of the menu
// bar of the window that has the keyboard (as in any desktop program), while
// the window takes input.
class MenuKeys : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) return false;   // the same event reaches the widgets next
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() != Qt::Key_Alt) altAlone_ = false;
            else if (!k->isAutoRepeat()) altAlone_ = (k->modifiers() & ~Qt::AltModifier) == 0;
            if (k->key() == Qt::Key_F10 && k->modifiers() == Qt::NoModifier && open(o)) return true;
            break;
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Alt && altAlone_ && !k->isAutoRepeat()) {
                altAlone_ = false;
                if (open(o)) return true;
            }
            break;
        }
        case QEvent::MouseButtonPress: case QEvent::ShortcutOverride:
            if (e->type() == QEvent::MouseButtonPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Alt)
                altAlone_ = false;
            break;
        default: break;
        }
        return false;
    }

private:
    static bool open(QObject* o) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        auto* pw = dynamic_cast<PanelWidget*>(w->window());
        if (!pw || !pw->menu || !pw->menu->isVisible() || !rt::ui::acceptsInput(pw->handle())) return false;
        QMenuBar* bar = pw->menu;
        // Already open; the bar's own keyboard mode (Alt in some styles) only
        // marks a menu, and goes when the program moves the focus.
        if (QAction* a = bar->activeAction(); a && a->menu() && a->menu()->isVisible()) return false;
        for (QAction* a : bar->actions()) {
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                bar->setActiveAction(a);
                return true;
            }
        }
        return false;
    }
    bool altAlone_ = false;
};

rt::ui::View* qtView() {
    theView().purge();
    static MenuKeys* keys = [] {
        auto* k = new MenuKeys;
        qApp->installEventFilter(k);
        return k;
    }();
    (void)keys;
    return &theView();
}

PanelWidget* QtView::ensure(int h) {
    if (PanelWidget* w = find(h)) return w;
    const Panel* p = rt::ui::panel(h);
    if (!p) return nullptr;
    auto* w = new PanelWidget(h);
    panels_[h] = w;
    for (auto& c : p->controls) w->ctrls[c->id] = buildControl(w, *c);
    buildMenu(w);
    sync(h);
    return w;
}

void QtView::place(PanelWidget* w, const Panel& p) {
    bool popup = false;
    for (int x : rt::ui::popupStack()) popup = popup || x == p.handle;
    PanelWidget* parent = p.parent ? find(p.parent) : nullptr;
    if (p.parent && !parent) parent = ensure(p.parent);
    bool asWindow = popup || !parent;
    if (asWindow != w->asWindow || w->parentWidget() != (asWindow ? nullptr : parent)) {
        bool wasVisible = w->isVisible();
        w->hide();
        if (asWindow) {
            w->setParent(nullptr, popup ? Qt::Dialog : Qt::Window);
        } else {
            w->setParent(parent, Qt::Widget);
        }
        w->asWindow = asWindow;
        if (wasVisible && p.visible) w->show();
    }
    Qt::WindowModality mod = popup ? Qt::ApplicationModal : Qt::NonModal;
    if (w->windowModality() != mod) {
        bool vis = w->isVisible();
        if (vis) w->hide();   // modality takes effect when the window is shown
        w->setWindowModality(mod);
        if (vis) w->show();
    }
    if (asWindow) {
        Qt::WindowFlags f = w->windowFlags();
        Qt::WindowFlags want = f;
        if (p.closeBox) want |= Qt::WindowCloseButtonHint;
        else want = (want | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint;
        if (want != f) {
            bool vis = w->isVisible();
            w->setWindowFlags(want);
            if (vis) w->show();
        }
    }
    // Geometry: a child at its place in the parent; a popup over its parent.
    int left = p.left, top = p.top;
    if (asWindow && parent) {
        QPoint g = parent->mapToGlobal(QPoint(p.left, p.top));
        left = g.x();
        top = g.y();
    }
    w->applying = true;
    bool zoomed = asWindow && (w->isMaximized() || w->isMinimized());
    if (!zoomed && w->geometry() != QRect(left, top, p.width, p.height)) w->setGeometry(left, top, p.width, p.height);
    w->applying = false;
}

void QtView::sync(int h) {
    PanelWidget* w = find(h);
    const Panel* p = rt::ui::panel(h);
    if (!w || !p) return;
    place(w, *p);
    w->setWindowTitle(qs(p->title));
    showDefaultButton(w);
    if (w->menu) w->menu->setVisible(p->menuBarVisible);
    bool appeared = false;
    if (p->visible && !w->isVisible()) {
        // A window that appears maximized is mapped at its maximized size,
        // not mapped and then resized.
        if (w->asWindow && p->zoom == VAL_MAXIMIZE && w->appliedZoom != VAL_MAXIMIZE) {
            w->appliedZoom = p->zoom;
            w->showMaximized();
        } else {
            w->show();
        }
        w->raise();
        appeared = true;
    } else if (!p->visible && w->isVisible()) {
        w->hide();
    }
    if (w->asWindow && w->isVisible() && p->zoom != w->appliedZoom) {
        // The window's zoom follows when the program changes the panel's (the
        // window manager then reports the real size as a resize, which reaches
        // the panel callback); what the user does with the window stays.
        w->appliedZoom = p->zoom;
        if (p->zoom == VAL_MAXIMIZE) w->showMaximized();
        else if (p->zoom == VAL_MINIMIZE) w->showMinimized();
        else w->showNormal();
    }
    if (appeared) showNow(w);
}

// A panel that just appeared is painted with the next flush (before the
// program blocks, or when it returns to the loop), once, with everything the
// program built in it by then: its window holds its updates until then, so
// neither its expose nor the panels, menu bar and toolbar added to it meanwhile
// paint it on their own.
void QtView::showNow(PanelWidget* w) {
    QWidget* win = w->window();
    for (const auto& s : shown_)
        if (s == win) return;
    win->setUpdatesEnabled(false);
    shown_.emplace_back(win);
}

// A window the program builds before it shows it (the start-up builds its
// main window behind the splash) is drawn once off the screen, into its own
// buffer, at the flush after a panel appeared in it: what a first paint costs
// beyond the painting itself (native window, polish, layout, fonts and their
// glyphs, the style's cached pictures, the buffer's fresh memory) is then
// spent while the window is hidden, and showing it costs its paint alone.
// Nothing reaches the screen: the buffer is not flushed, and the window is
// painted whole again when it shows.
void QtView::prepareHidden(QWidget* win) {
    if (!win->isWindow() || win->size().isEmpty()) return;
    (void)win->winId();
    QBackingStore* store = win->backingStore();
    if (!store) return;
    store->resize(win->size());
    store->beginPaint(QRect(QPoint(0, 0), win->size()));
    win->render(store->paintDevice());
    store->endPaint();
}

// Paints the windows that appeared since the last flush, processing only
// paint and window events while one waits for its expose (never user
// input: no callback can run).
void QtView::paintShown() {
    auto shown = std::move(shown_);
    shown_.clear();
    gShowing = true;
    // Widgets made since the last paint are polished first: one polished
    // after its window was painted asks for the window's paint again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    for (const auto& win : shown) {
        if (!win) continue;
        win->setUpdatesEnabled(true);
        if (!win->isVisible()) {
            prepareHidden(win);
            continue;
        }
        // Painted once it is exposed and, when it was made active, once it is:
        // a window painted inactive is painted again as it becomes active.
        if (QWindow* wh = win->windowHandle()) {
            QElapsedTimer t;
            t.start();
            while (win && !wh->isExposed() && t.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            t.start();
            while (win && activated_ == win && !win->isActiveWindow() && t.elapsed() < 50)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        if (win) win->repaint();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    gShowing = false;
}

void QtView::syncPopups() {
    // Bottom first, so each popup is shown over the one below it.
    for (auto& [h, w] : panels_)
        if (w) sync(h);
    for (int h : rt::ui::popupStack()) {
        if (PanelWidget* w = find(h); w && w->isVisible()) {
            w->raise();
            activate(w);
        }
    }
}

void QtView::buildMenu(PanelWidget* w) {
    const rt::ui::Panel* p = rt::ui::panel(w->handle());
    const rt::ui::MenuBar* mb = p && p->menuBar ? rt::ui::menuBar(p->menuBar) : nullptr;
    auto text = [](const std::string& s) { return qs(s).replace("&", "&&").replace("__", "&"); };
    // The same bar: texts, check marks and dimming change in place.
    if (w->menu && mb && w->menuHandle == mb->handle && w->menuActions.size() == mb->items.size()) {
        for (std::size_t i = 0; i < mb->items.size(); ++i) {
            const auto& it = mb->items[i];
            QAction* a = w->menuActions[i];
            if (!a || it.separator) continue;
            a->setText(text(it.text));
            a->setEnabled(!it.dimmed);
            if (!it.isMenu) {
                a->setCheckable(it.checked || a->isCheckable());
                a->setChecked(it.checked);
            }
        }
        w->menu->setVisible(p->menuBarVisible);
        return;
    }
    if (w->menu) {
        w->menu->hide();
        delete w->menu.data();
        w->menu = nullptr;
    }
    w->menuActions.clear();
    w->menuHandle = 0;
    if (!mb) return;
    auto* bar = new QMenuBar(w);
    bar->setNativeMenuBar(false);
    int mbh = mb->handle;
    std::map<int, QMenu*> menus;
    for (const auto& it : mb->items) {
        w->menuActions.push_back(nullptr);
        QMenu* parent = it.menu ? (menus.count(it.menu) ? menus[it.menu] : nullptr) : nullptr;
        if (it.menu && !parent) continue;   // an item of an unknown menu
        if (it.isMenu) {
            QMenu* m = parent ? parent->addMenu(text(it.text)) : bar->addMenu(text(it.text));
            m->setEnabled(!it.dimmed);
            menus[it.id] = m;
            w->menuActions.back() = m->menuAction();
            continue;
        }
        if (!parent) {
            // A command in the bar itself.
            QAction* a = bar->addAction(text(it.text));
            a->setEnabled(!it.dimmed);
            w->menuActions.back() = a;
            QObject::connect(a, &QAction::triggered, [mbh, id = it.id] {
                Input in;
                in.type = Input::Menu;
                in.menuBar = mbh;
                in.item = id;
                rt::ui::postInput(in);
            });
            continue;
        }
        if (it.separator) {
            parent->addSeparator();
            continue;
        }
        QAction* a = parent->addAction(text(it.text));
        a->setEnabled(!it.dimmed);
        w->menuActions.back() = a;
        if (it.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        QObject::connect(a, &QAction::triggered, [mbh, id = it.id] {
            Input in;
            in.type = Input::Menu;
            in.menuBar = mbh;
            in.item = id;
            rt::ui::postInput(in);
        });
    }
    bar->setGeometry(0, 0, w->width(), kMenuBarHeight);
    bar->setVisible(p->menuBarVisible);
    bar->raise();
    w->menu = bar;
    w->menuHandle = mb->handle;
}

void QtView::discard(int h) {
    auto it = panels_.find(h);
    if (it == panels_.end()) return;
    QPointer<PanelWidget> w = it->second;
    panels_.erase(it);
    if (!w) return;
    // Child panels still inside it are gone from the model already.
    for (auto& [ch, cw] : panels_)
        if (cw && cw->parentWidget() == w.data()) cw->setParent(nullptr);
    for (auto d = dirty_.lower_bound({h, 0}); d != dirty_.end() && d->first == h;) d = dirty_.erase(d);
    recentDirty_.forgetPanel(h);
    rowsBodies_.forgetPanel(h);
    w->hide();
    // Freed now: the program never runs the Qt loop that a deferred delete
    // waits for, and no widget's own event handler is on the stack here
    // (widgets only post input; callbacks run from the model's loop).
    delete w.data();
}

void QtView::markDirty(PanelWidget* w, int ctrl) {
    if (dirty_.empty()) sinceFlush_.start();
    dirty_.insert({w->handle(), ctrl});
    if (!recentDirty_.find({w->handle(), ctrl})) recentDirty_.add({w->handle(), ctrl}, true);
    // A long run of changes without a return to the loop still shows.
    if (sinceFlush_.elapsed() >= kInterimPaintMs) flush();
}

void QtView::flushSoon() {
    if (flushing_ || (dirty_.empty() && shown_.empty())) return;
    if (!shown_.empty()) return flush();   // a window that appeared shows at once
    const qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : kInterimPaintMs;
    if (since >= kInterimPaintMs) return flush();
    if (!soon_) {
        soon_ = std::make_unique<QTimer>();
        soon_->setSingleShot(true);
        QObject::connect(soon_.get(), &QTimer::timeout, soon_.get(), [this] { flush(); });
    }
    if (!soon_->isActive()) soon_->start(static_cast<int>(kInterimPaintMs - since));
}

void QtView::flush() {
    if (flushing_ || (dirty_.empty() && shown_.empty())) return;
    flushing_ = true;
    if (soon_) soon_->stop();
    sincePaint_.start();
    auto dirty = std::move(dirty_);
    dirty_.clear();
    recentDirty_.clear();
    std::set<QWidget*> windows;
    for (auto [panel, ctrl] : dirty) {
        PanelWidget* w = find(panel);
        const Control* c = rt::ui::control(panel, ctrl);
        if (!w || !c) continue;
        auto it = w->ctrls.find(ctrl);
        if (it == w->ctrls.end()) continue;
        updateControl(w, *c, it->second);
        if (!w->isVisible()) continue;
        if (QWidget* b = it->second.body; b && b->isVisible()) b->update();
        if (it->second.label && it->second.label->isVisible()) it->second.label->update();
        windows.insert(w->window());
    }
    // One synchronous paint per window (all its updated regions, one flush to
    // the screen), so what changed shows also when the program blocks next.
    for (QWidget* win : windows) QCoreApplication::sendPostedEvents(win, QEvent::UpdateRequest);
    if (!shown_.empty()) paintShown();
    sinceFlush_.start();
    flushing_ = false;
}

void QtView::changed(Change what, int panel, int ctrl) {
    switch (what) {
    case Change::PanelCreated:
        ensure(panel);
        return;
    case Change::PanelDiscarded:
        discard(panel);
        return;
    case Change::PanelShown: {
        PanelWidget* w = ensure(panel);
        if (!w) return;
        sync(panel);
        // A window comes to the front and takes the focus, also when it was
        // shown already (without a window manager nothing else raises it);
        // the popups stay over it.
        if (w->asWindow && w->isVisible()) {
            gShowing = true;
            w->raise();
            activate(w);
            for (int h : rt::ui::popupStack())
                if (PanelWidget* pw = find(h); pw && pw != w && pw->isVisible()) {
                    pw->raise();
                    activate(pw);
                }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            gShowing = false;
        }
        return;
    }
    case Change::PanelHidden: case Change::PanelGeometry: {
        if (!ensure(panel)) return;
        sync(panel);
        return;
    }
    case Change::PanelAttr: {
        PanelWidget* w = ensure(panel);
        if (!w) return;
        sync(panel);
        if (ctrl) {
            auto it = w->ctrls.find(ctrl);
            if (it != w->ctrls.end() && it->second.body) it->second.body->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    case Change::ControlCreated: {
        PanelWidget* w = ensure(panel);
        const Control* c = rt::ui::control(panel, ctrl);
        if (!w || !c) return;
        if (!w->ctrls.count(ctrl)) w->ctrls[ctrl] = buildControl(w, *c);
        return;
    }
    case Change::ControlDiscarded: {
        PanelWidget* w = find(panel);
        if (!w) return;
        auto it = w->ctrls.find(ctrl);
        if (it != w->ctrls.end()) {
            destroyControl(it->second);
            w->ctrls.erase(it);
        }
        dirty_.erase({panel, ctrl});
        recentDirty_.forget({panel, ctrl});
        rowsBodies_.forget({panel, ctrl});
        return;
    }
    case Change::ControlValue: case Change::ControlAttr: case Change::ControlItems: {
        // Marked already since the last paint (a fill, a run of changes).
        if (recentDirty_.find({panel, ctrl})) {
            if (sinceFlush_.elapsed() >= kInterimPaintMs) flush();
            return;
        }
        PanelWidget* w = ensure(panel);
        const Control* c = rt::ui::control(panel, ctrl);
        if (!w || !c) return;
        if (!w->ctrls.count(ctrl)) w->ctrls.emplace(ctrl, buildControl(w, *c));
        markDirty(w, ctrl);
        return;
    }
    case Change::MenuBar: {
        PanelWidget* w = find(panel);
        if (!w) return;
        buildMenu(w);
        return;
    }
    case Change::Popups:
        syncPopups();
        if (PanelWidget* w = find(rt::ui::topPopup()); w && w->isVisible()) showNow(w);
        return;
    case Change::ActivePanel: {
        PanelWidget* w = find(panel);
        if (!w || !w->isVisible()) return;
        w->raise();
        if (w->window()->isVisible()) activate(w->window());
        return;
    }
    case Change::WaitCursor:
    {
        bool on = GetWaitCursorState() != 0;
        if (on == waitCursor_) return;
        waitCursor_ = on;
        if (on) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else QApplication::restoreOverrideCursor();
        return;
    }
    }
}

}  // namespace rt::qt::internal
