// Trees (items, tags, images, points) and the context menus of controls.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/ui/internal.h"

namespace rt::ui::detail {
using namespace rt::ui::internal;

// ---- tree items ------------------------------------------------------------------

static Item* treeItem(int panel, int ctrl, int index, int* err) {
    // Sets *err only on failure. The result points into the control's item list, so do not keep it
    // across an insertion.
    Control* c = listCtrl(panel, ctrl, err);
    if (!c) return nullptr;
    if (index < 0 || index >= static_cast<int>(c->items.size())) {
        *err = UIE_BAD_INDEX;
        return nullptr;
    }
    return &c->items[static_cast<std::size_t>(index)];
}

int setTreeItemAttr(int panel, int ctrl, int index, int attr, Value v) {
    int err = 0;
    Item* it = treeItem(panel, ctrl, index, &err);
    if (!it) return err;
    // The label and the value are fields of their own; other attributes go to the item's attribute
    // map, where getTreeItemAttr looks them up.
    if (attr == ATTR_LABEL_TEXT) {
        std::string text;
        if (toText(v, &text) < 0) return UIE_BAD_VALUE;
        it->setLabel(std::move(text));
    } else if (attr == ATTR_CTRL_VAL) {
        it->setValue(std::move(v));
    } else {
        // Text attributes accept only strings and the others only numbers, since nothing is
        // converted on this path.
        if (isTextAttr(attr) != std::holds_alternative<std::string>(v)) return UIE_BAD_VALUE;
        it->setAttr(attr, std::move(v));
    }
    notifyRows(panel, ctrl, View::Rows::Changed, index, 1);
    return 0;
}

int getTreeItemAttr(int panel, int ctrl, int index, int attr, Value& out) {
    int err = 0;
    Item* it = treeItem(panel, ctrl, index, &err);
    if (!it) return err;
    if (attr == ATTR_LABEL_TEXT) out = it->label;
    else if (attr == ATTR_CTRL_VAL) out = it->itemValue();
    else {
        auto a = it->attrs().find(attr);
        // An attribute that was never set is not an error: it reads as "" or 0, depending on its
        // type.
        out = a != it->attrs().end() ? a->second : isTextAttr(attr) ? Value(std::string()) : Value(0);
    }
    return 0;
}

}  // namespace rt::ui::detail

using namespace rt::ui;
using namespace rt::ui::internal;

// ---- trees ----------------------------------------------------------------------------

static int subtreeEnd(const Control& c, int index) {
    // Items are stored flat in display order, each parent directly before its descendants, so a
    // subtree is the run of deeper levels after its root. With levels 0,1,2,1,0 the subtree of
    // index 1 ends at 3 and that of index 0 at 4. The result is one past the last descendant.
    int n = static_cast<int>(c.items.size());
    int lvl = c.items[static_cast<std::size_t>(index)].level;
    int e = index + 1;
    while (e < n && c.items[static_cast<std::size_t>(e)].level > lvl) ++e;
    return e;
}

int InsertTreeItem(int panel, int ctrl, int relation, int relativeIndex, int position, const char* label,
                   const char* tagBase, char* tagOut, int value) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (c->kind != Kind::Tree) return UIE_WRONG_KIND;
    int n = static_cast<int>(c->items.size());
    // A negative relativeIndex is accepted for a sibling and means the top level; a child needs an
    // existing parent.
    if (relativeIndex >= n || (relation == VAL_CHILD && relativeIndex < 0)) return UIE_BAD_INDEX;
    Item it;
    it.label = label ? label : "";
    it.value = value;
    int at = n;
    if (relation == VAL_CHILD) {
        it.parent = relativeIndex;
        it.level = c->items[static_cast<std::size_t>(relativeIndex)].level + 1;
        // Any position other than VAL_FIRST puts the child last, after all descendants of its
        // parent.
        at = position == VAL_FIRST ? relativeIndex + 1 : subtreeEnd(*c, relativeIndex);
    } else {
        int parent = relativeIndex >= 0 ? c->items[static_cast<std::size_t>(relativeIndex)].parent : -1;
        it.parent = parent;
        it.level = parent >= 0 ? c->items[static_cast<std::size_t>(parent)].level + 1 : 0;
        // VAL_NEXT must skip the whole subtree of the relative item, or the new item would split
        // it from its children. Without a relative item, VAL_NEXT and VAL_PREV fall through to the
        // last branch and append at the top level.
        if (relativeIndex >= 0 && position == VAL_NEXT) at = subtreeEnd(*c, relativeIndex);
        else if (relativeIndex >= 0 && position == VAL_PREV) at = relativeIndex;
        else if (position == VAL_FIRST) at = parent >= 0 ? parent + 1 : 0;
        else at = parent >= 0 ? subtreeEnd(*c, parent) : n;
    }
    // A unique tag.
    std::string base = tagBase && *tagBase ? tagBase : "Item";
    std::string tag = base;
    // Tries the base itself, then numbered forms: "Item", "Item#1", "Item#2" and so on, until no
    // item of this tree has the tag.
    for (int k = 1;; ++k) {
        bool used = std::any_of(c->items.begin(), c->items.end(), [&](auto& x) { return x.tag() == tag; });
        if (!used) break;
        tag = base + "#" + std::to_string(k);
    }
    it.setTag(tag);
    // No buffer size is passed, so tagOut must have room for the base, a possible "#" suffix and
    // the terminating NUL.
    if (tagOut) std::memcpy(tagOut, tag.c_str(), tag.size() + 1);
    // Parents are stored as indices, so those at or behind the insertion point move up by one:
    // with at = 2, parent 3 becomes 4 and parent 1 stays. The new item's own parent is always
    // before at and needs no shift.
    for (auto& x : c->items)
        if (x.parent >= at) ++x.parent;
    c->items.insert(c->items.begin() + at, std::move(it));
    // The active index follows its item when the insertion is at or before it. A tree with no
    // active item gets its first one.
    if (c->index >= at) ++c->index;
    if (c->index < 0) c->index = 0;
    keepActiveInView(*c);
    notify(Change::ControlItems, panel, ctrl);
    return at;
}

