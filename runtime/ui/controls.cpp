// Controls: values, attributes by number, and the kind-specific calls.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/clock.h"
#include "runtime/ui/internal.h"

namespace rt::ui {

// Carries out reads and writes of user-interface controls: values, numbered attributes, list
// items, timers and password fields. A call looks up its control, checks kind and arguments and
// works on the Control in place; mutators such as setCtrlVal then announce the change through
// notify or notifyRows. Plain values pass through setValue, which fits them to the control's kind
// and data type and is run again on the held value when its limits change. List controls keep a
// selected index instead, and their value and display text are taken from that item.
static const struct { Kind k; const char* n; } kKindNames[] = {
    {Kind::Numeric, "numeric"},   {Kind::String, "string"},         {Kind::TextBox, "textbox"},
    {Kind::TextMsg, "textmsg"},   {Kind::Ring, "ring"},             {Kind::ListBox, "listbox"},
    {Kind::Tree, "tree"},         {Kind::Table, "table"},           {Kind::Graph, "graph"},
    {Kind::Timer, "timer"},       {Kind::Led, "led"},               {Kind::BinarySwitch, "switch"},
    {Kind::CheckBox, "checkbox"}, {Kind::RadioButton, "radio"},     {Kind::Slider, "slider"},
    {Kind::CommandButton, "button"}, {Kind::Picture, "picture"},    {Kind::Decoration, "decoration"},
};

const char* kindName(Kind k) {
    for (auto& e : kKindNames)
        if (e.k == k) return e.n;
    return "?";
}

// The match is exact and case-sensitive; an unknown name gives an empty optional, whereas kindName
// answers an unknown kind with "?".
std::optional<Kind> kindFromName(const std::string& name) {
    for (auto& e : kKindNames)
        if (name == e.n) return e.k;
    return std::nullopt;
}

namespace internal {

// Numbers compare as doubles, so int 3 equals double 3.0. Text equals only identical text: the
// string "3" does not match the number 3.
bool valuesEqual(const Value& a, const Value& b) {
    if (std::holds_alternative<std::string>(a) || std::holds_alternative<std::string>(b)) {
        return std::holds_alternative<std::string>(a) && std::holds_alternative<std::string>(b) &&
               std::get<std::string>(a) == std::get<std::string>(b);
    }
    double x = 0, y = 0;
    detail::toDouble(a, &x);
    detail::toDouble(b, &y);
    return x == y;
}

bool itemValueEquals(const Item& it, const Value& v) {
    // An item flagged valueIsLabel has its value in the label, so the comparison must use the
    // label and not it.value.
    if (!it.valueIsLabel) return valuesEqual(it.value, v);
    const std::string* s = std::get_if<std::string>(&v);
    return s && *s == it.label;
}

std::string valueText(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<int>(&v)) return std::to_string(*i);
    char buf[64];
    // %g keeps six significant digits, so 1234567.0 becomes "1.23457e+06". Numeric and slider
    // controls of a non-integer type are formatted in displayText with their own precision
    // instead.
    std::snprintf(buf, sizeof buf, "%g", std::get<double>(v));
    return buf;
}

bool isNumber(const Value& v) { return !std::holds_alternative<std::string>(v); }
bool isListKind(Kind k) { return k == Kind::Ring || k == Kind::ListBox || k == Kind::Tree; }
bool isTextKind(Kind k) { return k == Kind::String || k == Kind::TextBox || k == Kind::TextMsg; }
bool isBoolKind(Kind k) {
    return k == Kind::Led || k == Kind::BinarySwitch || k == Kind::CheckBox || k == Kind::RadioButton;
}

static void warnType(const Control& c, const char* what) {
    std::fprintf(stderr, "user interface: control %d (%s): %s\n", c.id, kindName(c.kind), what);
}

// Stores v in the form the control's kind requires, or leaves the control unchanged and returns a
// UIE code. It sends no notification; callers such as setCtrlVal do that afterwards.
int setValue(Control& c, const Value& v) {
    if (isTextKind(c.kind)) {
        if (!std::holds_alternative<std::string>(v)) {
            warnType(c, "a number given for a text control");
            return UIE_BAD_VALUE;
        }
        // Working on a copy lets setCtrlAttr pass c.value itself as v when it shortens text to a
        // new maximum length.
        std::string s = std::get<std::string>(v);
        // A maxLength of 0 means no limit. The limit counts bytes and applies to String controls,
        // not to text boxes or messages.
        if (c.kind == Kind::String && c.maxLength > 0 && static_cast<int>(s.size()) > c.maxLength)
            s.resize(static_cast<std::size_t>(c.maxLength));
        c.value = s;
        return 0;
    }
    if (isListKind(c.kind)) {
        // Setting a list's value selects the first item that holds it, so with duplicate values
        // the later ones cannot be reached this way. Without a match the selection stays as it
        // was.
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (itemValueEquals(c.items[i], v)) {
                c.index = static_cast<int>(i);
                return 0;
            }
        }
        return UIE_BAD_VALUE;
    }
    if (c.kind == Kind::Numeric || c.kind == Kind::Slider || isBoolKind(c.kind)) {
        if (!isNumber(v)) {
            warnType(c, "text given for a numeric control");
            return UIE_BAD_VALUE;
        }
        double d = 0;
        detail::toDouble(v, &d);
        // NaN is refused before the clamp and the integer cast, neither of which can handle it.
        if (std::isnan(d)) return UIE_BAD_VALUE;
        if (isBoolKind(c.kind)) {
            // Any non-zero number switches the control on, so 0.4 is stored as 1 and not rounded
            // down to 0.
            c.value = d != 0.0 ? 1 : 0;
            return 0;
        }
        // Clamping happens before rounding: with a range of 0 to 10, 12.7 becomes 10. When coerce
        // is off, the range does not alter the value.
        if (c.hasRange && c.coerce) d = std::clamp(d, c.minValue, c.maxValue);
        if (c.dataType == DataType::Int) {
            d = std::round(d);
            // Casting a double outside the int range is undefined, so such a value is rejected
            // here; toInt saturates instead.
            if (d > 2147483647.0 || d < -2147483648.0) return UIE_BAD_VALUE;
            c.value = static_cast<int>(d);
        } else if (c.dataType == DataType::Float) {
            // The trip through float drops the extra digits, so a later read returns what a float
            // can hold: 0.1 comes back as about 0.100000001.
            c.value = static_cast<double>(static_cast<float>(d));
        } else {
            c.value = d;
        }
        return 0;
    }
    return UIE_WRONG_KIND;
}

