// The toolbar instrument on the user-interface model (see toolbar.h).

#include "runtime/toolbar/toolbar.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/ui/model.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/userint.h"

namespace {

// Keeps a registry of toolbars, each a strip panel with controls on it, and exposes it through
// integer handles. The calls that act on an existing toolbar, except discarding, first resolve the
// handle through live(), which also demands that the strip panel still exists. Changes to items,
// widths or scale then end in layout(), which recomputes the position of every control and of the
// strip from the stored items. Presses on menu-bound buttons come back through MenuItemButton,
// which finds the toolbar from the strip panel and runs the menu item's callback.
constexpr int kMargin = 2;          // around the items
constexpr int kSeparatorWidth = 8;  // room a separator takes
constexpr int kSeparatorLine = 2;   // its drawn line
constexpr int kRingHeight = 20;
constexpr int kRingWidth = 100;
constexpr double kPicture = 20.0;   // picture size at scale 1

// One entry of the strip. The order in Toolbar::items is the drawing order, and an entry's place
// in it plus one is the position callers use. ctrl is the control's id on the strip panel, so it
// means something only together with Toolbar::strip.
struct Item {
    int kind = TOOLBAR_ITEM_SEPARATOR;
    std::string description;
    int ctrl = 0;
    int callbackType = TOOLBAR_CALLBACK_NONE;
    int menuItem = 0;
    // Kept unscaled, so that a change of scale can be applied again without adding up rounding
    // errors.
    int width = 0;  // 0: the kind's own width
};

// The state behind one handle. top is stored as the caller gave it, without the menu bar's height,
// which layout() adds afresh each time; storing the sum would move the strip further down on every
// layout.
struct Toolbar {
    int parent = 0;
    int menuBar = 0;
    int strip = 0;
    int top = 0, left = 0;
    bool tooltips = true;
    bool fit = true;
    double scale = 1.0;
    std::vector<Item> items;
};

// The map is made on first use. Its nodes keep their address while other toolbars are added or
// erased, so a Toolbar* from live() stays valid until that toolbar itself is erased.
std::map<ToolbarType, Toolbar>& toolbars() {
    static std::map<ToolbarType, Toolbar> t;
    return t;
}
// Starts at 1, as 0 means no toolbar. It returns a reference so that Toolbar_New can take the
// value and advance it in one step.
ToolbarType& nextHandle() {
    static ToolbarType n = 1;
    return n;
}

// The test for h > 0 turns away the unset handle 0 and negative error results before the model is
// asked.
bool panelLive(int h) { return h > 0 && rt::ui::panel(h) != nullptr; }

// Null both for an unknown handle and for one whose strip has gone. In the second case the entry
// stays in the map until Toolbar_Discard or the next Toolbar_New removes it.
Toolbar* live(ToolbarType h) {
    auto& t = toolbars();
    auto it = t.find(h);
    if (it == t.end() || !panelLive(it->second.strip)) return nullptr;
    return &it->second;
}

// The scaled picture plus 4 pixels: 24 at scale 1, and 28 at scale 1.2 (lround(24.0) + 4).
int buttonSize(const Toolbar& tb) { return static_cast<int>(std::lround(kPicture * tb.scale)) + 4; }
// At scale 1 this is 24 + 2 * 2 = 28 pixels. Only the scale affects it, not the items.
int stripHeight(const Toolbar& tb) { return buttonSize(tb) + 2 * kMargin; }

// The width an item's attribute gives: the one set, else its kind's.
int itemWidth(const Toolbar& tb, const Item& it) {
    // Separators come first, as they have a fixed width whatever the scale. An unset button width
    // already follows the scale through buttonSize(), while an unset ring stays at 100.
    if (it.kind == TOOLBAR_ITEM_SEPARATOR) return kSeparatorWidth;
    if (it.width > 0) return it.width;
    return it.kind == TOOLBAR_ITEM_RING ? kRingWidth : buttonSize(tb);
}

// The width an item takes on the strip: a set width grows with the scale.
int drawnWidth(const Toolbar& tb, const Item& it) {
    // Only a set width is multiplied here. At scale 2 a button set to 30 is drawn 60 wide, but one
    // left unset is already 44 from buttonSize() and must not be scaled a second time.
    if (it.kind == TOOLBAR_ITEM_SEPARATOR || it.width <= 0) return itemWidth(tb, it);
    return static_cast<int>(std::lround(it.width * tb.scale));
}

// Places the strip under the parent's menu bar and its items left to right.
void layout(Toolbar& tb) {
    const int h = stripHeight(tb), b = buttonSize(tb);
    // x is the left edge of the next item's room. It advances by the full room w, not by the drawn
    // width, which is narrower for a separator.
    int x = kMargin;
    for (auto& it : tb.items) {
        const int w = drawnWidth(tb, it);
        int top = kMargin, left = x, width = w, height = b;
        if (it.kind == TOOLBAR_ITEM_SEPARATOR) {
            // Centres the 2-pixel line in its 8 pixels of room, so it is drawn at x + 3 and the
            // next item starts at x + 8.
            left = x + (w - kSeparatorLine) / 2;
            width = kSeparatorLine;
        } else if (it.kind == TOOLBAR_ITEM_RING) {
            // A ring keeps its height of 20 at any scale and is centred instead: at scale 1 its
            // top is (28 - 20) / 2 = 4.
            top = (h - kRingHeight) / 2;
            height = kRingHeight;
        }
        SetCtrlAttribute(tb.strip, it.ctrl, ATTR_TOP, top);
        SetCtrlAttribute(tb.strip, it.ctrl, ATTR_LEFT, left);
        SetCtrlAttribute(tb.strip, it.ctrl, ATTR_WIDTH, width);
        SetCtrlAttribute(tb.strip, it.ctrl, ATTR_HEIGHT, height);
        x += w;
    }
    // Under the parent's menu bar, also while that is hidden: the strip is
    // hidden with it and comes back with it.
    int menu = 0, parentWidth = 0;
    GetPanelAttribute(tb.parent, ATTR_MENU_HEIGHT, &menu);
    GetPanelAttribute(tb.parent, ATTR_WIDTH, &parentWidth);
    // A fitted strip runs from its left edge to the parent's right edge. If it is not fitted, or
    // left lies at or beyond that edge, the items decide: a single 24-pixel button gives x = 26
    // and a width of 28.
    const int width = tb.fit && parentWidth - tb.left > 0 ? parentWidth - tb.left : x + kMargin;
    SetPanelPos(tb.strip, tb.top + menu, tb.left);
    SetPanelSize(tb.strip, h, width);
}

// The 0-based slot of a 1-based position (TOOLBAR_LAST: the last item), or -1.
int slot(const Toolbar& tb, int index) {
    // On an empty toolbar TOOLBAR_LAST gives n - 1 = -1, so callers need only the one test for a
    // negative slot.
    const int n = static_cast<int>(tb.items.size());
    if (index == TOOLBAR_LAST) return n - 1;
    return index >= 1 && index <= n ? index - 1 : -1;
}

// Control callback of every button bound to a menu item: runs the item's menu callback.
int MenuItemButton(int panel, int ctrl, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const Toolbar* tb = nullptr;
    // The button is installed without callback data, so the toolbar is found by the strip panel
    // the event came from.
    for (auto& [h, t] : toolbars())
        if (t.strip == panel) tb = &t;
    if (!tb) return 0;
    int item = 0;
    for (auto& it : tb->items)
        if (it.ctrl == ctrl && it.callbackType == TOOLBAR_CALLBACK_MENU_ITEM) item = it.menuItem;
    const int parent = tb->parent;
    int bar = tb->menuBar;
    // The bar is looked up at each press, as the one given to Toolbar_New may have been discarded
    // since.
    if (!rt::ui::menuBar(bar)) bar = GetPanelMenuBar(parent);
    const rt::ui::MenuBar* mb = rt::ui::menuBar(bar);
    const rt::ui::MenuItem* mi = mb ? mb->find(item) : nullptr;
    // The menu item's state is checked at the moment of the press, so dimming it in the menu also
    // disables the button, though the button itself is not drawn dimmed by this.
    if (!mi || mi->dimmed || mi->isMenu || mi->separator) return 0;
    // A function pointer set on the item wins; a callback known only by name is looked up now. If
    // neither gives a function, the press does nothing.
    MenuCallbackPtr fn = mi->callback;
    if (!fn && !mi->callbackName.empty()) fn = rt::findMenuCallback(mi->callbackName);
    void* data = mi->callbackData;
    // The callback may discard this toolbar: nothing of it is touched afterwards.
    if (fn) fn(bar, item, data, parent);
    return 0;
}

}  // namespace