int GetTreeItemParent(int panel, int ctrl, int index, int* parent) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    // Top-level items give -1.
    if (parent) *parent = c->items[static_cast<std::size_t>(index)].parent;
    return 0;
}

int GetIndexFromPoint(int panel, int ctrl, Point point, int* index, int* area, int* column) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    // The outputs are set to "no item" before the kind check, so they are defined even when
    // UIE_WRONG_KIND is returned. A point outside the control or below the last item returns 0
    // with these values.
    if (index) *index = -1;
    if (area) *area = VAL_NOWHERE;
    if (column) *column = -1;
    if (c->kind != Kind::Tree && c->kind != Kind::ListBox) return UIE_WRONG_KIND;
    int x = point.x - c->left, y = point.y - c->top;
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return 0;
    // Only trees add the scroll offset: with firstVisible 5, y = 40 is 40 / 16 = 2 rows down,
    // which is row 7.
    int row = (c->kind == Kind::Tree ? c->firstVisible : 0) + y / kTreeRowHeight;
    if (row >= static_cast<int>(c->items.size())) return 0;
    const Item& it = c->items[static_cast<std::size_t>(row)];
    if (index) *index = row;
    if (column) *column = 0;
    // For a tree item of level 1 the indent is 16: x below 16 is nowhere, 16..31 the expand area,
    // 32..49 the image if the item has one, and the rest the label. The index is reported even
    // when the area is VAL_NOWHERE.
    int indent = it.level * kTreeIndent;
    int a = VAL_NOWHERE;
    if (c->kind == Kind::ListBox) a = VAL_ITEM_LABEL_AREA;
    else if (x < indent) a = VAL_NOWHERE;
    else if (x < indent + kTreeIndent) a = VAL_EXPAND_AREA;
    else if (it.attrs().count(ATTR_IMAGE_INDEX) && x < indent + kTreeIndent + kTreeImageWidth) a = VAL_IMAGE_AREA;
    else a = VAL_ITEM_LABEL_AREA;
    if (area) *area = a;
    return 0;
}

int rt::ui::scrollTree(int panel, int ctrl, int firstRow) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (c->kind != Kind::Tree) return UIE_WRONG_KIND;
    // Counts whole rows only, and at least one for a very low control. With height 100 that is 6
    // rows, so 20 items allow a first row of 0..14; out-of-range requests are clamped, not
    // refused.
    const int rows = std::max(1, c->height / kTreeRowHeight);
    c->firstVisible = std::clamp(firstRow, 0, std::max(0, static_cast<int>(c->items.size()) - rows));
    notify(Change::ControlValue, panel, ctrl);
    return 0;
}

int AddTreeImage(int panel, int ctrl, int bitmap) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    auto it = st().bitmaps.find(bitmap);
    if (it == st().bitmaps.end()) return UIE_BAD_VALUE;
    c->images.push_back(it->second);
    notify(Change::ControlAttr, panel, ctrl);
    // The result is the position in this control's image list, not the bitmap handle.
    return static_cast<int>(c->images.size()) - 1;
}

// ---- context menus ----------------------------------------------------------------------

int NewCtrlMenuItem(int panel, int ctrl, const char* label, int beforeId, CtxMenuCallbackPtr fn, void* callbackData) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    CtxMenuItem it;
    it.id = c->nextCtxId++;
    it.label = label ? label : "";
    it.callback = fn;
    it.callbackData = callbackData;
    // An id that matches no item, such as -1, yields end(), so the new item is appended.
    auto pos = std::find_if(c->ctxMenu.begin(), c->ctxMenu.end(), [&](auto& x) { return x.id == beforeId; });
    c->ctxMenu.insert(pos, it);
    notify(Change::ControlAttr, panel, ctrl);
    return it.id;
}

int DiscardCtrlMenuItem(int panel, int ctrl, int itemId) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    auto pos = std::find_if(c->ctxMenu.begin(), c->ctxMenu.end(), [&](auto& x) { return x.id == itemId; });
    // An unknown id leaves the menu as it was and sends no notification.
    if (pos == c->ctxMenu.end()) return UIE_BAD_MENU_ITEM;
    c->ctxMenu.erase(pos);
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int HideBuiltInCtrlMenuItem(int panel, int ctrl, int itemId) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (itemId > -3 || itemId < -8) return UIE_BAD_MENU_ITEM;
    // Hiding an item twice succeeds and keeps a single entry.
    if (std::find(c->hiddenBuiltIn.begin(), c->hiddenBuiltIn.end(), itemId) == c->hiddenBuiltIn.end())
        c->hiddenBuiltIn.push_back(itemId);
    return 0;
}