// Selects by position and, unlike setValue, reports a bad position as UIE_BAD_INDEX. The selection
// is left alone on failure.
int setIndex(Control& c, int index) {
    if (!isListKind(c.kind)) return UIE_WRONG_KIND;
    if (index < 0 || index >= static_cast<int>(c.items.size())) return UIE_BAD_INDEX;
    c.index = index;
    keepActiveInView(c);
    return 0;
}

// Scrolls a tree by the least amount that shows the active row. With 5 visible rows, 10 items and
// firstVisible 0, selecting index 7 gives 7 - 5 + 1 = 3, so rows 3 to 7 show.
void keepActiveInView(Control& c) {
    if (c.kind != Kind::Tree) return;
    // At least one row is assumed, so a control lower than one row still gets a usable window.
    const int rows = std::max(1, c.height / kTreeRowHeight);
    const int n = static_cast<int>(c.items.size());
    if (c.index >= 0 && c.index < c.firstVisible) c.firstVisible = c.index;
    if (c.index >= c.firstVisible + rows) c.firstVisible = c.index - rows + 1;
    // The final clamp pulls the window back after items were deleted, so that no blank rows follow
    // the last item while earlier items could fill them.
    c.firstVisible = std::clamp(c.firstVisible, 0, std::max(0, n - rows));
}

void restartTimer(Control& c) {
    // The due time is on the monotonic clock, so changes to the wall clock do not move it. A
    // negative interval counts as zero.
    c.due = rt::clock().monotonic() + std::max(0.0, c.interval);
}