int Toolbar_New(int parentPanel, int menuBar, const char* title, int top, int left, int tooltips, int fitToParent,
                ToolbarType* toolbar) {
    // Cleared before any check, so each failing return leaves the caller with 0.
    if (toolbar) *toolbar = 0;
    if (!panelLive(parentPanel)) return UIE_BAD_PANEL;
    // Forget toolbars whose parent went away without a Toolbar_Discard.
    auto& all = toolbars();
    // erase() returns the iterator after the removed entry, so the loop advances exactly once on
    // either branch.
    for (auto it = all.begin(); it != all.end();)
        it = panelLive(it->second.strip) ? std::next(it) : all.erase(it);
    Toolbar tb;
    tb.parent = parentPanel;
    tb.menuBar = menuBar;
    tb.top = top;
    tb.left = left;
    tb.tooltips = tooltips != 0;
    tb.fit = fitToParent != 0;
    // The width of 100 is only provisional; layout() below sets the real one. On failure nothing
    // has been entered in the map and no handle is used up.
    int strip = NewPanel(parentPanel, title ? title : "", top, left, stripHeight(tb), 100);
    if (strip < 0) return strip;
    tb.strip = strip;
    SetPanelAttribute(strip, ATTR_FRAME_THICKNESS, 0);
    SetPanelAttribute(strip, ATTR_TOOLBAR_STRIP, 1);
    layout(tb);
    ToolbarType h = nextHandle()++;
    all[h] = std::move(tb);
    if (toolbar) *toolbar = h;
    return 0;
}

