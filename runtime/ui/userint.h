#pragma once
// The user-interface calls the program makes, under their run-time names, in
// the global namespace. Events, attributes and values are numbered as the
// program uses them. Every call returns 0 (or a handle, index, count) on
// success and a negative UIE_* error on failure; a call on a discarded or
// unknown handle does nothing and returns an error.
//
// Values and attribute values are typed by overload (int, double, float,
// text), so a call cannot write past a variable: GetCtrlVal(panel, ctrl, &i)
// converts between int and double as needed, and text goes into a char array
// (truncated to its size), a std::string or, for plain char pointers, a buffer
// the caller promises is large enough (the texts are bounded by the control's
// maximum length where the user types them).
//
// No call here dispatches a callback, except the loop calls RunUserInterface,
// ProcessSystemEvents, GetUserEvent (see loop.h).

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "runtime/ui/callbacks.h"
#include "runtime/ui/model.h"

// ---- errors ------------------------------------------------------------------
enum {
    UIE_NO_ERROR = 0,
    UIE_BAD_PANEL = -4,        // panel handle discarded or never loaded
    UIE_BAD_CONTROL = -5,      // no control with that id on the panel
    UIE_BAD_MENU_BAR = -6,
    UIE_BAD_MENU_ITEM = -7,
    UIE_BAD_ATTRIBUTE = -8,    // attribute not valid for the object
    UIE_BAD_VALUE = -9,        // value of the wrong type, or not among a ring's values
    UIE_BAD_INDEX = -10,       // item, row, column, cursor or plot out of range
    UIE_FILE = -11,            // resource or language file missing or unreadable
    UIE_BAD_RESOURCE_ID = -12, // no panel or menu bar with that id in the resource
    UIE_NOT_POPUP = -13,
    UIE_NO_POPUP = -14,
    UIE_WRONG_KIND = -15,      // operation not valid for this kind of control
    UIE_BAD_FORMAT = -17,      // resource file malformed
    UIE_PATH_TOO_LONG = -18,   // a chosen path does not fit the caller's buffer
};

// ---- events --------------------------------------------------------------------
enum {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,
    EVENT_VAL_CHANGED = 2,
    EVENT_LEFT_CLICK = 3,
    EVENT_LEFT_DOUBLE_CLICK = 4,
    EVENT_KEYPRESS = 7,
    EVENT_CLOSE = 11,
    EVENT_PANEL_SIZE = 12,
    EVENT_TIMER_TICK = 15,
};

// Key codes in event data 1 of EVENT_KEYPRESS: a character key carries its
// character code (below 0x100); a virtual key carries one of these.
enum {
    VAL_ASCII_KEY_MASK = 0x00FF,
    VAL_VKEY_MASK = 0xFF00,
    VAL_ENTER_VKEY = 0x0500,
    VAL_UP_ARROW_VKEY = 0x0600,
    VAL_DOWN_ARROW_VKEY = 0x0700,
    VAL_LEFT_ARROW_VKEY = 0x0800,
    VAL_RIGHT_ARROW_VKEY = 0x0900,
    VAL_ESC_VKEY = 0x0A00,
};

