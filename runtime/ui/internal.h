#pragma once
// State shared by the model's source files. Not for use outside runtime/ui.

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/model.h"
#include "runtime/ui/userint.h"

namespace rt::ui::internal {

struct UserEventSink {
    bool got = false;
    int panel = 0, ctrl = 0;
};

struct State {
    std::map<int, std::unique_ptr<Panel>> panels;      // live panels by handle
    std::map<int, std::unique_ptr<MenuBar>> menuBars;  // live menu bars by handle
    std::vector<std::unique_ptr<Panel>> panelGrave;    // discarded, freed when no callback runs
    std::vector<std::unique_ptr<MenuBar>> menuGrave;
    int nextPanel = 1;
    int nextMenuBar = 1;
    std::vector<int> popups;   // bottom first
    std::vector<int> zorder;   // most recently activated last
    int active = 0;
    View* view = nullptr;
    Dialogs* dialogs = nullptr;
    std::vector<PrintRequest> prints;
    std::map<int, Value> printAttrs;
    std::map<int, int> systemPopupAttrs;
    std::deque<Input> input;
    std::deque<std::pair<DeferredCallbackPtr, void*>> deferred;
    std::set<std::pair<int, int>> timers;  // (panel, control) of every timer control
    std::vector<UserEventSink*> sinks;     // waiting GetUserEvent calls, innermost last
    int callbackDepth = 0;
    int loopDepth = 0;
    bool quit = false;
    int quitCode = 0;
    int screenW = 1280, screenH = 1024;
    int waitCursor = 0;
    int callsOnDiscarded = 0;  // control calls on a panel handle after its discard
    std::map<int, std::string> bitmaps;
    int nextBitmap = 1;
};

State& st();

Panel* livePanel(int handle);
// Sets *err (UIE_BAD_PANEL / UIE_BAD_CONTROL) when not found.
Control* liveCtrl(int panel, int ctrl, int* err);
MenuBar* liveMenuBar(int handle);

void notify(Change what, int panel, int ctrl = 0);
// Tells the view where a control's items changed, then notifies ControlItems.
void notifyRows(int panel, int ctrl, View::Rows what, int first, int count);
// Tells the view which table cell changed (column 0: the row's attributes).
void notifyCell(int panel, int ctrl, int row, int col);
void freeGraveIfIdle();
void activate(int panel);
// The window system activated the window of panel (a top-level panel): the
// panel active inside that window stays active, else the topmost shown panel
// inside it becomes active, else panel itself. A child panel the user works in
// (a live window on the background panel) thus stays the active panel when a
// popup has gone and the window system hands the focus back to the main window.
void activateWindow(int panel);
void recomputeActive();

// Sets a control's value as the model does for SetCtrlVal and user input.
int setValue(Control& c, const Value& v);
int setIndex(Control& c, int index);
// Trees: scrolls so that the active item is among the rows the control's
// height shows, and keeps the first row within the items.
void keepActiveInView(Control& c);
bool valuesEqual(const Value& a, const Value& b);
bool itemValueEquals(const Item& it, const Value& v);
std::string valueText(const Value& v);
void restartTimer(Control& c);
bool isNumber(const Value& v);
bool isListKind(Kind k);
bool isTextKind(Kind k);
bool isBoolKind(Kind k);
bool isTextAttr(int attr);       // attributes that take text (641, 642, 682)
int defaultAttr(int attr);       // value of an attribute never set
// The control if it is a ring, list box or tree; else nullptr and *err.
Control* listCtrl(int panel, int ctrl, int* err);
void fixListHeight(Control& c);

// Registers a loaded or created panel: assigns the handle, links it to its
// parent, registers its timers. Returns the handle.
int adoptPanel(std::unique_ptr<Panel> p, int parent);
int adoptMenuBar(std::unique_ptr<MenuBar> mb, int panel);

// RAII: a callback is running (discarded objects are kept until it returns).
struct CallbackScope {
    CallbackScope() { ++st().callbackDepth; }
    ~CallbackScope() {
        --st().callbackDepth;
        freeGraveIfIdle();
    }
};

// Resources (resources.cpp).
// Builds panel `id` of the resource file with the texts of languageFile ("" = none).
int buildPanel(const std::string& uir, int id, const std::string& languageFile, std::unique_ptr<Panel>& out);
int buildMenuBar(const std::string& uir, int id, const std::string& languageFile, std::unique_ptr<MenuBar>& out);
// Binds callbacks by name (reports unknown names once).
void bindCallbacks(Panel& p);
void bindCallbacks(MenuBar& m);

}  // namespace rt::ui::internal