// Derives a list box's height from its visible line count and point size. It does nothing until
// ATTR_VISIBLE_LINES has been set, so an explicit height stands until then.
void fixListHeight(Control& c) {
    if (c.kind != Kind::ListBox) return;
    auto it = c.attrs.find(ATTR_VISIBLE_LINES);
    if (it == c.attrs.end()) return;
    int lines = 0, size = 12;
    detail::toInt(it->second, &lines);
    auto sz = c.attrs.find(ATTR_TEXT_POINT_SIZE);
    if (sz != c.attrs.end()) detail::toInt(sz->second, &size);
    // With 5 lines at the default 12 points the line height is 18, which gives 5 * 18 + 6 = 96.
    c.height = lines * listLineHeight(size) + 6;
}

// Names the attributes whose value is a string. setCtrlAttr uses it to check the argument's type,
// and getCtrlAttr to choose an empty string as the default, so a new text attribute has to be
// added here.
bool isTextAttr(int attr) {
    return attr == ATTR_LABEL_TEXT || attr == ATTR_LABEL_FONT || attr == ATTR_TEXT_FONT || attr == ATTR_TOOLTIP_TEXT;
}

int defaultAttr(int attr) {
    switch (attr) {
    case ATTR_TEXT_BGCOLOR: return VAL_WHITE;
    case ATTR_TEXT_POINT_SIZE: return 12;
    default: return 0;
    }
}

// Narrows liveCtrl to rings, list boxes and trees. On nullptr the reason is in err, which callers
// return as their own result.
Control* listCtrl(int panel, int ctrl, int* err) {
    Control* c = liveCtrl(panel, ctrl, err);
    if (c && !isListKind(c->kind)) {
        *err = UIE_WRONG_KIND;
        return nullptr;
    }
    return c;
}

}  // namespace internal

using namespace internal;

// Integer arithmetic throughout: 12 points give 48 / 3 + 2 = 18, and 10 points give 40 / 3 = 13,
// plus 2, which is 15.
int listLineHeight(int points) { return points * 4 / 3 + 2; }

std::string displayText(int panel, int ctrl) {
    const Control* c = control(panel, ctrl);
    if (!c) return "";
    if (isListKind(c->kind)) {
        // An index outside the items, such as the -1 left by ClearListCtrl, shows as empty text.
        if (c->index < 0 || c->index >= static_cast<int>(c->items.size())) return "";
        return c->items[static_cast<std::size_t>(c->index)].label;
    }
    if (c->kind == Kind::Numeric || c->kind == Kind::Slider) {
        if (c->dataType == DataType::Int) return valueText(c->value);
        double d = 0;
        detail::toDouble(c->value, &d);
        char buf[64];
        // Precision is the number of decimals: 3.14159 with precision 2 shows as "3.14".
        std::snprintf(buf, sizeof buf, "%.*f", std::clamp(c->precision, 0, 15), d);
        return buf;
    }
    if (c->kind == Kind::CommandButton || c->kind == Kind::Decoration || c->kind == Kind::Picture) return c->label;
    if (auto m = c->attrs.find(ATTR_PASSWORD_MASK_CHARACTER); m != c->attrs.end() && c->kind == Kind::String) {
        int ch = '*';
        detail::toInt(m->second, &ch);
        // One mask character is produced for each byte of the text, so "abcd" shows as "****" and
        // the value itself stays unmasked in the control.
        return std::string(std::get<std::string>(c->value).size(), static_cast<char>(ch));
    }
    if (c->kind == Kind::Table || c->kind == Kind::Graph || c->kind == Kind::Timer) return "";
    return valueText(c->value);
}