// ---- attributes ----------------------------------------------------------------
enum {
    // Controls (and panels where marked P).
    ATTR_DIMMED = 500,              // also menu items
    ATTR_LEFT = 531,                // P
    ATTR_TOP = 532,                 // P
    ATTR_WIDTH = 533,               // P
    ATTR_HEIGHT = 540,              // P; list boxes: follows visible lines and text size
    ATTR_VISIBLE = 530,             // P
    ATTR_TEXT_COLOR = 550,
    ATTR_TITLE = 573,               // P, text
    ATTR_FRAME_THICKNESS = 578,     // P
    ATTR_MENU_HEIGHT = 579,         // P, read only: height of the menu bar shown
    ATTR_MENU_BAR_VISIBLE = 591,    // P
    ATTR_WINDOW_ZOOM = 597,         // P: VAL_NO_ZOOM, VAL_MINIMIZE, VAL_MAXIMIZE
    ATTR_POPUP_STYLE = 601,         // P: set to 0 before InstallPopup; kept for the view
    ATTR_CTRL_MODE = 620,           // VAL_INDICATOR, VAL_HOT
    ATTR_CTRL_VAL = 630,            // value; table cells
    ATTR_LABEL_TEXT = 641,          // text; table rows; tree items; menu items
    ATTR_LABEL_FONT = 642,          // table rows, text
    ATTR_LABEL_COLOR = 643,         // tree items, table rows
    ATTR_LABEL_POINT_SIZE = 646,    // table rows
    ATTR_LABEL_BOLD = 647,          // table rows, tree items
    ATTR_VALUE_TEXT_COLOR = 680,
    ATTR_TEXT_FONT = 682,           // table cells, text
    ATTR_TEXT_POINT_SIZE = 686,
    ATTR_TEXT_BOLD = 687,
    ATTR_TEXT_BGCOLOR = 690,
    ATTR_CTRL_INDEX = 720,          // ring / list index, active tree item
    ATTR_MAX_VALUE = 730,
    ATTR_MIN_VALUE = 731,
    ATTR_PRECISION = 735,
    ATTR_VISIBLE_LINES = 821,
    ATTR_CHECK_COLOR = 920,
    ATTR_CHECKED = 1040,            // menu items
    ATTR_GRAPH_1098 = 1098,         // graph, kept for the view
    ATTR_XUSE_LABEL_STRINGS = 1122, // graph: the x axis shows its label items
    ATTR_INTERVAL = 1270,           // timer, double seconds
    ATTR_ENABLED = 1271,            // timer
    ATTR_MAX_ENTRY_LENGTH = 1400,   // string controls (0 = no limit)
    ATTR_DATA_TYPE = 1401,          // read only: VAL_INTEGER, VAL_DOUBLE, VAL_FLOAT, VAL_STRING
    ATTR_PASSWORD_MASK_CHARACTER = 1410,  // password controls
    ATTR_PASSWORD_MAX_LENGTH = 1411,
    ATTR_PASSWORD_VAL = 1412,
    ATTR_VISIBLE_ROWS = 1521,       // table
    ATTR_VISIBLE_COLUMNS = 1522,    // table
    ATTR_TREE_1901 = 1901,
    ATTR_TREE_1904 = 1904,
    ATTR_IMAGE_INDEX = 1959,        // tree items
    ATTR_TOOLTIP_TEXT = 2002,       // text a view shows as the control's tool tip ("" none)
    // Print attributes (SetPrintAttributeEx); kept for the view's printing.
    ATTR_PRINT_1300 = 1300,
    ATTR_PRINT_1327 = 1327,
    // System popups (SetSystemPopupsAttribute).
    ATTR_SYSTEM_POPUPS_602 = 602,
};

// ---- values --------------------------------------------------------------------
enum {
    VAL_INDICATOR = 0, VAL_HOT = 1,
    VAL_NO_ZOOM = 0, VAL_MINIMIZE = 1, VAL_MAXIMIZE = 2,
    // Data types (PlotXY arrays, ATTR_DATA_TYPE).
    VAL_CHAR = 0, VAL_SHORT_INTEGER = 1, VAL_INTEGER = 2, VAL_FLOAT = 3, VAL_DOUBLE = 4,
    VAL_STRING = 5, VAL_UNSIGNED_INTEGER = 6,
    // Graphs.
    VAL_NO_CHANGE = -1, VAL_MANUAL = 0, VAL_AUTOSCALE = 1,
    VAL_XAXIS = 0, VAL_LEFT_YAXIS = 1,
    VAL_THIN_LINE = 0, VAL_THIN_STEP = 5, VAL_BASE_ZERO_VERTICAL_BAR = 8,
    VAL_SOLID_SQUARE = 0, VAL_NO_POINT = 24,
    VAL_SOLID = 0,
    VAL_DELAYED_DRAW = 0, VAL_IMMEDIATE_DRAW = 1,
    VAL_ALL_PLOTS = -1,
    // Trees.
    VAL_SIBLING = 0, VAL_CHILD = 1,
    VAL_FIRST = 0, VAL_LAST = 1, VAL_NEXT = 2, VAL_PREV = 3,
    VAL_NOWHERE = 0, VAL_EXPAND_AREA = 1, VAL_MARK_AREA = 2, VAL_IMAGE_AREA = 3, VAL_ITEM_LABEL_AREA = 4,
    // Tables.
    VAL_CELL_NUMERIC = 0, VAL_CELL_STRING = 1,
    // File dialogs.
    VAL_OK_BUTTON = 0, VAL_SAVE_BUTTON = 1, VAL_SELECT_BUTTON = 2, VAL_LOAD_BUTTON = 3,
    VAL_NO_FILE_SELECTED = 0, VAL_EXISTING_FILE_SELECTED = 1, VAL_NEW_FILE_SELECTED = 2,
    // Control kinds for NewCtrl.
    CTRL_NUMERIC = 1, CTRL_STRING, CTRL_TEXT_BOX, CTRL_TEXT_MSG, CTRL_RING, CTRL_LIST_BOX,
    CTRL_TREE, CTRL_TABLE, CTRL_GRAPH, CTRL_TIMER, CTRL_LED, CTRL_BINARY_SWITCH,
    CTRL_CHECK_BOX, CTRL_RADIO_BUTTON, CTRL_SLIDER, CTRL_COMMAND_BUTTON, CTRL_PICTURE,
    CTRL_DECORATION,
};