int Toolbar_InsertItem(ToolbarType toolbar, int position, int itemType, int active, const char* description,
                       int callbackType, int menuItem, CtrlCallbackPtr ctrlCallback, void* callbackData,
                       const char* imageFile) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    const int n = static_cast<int>(tb->items.size());
    // n + 1 is allowed and means the same as appending: with 3 items the valid positions are 1 to
    // 4.
    if (position != TOOLBAR_APPEND && (position < 1 || position > n + 1)) return TOOLBAR_ERR_BAD_INDEX;
    if (itemType != TOOLBAR_ITEM_SEPARATOR && itemType != TOOLBAR_ITEM_BUTTON && itemType != TOOLBAR_ITEM_RING)
        return TOOLBAR_ERR_BAD_VALUE;
    if (callbackType != TOOLBAR_CALLBACK_NONE && callbackType != TOOLBAR_CALLBACK_MENU_ITEM &&
        callbackType != TOOLBAR_CALLBACK_CONTROL)
        return TOOLBAR_ERR_BAD_VALUE;
    // A ring cannot stand for a menu item.
    if (itemType == TOOLBAR_ITEM_RING && callbackType == TOOLBAR_CALLBACK_MENU_ITEM) return TOOLBAR_ERR_BAD_VALUE;

    Item it;
    it.kind = itemType;
    it.description = description ? description : "";
    // A separator never gets a callback, whatever the caller passed.
    it.callbackType = itemType == TOOLBAR_ITEM_SEPARATOR ? TOOLBAR_CALLBACK_NONE : callbackType;
    it.menuItem = menuItem;
    const int kind = itemType == TOOLBAR_ITEM_BUTTON ? CTRL_COMMAND_BUTTON
                     : itemType == TOOLBAR_ITEM_RING ? CTRL_RING : CTRL_DECORATION;
    // Buttons carry their description as their label (a view shows it as
    // the picture's tool tip); rings none, as a view would draw a ring's
    // label beside it.
    it.ctrl = NewCtrl(tb->strip, kind, itemType == TOOLBAR_ITEM_BUTTON ? it.description.c_str() : "", 0, 0);
    // The item list is still unchanged here, so a failed control leaves the toolbar as it was.
    if (it.ctrl < 0) return it.ctrl;
    if (tb->tooltips && itemType != TOOLBAR_ITEM_SEPARATOR)
        SetCtrlAttribute(tb->strip, it.ctrl, ATTR_TOOLTIP_TEXT, it.description.c_str());
    if (itemType == TOOLBAR_ITEM_BUTTON && imageFile && *imageFile) {
        int bmp = 0;
        if (GetBitmapFromFile(rt::resourcePath(imageFile).c_str(), &bmp) >= 0) {
            AddTreeImage(tb->strip, it.ctrl, bmp);  // the control's image list: its picture
            DiscardBitmap(bmp);
        }
    }
    if (it.callbackType == TOOLBAR_CALLBACK_MENU_ITEM)
        InstallCtrlCallback(tb->strip, it.ctrl, MenuItemButton, nullptr);
    else if (it.callbackType == TOOLBAR_CALLBACK_CONTROL && ctrlCallback)
        InstallCtrlCallback(tb->strip, it.ctrl, ctrlCallback, callbackData);
    if (!active && itemType != TOOLBAR_ITEM_SEPARATOR) SetCtrlAttribute(tb->strip, it.ctrl, ATTR_DIMMED, 1);

    // From 1-based to 0-based: with 3 items, position 2 inserts at slot 1 and returns 2, while
    // appending inserts at slot 3 and returns 4. Later items move up by one, so positions a caller
    // has kept may be out of date.
    const int at = position == TOOLBAR_APPEND ? n : position - 1;
    tb->items.insert(tb->items.begin() + at, std::move(it));
    layout(*tb);
    return at + 1;
}