namespace detail {

// Rounds halves away from zero (2.5 gives 3) and saturates at the int limits (3e9 gives
// 2147483647). Text and NaN are refused and leave out untouched. A null out is accepted, which
// turns the call into a type check.
int toInt(const Value& v, int* out) {
    int r = 0;
    if (auto i = std::get_if<int>(&v)) r = *i;
    else if (auto d = std::get_if<double>(&v)) {
        if (std::isnan(*d)) return UIE_BAD_VALUE;
        double x = std::round(*d);
        // The lowest int is written as a subtraction because 2147483648 does not fit an int
        // literal. Both bounds are tested before the cast, which would be undefined outside them.
        r = x >= 2147483647.0 ? 2147483647 : x <= -2147483648.0 ? (-2147483647 - 1) : static_cast<int>(x);
    } else
        return UIE_BAD_VALUE;
    if (out) *out = r;
    return 0;
}

int toDouble(const Value& v, double* out) {
    double r = 0;
    if (auto i = std::get_if<int>(&v)) r = *i;
    else if (auto d = std::get_if<double>(&v)) r = *d;
    else
        return UIE_BAD_VALUE;
    if (out) *out = r;
    return 0;
}

int toText(const Value& v, std::string* out) {
    auto s = std::get_if<std::string>(&v);
    if (!s) return UIE_BAD_VALUE;
    if (out) *out = *s;
    return 0;
}

int setCtrlVal(int panel, int ctrl, Value v) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    int r = setValue(*c, v);
    if (r < 0) return r;
    // Sent after the value has been stored, so a listener that reads the control sees the new
    // value; a rejected value sends nothing.
    notify(Change::ControlValue, panel, ctrl);
    return 0;
}

// Returns the value in its stored type and ignores the requested one. A list with nothing selected
// gives UIE_BAD_INDEX, and kinds that hold no single value give UIE_WRONG_KIND.
int getCtrlVal(int panel, int ctrl, Value& out, DataType) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (isListKind(c->kind)) {
        if (c->index < 0 || c->index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
        out = c->items[static_cast<std::size_t>(c->index)].itemValue();
        return 0;
    }
    if (c->kind == Kind::Table || c->kind == Kind::Graph || c->kind == Kind::Timer ||
        c->kind == Kind::Decoration || c->kind == Kind::Picture)
        return UIE_WRONG_KIND;
    out = c->value;
    return 0;
}

// Attributes with a field of their own are written there, and the rest go into the attrs map. Each
// early return skips the notification at the end.
int setCtrlAttr(int panel, int ctrl, int attr, Value v) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    // Handled before the type check below, because whether the value may be text depends on the
    // control and not on the attribute.
    if (attr == ATTR_CTRL_VAL) return setCtrlVal(panel, ctrl, v);
    if (isTextAttr(attr) != std::holds_alternative<std::string>(v)) return UIE_BAD_VALUE;
    int i = 0;
    double d = 0;
    if (isNumber(v)) {
        toInt(v, &i);
        toDouble(v, &d);
    }
    Change what = Change::ControlAttr;
    switch (attr) {
    case ATTR_LABEL_TEXT: c->label = std::get<std::string>(v); break;
    case ATTR_DIMMED: c->dimmed = i != 0; break;
    case ATTR_VISIBLE: c->visible = i != 0; break;
    case ATTR_LEFT: c->left = i; break;
    case ATTR_TOP: c->top = i; break;
    case ATTR_WIDTH: c->width = i; break;
    case ATTR_HEIGHT:
        // Once a list box has a visible line count, fixListHeight owns its height, so setting the
        // height directly is refused.
        if (c->kind == Kind::ListBox && c->attrs.count(ATTR_VISIBLE_LINES)) return UIE_BAD_ATTRIBUTE;
        c->height = i;
        break;
    case ATTR_CTRL_MODE: c->mode = i; break;
    case ATTR_CTRL_INDEX: {
        int r = setIndex(*c, i);
        if (r < 0) return r;
        // For a list the selection is the value, so this is announced as a value change and not as
        // an attribute change.
        what = Change::ControlValue;
        break;
    }
    case ATTR_MAX_VALUE: case ATTR_MIN_VALUE:
        if (c->kind != Kind::Numeric && c->kind != Kind::Slider) return UIE_WRONG_KIND;
        // The first limit set opens the other end completely, so a control can have a maximum
        // without a minimum.
        if (!c->hasRange) {
            c->hasRange = true;
            c->minValue = -std::numeric_limits<double>::max();
            c->maxValue = std::numeric_limits<double>::max();
        }
        (attr == ATTR_MAX_VALUE ? c->maxValue : c->minValue) = d;
        // Brings the held value inside the new range. Moving 0..10 to 20..30 minimum first passes
        // through 20..10, which std::clamp does not accept, so the step waits for the maximum; a
        // coerced value of 5 then becomes 20.
        if (c->minValue <= c->maxValue) setValue(*c, c->value);
        break;
    case ATTR_PRECISION: c->precision = std::clamp(i, 0, 15); break;
    case ATTR_MAX_ENTRY_LENGTH:
        c->maxLength = std::max(0, i);
        // Storing the current text again cuts it to the new length at once.
        if (c->kind == Kind::String) setValue(*c, c->value);
        break;
    case ATTR_DATA_TYPE: return UIE_BAD_ATTRIBUTE;
    case ATTR_INTERVAL:
        if (c->kind != Kind::Timer) return UIE_WRONG_KIND;
        if (std::isnan(d) || d < 0) return UIE_BAD_VALUE;
        c->interval = d;
        // The new interval counts from now, not from when the previous period began.
        restartTimer(*c);
        break;
    case ATTR_ENABLED:
        if (c->kind != Kind::Timer) return UIE_WRONG_KIND;
        c->enabled = i != 0;
        // Enabling starts a full interval from now instead of keeping a due time left from before.
        // This also happens if the timer was already enabled.
        if (c->enabled) restartTimer(*c);
        break;
    case ATTR_VISIBLE_LINES: case ATTR_TEXT_POINT_SIZE:
        // Either attribute affects a list box's height, so it is stored first and the height is
        // then worked out from both.
        c->attrs[attr] = i;
        fixListHeight(*c);
        break;
    case ATTR_VISIBLE_ROWS: case ATTR_VISIBLE_COLUMNS:
        // A table's size follows the rows and columns it shows.
        c->attrs[attr] = i;
        // A count of zero or less is stored but leaves the table's size alone.
        if (c->kind == Kind::Table && i > 0) {
            if (attr == ATTR_VISIBLE_ROWS) c->height = kTableHeaderHeight + i * kTableRowHeight;
            else c->width = kTableHeaderWidth + i * kTableColumnWidth;
        }
        break;
    default:
        c->attrs[attr] = v;
        break;
    }
    notify(what, panel, ctrl);
    return 0;
}

