// Panels, menu bars, popups, printing and the model's shared state.

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "runtime/clock.h"
#include "runtime/ui/internal.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/resources.h"

namespace rt::ui {

namespace internal {

// The state is built at the first call, so it is ready even for static objects that use it while
// the program starts. Each call returns the same object.
State& st() {
    static State s;
    return s;
}

// Looks up without inserting: an unknown or discarded handle gives nullptr and leaves the map as
// it was. The map keeps ownership, so the pointer must not outlive the panel's discard and the
// clearing of the grave.
Panel* livePanel(int handle) {
    auto& ps = st().panels;
    auto it = ps.find(handle);
    return it == ps.end() ? nullptr : it->second.get();
}

// Writes err only on failure, so the caller has to set it beforehand. A dead panel is reported
// before the control id is looked at.
Control* liveCtrl(int panel, int ctrl, int* err) {
    Panel* p = livePanel(panel);
    if (!p) {
        if (err) {
            // A call of the program (the model's own lookups pass no err)
            // on a handle it was given once: its panel is gone.
            *err = UIE_BAD_PANEL;
            // Handles rise one by one, so one below nextPanel has been given out. With nextPanel
            // at 5, a failed lookup of 3 counts, while 0, -1 or 5 does not.
            if (panel > 0 && panel < st().nextPanel) ++st().callsOnDiscarded;
        }
        return nullptr;
    }
    Control* c = p->find(ctrl);
    if (!c && err) *err = UIE_BAD_CONTROL;
    return c;
}

MenuBar* liveMenuBar(int handle) {
    auto& ms = st().menuBars;
    auto it = ms.find(handle);
    return it == ms.end() ? nullptr : it->second.get();
}

// The view may read the model during this call, so callers finish their change first. Without a
// view nothing happens.
void notify(Change what, int panel, int ctrl) {
    if (st().view) st().view->changed(what, panel, ctrl);
}

void notifyRows(int panel, int ctrl, View::Rows what, int first, int count) {
    if (st().view) st().view->rowsChanged(panel, ctrl, what, first, count);
    notify(Change::ControlItems, panel, ctrl);
}

// Tells the cell only. Unlike notifyRows it sends no Change after it, so the caller has to follow
// with the ControlValue or ControlAttr itself.
void notifyCell(int panel, int ctrl, int row, int col) {
    if (st().view) st().view->cellChanged(panel, ctrl, row, col);
}

// While a callback runs, code further up the stack may still hold pointers to discarded panels and
// menu bars, so the graves wait until the depth is 0. Called outside a callback, this frees them
// at once.
void freeGraveIfIdle() {
    if (st().callbackDepth == 0) {
        st().panelGrave.clear();
        st().menuGrave.clear();
    }
}

// Climbs the parent links from panel. A panel counts as inside itself; a chain that ends at the
// top level or at a dead panel gives false, and so does an ancestor of 0.
static bool inside(int panel, int ancestor) {
    for (int h = panel; h != 0;) {
        if (h == ancestor) return true;
        Panel* p = livePanel(h);
        if (!p) return false;
        h = p->parent;
    }
    return false;
}

// The back of zorder is the front on the screen. Erasing before pushing keeps each handle in the
// list once: activating 3 in [1, 3, 2] gives [1, 2, 3]. The order is updated even when the panel
// is already active, but only a real change is told. Whether the panel is live, shown or open to
// input is for the caller to check.
void activate(int panel) {
    auto& z = st().zorder;
    z.erase(std::remove(z.begin(), z.end(), panel), z.end());
    z.push_back(panel);
    if (st().active != panel) {
        st().active = panel;
        notify(Change::ActivePanel, panel);
    }
}

// Every panel from h up to the top is shown.
static bool shownUpToTop(int h) {
    // A handle of 0 runs no step and answers true, so callers test inside() first, which rejects
    // 0.
    for (; h != 0;) {
        Panel* p = livePanel(h);
        if (!p || !p->visible) return false;
        h = p->parent;
    }
    return true;
}

// Brings a window to the front without taking the focus from a panel within it. If the active
// panel is elsewhere, the shown inner panel used last gets it: for window 1 with children 2 and 3
// and an order of [2, 3, 1, 9], panel 3 becomes active. With no such child the window itself does.
void activateWindow(int panel) {
    auto& s = st();
    // The panel the user works in lies inside the window: it stays active.
    if (s.active != panel && inside(s.active, panel) && shownUpToTop(s.active)) return;
    // Walks from the front backwards. activate() rewrites zorder and so invalidates the iterators,
    // which is why the loop must return right after it.
    for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
        if (*it != panel && inside(*it, panel) && shownUpToTop(*it)) {
            activate(*it);
            return;
        }
    }
    activate(panel);
}

// Run after a panel was hidden or discarded or a popup removed. The active panel stays if it is
// still live, visible and open to input; otherwise the top popup takes over, or without popups the
// frontmost visible panel. It leaves zorder alone, so hidden panels keep their place there and are
// merely skipped.
void recomputeActive() {
    auto& s = st();
    int old = s.active;
    Panel* a = livePanel(old);
    if (a && a->visible && acceptsInput(old)) return;
    s.active = 0;
    if (!s.popups.empty()) {
        s.active = s.popups.back();
    } else {
        for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
            Panel* p = livePanel(*it);
            if (p && p->visible) {
                s.active = *it;
                break;
            }
        }
    }
    // Compared with the value from before the search, so the view hears nothing when the same
    // panel is chosen again. The handle is 0 when no panel is left to activate.
    if (s.active != old) notify(Change::ActivePanel, s.active);
}