int Toolbar_GetIndexFromDescription(ToolbarType toolbar, const char* description, int* index) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    const std::string d = description ? description : "";
    for (std::size_t i = 0; i < tb->items.size(); ++i) {
        // Separators are skipped in the comparison but still counted: in Print, separator, Open
        // the result for Open is 3. The match is exact, including case, and the first one wins.
        if (tb->items[i].kind != TOOLBAR_ITEM_SEPARATOR && tb->items[i].description == d) {
            if (index) *index = static_cast<int>(i) + 1;
            return 0;
        }
    }
    return TOOLBAR_ERR_NOT_FOUND;
}

int Toolbar_GetCtrlFromDescription(ToolbarType toolbar, const char* description, int* panel, int* ctrl) {
    int index = 0;
    int r = Toolbar_GetIndexFromDescription(toolbar, description, &index);
    if (r < 0) return r;
    // Cannot be null: the search above has just resolved the same handle and changed nothing.
    const Toolbar* tb = live(toolbar);
    if (panel) *panel = tb->strip;
    if (ctrl) *ctrl = tb->items[static_cast<std::size_t>(index - 1)].ctrl;
    return 0;
}

int Toolbar_SetItemAttribute(ToolbarType toolbar, int index, int attr, int value) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    int s = slot(*tb, index);
    if (s < 0) return TOOLBAR_ERR_BAD_INDEX;
    Item& it = tb->items[static_cast<std::size_t>(s)];
    switch (attr) {
    case TOOLBAR_ITEM_ATTR_DIMMED:
        if (it.kind == TOOLBAR_ITEM_SEPARATOR) return TOOLBAR_ERR_WRONG_KIND;
        return SetCtrlAttribute(tb->strip, it.ctrl, ATTR_DIMMED, value ? 1 : 0);
    case TOOLBAR_ITEM_ATTR_WIDTH:
        if (it.kind == TOOLBAR_ITEM_SEPARATOR) return TOOLBAR_ERR_WRONG_KIND;
        // As 0 is refused, an item whose width has been set cannot go back to its kind's own
        // width.
        if (value < 1 || value > 4000) return TOOLBAR_ERR_BAD_VALUE;
        it.width = value;
        layout(*tb);
        return 0;
    default:
        return TOOLBAR_ERR_BAD_ATTRIBUTE;
    }
}

int Toolbar_GetItemAttribute(ToolbarType toolbar, int index, int attr, int* value) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    int s = slot(*tb, index);
    if (s < 0) return TOOLBAR_ERR_BAD_INDEX;
    const Item& it = tb->items[static_cast<std::size_t>(s)];
    int v = 0;
    switch (attr) {
    case TOOLBAR_ITEM_ATTR_DIMMED:
        // Unlike the setter, this accepts a separator and reports it as not dimmed.
        if (it.kind != TOOLBAR_ITEM_SEPARATOR) GetCtrlAttribute(tb->strip, it.ctrl, ATTR_DIMMED, &v);
        break;
    // The unscaled set width, not the drawn one. Without a set width a button reports its scaled
    // size, 28 at scale 1.2.
    case TOOLBAR_ITEM_ATTR_WIDTH: v = itemWidth(*tb, it); break;
    default: return TOOLBAR_ERR_BAD_ATTRIBUTE;
    }
    if (value) *value = v;
    return 0;
}