int getCtrlAttr(int panel, int ctrl, int attr, Value& out) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    switch (attr) {
    case ATTR_CTRL_VAL: return getCtrlVal(panel, ctrl, out, DataType::String);
    case ATTR_LABEL_TEXT: out = c->label; return 0;
    case ATTR_DIMMED: out = c->dimmed ? 1 : 0; return 0;
    case ATTR_VISIBLE: out = c->visible ? 1 : 0; return 0;
    case ATTR_LEFT: out = c->left; return 0;
    case ATTR_TOP: out = c->top; return 0;
    case ATTR_WIDTH: out = c->width; return 0;
    case ATTR_HEIGHT: out = c->height; return 0;
    case ATTR_CTRL_MODE: out = c->mode; return 0;
    case ATTR_CTRL_INDEX:
        if (!isListKind(c->kind)) return UIE_WRONG_KIND;
        out = c->index;
        return 0;
    case ATTR_MAX_VALUE: case ATTR_MIN_VALUE: {
        if (c->kind != Kind::Numeric && c->kind != Kind::Slider) return UIE_WRONG_KIND;
        double d = attr == ATTR_MAX_VALUE ? c->maxValue : c->minValue;
        // An integer control reports its limits as int, so the open ends set by setCtrlAttr, which
        // are the largest doubles, are cut to the int range before the cast.
        if (c->dataType == DataType::Int) out = static_cast<int>(std::clamp(d, -2147483648.0, 2147483647.0));
        else out = d;
        return 0;
    }
    case ATTR_PRECISION: out = c->precision; return 0;
    case ATTR_MAX_ENTRY_LENGTH: out = c->maxLength; return 0;
    case ATTR_DATA_TYPE:
        out = c->dataType == DataType::Int ? VAL_INTEGER : c->dataType == DataType::Double ? VAL_DOUBLE
              : c->dataType == DataType::Float ? VAL_FLOAT : VAL_STRING;
        return 0;
    case ATTR_INTERVAL:
        if (c->kind != Kind::Timer) return UIE_WRONG_KIND;
        out = c->interval;
        return 0;
    case ATTR_ENABLED:
        if (c->kind != Kind::Timer) return UIE_WRONG_KIND;
        out = c->enabled ? 1 : 0;
        return 0;
    default: {
        auto it = c->attrs.find(attr);
        // An attribute that was not set still succeeds and yields a default of the right type, so
        // callers cannot tell it from one set to that same value.
        if (it != c->attrs.end()) out = it->second;
        else if (isTextAttr(attr)) out = std::string();
        else out = defaultAttr(attr);
        return 0;
    }
    }
}

