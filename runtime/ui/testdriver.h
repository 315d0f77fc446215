#pragma once
// A headless stand-in for the user, for tests of any layer.
//
//     rt::ScopedFakeClock clk;
//     rt::test::Driver ui;                    // resets the model, installs itself
//     int p = LoadPanel(0, "MainPan.uir", 7);
//     ui.commit(p, 4);                        // the user presses button 4
//     ui.advance(2.0);                        // two seconds pass: timers tick
//
// How input reaches the program: every action posts user input to the model
// (rt::ui::postInput). When no loop is running (the usual case: the test calls
// the driver), the driver then dispatches it at once, with any deferred calls
// and due timer ticks, and returns when all is done; the result tells whether
// the input reached its target or a popup shut it out, and whether the
// callback swallowed it. When a loop is running (the action was called from a
// callback or from a scripted step), the input is only posted and the loop
// dispatches it.
//
// Popups that wait (GetUserEvent inside a callback) need their answers before
// the action that opens them: queue them with then(...) / answerPopup(...).
// A queued step runs when the loop is about to block, once its condition
// holds (answerPopup: a popup is up). MessagePopup and FileSelectPopup answers
// are queued separately (answerMessage, pickFile, cancelFile); an unexpected
// one is recorded and answered OK / cancelled.
//
// Text: the driver types and reads UTF-8, as the view shows it; the model and
// the program hold Windows-1252 (rt::ui::toUtf8 / fromUtf8 in text.h).
// Calls the driver does not wrap (GetCtrlVal ...) see the model's bytes.
//
// Popups the user saw: the driver is the model's view while no other view
// is installed (a real view installed later takes its place; then popups
// that wait for an answer are still seen, when the loop waits). It tells a
// watcher (watchPopups) of every popup shown, every change of a control's
// value on a popup and every popup gone, in order; answerUnanswered gives a
// standing answer for popups that no queued step answers.
//
// A loop that would block with nothing left to do (no queued step can run, no
// timer, no fd) throws rt::test::Stuck, so a test that forgot an answer fails
// instead of hanging; so does one that idles longer than maxIdle seconds.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/model.h"
#include "runtime/ui/userint.h"

namespace rt::test {

struct Stuck : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Result {
    bool dispatched = false;  // reached the control / panel / menu item
    bool blocked = false;     // shut out (popup up, dimmed, handle gone)
    bool swallowed = false;   // the control callback returned 1
    explicit operator bool() const { return dispatched; }
};

struct ShownMessage { std::string title, text; };
struct FileDialogCall { rt::ui::FileRequest request; bool answered; std::string path; };

// One thing the user saw happen to a popup.
struct PopupEvent {
    enum Kind { Shown, Changed, Removed };
    Kind kind = Shown;
    int popup = 0;            // the popup's panel handle
    int resourceId = 0;       // its panel id in the resource
    int ctrl = 0;             // Changed: the control
    rt::ui::Value value;      // Changed: the control's value
    int index = -1;           // Changed: its item index (rings, lists)
};

class Driver : public rt::ui::Dialogs, public rt::ui::View {
public:
    Driver();
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // ---- acting as the user --------------------------------------------------
    // Sets the control's value (as typed or picked; for rings the item value)
    // and sends EVENT_COMMIT.
    Result commit(int panel, int ctrl);
    Result commit(int panel, int ctrl, int value);
    Result commit(int panel, int ctrl, double value);
    Result commit(int panel, int ctrl, const std::string& text);
    Result commit(int panel, int ctrl, const char* text) { return commit(panel, ctrl, std::string(text)); }
    // Rings, list boxes, trees: picks the item at index, then EVENT_COMMIT.
    Result commitIndex(int panel, int ctrl, int index);
    // Selection change without a commit (EVENT_VAL_CHANGED), e.g. a list box.
    Result changeIndex(int panel, int ctrl, int index);
    Result changeValue(int panel, int ctrl, const rt::ui::Value& v);
    // EVENT_LEFT_CLICK / EVENT_LEFT_DOUBLE_CLICK at (x, y) in panel coordinates
    // (event data 1 = y, event data 2 = x).
    Result click(int panel, int ctrl, int x = 0, int y = 0);
    Result doubleClick(int panel, int ctrl, int x = 0, int y = 0);
    // A click on the label of tree item `index`.
    Result clickTreeItem(int panel, int ctrl, int index);
    // EVENT_KEYPRESS: a character or VAL_ENTER_VKEY or an arrow key (up and
    // down move a list's or table's active item, left and right a table's
    // active column, unless swallowed); result.swallowed when the callback
    // returned 1.
    // ctrl 0: a key on the panel itself, to its panel callback.
    Result key(int panel, int ctrl, int key);
    // A click on the panel itself (EVENT_LEFT_CLICK to the panel callback).
    Result clickPanel(int panel, int x = 0, int y = 0);
    Result closeBox(int panel);
    Result resizePanel(int panel, int width, int height);
    // fromToolbar: a toolbar button bound to the item (works while the menu bar is hidden).
    Result chooseMenu(int menuBar, int item, bool fromToolbar = false);
    // Chooses the menu item on the menu bar shown on `panel`.
    Result chooseMenuOn(int panel, int item);
    Result chooseCtxMenu(int panel, int ctrl, int itemId);
    // Moves a graph cursor (it becomes the active cursor) and commits.
    Result moveCursor(int panel, int ctrl, int cursor, double x, double y);
    Result activate(int panel);

    // ---- time --------------------------------------------------------------
    // Runs the loop for `seconds` (needs a FakeClock to take no real time).
    void advance(double seconds);