// Colours, 0xRRGGBB.
enum {
    VAL_BLACK = 0x000000, VAL_WHITE = 0xFFFFFF, VAL_RED = 0xFF0000, VAL_BLUE = 0x0000FF,
    VAL_YELLOW = 0xFFFF00, VAL_DK_GREEN = 0x008000, VAL_GRAY = 0xA0A0A0,
};

struct Point { int x; int y; };                          // tables: x = column, y = row (1-based)
struct Rect { int top; int left; int height; int width; };
inline Point MakePoint(int x, int y) { return Point{x, y}; }
inline Rect MakeRect(int top, int left, int height, int width) { return Rect{top, left, height, width}; }

// ---- typed plumbing (callers use the overloads below) ---------------------
namespace rt::ui::detail {
using rt::ui::Value;
template <class B>
concept CharBuffer = std::is_same_v<std::remove_cvref_t<B>, char*> ||
                     (std::is_array_v<std::remove_cvref_t<B>> &&
                      std::is_same_v<std::remove_extent_t<std::remove_cvref_t<B>>, char>);
// Copies text into a char array (truncated to its size) or a char pointer.
template <class B>
void copyText(B&& buf, const std::string& s) {
    using T = std::remove_cvref_t<B>;
    if constexpr (std::is_array_v<T>) {
        constexpr std::size_t n = std::extent_v<T>;
        std::size_t k = s.size() < n - 1 ? s.size() : n - 1;
        std::memcpy(buf, s.data(), k);
        buf[k] = '\0';
    } else {
        if (buf) std::memcpy(buf, s.c_str(), s.size() + 1);
    }
}
int setCtrlVal(int panel, int ctrl, Value v);
int getCtrlVal(int panel, int ctrl, Value& out, DataType want);
int setCtrlAttr(int panel, int ctrl, int attr, Value v);
int getCtrlAttr(int panel, int ctrl, int attr, Value& out);
int setPanelAttr(int panel, int attr, Value v);
int getPanelAttr(int panel, int attr, Value& out);
int insertListItem(int panel, int ctrl, int index, const char* label, Value v);
int replaceListItem(int panel, int ctrl, int index, const char* label, Value v);
int getValueFromIndex(int panel, int ctrl, int index, Value& out, DataType want);
int getIndexFromValue(int panel, int ctrl, int* index, Value v);
int getLabelFromIndex(int panel, int ctrl, int index, std::string& out);
int setTableCellAttr(int panel, int ctrl, Point cell, int attr, Value v);
int getTableCellAttr(int panel, int ctrl, Point cell, int attr, Value& out);
int setTableRowAttr(int panel, int ctrl, int row, int attr, Value v);
int getTableRowAttr(int panel, int ctrl, int row, int attr, Value& out);
int setTreeItemAttr(int panel, int ctrl, int index, int attr, Value v);
int getTreeItemAttr(int panel, int ctrl, int index, int attr, Value& out);
int setMenuAttr(int menuBar, int item, int attr, Value v);
int getMenuAttr(int menuBar, int item, int attr, Value& out);
int toInt(const Value& v, int* out);
// An integer that does not fit an int is kept as a double.
inline Value fromInteger(long long v) {
    if (v >= -2147483647LL - 1 && v <= 2147483647LL) return Value(static_cast<int>(v));
    return Value(static_cast<double>(v));
}
inline Value fromUnsigned(double v) { return v <= 2147483647.0 ? Value(static_cast<int>(v)) : Value(v); }
int toDouble(const Value& v, double* out);
int toText(const Value& v, std::string* out);
}  // namespace rt::ui::detail