// ---- lists ---------------------------------------------------------------------

int insertListItem(int panel, int ctrl, int index, const char* label, Value v) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    int n = static_cast<int>(c->items.size());
    // An index outside 0..n, such as -1, appends. The return value is the position actually used.
    if (index < 0 || index > n) index = n;
    Item it;
    if (auto* text = std::get_if<std::string>(&v); text && label && *text == label) {
        // The comparison with label must come first, since the move empties the text. With the
        // flag set, itemValueEquals compares against the label.
        it.label = std::move(*text);   // one copy of a value that is the label's text
        it.valueIsLabel = true;
    } else {
        it.label = label ? label : "";
        it.setValue(std::move(v));
    }
    if (c->kind == Kind::Tree) {
        // A list-style insert on a tree adds a top-level item.
        it.level = 0;
        it.parent = -1;
        // Appending keeps the parent positions held by existing items valid, as no row moves.
        index = n;
    }
    c->items.insert(c->items.begin() + index, std::move(it));
    // The first item becomes active by itself. Later inserts at or above the active row push it
    // down: with row 1 active, inserting at 0 makes it row 2, the same item. The size check keeps
    // an index of 0 held by an empty list on the new item.
    if (c->index < 0) c->index = 0;
    else if (index <= c->index && static_cast<int>(c->items.size()) > 1) ++c->index;
    notifyRows(panel, ctrl, View::Rows::Inserted, index, 1);
    return index;
}

int replaceListItem(int panel, int ctrl, int index, const char* label, Value v) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    c->items[static_cast<std::size_t>(index)].label = label ? label : "";
    c->items[static_cast<std::size_t>(index)].setValue(std::move(v));
    notifyRows(panel, ctrl, View::Rows::Changed, index, 1);
    return 0;
}

int getValueFromIndex(int panel, int ctrl, int index, Value& out, DataType) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    out = c->items[static_cast<std::size_t>(index)].itemValue();
    return 0;
}

// Finds the first match and does not change the selection. On a miss the index is set to -1 as
// well as an error being returned; both pointers aside, a failed control lookup leaves it
// unwritten.
int getIndexFromValue(int panel, int ctrl, int* index, Value v) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    for (std::size_t i = 0; i < c->items.size(); ++i) {
        if (itemValueEquals(c->items[i], v)) {
            if (index) *index = static_cast<int>(i);
            return 0;
        }
    }
    if (index) *index = -1;
    return UIE_BAD_VALUE;
}

int getLabelFromIndex(int panel, int ctrl, int index, std::string& out) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    out = c->items[static_cast<std::size_t>(index)].label;
    return 0;
}

}  // namespace detail
}  // namespace rt::ui

using namespace rt::ui;
using namespace rt::ui::internal;

int SetActiveCtrl(int panel, int ctrl) {
    int err = 0;
    if (!liveCtrl(panel, ctrl, &err)) return err;
    // liveCtrl has already found the control on this panel, so the panel is used without a null
    // check.
    livePanel(panel)->activeCtrl = ctrl;
    notify(Change::PanelAttr, panel, ctrl);
    return 0;
}

int GetActiveCtrl(int panel) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    // 0 means that no control is active, which is also what DiscardCtrl leaves when it removes the
    // active one.
    return p->activeCtrl;
}

int InstallCtrlCallback(int panel, int ctrl, CtrlCallbackPtr fn, void* callbackData) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    c->callback = fn;
    c->callbackData = callbackData;
    // The function now comes from the program, so the name the control was bound by no longer
    // applies.
    c->callbackName.clear();
    return 0;
}