// Takes ownership of a finished panel and gives it the next handle. The parent must have been
// checked by the caller: one that is not live is stored all the same, but gets no child entry.
int adoptPanel(std::unique_ptr<Panel> p, int parent) {
    auto& s = st();
    int h = s.nextPanel++;
    p->handle = h;
    p->parent = parent;
    if (Panel* par = livePanel(parent)) par->children.push_back(h);
    for (auto& c : p->controls) {
        // Disabled timers are registered too; only enabled ones get their first deadline here.
        if (c->kind == Kind::Timer) {
            s.timers.insert({h, c->id});
            if (c->enabled) restartTimer(*c);
        }
    }
    // The panel has to be in the map before PanelCreated is told, since a view that looks up the
    // handle would otherwise find nothing.
    s.panels[h] = std::move(p);
    notify(Change::PanelCreated, h);
    return h;
}

// Moves the bar to the grave without freeing it, so callers end with freeGraveIfIdle(). The panel
// handle is read first because the move leaves the map entry empty.
static void discardMenuBarObj(int handle) {
    auto& s = st();
    auto it = s.menuBars.find(handle);
    if (it == s.menuBars.end()) return;
    int panel = it->second->panel;
    // Clears the panel's link only if it still names this bar, so a link to another bar survives.
    if (Panel* p = livePanel(panel); p && p->menuBar == handle) p->menuBar = 0;
    s.menuGrave.push_back(std::move(it->second));
    s.menuBars.erase(it);
    notify(Change::MenuBar, panel);
}

// A panel has at most one menu bar, so an older one is discarded first. A replacement therefore
// tells MenuBar twice: once with no bar on the panel, then with the new one. If the panel is gone,
// the bar passed in is destroyed on return.
int adoptMenuBar(std::unique_ptr<MenuBar> mb, int panel) {
    auto& s = st();
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    if (p->menuBar) discardMenuBarObj(p->menuBar);
    int h = s.nextMenuBar++;
    mb->handle = h;
    mb->panel = panel;
    s.menuBars[h] = std::move(mb);
    p->menuBar = h;
    notify(Change::MenuBar, panel);
    freeGraveIfIdle();
    return h;
}

}  // namespace internal

using namespace internal;

// Linear search; the first control with the id wins. Each control is allocated on its own, so the
// pointer stays good when the list of controls grows.
Control* Panel::find(int id) {
    for (auto& c : controls)
        if (c->id == id) return c.get();
    return nullptr;
}
const Control* Panel::find(int id) const { return const_cast<Panel*>(this)->find(id); }

// Items are held by value in a vector, so unlike a Control pointer this one is good only until
// items are added or removed.
MenuItem* MenuBar::find(int id) {
    for (auto& i : items)
        if (i.id == id) return &i;
    return nullptr;
}
const MenuItem* MenuBar::find(int id) const { return const_cast<MenuBar*>(this)->find(id); }

const Panel* panel(int handle) { return livePanel(handle); }
int controlCallsOnDiscarded() { return st().callsOnDiscarded; }
// Passes no err, so lookups by a view or test driver do not raise the count of calls on discarded
// panels.
const Control* control(int panel, int ctrl) { return liveCtrl(panel, ctrl, nullptr); }
const MenuBar* menuBar(int handle) { return liveMenuBar(handle); }