// Declares the usual overload family for a "set a value" call. Extra leading
// arguments are given by ARGS/PASS.
#define RT_UI_SETTERS(NAME, IMPL, ARGS, PASS)                                                          \
    inline int NAME(ARGS, int v) { return IMPL(PASS, rt::ui::Value(v)); }                            \
    inline int NAME(ARGS, unsigned v) { return IMPL(PASS, rt::ui::detail::fromInteger(static_cast<long long>(v))); } \
    inline int NAME(ARGS, long v) { return IMPL(PASS, rt::ui::detail::fromInteger(static_cast<long long>(v))); } \
    inline int NAME(ARGS, unsigned long v) { return IMPL(PASS, rt::ui::detail::fromUnsigned(static_cast<double>(v))); } \
    inline int NAME(ARGS, long long v) { return IMPL(PASS, rt::ui::detail::fromInteger(v)); }        \
    inline int NAME(ARGS, double v) { return IMPL(PASS, rt::ui::Value(v)); }                         \
    inline int NAME(ARGS, const char* v) { return IMPL(PASS, rt::ui::Value(std::string(v ? v : ""))); } \
    inline int NAME(ARGS, const std::string& v) { return IMPL(PASS, rt::ui::Value(v)); }

// Declares the overload family for a "get a value" call.
#define RT_UI_GETTERS(NAME, IMPL, ARGS, PASS)                                                          \
    inline int NAME(ARGS, int* out) {                                                                 \
        rt::ui::Value v; int r = IMPL(PASS, v); if (r < 0) return r;                                  \
        int e = rt::ui::detail::toInt(v, out); return e < 0 ? e : r; }                                \
    inline int NAME(ARGS, unsigned* out) {                                                            \
        int i = 0; int r = NAME(PASS, &i); if (r >= 0 && out) *out = static_cast<unsigned>(i); return r; } \
    inline int NAME(ARGS, double* out) {                                                              \
        rt::ui::Value v; int r = IMPL(PASS, v); if (r < 0) return r;                                  \
        int e = rt::ui::detail::toDouble(v, out); return e < 0 ? e : r; }                             \
    inline int NAME(ARGS, float* out) {                                                               \
        double d = 0; int r = NAME(PASS, &d); if (r >= 0 && out) *out = static_cast<float>(d); return r; } \
    inline int NAME(ARGS, std::string& out) {                                                         \
        rt::ui::Value v; int r = IMPL(PASS, v); if (r < 0) return r;                                  \
        int e = rt::ui::detail::toText(v, &out); return e < 0 ? e : r; }                              \
    template <class B> requires rt::ui::detail::CharBuffer<B>                                         \
    int NAME(ARGS, B&& buf) {                                                                         \
        std::string s; int r = NAME(PASS, s); if (r >= 0) rt::ui::detail::copyText(buf, s); return r; }

#define RT_UI_COMMA ,

// ---- start-up --------------------------------------------------------------------
// Returns 1 (the run-time is ready); 0 would mean failure.
int InitCVIRTEEx(int hInstance, char** argv, int reserved);

// ---- panels ----------------------------------------------------------------------
// Loads panel `id` of a resource file as a child of `parent` (0: top level),
// with the resource's own texts. Returns the handle or a negative error.
int LoadPanel(int parent, const char* file, int id);
// As LoadPanel, with the texts of the language file; the handle goes to *handle.
int LoadLocalizedPanel(int parent, const char* file, int id, const char* languageFile, int* handle);
// A new empty panel (tests, toolbars). Returns its handle.
int NewPanel(int parent, const char* title, int top, int left, int height, int width);
int DisplayPanel(int panel);
int HidePanel(int panel);
// Discards the panel with its child panels and its menu bar. Safe inside a
// callback of that panel: the handle is invalid at once, the memory is freed
// when the callback has returned.
int DiscardPanel(int panel);
int GetActivePanel();
// Makes the panel the active one and shows it when hidden.
int SetActivePanel(int panel);
int SetPanelSize(int panel, int height, int width);
int SetPanelPos(int panel, int top, int left);
int InstallPanelCallback(int panel, PanelCallbackPtr fn, void* callbackData);
RT_UI_SETTERS(SetPanelAttribute, rt::ui::detail::setPanelAttr, int panel RT_UI_COMMA int attr, panel RT_UI_COMMA attr)
RT_UI_GETTERS(GetPanelAttribute, rt::ui::detail::getPanelAttr, int panel RT_UI_COMMA int attr, panel RT_UI_COMMA attr)

