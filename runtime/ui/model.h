#pragma once
// The user-interface model: panels, controls, menu bars, popups and timers as
// plain data. It knows nothing of Qt. The program changes it only through the
// CVI-style calls of userint.h; a view (the Qt windows, or nothing when the
// tests run headless) reads it through the functions below, is told of every
// change through rt::ui::View, and feeds user input back with postInput().
//
// Text in the model is Windows-1252, as in the program's files and device
// data; the view converts at its boundary (text.h). Paths stay as the file
// system's bytes.
//
// Rules the model keeps (and tests check):
// - Handles of panels and menu bars are never reused within a run; a call on a
//   discarded handle returns a negative error (UIE_*) and does nothing.
// - A change made by code (SetCtrlVal, SetCtrlAttribute, ...) never fires a
//   callback. Only input posted with postInput() (by the view or the test
//   driver) does, and only from the event loop (loop.h).
// - Discarding a panel while one of its callbacks runs is safe: the handle is
//   invalid at once, the memory is freed when the outermost callback returns.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <deque>
#include <vector>

#include "runtime/ui/callbacks.h"

namespace rt::ui {

// A value of a control, a list item, a table cell or an attribute.
using Value = std::variant<int, double, std::string>;

enum class Kind {
    Numeric,        // numeric entry or display (dataType Int, Double or Float)
    String,         // one-line text entry
    TextBox,        // multi-line text
    TextMsg,        // text message / text indicator (value = its text)
    Ring,           // ring with label/value items
    ListBox,        // list box, items with check marks
    Tree,           // tree with items, images and a context menu
    Table,          // table with cells
    Graph,          // graph with plots, axes and three cursors
    Timer,          // timer control (never shown)
    Led,            // LED 0/1
    BinarySwitch,   // binary switch 0/1
    CheckBox,       // check box 0/1
    RadioButton,    // radio button 0/1
    Slider,         // numeric slider
    CommandButton,  // command button (commit only)
    Picture,        // picture or picture button
    Decoration,     // frame, label, decoration: no value
};

enum class DataType { Int, Double, Float, String };

const char* kindName(Kind k);
std::optional<Kind> kindFromName(const std::string& name);

// What few items carry, held apart so that an item without it costs one
// pointer (a list of 300000 lines keeps its texts and little more). Copies
// of the item copy it.
template <class T>
class Apart {
public:
    Apart() = default;
    Apart(const Apart& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Apart& operator=(const Apart& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Apart(Apart&&) noexcept = default;
    Apart& operator=(Apart&&) noexcept = default;
    const T* get() const { return p_.get(); }
    T& made() {
        if (!p_) p_ = std::make_unique<T>();
        return *p_;
    }

private:
    std::unique_ptr<T> p_;
};

// A ring, list-box or tree item.
struct Item {
    std::string label;
    Value value = 0;        // read with itemValue(); see setValue
    int level = 0;          // trees: 0 = top level
    int parent = -1;        // trees: index of the parent item, -1 at top level
    bool valueIsLabel = false;   // the value is the label's text, kept once (as the label)
    bool checked = false;   // list boxes and trees with check marks

    Value itemValue() const { return valueIsLabel ? Value(label) : value; }
    // Sets the value after the label: a text equal to the label is not kept twice.
    void setValue(Value v) {
        const std::string* s = std::get_if<std::string>(&v);
        valueIsLabel = s && *s == label;
        value = valueIsLabel ? Value(0) : std::move(v);
    }
    // A new label leaves the value as it was, also one that was the old label.
    void setLabel(std::string text) {
        if (valueIsLabel) {
            value = std::move(label);
            valueIsLabel = false;
        }
        label = std::move(text);
    }
    // Trees: the item's tag ("" for none).
    const std::string& tag() const { return more_.get() ? more_.get()->tag : noText(); }
    void setTag(std::string t) { more_.made().tag = std::move(t); }
    // Other item attributes by number (image 1959, colours, 647 ...).
    const std::map<int, Value>& attrs() const { return more_.get() ? more_.get()->attrs : noAttrs(); }
    void setAttr(int attr, Value v) { more_.made().attrs[attr] = std::move(v); }

private:
    struct More {
        std::string tag;
        std::map<int, Value> attrs;
    };
    Apart<More> more_;
    static const std::string& noText() {
        static const std::string none;
        return none;
    }
    static const std::map<int, Value>& noAttrs() {
        static const std::map<int, Value> none;
        return none;
    }
};

struct Cell {
    Value value = std::string();
    std::map<int, Value> attrs;  // 682 font, 686 size, 687 bold, 690 background ...
};

struct Plot {
    int handle = 0;
    enum Type { XY, Rectangle } type = XY;
    std::vector<double> x, y;  // XY: the points; Rectangle: x = {x1, x2}, y = {y1, y2}
    int color = 0, fillColor = 0;
    int plotStyle = 0, pointStyle = 0, lineStyle = 0, pointFrequency = 1;
};

struct Axis {
    int mode = 1;  // VAL_MANUAL 0, VAL_AUTOSCALE 1
    double min = 0.0, max = 10.0;
    struct Label { std::string text; double value; };
    std::vector<Label> items;  // axis label strings (x axis)
};

struct Cursor { double x = 0.0, y = 0.0; };

struct CtxMenuItem {
    int id = 0;
    std::string label;   // empty = separator
    CtxMenuCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
};

struct Control {
    int id = 0;
    Kind kind = Kind::Decoration;
    std::string name;            // constant name in the resource (documentation only)
    std::string label;           // 641
    std::string callbackName;    // bound by name from the resource, or "" (InstallCtrlCallback)
    CtrlCallbackPtr callback = nullptr;
    void* callbackData = nullptr;

    DataType dataType = DataType::Int;
    Value value = 0;             // numerics, boxes, texts; rings/lists/trees use items + index
    bool visible = true;         // 530
    bool dimmed = false;         // 500
    int mode = 1;                // 620: 0 indicator, 1 hot (operable)
    int top = 0, left = 0, width = 80, height = 20;   // 532, 531, 533, 540
    // Where the resource places the label: -1 for above the body (an LED's
    // beside it); a row label left of its value has its own left edge.
    int labelLeft = -1;
    std::map<int, Value> attrs;  // every other attribute by number

    // Numerics and sliders.
    bool hasRange = false;
    double minValue = 0.0, maxValue = 0.0;   // 731, 730
    bool coerce = true;                      // range handling: coerce to min..max
    int precision = 2;                       // 735
    int maxLength = 0;                       // strings: max entry length (0 = none)
    int shortcutKey = 0;                     // command buttons: VAL_ENTER_VKEY or VAL_ESC_VKEY operates it

    // Rings, list boxes, trees. A deque: a list growing by 300000 lines never
    // moves the lines it has.
    std::deque<Item> items;
    int index = -1;                          // 720: selected / active item
    int firstVisible = 0;                    // trees: the first row shown (the active item stays in view)

    // Tables (1-based cell addressing in the calls; 0-based here).
    std::vector<std::vector<Cell>> cells;    // [row][column]
    std::vector<std::map<int, Value>> rowAttrs;
    int activeCol = 1, activeRow = 1;
    int selTop = 0, selLeft = 0, selHeight = 0, selWidth = 0;

    // Graphs.
    std::vector<Plot> plots;
    int nextPlot = 1;
    Axis xAxis, yAxis;
    Cursor cursors[3];
    int activeCursor = 1;

    // Trees and other controls with a context menu.
    std::vector<CtxMenuItem> ctxMenu;
    int nextCtxId = 1;
    std::vector<int> hiddenBuiltIn;          // built-in items -3 .. -8 hidden
    std::vector<std::string> images;         // image list (file names)

    // Timers.
    double interval = 1.0;                   // 1270
    bool enabled = false;                    // 1271
    double due = 0.0;                        // monotonic time of the next tick
    bool ticking = false;                    // inside its own callback

    int tableCols = 0;                       // columns, also while the table has no rows
    std::vector<std::string> columnLabels;   // tables: heading of column i + 1 ("" or none: its number)

    int rows() const { return static_cast<int>(cells.size()); }
    int cols() const { return tableCols; }
};

struct MenuItem {
    int id = 0;
    int menu = 0;            // id of the menu it sits in; 0 for a menu of the bar itself
    bool isMenu = false;     // a pull-down menu (title in the bar) rather than a command
    bool separator = false;
    std::string text;
    std::string callbackName;
    MenuCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    bool checked = false;    // 1040
    bool dimmed = false;     // 500
};

struct MenuBar {
    int handle = 0;
    int resourceId = 0;
    std::string name;
    int panel = 0;           // panel it is shown on (0 = none)
    std::vector<MenuItem> items;
    MenuItem* find(int id);
    const MenuItem* find(int id) const;
};

struct Panel {
    int handle = 0;
    int resourceId = 0;
    std::string name;
    int parent = 0;                          // 0 = top level
    std::vector<int> children;
    std::string title;                       // 573
    bool visible = false;                    // 530
    int top = 0, left = 0, width = 400, height = 300;  // 532, 531, 533, 540
    int frame = 1;                           // 578
    bool menuBarVisible = true;              // 591
    int zoom = 0;                            // 597: 0 normal, 1 minimised, 2 maximised
    bool closeBox = true;
    std::map<int, Value> attrs;              // other attributes by number (601 ...)
    std::string callbackName;
    PanelCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    int menuBar = 0;                         // handle of the menu bar on this panel
    int activeCtrl = 0;
    // Typed numbers may use ',' as well as '.' (the texts' language writes
    // decimals with a comma); values in files and on devices keep '.'.
    bool decimalComma = false;
    std::vector<std::unique_ptr<Control>> controls;  // in resource order

    Control* find(int id);
    const Control* find(int id) const;
};

// ---- reading the model (view, test driver) ------------------------------

const Panel* panel(int handle);              // nullptr when discarded or never loaded
const Control* control(int panel, int ctrl);
const MenuBar* menuBar(int handle);
std::vector<int> panels();                   // live handles in creation order
std::vector<int> popupStack();               // bottom first
int topPopup();                              // 0 when none
int activePanel();
// Control calls (SetCtrlVal, SetCtrlAttribute, GetCtrlVal, table, tree and
// graph calls ...) made on a panel handle after its panel was discarded, since
// the last resetAll(). Each returned UIE_BAD_PANEL and did nothing; a program
// that makes one writes to a window the user has closed.
int controlCallsOnDiscarded();
// True when user input may reach the panel: no popup, or the panel is the top
// popup or lies inside it.
bool acceptsInput(int panel);
// The command button that the key (VAL_ENTER_VKEY or VAL_ESC_VKEY) operates
// on the panel: the visible, undimmed button the resource gives that key; on a
// popup none of whose buttons has a key, its only visible, undimmed command
// button. 0 when there is none.
int keyButton(int panel, int key);
// A control's value as the view shows it (numerics with their precision,
// ring labels, check marks as "0"/"1").
std::string displayText(int panel, int ctrl);

// ---- the view ----------------------------------------------------------

enum class Change {
    PanelCreated, PanelDiscarded, PanelShown, PanelHidden, PanelGeometry, PanelAttr,
    ControlCreated, ControlDiscarded, ControlValue, ControlAttr, ControlItems,
    MenuBar,      // menu bar loaded, discarded, item changed (panel = its panel)
    Popups,       // popup stack changed
    ActivePanel,
    WaitCursor,   // SetWaitCursor (panel 0)
};

// What the user asked to print, with a snapshot of the panel at that moment.
struct PrintRequest {
    int panel = 0;
    std::string title;
    std::string fileName;
    int scaling = 0, mode = 0, confirmDialog = 0;
    std::map<int, Value> printAttrs;     // SetPrintAttributeEx values in force
    struct Ctrl { int id; Kind kind; bool visible; std::string text; };
    std::vector<Ctrl> controls;          // every control, with its shown text
};

// The view is told of every change synchronously: DisplayPanel, InstallPopup,
// SetCtrlVal and SetCtrlAttribute all call changed() before they return. A
// control's change may only be marked there and shown at the next flush()
// (the loop's next wait, or a call that blocks without events). changed() must
// not change the model nor dispatch callbacks; reading it is fine.
class View {
public:
    virtual ~View() = default;
    virtual void changed(Change what, int panel, int ctrl) = 0;
    // Carries out a print request; returns 0 or a negative error. The model has
    // already recorded the request (printRequests()).
    virtual int printPanel(const PrintRequest&) { return 0; }
    // Shows every change told so far (the view may gather them and paint
    // later); dispatches no callback.
    virtual void flush() {}
    // Shows every change told so far within the interim paint interval of the
    // last paint: now, or later during the wait that follows (the loop calls
    // it while the program waits for a reply, so a long run of short waits is
    // not painted at every one of them).
    virtual void flushSoon() { flush(); }
    // Where the items of a ring, list box or tree, or the rows of a table,
    // changed, told right after the change and before its ControlItems: rows
    // first .. first + count - 1 (Reset: any number of rows and, for a table,
    // columns; count is the new number of rows).
    enum class Rows { Inserted, Removed, Changed, Reset };
    virtual void rowsChanged(int /*panel*/, int /*ctrl*/, Rows /*what*/, int /*first*/, int /*count*/) {}
    // Which table cell changed (its value or an attribute), told right after
    // the change and before its ControlValue / ControlAttr: row and column from
    // 1; column 0 is the row's own attributes (its heading).
    virtual void cellChanged(int /*panel*/, int /*ctrl*/, int /*row*/, int /*col*/) {}
};
void setView(View* v);   // nullptr: headless
View* view();
// Shows on the screen what changed so far. The loop calls it whenever it
// waits, and so does every call that blocks without events (Delay, serial
// I/O, a blocking connect, a datagram receive, a popup's wait).
void flushView();
// The same within the view's interim paint interval (see View::flushSoon).
void flushViewSoon();

// MessagePopup and FileSelectPopup go through this; the Qt view and the test
// driver each install one. Without one, MessagePopup writes to stderr and
// FileSelectPopup answers "nothing selected".
struct FileRequest {
    std::string defaultDir, defaultFile, fileTypes, title;
    int buttonLabel = 0;          // VAL_OK_BUTTON, VAL_SAVE_BUTTON, VAL_SELECT_BUTTON, VAL_LOAD_BUTTON
    bool restrictDir = false, restrictExt = false, allowCancel = true, allowNewDir = false;
};
// Titles and texts come in Windows-1252; paths as the file system's bytes.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(const std::string& title, const std::string& text) = 0;
    // Returns VAL_NO_FILE_SELECTED (0), VAL_EXISTING_FILE_SELECTED (1) or
    // VAL_NEW_FILE_SELECTED (2); the chosen path in path.
    virtual int selectFile(const FileRequest& req, std::string& path) = 0;
};
void setDialogs(Dialogs* d);
Dialogs* dialogs();

// Print requests made since the last clearPrintRequests().
const std::vector<PrintRequest>& printRequests();
void clearPrintRequests();

// ---- user input ----------------------------------------------------------

// One piece of user input. The loop dispatches it in order; input is dropped
// when a popup shuts its panel out (acceptsInput false), when the panel or one
// of its parents is hidden, or when the control is hidden or dimmed.
struct Input {
    enum Type {
        Commit,        // EVENT_COMMIT to the control (value applied first when set)
        ValueChanged,  // EVENT_VAL_CHANGED (value applied first when set)
        Click,         // EVENT_LEFT_CLICK, data1 = y, data2 = x (panel coordinates)
        DoubleClick,   // EVENT_LEFT_DOUBLE_CLICK
        Key,           // EVENT_KEYPRESS, data1 = key (character or VAL_*_VKEY)
        PanelClick,    // EVENT_LEFT_CLICK to the panel callback
        Close,         // EVENT_CLOSE to the panel callback (close box)
        PanelSize,     // the user resized the panel to width data1, height data2
        Menu,          // a menu item chosen: menuBar, item
        CtxMenu,       // a context-menu item chosen: panel, ctrl, item
        Activate,      // the user brought a panel to the front
    };
    Type type = Commit;
    int panel = 0;
    int ctrl = 0;
    int data1 = 0, data2 = 0;
    int menuBar = 0, item = 0;
    std::optional<Value> value;   // Commit / ValueChanged: the new value
    std::optional<int> index;     // Commit / ValueChanged on rings, lists, trees: the new index
    bool fromToolbar = false;     // Menu: a toolbar button, which works while the menu bar is hidden
    // Filled in when the input has been dispatched (test driver reads it).
    std::shared_ptr<struct InputResult> result;
};
struct InputResult {
    bool dispatched = false;   // reached its target
    bool blocked = false;      // dropped: panel shut out by a popup, handle gone, control dimmed
    bool swallowed = false;    // the control callback returned 1
};

void postInput(Input in);
// The view scrolls a tree (wheel, scroll bar): its first row shown becomes
// firstRow, kept within the items. No callback runs. 0 or a negative error.
int scrollTree(int panel, int ctrl, int firstRow);
bool inputPending();
// The height of one line of a list box of text size points (686): a box
// given its visible lines (821) is that many lines high, and the view draws
// its rows this high.
int listLineHeight(int points);

// Called by InitCVIRTEEx with the program's argument vector (nullptr-terminated);
// the Qt view sets one up to create its application object. Returning false
// makes InitCVIRTEEx fail.
void setInitHook(std::function<bool(char** argv)> hook);

// Size of the screen a maximised top-level panel fills (the view sets the real one).
void setScreenSize(int width, int height);

// ---- test support --------------------------------------------------------

// Discards every panel and menu bar, clears queues, popups, print requests,
// the quit flag and the view/dialog hooks. Handle counters keep counting.
void resetAll();

}  // namespace rt::ui