int NewCtrl(int panel, int kind, const char* label, int top, int left) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    if (kind < CTRL_NUMERIC || kind > CTRL_DECORATION) return UIE_BAD_VALUE;
    auto c = std::make_unique<Control>();
    // The CTRL_ constants and the Kind enumerators must stay in the same order, because the kind
    // is found by subtraction alone.
    c->kind = static_cast<Kind>(kind - CTRL_NUMERIC);
    int id = 1;
    for (auto& x : p->controls) id = std::max(id, x->id + 1);
    // Ids created here start at 1000 and stay above every id on the panel: with 3 and 7 present
    // the result is 1000, with 1004 present it is 1005. Discarding the highest one lets its id be
    // used again.
    id = std::max(id, 1000);
    c->id = id;
    c->label = label ? label : "";
    c->top = top;
    c->left = left;
    if (c->kind == Kind::Numeric) c->dataType = DataType::Double, c->value = 0.0;
    // The value must hold a string from the start, since displayText reads it with
    // std::get<std::string> for masked controls, and that throws on another type.
    if (c->kind == Kind::String || c->kind == Kind::TextBox || c->kind == Kind::TextMsg)
        c->dataType = DataType::String, c->value = std::string();
    if (c->kind == Kind::ListBox) c->dataType = DataType::String;
    if (c->kind == Kind::Timer) st().timers.insert({panel, id});
    p->controls.push_back(std::move(c));
    notify(Change::ControlCreated, panel, id);
    return id;
}

int DiscardCtrl(int panel, int ctrl) {
    Panel* p = livePanel(panel);
    if (!p) return UIE_BAD_PANEL;
    auto it = std::find_if(p->controls.begin(), p->controls.end(), [&](auto& c) { return c->id == ctrl; });
    if (it == p->controls.end()) return UIE_BAD_CONTROL;
    if (st().callbackDepth > 0) {
        // Keep the object alive until the running callback returns.
        auto holder = std::make_unique<Panel>();
        // A callback may discard its own control. Ownership moves to a holder panel in panelGrave,
        // so the erase below drops an empty pointer and not the object still in use.
        holder->controls.push_back(std::move(*it));
        st().panelGrave.push_back(std::move(holder));
    }
    p->controls.erase(it);
    // The timer set refers to controls by panel and id, so the entry has to go with the control;
    // for other kinds the erase finds nothing.
    st().timers.erase({panel, ctrl});
    if (p->activeCtrl == ctrl) p->activeCtrl = 0;
    notify(Change::ControlDiscarded, panel, ctrl);
    return 0;
}

int ResetTextBox(int panel, int ctrl, const char* text) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (c->kind != Kind::TextBox && c->kind != Kind::String && c->kind != Kind::TextMsg) return UIE_WRONG_KIND;
    // A null text empties the control. Going through setCtrlVal applies the length limit of a
    // String control and sends the notification.
    return rt::ui::detail::setCtrlVal(panel, ctrl, std::string(text ? text : ""));
}

int ResetTimer(int panel, int ctrl) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (c->kind != Kind::Timer) return UIE_WRONG_KIND;
    restartTimer(*c);
    return 0;
}

int SetCtrlIndex(int panel, int ctrl, int index) { return SetCtrlAttribute(panel, ctrl, ATTR_CTRL_INDEX, index); }
int GetCtrlIndex(int panel, int ctrl, int* index) { return GetCtrlAttribute(panel, ctrl, ATTR_CTRL_INDEX, index); }

int ClearListCtrl(int panel, int ctrl) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    c->items.clear();
    c->index = -1;
    c->firstVisible = 0;
    notifyRows(panel, ctrl, View::Rows::Reset, 0, 0);
    return 0;
}