// ---- controls --------------------------------------------------------------------
// SetCtrlVal: numerics coerce to their range; a ring takes an item value (an
// error when no item has it); text controls take text. Fires no callback.
RT_UI_SETTERS(SetCtrlVal, rt::ui::detail::setCtrlVal, int panel RT_UI_COMMA int ctrl, panel RT_UI_COMMA ctrl)
RT_UI_SETTERS(SetCtrlAttribute, rt::ui::detail::setCtrlAttr, int panel RT_UI_COMMA int ctrl RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA attr)
RT_UI_GETTERS(GetCtrlAttribute, rt::ui::detail::getCtrlAttr, int panel RT_UI_COMMA int ctrl RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA attr)
namespace rt::ui::detail {
inline int getCtrlValAny(int panel, int ctrl, Value& out) { return getCtrlVal(panel, ctrl, out, DataType::String); }
}
RT_UI_GETTERS(GetCtrlVal, rt::ui::detail::getCtrlValAny, int panel RT_UI_COMMA int ctrl, panel RT_UI_COMMA ctrl)

int SetActiveCtrl(int panel, int ctrl);
int GetActiveCtrl(int panel);
int InstallCtrlCallback(int panel, int ctrl, CtrlCallbackPtr fn, void* callbackData);
// Adds a control at run time (kinds CTRL_*); returns its id (above every id
// the resource uses on the panel).
int NewCtrl(int panel, int kind, const char* label, int top, int left);
int DiscardCtrl(int panel, int ctrl);
// Replaces the whole text of a text box (SetCtrlVal does the same).
int ResetTextBox(int panel, int ctrl, const char* text);
// Restarts a timer's countdown.
int ResetTimer(int panel, int ctrl);
int SetCtrlIndex(int panel, int ctrl, int index);
int GetCtrlIndex(int panel, int ctrl, int* index);

// ---- rings, list boxes (and tree items by index) -----------------------------------
int ClearListCtrl(int panel, int ctrl);
// index -1 appends. The value's type should match the control's data type.
RT_UI_SETTERS(InsertListItem, rt::ui::detail::insertListItem,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA int index RT_UI_COMMA const char* label,
              panel RT_UI_COMMA ctrl RT_UI_COMMA index RT_UI_COMMA label)
RT_UI_SETTERS(ReplaceListItem, rt::ui::detail::replaceListItem,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA int index RT_UI_COMMA const char* label,
              panel RT_UI_COMMA ctrl RT_UI_COMMA index RT_UI_COMMA label)
// count -1: to the end.
int DeleteListItem(int panel, int ctrl, int index, int count);
int GetNumListItems(int panel, int ctrl, int* count);
namespace rt::ui::detail {
inline int getLabelV(int panel, int ctrl, int index, Value& out) {
    std::string s; int r = getLabelFromIndex(panel, ctrl, index, s); out = s; return r; }
inline int getValueV(int panel, int ctrl, int index, Value& out) {
    return getValueFromIndex(panel, ctrl, index, out, DataType::String); }
}
RT_UI_GETTERS(GetLabelFromIndex, rt::ui::detail::getLabelV, int panel RT_UI_COMMA int ctrl RT_UI_COMMA int index,
              panel RT_UI_COMMA ctrl RT_UI_COMMA index)
RT_UI_GETTERS(GetValueFromIndex, rt::ui::detail::getValueV, int panel RT_UI_COMMA int ctrl RT_UI_COMMA int index,
              panel RT_UI_COMMA ctrl RT_UI_COMMA index)
// The index of the first item with the value; a negative error when none.
inline int GetIndexFromValue(int panel, int ctrl, int* index, int v) {
    return rt::ui::detail::getIndexFromValue(panel, ctrl, index, rt::ui::Value(v)); }