    // ---- answers for waits inside callbacks -------------------------------------
    // Runs step at the next point where the loop would block and ready() holds
    // (while readable fds keep the loop from ever blocking: within a second).
    void then(std::function<void()> step, std::function<bool()> ready = nullptr);
    // When a popup is up: commits ctrl of the top popup (with a value when given).
    void answerPopup(int ctrl);
    void answerPopup(int ctrl, const rt::ui::Value& value);
    // When the top popup is panel `resourceId` of the resource (e.g. 7, PnlError):
    // commits its control ctrl. Use it when popups stack.
    void answerPanel(int resourceId, int ctrl);
    // As answerPopup, but first runs prepare(popupHandle) (e.g. tick a check box).
    void answerPopupWith(std::function<void(int popup)> prepare, int ctrl);
    size_t pendingSteps() const { return steps_.size(); }
    // Called as each popup event happens (one watcher; nullptr: none).
    void watchPopups(std::function<void(const PopupEvent&)> watcher) { watcher_ = std::move(watcher); }
    // When the loop would block with a popup up and no queued step can run:
    // answer(top popup) runs; it returns true when it answered (it committed
    // a control of the popup), false to leave the wait as it is.
    void answerUnanswered(std::function<bool(int popup)> answer) { standing_ = std::move(answer); }

    void answerMessage();                       // the next MessagePopup is confirmed
    void pickFile(const std::string& path);     // the next FileSelectPopup picks this path
    void cancelFile();                          // the next FileSelectPopup is cancelled
    const std::vector<ShownMessage>& messages() const { return messages_; }
    const std::vector<FileDialogCall>& fileDialogs() const { return fileCalls_; }
    int unexpectedDialogs() const { return unexpected_; }

    // ---- reading back --------------------------------------------------------
    int intVal(int panel, int ctrl) const;
    double doubleVal(int panel, int ctrl) const;
    std::string text(int panel, int ctrl) const;        // GetCtrlVal as text (string controls)
    std::string shown(int panel, int ctrl) const;       // what the view would show
    int intAttr(int panel, int ctrl, int attr) const;
    double doubleAttr(int panel, int ctrl, int attr) const;
    std::string textAttr(int panel, int ctrl, int attr) const;
    std::string title(int panel) const;
    bool visible(int panel) const;                      // false for a discarded panel
    bool ctrlVisible(int panel, int ctrl) const;
    bool ctrlDimmed(int panel, int ctrl) const;
    bool exists(int panel) const;
    std::vector<std::pair<std::string, rt::ui::Value>> items(int panel, int ctrl) const;
    std::vector<std::string> itemLabels(int panel, int ctrl) const;
    const std::vector<rt::ui::Plot>& plots(int panel, int ctrl) const;
    std::string cell(int panel, int ctrl, int col, int row) const;
    int topPopup() const;
    std::vector<int> popups() const;
    bool menuChecked(int menuBar, int item) const;
    bool menuDimmed(int menuBar, int item) const;
    int menuBarOn(int panel) const;
    const std::vector<rt::ui::PrintRequest>& printRequests() const;
    // Control calls the program made on a panel after it was discarded, since
    // the driver was made (rt::ui::controlCallsOnDiscarded): a window that
    // writes to itself after the user closed it.
    int callsOnDiscarded() const;

    // ---- settings --------------------------------------------------------------
    // Idle time (clock seconds) after which a wait counts as stuck.
    double maxIdle = 3600.0;

    // rt::ui::Dialogs
    void message(const std::string& title, const std::string& text) override;
    int selectFile(const rt::ui::FileRequest& req, std::string& path) override;
    // rt::ui::View: watches the popups only.
    void changed(rt::ui::Change what, int panel, int ctrl) override;

private:
    struct Step { std::function<void()> run; std::function<bool()> ready; };
    Result send(rt::ui::Input in);
    void syncPopups();
    bool idle(double waitSeconds);

    std::deque<Step> steps_;
    std::deque<std::pair<bool, std::string>> fileAnswers_;
    int messageAnswers_ = 0;
    std::vector<ShownMessage> messages_;
    std::vector<FileDialogCall> fileCalls_;
    int unexpected_ = 0;
    double idleSince_ = -1.0;
    std::function<void(const PopupEvent&)> watcher_;
    std::function<bool(int)> standing_;
    std::vector<std::pair<int, int>> shownPopups_;  // (handle, resource id), bottom first
};

// Every callback name the panels and menu bars of a resource file bind, with
// the form it needs, that is not registered in that form. Empty when all
// resolve. Loads nothing into the model.
struct Unbound { std::string where; std::string name; rt::CallbackForm form; };
std::vector<Unbound> unboundCallbacks(const std::string& uirFile = "MainPan.uir");
// Every callback name the resource binds, with its form.
std::vector<std::pair<std::string, rt::CallbackForm>> boundCallbackNames(const std::string& uirFile = "MainPan.uir");
// Registers a do-nothing callback under each name that is not yet registered
// in its form; returns the names it stubbed, so a test can show which
// callbacks are still missing.
std::vector<std::string> registerStubs(const std::vector<std::pair<std::string, rt::CallbackForm>>& names);
// Reads binding lists ("<form> <name>" per line, '#' comments) from every
// *.txt file of a folder. Malformed lines are returned in `errors`.
std::vector<std::pair<std::string, rt::CallbackForm>> readBindingLists(const std::string& folder,
                                                                        std::vector<std::string>* errors = nullptr);

// Checks that panel `resourceId` of the resource has these controls with
// these kinds (and at least minItems items); returns one line per problem.
struct ExpectedCtrl { int id; rt::ui::Kind kind; int minItems = 0; };
std::vector<std::string> checkControls(int resourceId, const std::vector<ExpectedCtrl>& expected,
                                       const std::string& uirFile = "MainPan.uir");

}  // namespace rt::test