std::vector<int> panels() {
    std::vector<int> v;
    for (auto& [h, p] : st().panels) v.push_back(h);
    return v;
}
std::vector<int> popupStack() { return st().popups; }
int topPopup() { return st().popups.empty() ? 0 : st().popups.back(); }
int activePanel() { return st().active; }

// Only the top of the stack matters: with popups [3, 7], panel 3 is shut out as well unless it
// lies inside 7.
bool acceptsInput(int panel) {
    if (!livePanel(panel)) return false;
    if (st().popups.empty()) return true;
    return inside(panel, st().popups.back());
}

int keyButton(int panel, int key) {
    const Panel* p = livePanel(panel);
    if (!p || (key != VAL_ENTER_VKEY && key != VAL_ESC_VKEY)) return 0;
    int only = 0, operable = 0;
    bool anyKey = false;
    for (const auto& c : p->controls) {
        if (c->kind != Kind::CommandButton) continue;
        // Counted before the visibility test: even a hidden or dimmed button with a key rules out
        // the fallback below.
        anyKey = anyKey || c->shortcutKey != 0;
        if (!c->visible || c->dimmed) continue;
        if (c->shortcutKey == key) return c->id;
        ++operable;
        only = c->id;
    }
    const auto& pops = st().popups;
    const bool popup = std::find(pops.begin(), pops.end(), panel) != pops.end();
    // On a popup with one operable button and no keys given, both Enter and Esc operate that
    // button. With two operable buttons neither key does anything, as the choice would be
    // ambiguous.
    return popup && !anyKey && operable == 1 ? only : 0;
}

// Keeps a plain pointer, so the view must outlive its installation. Panels that exist already are
// not announced to it.
void setView(View* v) { st().view = v; }
View* view() { return st().view; }
void flushView() {
    if (st().view) st().view->flush();
}
void flushViewSoon() {
    if (st().view) st().view->flushSoon();
}
void setDialogs(Dialogs* d) { st().dialogs = d; }
Dialogs* dialogs() { return st().dialogs; }
const std::vector<PrintRequest>& printRequests() { return st().prints; }
void clearPrintRequests() { st().prints.clear(); }
void setScreenSize(int width, int height) {
    st().screenW = width;
    st().screenH = height;
}

void resetAll() {
    auto& s = st();
    s.view = nullptr;  // the view may already be gone
    s.dialogs = nullptr;
    // Top-level panels first; DiscardPanel takes the children along.
    std::vector<int> tops;
    for (auto& [h, p] : s.panels)
        if (p->parent == 0 || !livePanel(p->parent)) tops.push_back(h);
    // The handles were gathered first because DiscardPanel erases from the map, which would upset
    // a loop running over it.
    for (int h : tops) DiscardPanel(h);
    std::vector<int> mbs;
    for (auto& [h, m] : s.menuBars) mbs.push_back(h);
    // Bars of the panels went with them; this takes those still left.
    for (int h : mbs) DiscardMenuBar(h);
    s.panels.clear();
    s.menuBars.clear();
    // Empties the graves whatever the callback depth, so resetAll() must not be called from inside
    // a callback.
    s.panelGrave.clear();
    s.menuGrave.clear();
    s.popups.clear();
    s.zorder.clear();
    s.active = 0;
    s.view = nullptr;
    s.dialogs = nullptr;
    s.prints.clear();
    s.callsOnDiscarded = 0;
    s.printAttrs.clear();
    s.systemPopupAttrs.clear();
    s.input.clear();
    s.deferred.clear();
    s.timers.clear();
    s.sinks.clear();
    s.quit = false;
    s.quitCode = 0;
    s.waitCursor = 0;
    s.bitmaps.clear();
    s.screenW = 1280;
    s.screenH = 1024;
}

}  // namespace rt::ui

using namespace rt::ui;
using namespace rt::ui::internal;

namespace {
std::function<bool(char**)>& initHook() {
    static std::function<bool(char**)> h;
    return h;
}
}  // namespace
void rt::ui::setInitHook(std::function<bool(char**)> hook) { initHook() = std::move(hook); }

// Returns 1 for success and 0 for failure, unlike the calls below, where 0 or a handle means
// success and a negative number an error. Without a hook it succeeds.
int InitCVIRTEEx(int, char** argv, int) {
    if (initHook() && !initHook()(argv)) return 0;
    return 1;
}