inline int GetIndexFromValue(int panel, int ctrl, int* index, double v) {
    return rt::ui::detail::getIndexFromValue(panel, ctrl, index, rt::ui::Value(v)); }
inline int GetIndexFromValue(int panel, int ctrl, int* index, const char* v) {
    return rt::ui::detail::getIndexFromValue(panel, ctrl, index, rt::ui::Value(std::string(v ? v : ""))); }
int CheckListItem(int panel, int ctrl, int index, int checked);
int IsListItemChecked(int panel, int ctrl, int index, int* checked);
int GetNumCheckedItems(int panel, int ctrl, int* count);

// ---- trees ------------------------------------------------------------------------
// Inserts an item relative to item relativeIndex (VAL_SIBLING: beside it, -1 =
// top level; VAL_CHILD: under it) at position VAL_FIRST, VAL_LAST, VAL_NEXT or
// VAL_PREV. The unique tag made from tagBase goes to tagOut when given.
// Returns the new item's index in display order.
int InsertTreeItem(int panel, int ctrl, int relation, int relativeIndex, int position, const char* label,
                   const char* tagBase, char* tagOut, int value);
RT_UI_SETTERS(SetTreeItemAttribute, rt::ui::detail::setTreeItemAttr,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA int index RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA index RT_UI_COMMA attr)
RT_UI_GETTERS(GetTreeItemAttribute, rt::ui::detail::getTreeItemAttr,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA int index RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA index RT_UI_COMMA attr)
int GetTreeItemParent(int panel, int ctrl, int index, int* parent);
// The item under a point in panel coordinates and the area hit (VAL_ITEM_LABEL_AREA ...).
// index -1 and area VAL_NOWHERE when the point is on no item.
int GetIndexFromPoint(int panel, int ctrl, Point point, int* index, int* area, int* column);
// Tree geometry the view and GetIndexFromPoint share.
namespace rt::ui {
constexpr int kTreeRowHeight = 16;    // pixels per item row
constexpr int kTreeIndent = 16;       // per level
constexpr int kTreeImageWidth = 18;   // image before the label
}
// Bitmaps for tree images. A missing file gives a negative error.
int GetBitmapFromFile(const char* file, int* bitmap);
int DiscardBitmap(int bitmap);
// Adds a bitmap to a tree's image list; returns the image index.
int AddTreeImage(int panel, int ctrl, int bitmap);

// ---- context menus of controls ---------------------------------------------------
// Appends an item (label "" or nullptr: a separator) before item beforeId (-1:
// at the end). Ids count 1, 2, 3 ... per control and are never reused.
int NewCtrlMenuItem(int panel, int ctrl, const char* label, int beforeId, CtxMenuCallbackPtr fn, void* callbackData);
int DiscardCtrlMenuItem(int panel, int ctrl, int itemId);
// Built-in items have ids -3 .. -8.
int HideBuiltInCtrlMenuItem(int panel, int ctrl, int itemId);

// ---- tables (cells 1-based: Point x = column, y = row) -----------------------------
int InsertTableRows(int panel, int ctrl, int index, int count, int cellType);     // index -1 appends
int DeleteTableRows(int panel, int ctrl, int index, int count);                   // count -1: to the end
int InsertTableColumns(int panel, int ctrl, int index, int count, int cellType);
int GetNumTableRows(int panel, int ctrl, int* rows);
int GetNumTableColumns(int panel, int ctrl, int* cols);
RT_UI_SETTERS(SetTableCellAttribute, rt::ui::detail::setTableCellAttr,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA Point cell RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA cell RT_UI_COMMA attr)
RT_UI_GETTERS(GetTableCellAttribute, rt::ui::detail::getTableCellAttr,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA Point cell RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA cell RT_UI_COMMA attr)
namespace rt::ui::detail {
inline int setCellVal(int panel, int ctrl, Point cell, Value v) { return setTableCellAttr(panel, ctrl, cell, 630, std::move(v)); }
inline int getCellVal(int panel, int ctrl, Point cell, Value& v) { return getTableCellAttr(panel, ctrl, cell, 630, v); }
}
RT_UI_SETTERS(SetTableCellVal, rt::ui::detail::setCellVal, int panel RT_UI_COMMA int ctrl RT_UI_COMMA Point cell,
              panel RT_UI_COMMA ctrl RT_UI_COMMA cell)