// Removes count rows from index on; a negative or too large count means up to the end. The active
// row, scroll position and parent links are all corrected before listeners are told.
int DeleteListItem(int panel, int ctrl, int index, int count) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    int n = static_cast<int>(c->items.size());
    if (index < 0 || index >= n) return UIE_BAD_INDEX;
    if (count < 0 || index + count > n) count = n - index;
    c->items.erase(c->items.begin() + index, c->items.begin() + index + count);
    n = static_cast<int>(c->items.size());
    // An active row below the removed block moves up with its item. If it was inside, the row that
    // took its place becomes active, or the last one: deleting rows 3 and 4 of 5 leaves min(3, 2)
    // = 2.
    if (c->index >= index + count) c->index -= count;
    else if (c->index >= index) c->index = n ? std::min(index, n - 1) : -1;
    keepActiveInView(*c);
    if (c->kind == Kind::Tree) {
        for (auto& it : c->items) {
            // Parents are stored as row positions, so those below the block shift by count. An
            // item whose parent was removed becomes a top-level item.
            if (it.parent >= index + count) it.parent -= count;
            else if (it.parent >= index) it.parent = -1, it.level = 0;
        }
    }
    notifyRows(panel, ctrl, View::Rows::Removed, index, count);
    return 0;
}

int GetNumListItems(int panel, int ctrl, int* count) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (count) *count = static_cast<int>(c->items.size());
    return 0;
}

int CheckListItem(int panel, int ctrl, int index, int checked) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    c->items[static_cast<std::size_t>(index)].checked = checked != 0;
    notifyRows(panel, ctrl, View::Rows::Changed, index, 1);
    return 0;
}

int IsListItemChecked(int panel, int ctrl, int index, int* checked) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    if (checked) *checked = c->items[static_cast<std::size_t>(index)].checked ? 1 : 0;
    return 0;
}

int GetNumCheckedItems(int panel, int ctrl, int* count) {
    int err = 0;
    Control* c = listCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (count) *count = static_cast<int>(std::count_if(c->items.begin(), c->items.end(), [](auto& i) { return i.checked; }));
    return 0;
}

// ---- password controls -------------------------------------------------------------

int PasswordCtrl_ConvertFromString(int panel, int ctrl) {
    int err = 0;
    Control* c = liveCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (c->kind != Kind::String) return UIE_WRONG_KIND;
    // The presence of this attribute is what marks a password control: passwordCtrl tests for it
    // and displayText masks because of it.
    c->attrs[ATTR_PASSWORD_MASK_CHARACTER] = '*';
    notify(Change::ControlAttr, panel, ctrl);
    // Success returns the control's id and not 0.
    return ctrl;
}

static Control* passwordCtrl(int panel, int ctrl, int* err) {
    Control* c = liveCtrl(panel, ctrl, err);
    if (c && !c->attrs.count(ATTR_PASSWORD_MASK_CHARACTER)) {
        *err = UIE_WRONG_KIND;
        return nullptr;
    }
    return c;
}

int PasswordCtrl_SetAttribute(int panel, int ctrl, int attr, int value) {
    int err = 0;
    Control* c = passwordCtrl(panel, ctrl, &err);
    if (!c) return err;
    if (attr == ATTR_PASSWORD_MASK_CHARACTER) c->attrs[attr] = value;
    else if (attr == ATTR_PASSWORD_MAX_LENGTH) return SetCtrlAttribute(panel, ctrl, ATTR_MAX_ENTRY_LENGTH, value);
    else return UIE_BAD_ATTRIBUTE;
    notify(Change::ControlAttr, panel, ctrl);
    return 0;
}

int PasswordCtrl_SetAttribute(int panel, int ctrl, int attr, const char* value) {
    int err = 0;
    if (!passwordCtrl(panel, ctrl, &err)) return err;
    if (attr != ATTR_PASSWORD_VAL) return UIE_BAD_ATTRIBUTE;
    // A null value is stored as empty text.
    return SetCtrlVal(panel, ctrl, value ? value : "");
}

int PasswordCtrl_GetAttribute(int panel, int ctrl, int attr, std::string& out) {
    int err = 0;
    if (!passwordCtrl(panel, ctrl, &err)) return err;
    if (attr != ATTR_PASSWORD_VAL) return UIE_BAD_ATTRIBUTE;
    // Reads the real text, not the masked form that displayText produces.
    return GetCtrlVal(panel, ctrl, out);
}