// ---- panels --------------------------------------------------------------------

int LoadPanel(int parent, const char* file, int id) {
    // The parent is checked before the resource is read, so a bad one fails without building
    // anything. The loaded panel's handle is the return value.
    if (parent != 0 && !livePanel(parent)) return UIE_BAD_PANEL;
    std::unique_ptr<Panel> p;
    int r = buildPanel(rt::resourcePath(file ? file : ""), id, "", p);
    if (r < 0) return r;
    return adoptPanel(std::move(p), parent);
}

// Unlike LoadPanel, returns 0 on success and hands the panel's handle back through the pointer,
// which is left untouched on failure.
int LoadLocalizedPanel(int parent, const char* file, int id, const char* languageFile, int* handle) {
    if (parent != 0 && !livePanel(parent)) return UIE_BAD_PANEL;
    std::unique_ptr<Panel> p;
    std::string lang = languageFile && *languageFile ? rt::resourcePath(languageFile) : "";
    int r = buildPanel(rt::resourcePath(file ? file : ""), id, lang, p);
    if (r < 0) return r;
    int h = adoptPanel(std::move(p), parent);
    if (handle) *handle = h;
    return 0;
}

// The new panel has no controls and stays hidden until DisplayPanel, SetActivePanel, InstallPopup
// or ATTR_VISIBLE shows it.
int NewPanel(int parent, const char* title, int top, int left, int height, int width) {
    if (parent != 0 && !livePanel(parent)) return UIE_BAD_PANEL;
    auto p = std::make_unique<Panel>();
    p->title = title ? title : "";
    p->top = top;
    p->left = left;
    p->height = height;
    p->width = width;
    return adoptPanel(std::move(p), parent);
}

int DisplayPanel(int panel) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    p->visible = true;
    notify(Change::PanelShown, panel);
    // A panel shut out by a popup becomes visible but neither takes the focus nor moves to the
    // front.
    if (acceptsInput(panel)) activate(panel);
    return 0;
}

// Children keep their own visible flag, so they reappear with the parent. The flag is cleared
// before recomputeActive(), which would otherwise keep this panel active.
int HidePanel(int panel) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    p->visible = false;
    notify(Change::PanelHidden, panel);
    recomputeActive();
    return 0;
}

int DiscardPanel(int panel) {
    auto& s = st();
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    // Children first (depth first), then the panel itself.
    std::vector<int> kids = p->children;
    // Runs over a copy, since each child's discard removes it from the parent's own list.
    for (int k : kids) DiscardPanel(k);
    // Looked up again because the discards above called out to the view.
    p = livePanel(panel);
    if (!p) return 0;
    // Done while the panel is still live, so the link can be cleared and the view can still read
    // the panel when told.
    if (p->menuBar) discardMenuBarObj(p->menuBar);
    if (Panel* par = livePanel(p->parent)) {
        auto& ch = par->children;
        ch.erase(std::remove(ch.begin(), ch.end(), panel), ch.end());
    }
    bool wasPopup = std::find(s.popups.begin(), s.popups.end(), panel) != s.popups.end();
    s.popups.erase(std::remove(s.popups.begin(), s.popups.end(), panel), s.popups.end());
    s.zorder.erase(std::remove(s.zorder.begin(), s.zorder.end(), panel), s.zorder.end());
    for (auto it = s.timers.begin(); it != s.timers.end();)
        it = it->first == panel ? s.timers.erase(it) : std::next(it);
    auto it = s.panels.find(panel);
    // The panel leaves the map before PanelDiscarded is told, so the view already finds the handle
    // dead. The memory stays for callbacks still on the stack.
    s.panelGrave.push_back(std::move(it->second));
    s.panels.erase(it);
    notify(Change::PanelDiscarded, panel);
    if (wasPopup) notify(Change::Popups, 0);
    recomputeActive();
    // Comes last: outside a callback it frees the panel, and p must not be used afterwards.
    freeGraveIfIdle();
    return 0;
}

int GetActivePanel() { return st().active; }

// A hidden panel is shown first, so the view hears PanelShown before ActivePanel.
int SetActivePanel(int panel) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    if (!p->visible) {
        p->visible = true;
        notify(Change::PanelShown, panel);
    }
    activate(panel);
    return 0;
}

int SetPanelSize(int panel, int height, int width) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    p->height = height;
    p->width = width;
    notify(Change::PanelGeometry, panel);
    return 0;
}