RT_UI_GETTERS(GetTableCellVal, rt::ui::detail::getCellVal, int panel RT_UI_COMMA int ctrl RT_UI_COMMA Point cell,
              panel RT_UI_COMMA ctrl RT_UI_COMMA cell)
RT_UI_SETTERS(SetTableRowAttribute, rt::ui::detail::setTableRowAttr,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA int row RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA row RT_UI_COMMA attr)
RT_UI_GETTERS(GetTableRowAttribute, rt::ui::detail::getTableRowAttr,
              int panel RT_UI_COMMA int ctrl RT_UI_COMMA int row RT_UI_COMMA int attr,
              panel RT_UI_COMMA ctrl RT_UI_COMMA row RT_UI_COMMA attr)
// Table geometry: ATTR_VISIBLE_ROWS / ATTR_VISIBLE_COLUMNS set the height / width.
namespace rt::ui {
constexpr int kTableRowHeight = 20, kTableHeaderHeight = 22;
constexpr int kTableColumnWidth = 60, kTableHeaderWidth = 60;
}
int SetActiveTableCell(int panel, int ctrl, Point cell);
int GetActiveTableCell(int panel, int ctrl, Point* cell);
// The selected range (height/width 0 when nothing is selected).
int GetTableSelection(int panel, int ctrl, Rect* range);
int SetTableSelection(int panel, int ctrl, Rect range);

// ---- graphs ------------------------------------------------------------------------
// x and y point to count values of the types xType and yType (VAL_DOUBLE ...).
// Returns the plot handle.
int PlotXY(int panel, int ctrl, const void* x, const void* y, int count, int xType, int yType, int plotStyle,
           int pointStyle, int lineStyle, int pointFrequency, int color);
int PlotRectangle(int panel, int ctrl, double x1, double y1, double x2, double y2, int color, int fillColor);
// plot VAL_ALL_PLOTS (-1) deletes every plot.
int DeleteGraphPlot(int panel, int ctrl, int plot, int refresh);
int SetAxisRange(int panel, int ctrl, int xMode, double xMin, double xMax, int yMode, double yMin, double yMax);
// The mode and the range in force (autoscaled from the plots in VAL_AUTOSCALE).
int GetAxisScalingMode(int panel, int ctrl, int axis, int* mode, double* min, double* max);
int InsertAxisItem(int panel, int ctrl, int axis, int index, const char* label, double value);
// count -1: every item from index on.
int DeleteAxisItem(int panel, int ctrl, int axis, int index, int count);
int SetGraphCursor(int panel, int ctrl, int cursor, double x, double y);
int GetGraphCursor(int panel, int ctrl, int cursor, double* x, double* y);
int GetActiveGraphCursor(int panel, int ctrl, int* cursor);
int SetActiveGraphCursor(int panel, int ctrl, int cursor);

// ---- menu bars -----------------------------------------------------------------
// Loads a menu bar onto a panel, replacing (and discarding) the one shown there.
// Returns the menu bar handle or a negative error.
int LoadMenuBar(int panel, const char* file, int id);
int LoadLocalizedMenuBar(int panel, const char* file, int id, const char* languageFile);
int DiscardMenuBar(int menuBar);
int GetPanelMenuBar(int panel);
int InstallMenuCallback(int menuBar, int item, MenuCallbackPtr fn, void* callbackData);
RT_UI_SETTERS(SetMenuBarAttribute, rt::ui::detail::setMenuAttr, int menuBar RT_UI_COMMA int item RT_UI_COMMA int attr,
              menuBar RT_UI_COMMA item RT_UI_COMMA attr)
RT_UI_GETTERS(GetMenuBarAttribute, rt::ui::detail::getMenuAttr, int menuBar RT_UI_COMMA int item RT_UI_COMMA int attr,
              menuBar RT_UI_COMMA item RT_UI_COMMA attr)