int Toolbar_SetAttribute(ToolbarType toolbar, int attr, double value) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    switch (attr) {
    case TOOLBAR_ATTR_SCALE:
        // Written as a negated range so that NaN, for which every comparison is false, is refused
        // too.
        if (!(value >= 0.5 && value <= 4.0)) return TOOLBAR_ERR_BAD_VALUE;
        tb->scale = value;
        layout(*tb);
        return 0;
    case TOOLBAR_ATTR_VISIBLE:
    case TOOLBAR_ATTR_HEIGHT:
        return TOOLBAR_ERR_BAD_ATTRIBUTE;  // read only
    default:
        return TOOLBAR_ERR_BAD_ATTRIBUTE;
    }
}

int Toolbar_GetAttribute(ToolbarType toolbar, int attr, double* value) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    double v = 0;
    switch (attr) {
    case TOOLBAR_ATTR_SCALE: v = tb->scale; break;
    case TOOLBAR_ATTR_HEIGHT: v = stripHeight(*tb); break;
    case TOOLBAR_ATTR_VISIBLE: {
        int vis = 0;
        GetPanelAttribute(tb->strip, ATTR_VISIBLE, &vis);
        v = vis;
        break;
    }
    default: return TOOLBAR_ERR_BAD_ATTRIBUTE;
    }
    if (value) *value = v;
    return 0;
}

// Rounds the double overload's result, so a scale of 1.2 reads as 1; use the double form for the
// scale. *value is left alone on error.
int Toolbar_GetAttribute(ToolbarType toolbar, int attr, int* value) {
    double d = 0;
    int r = Toolbar_GetAttribute(toolbar, attr, &d);
    if (r >= 0 && value) *value = static_cast<int>(std::lround(d));
    return r;
}

int Toolbar_RemoveItem(ToolbarType toolbar, int index) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    int s = slot(*tb, index);
    if (s < 0) return TOOLBAR_ERR_BAD_INDEX;
    // The control goes first, as its id is stored in the item erased next. layout() then closes
    // the gap.
    DiscardCtrl(tb->strip, tb->items[static_cast<std::size_t>(s)].ctrl);
    tb->items.erase(tb->items.begin() + s);
    layout(*tb);
    return 0;
}

int Toolbar_DimItem(ToolbarType toolbar, int index, int dimmed) {
    return Toolbar_SetItemAttribute(toolbar, index, TOOLBAR_ITEM_ATTR_DIMMED, dimmed);
}

int Toolbar_Display(ToolbarType toolbar) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    layout(*tb);
    // Showing the strip does not take the focus from the panel that has it.
    const int active = GetActivePanel();
    // The active panel must be read before this call, which may change it. It is made active again
    // only if it still exists and is visible.
    int r = DisplayPanel(tb->strip);
    int visible = 0;
    if (active > 0 && active != tb->strip && GetPanelAttribute(active, ATTR_VISIBLE, &visible) >= 0 && visible)
        SetActivePanel(active);
    return r;
}

int Toolbar_Hide(ToolbarType toolbar) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    return HidePanel(tb->strip);
}

int Toolbar_Discard(ToolbarType toolbar) {
    if (toolbar == 0) return 0;
    auto& all = toolbars();
    // Looks in the map directly instead of using live(), so a toolbar whose strip went with its
    // parent can still be discarded.
    auto it = all.find(toolbar);
    if (it == all.end()) return TOOLBAR_ERR_BAD_HANDLE;
    // Copied out because erase() destroys the entry. The entry goes before the panel, so no lookup
    // finds this toolbar while its strip is being discarded.
    const int strip = it->second.strip;
    all.erase(it);
    if (panelLive(strip)) DiscardPanel(strip);
    return 0;
}

int Toolbar_GetNumItems(ToolbarType toolbar) {
    Toolbar* tb = live(toolbar);
    if (!tb) return TOOLBAR_ERR_BAD_HANDLE;
    return static_cast<int>(tb->items.size());
}