int SetPanelPos(int panel, int top, int left) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    p->top = top;
    p->left = left;
    notify(Change::PanelGeometry, panel);
    return 0;
}

int InstallPanelCallback(int panel, PanelCallbackPtr fn, void* callbackData) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    p->callback = fn;
    p->callbackData = callbackData;
    // Drops the name bound by the resource, as the function now comes from code.
    p->callbackName.clear();
    return 0;
}

// The fixed height that ATTR_MENU_HEIGHT reports while a panel has a menu bar; without one it
// reports 0.
static const int kMenuHeight = 22;

namespace rt::ui::detail {

// The title takes text, the other attributes named here a number; the wrong type gives
// UIE_BAD_VALUE and changes nothing. Cases with a notification of their own return early, the rest
// end in PanelAttr.
int setPanelAttr(int panel, int attr, Value v) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    int i = 0;
    bool isNum = !std::holds_alternative<std::string>(v);
    if (isNum) toInt(v, &i);
    switch (attr) {
    case ATTR_TITLE:
        if (isNum) return UIE_BAD_VALUE;
        p->title = std::get<std::string>(v);
        break;
    case ATTR_VISIBLE:
        if (!isNum) return UIE_BAD_VALUE;
        // Goes through the ordinary calls so that the focus and zorder follow.
        return i ? DisplayPanel(panel) : HidePanel(panel);
    case ATTR_LEFT: case ATTR_TOP: case ATTR_WIDTH: case ATTR_HEIGHT:
        if (!isNum) return UIE_BAD_VALUE;
        (attr == ATTR_LEFT ? p->left : attr == ATTR_TOP ? p->top : attr == ATTR_WIDTH ? p->width : p->height) = i;
        notify(Change::PanelGeometry, panel);
        return 0;
    case ATTR_FRAME_THICKNESS:
        if (!isNum) return UIE_BAD_VALUE;
        p->frame = i;
        break;
    // Read-only, because getPanelAttr derives it from whether there is a menu bar.
    case ATTR_MENU_HEIGHT:
        return UIE_BAD_ATTRIBUTE;
    case ATTR_MENU_BAR_VISIBLE:
        if (!isNum) return UIE_BAD_VALUE;
        p->menuBarVisible = i != 0;
        notify(Change::MenuBar, panel);
        return 0;
    case ATTR_WINDOW_ZOOM:
        if (!isNum) return UIE_BAD_VALUE;
        p->zoom = i;
        // Only a top-level panel takes the screen's size: on a 1280 by 1024 screen it gets top 0,
        // left 0, width 1280, height 1024. A child merely records the zoom.
        if (i == VAL_MAXIMIZE && p->parent == 0) {
            p->top = 0;
            p->left = 0;
            p->width = st().screenW;
            p->height = st().screenH;
        }
        notify(Change::PanelGeometry, panel);
        return 0;
    default:
        // Any other number is stored with its type as given, and getPanelAttr returns it
        // unchanged.
        p->attrs[attr] = v;
        break;
    }
    notify(Change::PanelAttr, panel);
    return 0;
}

int getPanelAttr(int panel, int attr, Value& out) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    switch (attr) {
    case ATTR_TITLE: out = p->title; break;
    case ATTR_VISIBLE: out = p->visible ? 1 : 0; break;
    case ATTR_LEFT: out = p->left; break;
    case ATTR_TOP: out = p->top; break;
    case ATTR_WIDTH: out = p->width; break;
    case ATTR_HEIGHT: out = p->height; break;
    case ATTR_FRAME_THICKNESS: out = p->frame; break;
    case ATTR_MENU_HEIGHT: out = p->menuBar ? kMenuHeight : 0; break;
    case ATTR_MENU_BAR_VISIBLE: out = (p->menuBar && p->menuBarVisible) ? 1 : 0; break;
    case ATTR_WINDOW_ZOOM: out = p->zoom; break;
    default: {
        auto it = p->attrs.find(attr);
        // An attribute never set reads as the integer 0 rather than as an error.
        out = it == p->attrs.end() ? Value(0) : it->second;
    }
    }
    return 0;
}

}  // namespace rt::ui::detail

// ---- menu bars -------------------------------------------------------------------