// ---- event loop ----------------------------------------------------------------
// Runs the loop until QuitUserInterface; returns its code.
int RunUserInterface();
int QuitUserInterface(int code);
// Runs what is pending (input, deferred calls, timer ticks, fd callbacks);
// when nothing is pending, waits a few ms at most for the next event.
int ProcessSystemEvents();
// Puts on the screen what changed so far (windows shown, values set) and
// returns: no input is taken and no callback runs.
int ProcessDrawEvents();
// Runs the loop (callbacks included) until done() answers true or `seconds`
// have passed, sleeping while nothing happens: it wakes only for a readable
// fd, a due timer, user input or the deadline. Returns done()'s last answer.
// A wait for a reply uses it instead of calling ProcessSystemEvents in a loop.
bool ProcessSystemEventsUntil(double seconds, const std::function<bool()>& done);
// Runs fn(data) later from the loop.
int PostDeferredCall(DeferredCallbackPtr fn, void* data);
// wait 1: processes events until a commit arrives that the user made on the
// top popup (any panel when no popup is up) and its callback did not swallow;
// returns EVENT_COMMIT with its panel and control. wait 0: returns EVENT_NONE
// at once when none is pending.
int GetUserEvent(int wait, int* panel, int* ctrl);

// ---- popups and dialogs ----------------------------------------------------------
// Makes a loaded panel modal (on top of any other popup) and shows it; returns at once.
int InstallPopup(int panel);
// 0: removes (hides) the top popup; 1: all popups. The panels stay loaded.
int RemovePopup(int all);
int MessagePopup(const char* title, const char* text);
// Returns VAL_NO_FILE_SELECTED, VAL_EXISTING_FILE_SELECTED or VAL_NEW_FILE_SELECTED;
// the path goes to pathOut. A char buffer takes at most 259 characters and the
// terminating NUL (a char array: up to its size); a longer path is never cut
// (the cut path would name another file): the buffer gets "" and the result
// is UIE_PATH_TOO_LONG.
int FileSelectPopupStr(const char* defaultDir, const char* defaultFile, const char* fileTypes, const char* title,
                       int button, int restrictDir, int restrictExt, int allowCancel, int allowNewDir,
                       std::string& path);
template <class B> requires rt::ui::detail::CharBuffer<B>
int FileSelectPopup(const char* defaultDir, const char* defaultFile, const char* fileTypes, const char* title,
                    int button, int restrictDir, int restrictExt, int allowCancel, int allowNewDir, B&& pathOut) {
    std::string p;
    int r = FileSelectPopupStr(defaultDir, defaultFile, fileTypes, title, button, restrictDir, restrictExt,
                               allowCancel, allowNewDir, p);
    using T = std::remove_cvref_t<B>;
    std::size_t room = 259;
    if constexpr (std::is_array_v<T>) room = std::extent_v<T> - 1 < room ? std::extent_v<T> - 1 : room;
    if (r > 0 && p.size() > room) {
        rt::ui::detail::copyText(pathOut, std::string());
        return UIE_PATH_TOO_LONG;
    }
    rt::ui::detail::copyText(pathOut, r > 0 ? p : std::string());
    return r;
}
int SetSystemPopupsAttribute(int attr, int value);
int SetWaitCursor(int on);
int GetWaitCursorState();

// ---- password controls -------------------------------------------------------
// Turns a string control into a password control: the view and print
// requests show one mask character ('*') per character; the text itself is
// read with PasswordCtrl_GetAttribute (ATTR_PASSWORD_VAL) or GetCtrlVal.
// Returns the control id.
int PasswordCtrl_ConvertFromString(int panel, int ctrl);
int PasswordCtrl_SetAttribute(int panel, int ctrl, int attr, int value);          // mask character, max length
int PasswordCtrl_SetAttribute(int panel, int ctrl, int attr, const char* value);  // ATTR_PASSWORD_VAL
int PasswordCtrl_GetAttribute(int panel, int ctrl, int attr, std::string& out);   // ATTR_PASSWORD_VAL
template <class B> requires rt::ui::detail::CharBuffer<B>
int PasswordCtrl_GetAttribute(int panel, int ctrl, int attr, B&& buf) {
    std::string s;
    int r = PasswordCtrl_GetAttribute(panel, ctrl, attr, s);
    if (r >= 0) rt::ui::detail::copyText(buf, s);
    return r;
}

// ---- printing -------------------------------------------------------------------
// Records the request (rt::ui::printRequests) and hands it to the view.
int PrintPanel(int panel, const char* fileName, int scaling, int mode, int confirmDialog);
int SetPrintAttributeEx(int attr, int value);
int SetPrintAttribute(int attr, int value);
int GetPrintAttribute(int attr, int* value);