int LoadMenuBar(int panel, const char* file, int id) {
    if (!livePanel(panel)) return UIE_BAD_PANEL;
    std::unique_ptr<MenuBar> mb;
    int r = buildMenuBar(rt::resourcePath(file ? file : ""), id, "", mb);
    if (r < 0) return r;
    return adoptMenuBar(std::move(mb), panel);
}

// Returns the bar's handle directly, unlike LoadLocalizedPanel, which hands it back through a
// pointer.
int LoadLocalizedMenuBar(int panel, const char* file, int id, const char* languageFile) {
    if (!livePanel(panel)) return UIE_BAD_PANEL;
    std::unique_ptr<MenuBar> mb;
    std::string lang = languageFile && *languageFile ? rt::resourcePath(languageFile) : "";
    int r = buildMenuBar(rt::resourcePath(file ? file : ""), id, lang, mb);
    if (r < 0) return r;
    return adoptMenuBar(std::move(mb), panel);
}

int DiscardMenuBar(int menuBar) {
    if (!liveMenuBar(menuBar)) return UIE_BAD_MENU_BAR;
    discardMenuBarObj(menuBar);
    freeGraveIfIdle();
    return 0;
}

// Gives 0 for a live panel without a menu bar and a negative error for a dead one.
int GetPanelMenuBar(int panel) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    return p->menuBar;
}

int InstallMenuCallback(int menuBar, int item, MenuCallbackPtr fn, void* callbackData) {
    MenuBar* m = liveMenuBar(menuBar);
    if (!m) return UIE_BAD_MENU_BAR;
    MenuItem* it = m->find(item);
    if (!it) return UIE_BAD_MENU_ITEM;
    it->callback = fn;
    it->callbackData = callbackData;
    it->callbackName.clear();
    return 0;
}

namespace rt::ui::detail {

int setMenuAttr(int menuBar, int item, int attr, Value v) {
    MenuBar* m = liveMenuBar(menuBar);
    if (!m) return UIE_BAD_MENU_BAR;
    MenuItem* it = m->find(item);
    if (!it) return UIE_BAD_MENU_ITEM;
    int i = 0;
    switch (attr) {
    case ATTR_CHECKED:
        if (toInt(v, &i) < 0) return UIE_BAD_VALUE;
        it->checked = i != 0;
        break;
    case ATTR_DIMMED:
        if (toInt(v, &i) < 0) return UIE_BAD_VALUE;
        it->dimmed = i != 0;
        break;
    case ATTR_LABEL_TEXT:
        if (toText(v, &it->text) < 0) return UIE_BAD_VALUE;
        break;
    default:
        return UIE_BAD_ATTRIBUTE;
    }
    notify(Change::MenuBar, m->panel);
    return 0;
}

// Unlike a panel attribute, an unknown number is an error here, and out keeps its old content.
int getMenuAttr(int menuBar, int item, int attr, Value& out) {
    MenuBar* m = liveMenuBar(menuBar);
    if (!m) return UIE_BAD_MENU_BAR;
    MenuItem* it = m->find(item);
    if (!it) return UIE_BAD_MENU_ITEM;
    switch (attr) {
    case ATTR_CHECKED: out = it->checked ? 1 : 0; return 0;
    case ATTR_DIMMED: out = it->dimmed ? 1 : 0; return 0;
    case ATTR_LABEL_TEXT: out = it->text; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

}  // namespace rt::ui::detail

// ---- popups ------------------------------------------------------------------------

int InstallPopup(int panel) {
    auto& s = st();
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    // Keeps each panel on the stack at most once.
    if (std::find(s.popups.begin(), s.popups.end(), panel) != s.popups.end()) return UIE_NOT_POPUP;
    s.popups.push_back(panel);
    p->visible = true;
    notify(Change::Popups, panel);
    notify(Change::PanelShown, panel);
    // No acceptsInput() test is needed, as the panel has just become the top popup.
    activate(panel);
    return 0;
}

// Takes off the top popup, or the whole stack when all is not 0. The panels are only hidden, not
// discarded, so they can be installed again. Popups is told once at the end, however many came
// off.
int RemovePopup(int all) {
    auto& s = st();
    if (s.popups.empty()) return UIE_NO_POPUP;
    do {
        int h = s.popups.back();
        s.popups.pop_back();
        if (Panel* p = livePanel(h)) {
            p->visible = false;
            notify(Change::PanelHidden, h);
        }
    } while (all && !s.popups.empty());
    notify(Change::Popups, 0);
    // Gives the focus to the next popup or, without one, to the frontmost visible panel.
    recomputeActive();
    return 0;
}

int MessagePopup(const char* title, const char* text) {
    std::string t = title ? title : "", x = text ? text : "";
    flushView();   // the popup waits for its answer: what changed before is shown
    if (Dialogs* d = st().dialogs)
        d->message(t, x);
    else
        std::fprintf(stderr, "[%s] %s\n", t.c_str(), x.c_str());
    return 0;
}

int FileSelectPopupStr(const char* defaultDir, const char* defaultFile, const char* fileTypes, const char* title,
                       int button, int restrictDir, int restrictExt, int allowCancel, int allowNewDir,
                       std::string& path) {
    FileRequest r;
    r.defaultDir = defaultDir ? defaultDir : "";
    r.defaultFile = defaultFile ? defaultFile : "";
    r.fileTypes = fileTypes ? fileTypes : "";
    r.title = title ? title : "";
    r.buttonLabel = button;
    r.restrictDir = restrictDir != 0;
    r.restrictExt = restrictExt != 0;
    r.allowCancel = allowCancel != 0;
    r.allowNewDir = allowNewDir != 0;
    path.clear();
    Dialogs* d = st().dialogs;
    if (!d) return VAL_NO_FILE_SELECTED;
    flushView();
    int res = d->selectFile(r, path);
    // A cancelled or failed choice leaves path empty, even if the dialog wrote something into it.
    if (res <= 0) path.clear();
    return res;
}

int SetSystemPopupsAttribute(int attr, int value) {
    st().systemPopupAttrs[attr] = value;
    return 0;
}

int SetWaitCursor(int on) {
    // A plain flag, not a count: two calls with a non-zero value are undone by a single call with
    // 0.
    st().waitCursor = on ? 1 : 0;
    notify(Change::WaitCursor, 0);
    return 0;
}
int GetWaitCursorState() { return st().waitCursor; }

// ---- printing ------------------------------------------------------------------------

int PrintPanel(int panel, const char* fileName, int scaling, int mode, int confirmDialog) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    PrintRequest r;
    r.panel = panel;
    r.title = p->title;
    r.fileName = fileName ? fileName : "";
    r.scaling = scaling;
    r.mode = mode;
    r.confirmDialog = confirmDialog;
    r.printAttrs = st().printAttrs;
    // Hidden controls are recorded too, with visible false, so a reader has to check that flag.
    for (auto& c : p->controls)
        r.controls.push_back({c->id, c->kind, c->visible, displayText(panel, c->id)});
    // Recorded before the view is asked, so a headless run or a failed print leaves its request as
    // well. The view gets a reference into the list, which another PrintPanel call may move, so it
    // must not keep it.
    st().prints.push_back(r);
    if (View* v = st().view) return v->printPanel(st().prints.back());
    return 0;
}

int SetPrintAttributeEx(int attr, int value) {
    st().printAttrs[attr] = value;
    return 0;
}
int SetPrintAttribute(int attr, int value) { return SetPrintAttributeEx(attr, value); }
// An attribute never set gives 0 with a successful return, so the caller cannot tell it from one
// set to 0.
int GetPrintAttribute(int attr, int* value) {
    auto it = st().printAttrs.find(attr);
    int v = 0;
    if (it != st().printAttrs.end()) rt::ui::detail::toInt(it->second, &v);
    if (value) *value = v;
    return 0;
}

// ---- bitmaps --------------------------------------------------------------------------

int GetBitmapFromFile(const char* file, int* bitmap) {
    // Turns backslashes into slashes, so img\a.bmp is looked for as img/a.bmp. A relative path
    // counts from the current directory, not through resourcePath().
    std::string f = file ? file : "";
    for (char& ch : f)
        if (ch == '\\') ch = '/';
    std::error_code ec;
    // With ec given, a file system error makes the test false instead of throwing, and it ends as
    // UIE_FILE like a missing file or a directory.
    if (f.empty() || !std::filesystem::is_regular_file(f, ec)) return UIE_FILE;
    int id = st().nextBitmap++;
    // Only the path is kept; the file's content is not read here.
    st().bitmaps[id] = f;
    if (bitmap) *bitmap = id;
    return 0;
}

int DiscardBitmap(int bitmap) {
    // erase returns the number removed, so a second discard of the same id gives UIE_BAD_VALUE.
    return st().bitmaps.erase(bitmap) ? 0 : UIE_BAD_VALUE;
}
