// The headless test driver.

#include "runtime/ui/testdriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>

#include <nlohmann/json.hpp>

#include "runtime/clock.h"
#include "runtime/ui/internal.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/text.h"

namespace rt::test {

using rt::ui::Input;
using rt::ui::Value;
using rt::ui::fromUtf8;
using rt::ui::toUtf8;

namespace {
// The driver types and reads UTF-8, as the view does; the model holds Windows-1252.
Value typed(const Value& v) {
    // Strings alone need converting; numbers pass through unchanged. read() below is the opposite
    // direction.
    if (auto s = std::get_if<std::string>(&v)) return Value(fromUtf8(*s));
    return v;
}
Value read(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return Value(toUtf8(*s));
    return v;
}
}  // namespace

Driver::Driver() {
    // The reset comes first, so no popup of an earlier test is left in the model while
    // shownPopups_ starts out empty.
    rt::ui::resetAll();
    rt::ui::setDialogs(this);
    rt::ui::setView(this);
    // The hook is the driver's way into a waiting loop: queued steps, standing answers and the
    // stuck checks all run from idle(). It captures this, so the destructor has to take it out
    // again.
    rt::setIdleHook([this](double w) { return idle(w); });
}

Driver::~Driver() {
    // Leftovers are printed and not thrown, since an exception leaving a destructor would end the
    // program, above all while Stuck is already on its way up.
    if (!steps_.empty())
        std::fprintf(stderr, "test driver: %zu queued step(s) never ran\n", steps_.size());
    if (unexpected_)
        std::fprintf(stderr, "test driver: %d dialog(s) came unasked and were answered by default\n", unexpected_);
    // The hook goes before the reset and before the members die, so that no loop can call into a
    // half-destroyed driver.
    rt::setIdleHook(nullptr);
    rt::ui::resetAll();
}

Result Driver::send(Input in) {
    in.result = std::make_shared<rt::ui::InputResult>();
    // The input is moved away below, so a second reference to the shared result is kept here to
    // read the outcome from.
    auto res = in.result;
    rt::ui::postInput(std::move(in));
    // Inside a running loop the input stays queued, and the flags are copied below before the loop
    // has dispatched it. A result obtained in a callback or a scripted step therefore does not
    // tell what became of the input.
    if (!rt::loopRunning()) rt::dispatchPending();
    Result r;
    r.dispatched = res->dispatched;
    r.blocked = res->blocked;
    r.swallowed = res->swallowed;
    return r;
}

// Called when the loop is about to wait for waitSeconds, infinity meaning that nothing is due to
// wake it. Returns true when it acted, so the loop should look for work again, and false to let
// the wait go ahead. The order matters: the front step has first claim, then the standing answer,
// and the stuck checks come last.
bool Driver::idle(double waitSeconds) {
    // With a real view installed the driver is not told of changes: a popup
    // that waits for its answer is seen here.
    syncPopups();
    if (!steps_.empty()) {
        // The queue is strict: just the front step is considered, and a later one waits even if
        // its own condition already holds.
        Step& s = steps_.front();
        if (!s.ready || s.ready()) {
            // The step leaves the queue before it runs. Its action may open a popup and start
            // another wait, which enters this function again; a step still at the front would then
            // run twice. The move also matters because s refers to an element that pop_front
            // destroys.
            auto run = std::move(s.run);
            steps_.pop_front();
            idleSince_ = -1.0;
            run();
            return true;
        }
    } else {
        idleSince_ = -1.0;
    }
    // Reached when no step is queued or the front one is not ready. A false return from the
    // callback leaves the popup unanswered and falls through to the stuck checks.
    if (standing_) {
        const int top = rt::ui::topPopup();
        if (top > 0 && standing_(top)) {
            idleSince_ = -1.0;
            return true;
        }
    }
    // With an endless wait no timer can make the step's condition true later, so waiting on would
    // hang the test. The two messages tell a forgotten answer from one whose condition is not met.
    if (std::isinf(waitSeconds))
        throw Stuck(steps_.empty() ? "the user interface waits for input and no step is queued"
                                   : "the user interface waits for input and the next step cannot run");
    if (!steps_.empty()) {
        // The first fruitless pass notes the time and later passes measure from it; a negative
        // idleSince_ means not started. With maxIdle at 3600 and a start at 10, the throw comes
        // once the clock is past 3610. Running a step or a standing answer starts the count
        // afresh.
        double now = rt::clock().monotonic();
        if (idleSince_ < 0) idleSince_ = now;
        else if (now - idleSince_ > maxIdle)
            throw Stuck("a queued step could not run within the idle limit");
    }
    return false;
}

// Compares the popups last reported with the present stack and tells the watcher the difference,
// removals first. It runs both on model changes and from idle(); a call that finds no difference
// reports nothing, so the two sources do not double events.
void Driver::syncPopups() {
    const std::vector<int> now = rt::ui::popupStack();
    for (size_t i = 0; i < shownPopups_.size();) {
        // The pair is copied, not referenced, because the event below is built after the entry has
        // been erased.
        const auto [h, id] = shownPopups_[i];
        if (std::find(now.begin(), now.end(), h) != now.end()) {
            ++i;
            continue;
        }
        // The list is updated before the watcher is called, so a watcher that leads back into this
        // function does not get the same removal twice. The index stays where it is, as the next
        // entry has moved into this place.
        shownPopups_.erase(shownPopups_.begin() + static_cast<std::ptrdiff_t>(i));
        if (watcher_) watcher_({PopupEvent::Removed, h, id, 0, Value(0), -1});
    }
    for (int h : now) {
        const bool known = std::any_of(shownPopups_.begin(), shownPopups_.end(),
                                       [h](const std::pair<int, int>& p) { return p.first == h; });
        if (known) continue;
        const rt::ui::Panel* p = rt::ui::panel(h);
        // The resource id is stored with the handle now, because the panel may no longer exist
        // when its removal is reported.
        const int id = p ? p->resourceId : 0;
        shownPopups_.emplace_back(h, id);
        if (watcher_) watcher_({PopupEvent::Shown, h, id, 0, Value(0), -1});
    }
}

void Driver::changed(rt::ui::Change what, int panel, int ctrl) {
    using rt::ui::Change;
    // A discarded panel can have been a popup, so both kinds of change lead to a fresh comparison
    // of the stack.
    if (what == Change::Popups || what == Change::PanelDiscarded) {
        syncPopups();
        return;
    }
    if (what != Change::ControlValue || !watcher_) return;
    // Value changes count just for panels already reported as shown; those on ordinary panels fall
    // out of the loop without an event.
    for (const auto& [h, id] : shownPopups_) {
        if (h != panel) continue;
        const rt::ui::Control* c = rt::ui::control(panel, ctrl);
        if (c) watcher_({PopupEvent::Changed, h, id, ctrl, c->value, c->index});
        // Leaving at once also avoids stepping on through shownPopups_ after the watcher ran,
        // which may have changed it.
        return;
    }
}

// ---- acting ----------------------------------------------------------------------------

static Input ctrlInput(Input::Type t, int panel, int ctrl) {
    // The common start of the control actions. Fields that a caller leaves alone keep their
    // defaults, so the plain commit sends neither a value nor an index.
    Input in;
    in.type = t;
    in.panel = panel;
    in.ctrl = ctrl;
    return in;
}

Result Driver::commit(int panel, int ctrl) { return send(ctrlInput(Input::Commit, panel, ctrl)); }
Result Driver::commit(int panel, int ctrl, int value) {
    auto in = ctrlInput(Input::Commit, panel, ctrl);
    in.value = Value(value);
    return send(std::move(in));
}
Result Driver::commit(int panel, int ctrl, double value) {
    auto in = ctrlInput(Input::Commit, panel, ctrl);
    in.value = Value(value);
    return send(std::move(in));
}
Result Driver::commit(int panel, int ctrl, const std::string& text) {
    auto in = ctrlInput(Input::Commit, panel, ctrl);
    // Text is converted here at the edge, so the model receives the same bytes as if the program
    // had set them.
    in.value = Value(fromUtf8(text));
    return send(std::move(in));
}
Result Driver::commitIndex(int panel, int ctrl, int index) {
    auto in = ctrlInput(Input::Commit, panel, ctrl);
    in.index = index;
    return send(std::move(in));
}
Result Driver::changeIndex(int panel, int ctrl, int index) {
    auto in = ctrlInput(Input::ValueChanged, panel, ctrl);
    in.index = index;
    return send(std::move(in));
}
Result Driver::changeValue(int panel, int ctrl, const Value& v) {
    auto in = ctrlInput(Input::ValueChanged, panel, ctrl);
    // The Value may hold text or a number, so typed() decides whether there is anything to
    // convert.
    in.value = typed(v);
    return send(std::move(in));
}
Result Driver::click(int panel, int ctrl, int x, int y) {
    auto in = ctrlInput(Input::Click, panel, ctrl);
    in.data1 = y;
    in.data2 = x;
    return send(std::move(in));
}
Result Driver::doubleClick(int panel, int ctrl, int x, int y) {
    auto in = ctrlInput(Input::DoubleClick, panel, ctrl);
    in.data1 = y;
    in.data2 = x;
    return send(std::move(in));
}
Result Driver::clickTreeItem(int panel, int ctrl, int index) {
    const rt::ui::Control* c = rt::ui::control(panel, ctrl);
    // A missing control or item is reported as blocked without posting anything, in line with a
    // handle that is gone.
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return Result{false, true, false};
    const auto& it = c->items[static_cast<std::size_t>(index)];
    // Scrolled into view first, as a user would.
    const int rows = std::max(1, c->height / rt::ui::kTreeRowHeight);
    // With 4 visible rows starting at item 2, items 2 to 5 need no scrolling and item 6 does.
    if (index < c->firstVisible || index >= c->firstVisible + rows) rt::ui::scrollTree(panel, ctrl, index);
    // The label begins after the item's own indent, one more indent and the image; the 4 extra
    // puts the click inside the text instead of on its edge.
    int x = c->left + it.level * rt::ui::kTreeIndent + rt::ui::kTreeIndent + rt::ui::kTreeImageWidth + 4;
    // firstVisible is read again after the possible scroll, since c points at the live control. If
    // a row were 20 high, item 5 with item 3 on top would be clicked at c->top + 50, the middle of
    // its row.
    int y = c->top + (index - c->firstVisible) * rt::ui::kTreeRowHeight + rt::ui::kTreeRowHeight / 2;
    return click(panel, ctrl, x, y);
}
Result Driver::key(int panel, int ctrl, int k) {
    auto in = ctrlInput(Input::Key, panel, ctrl);
    in.data1 = k;
    return send(std::move(in));
}
Result Driver::clickPanel(int panel, int x, int y) {
    Input in;
    in.type = Input::PanelClick;
    in.panel = panel;
    in.data1 = y;
    in.data2 = x;
    return send(std::move(in));
}
Result Driver::closeBox(int panel) {
    Input in;
    in.type = Input::Close;
    in.panel = panel;
    return send(std::move(in));
}
Result Driver::resizePanel(int panel, int width, int height) {
    Input in;
    in.type = Input::PanelSize;
    in.panel = panel;
    // Here the horizontal measure goes first, whereas the click inputs put y in data1 and x in
    // data2.
    in.data1 = width;
    in.data2 = height;
    return send(std::move(in));
}
Result Driver::chooseMenu(int menuBar, int item, bool fromToolbar) {
    Input in;
    in.type = Input::Menu;
    in.fromToolbar = fromToolbar;
    in.menuBar = menuBar;
    in.item = item;
    return send(std::move(in));
}
// If the panel is gone, menuBarOn gives 0 and the choice is sent for menu bar 0.
Result Driver::chooseMenuOn(int panel, int item) { return chooseMenu(menuBarOn(panel), item); }
Result Driver::chooseCtxMenu(int panel, int ctrl, int itemId) {
    auto in = ctrlInput(Input::CtxMenu, panel, ctrl);
    in.item = itemId;
    return send(std::move(in));
}
Result Driver::moveCursor(int panel, int ctrl, int cursor, double x, double y) {
    const rt::ui::Control* c = rt::ui::control(panel, ctrl);
    // The cursor is moved by direct calls below and not by posted input, so the conditions that
    // would shut a user out have to be tested here. Without this a test could move cursors behind
    // a popup.
    if (!c || !rt::ui::acceptsInput(panel) || c->dimmed) return Result{false, true, false};
    // Position and active cursor are set before the commit, so the graph's callback already finds
    // the new values when it reads them.
    SetGraphCursor(panel, ctrl, cursor, x, y);
    SetActiveGraphCursor(panel, ctrl, cursor);
    return commit(panel, ctrl);
}
Result Driver::activate(int panel) {
    Input in;
    in.type = Input::Activate;
    in.panel = panel;
    return send(std::move(in));
}

void Driver::advance(double seconds) { rt::runFor(seconds); }

// ---- scripted answers -----------------------------------------------------------------

void Driver::then(std::function<void()> step, std::function<bool()> ready) {
    // A step without a condition counts as ready and runs at the first idle point at which it is
    // in front.
    steps_.push_back(Step{std::move(step), std::move(ready)});
}

void Driver::answerPopup(int ctrl) {
    // The popup is looked up when the step runs, because at queueing time it usually has not been
    // opened and has no handle yet.
    then([this, ctrl] { commit(rt::ui::topPopup(), ctrl); }, [] { return rt::ui::topPopup() != 0; });
}

void Driver::answerPopup(int ctrl, const Value& value) {
    then(
        [ctrl, value] {
            // The value may be text or a number, so the input is built by hand with typed()
            // instead of choosing a commit overload. It is just posted: the step runs from a
            // waiting loop, which dispatches it next.
            Input in;
            in.type = Input::Commit;
            in.panel = rt::ui::topPopup();
            in.ctrl = ctrl;
            in.value = typed(value);
            rt::ui::postInput(std::move(in));
        },
        [] { return rt::ui::topPopup() != 0; });
}

void Driver::answerPanel(int resourceId, int ctrl) {
    auto top = [resourceId] {
        // Only the top popup is compared. While another one lies above the wanted panel, this step
        // waits and holds back the steps behind it.
        const rt::ui::Panel* p = rt::ui::panel(rt::ui::topPopup());
        return p && p->resourceId == resourceId;
    };
    then([this, ctrl] { commit(rt::ui::topPopup(), ctrl); }, top);
}

void Driver::answerPopupWith(std::function<void(int)> prepare, int ctrl) {
    then(
        [this, prepare, ctrl] {
            // The handle is taken once, so prepare and the commit address the same popup even if
            // prepare changes the stack.
            int p = rt::ui::topPopup();
            prepare(p);
            commit(p, ctrl);
        },
        [] { return rt::ui::topPopup() != 0; });
}

// A message box has a single way out, so a count is enough; file dialogs need a queue, as each
// answer carries a path.
void Driver::answerMessage() { ++messageAnswers_; }
// The flag tells a pick from a cancel, so cancelFile need not rely on the path being empty.
void Driver::pickFile(const std::string& path) { fileAnswers_.emplace_back(true, path); }
void Driver::cancelFile() { fileAnswers_.emplace_back(false, std::string()); }

void Driver::message(const std::string& title, const std::string& text) {
    // The message is recorded whether or not an answer was queued, so tests can also look at the
    // unexpected ones.
    messages_.push_back({toUtf8(title), toUtf8(text)});
    if (messageAnswers_ > 0) --messageAnswers_;
    else ++unexpected_;
}

int Driver::selectFile(const rt::ui::FileRequest& request, std::string& path) {
    // The request is const and its title is in the model's encoding, so a converted copy is what
    // gets recorded.
    rt::ui::FileRequest req = request;
    req.title = toUtf8(req.title);
    // Without a queued answer the dialog counts as unexpected and is cancelled; path is left
    // untouched.
    if (fileAnswers_.empty()) {
        ++unexpected_;
        fileCalls_.push_back({req, false, ""});
        return VAL_NO_FILE_SELECTED;
    }
    // The answer is copied out before pop_front destroys it.
    auto [pick, p] = fileAnswers_.front();
    fileAnswers_.pop_front();
    // A scripted cancel is recorded as answered with an empty path, which sets it apart from the
    // unexpected call above.
    fileCalls_.push_back({req, true, pick ? p : ""});
    if (!pick) return VAL_NO_FILE_SELECTED;
    path = p;
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined is taken as not existing
    // and reported as a new file.
    return std::filesystem::exists(p, ec) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
}

// ---- reading back ----------------------------------------------------------------------------

namespace {
// The driver reads the model through the program's calls; a read of a
// discarded panel is the test's, not a call of the program.
struct NotTheProgram {
    // The count is saved when the guard is made and put back when it goes out of scope. Each
    // reader must therefore declare it before its first call into the model, and whatever that
    // call adds is undone.
    int count = rt::ui::internal::st().callsOnDiscarded;
    ~NotTheProgram() { rt::ui::internal::st().callsOnDiscarded = count; }
};
}  // namespace

int Driver::intVal(int panel, int ctrl) const {
    const NotTheProgram reading;
    // The return code is not looked at; v starts at 0 so that a read which fails without writing
    // gives 0. The other readers start from 0 or empty text for the same reason.
    int v = 0;
    GetCtrlVal(panel, ctrl, &v);
    return v;
}
double Driver::doubleVal(int panel, int ctrl) const {
    const NotTheProgram reading;
    double v = 0;
    GetCtrlVal(panel, ctrl, &v);
    return v;
}
std::string Driver::text(int panel, int ctrl) const {
    const NotTheProgram reading;
    std::string s;
    GetCtrlVal(panel, ctrl, s);
    return toUtf8(s);
}
std::string Driver::shown(int panel, int ctrl) const { return toUtf8(rt::ui::displayText(panel, ctrl)); }
int Driver::intAttr(int panel, int ctrl, int attr) const {
    const NotTheProgram reading;
    int v = 0;
    GetCtrlAttribute(panel, ctrl, attr, &v);
    return v;
}
double Driver::doubleAttr(int panel, int ctrl, int attr) const {
    const NotTheProgram reading;
    double v = 0;
    GetCtrlAttribute(panel, ctrl, attr, &v);
    return v;
}
std::string Driver::textAttr(int panel, int ctrl, int attr) const {
    const NotTheProgram reading;
    std::string s;
    GetCtrlAttribute(panel, ctrl, attr, s);
    return toUtf8(s);
}
std::string Driver::title(int panel) const {
    // The panel is looked up afresh on each call, so a handle that has been discarded gives an
    // empty title here and false in the checks below.
    auto p = rt::ui::panel(panel);
    return p ? toUtf8(p->title) : "";
}
bool Driver::visible(int panel) const {
    auto p = rt::ui::panel(panel);
    return p && p->visible;
}
bool Driver::ctrlVisible(int panel, int ctrl) const {
    auto c = rt::ui::control(panel, ctrl);
    return c && c->visible;
}
bool Driver::ctrlDimmed(int panel, int ctrl) const {
    auto c = rt::ui::control(panel, ctrl);
    return c && c->dimmed;
}
bool Driver::exists(int panel) const { return rt::ui::panel(panel) != nullptr; }
std::vector<std::pair<std::string, Value>> Driver::items(int panel, int ctrl) const {
    std::vector<std::pair<std::string, Value>> v;
    if (auto c = rt::ui::control(panel, ctrl))
        for (auto& it : c->items) v.emplace_back(toUtf8(it.label), read(it.itemValue()));
    return v;
}
std::vector<std::string> Driver::itemLabels(int panel, int ctrl) const {
    std::vector<std::string> v;
    if (auto c = rt::ui::control(panel, ctrl))
        for (auto& it : c->items) v.push_back(toUtf8(it.label));
    return v;
}
const std::vector<rt::ui::Plot>& Driver::plots(int panel, int ctrl) const {
    // The function returns a reference, so a missing control needs an empty vector that outlives
    // the call. For an existing control the reference is to its live plots and must not be kept
    // past the control.
    static const std::vector<rt::ui::Plot> none;
    auto c = rt::ui::control(panel, ctrl);
    return c ? c->plots : none;
}
std::string Driver::cell(int panel, int ctrl, int col, int row) const {
    const NotTheProgram reading;
    Value v;
    // Point takes the column first, as do this function's arguments. Any error, such as row 0 or a
    // control that is no table, gives empty text, which looks the same as an empty cell.
    if (rt::ui::detail::getTableCellAttr(panel, ctrl, Point{col, row}, ATTR_CTRL_VAL, v) < 0) return "";
    return toUtf8(rt::ui::internal::valueText(v));
}
int Driver::topPopup() const { return rt::ui::topPopup(); }
std::vector<int> Driver::popups() const { return rt::ui::popupStack(); }
bool Driver::menuChecked(int menuBar, int item) const {
    // A menu bar that cannot be read leaves v at 0 and so counts as not checked.
    int v = 0;
    GetMenuBarAttribute(menuBar, item, ATTR_CHECKED, &v);
    return v != 0;
}
bool Driver::menuDimmed(int menuBar, int item) const {
    int v = 0;
    GetMenuBarAttribute(menuBar, item, ATTR_DIMMED, &v);
    return v != 0;
}
int Driver::menuBarOn(int panel) const {
    auto p = rt::ui::panel(panel);
    return p ? p->menuBar : 0;
}
const std::vector<rt::ui::PrintRequest>& Driver::printRequests() const { return rt::ui::printRequests(); }
int Driver::callsOnDiscarded() const { return rt::ui::controlCallsOnDiscarded(); }

// ---- callback names of a resource ------------------------------------------------------------

std::vector<std::pair<std::string, rt::CallbackForm>> boundCallbackNames(const std::string& uirFile) {
    std::vector<std::pair<std::string, rt::CallbackForm>> out;
    // The key is the name together with its form: a name bound by two buttons is listed once, but
    // one bound by a button and a menu item is listed twice, as each form needs its own
    // registration.
    std::set<std::pair<std::string, int>> seen;
    auto add = [&](const std::string& n, rt::CallbackForm f) {
        // insert(...).second is true the first time a pair is met, so out keeps the order of the
        // resource while seen just filters.
        if (!n.empty() && seen.insert({n, static_cast<int>(f)}).second) out.emplace_back(n, f);
    };
    auto idx = rt::readResourceIndex(rt::resourcePath(uirFile));
    // An unreadable file gives the same empty list as one without bindings; unboundCallbacks is
    // the function that reports the difference.
    if (!idx) return out;
    for (auto& e : idx->panels) {
        // The panel is built into a local pointer and freed at the end of the round; only its
        // callback names are taken.
        std::unique_ptr<rt::ui::Panel> p;
        // A panel that cannot be built is passed over, so the names of the remaining ones are
        // still collected.
        if (rt::ui::internal::buildPanel(rt::resourcePath(uirFile), e.id, "", p) < 0) continue;
        add(p->callbackName, rt::CallbackForm::Panel);
        for (auto& c : p->controls) add(c->callbackName, rt::CallbackForm::Control);
    }
    for (auto& e : idx->menuBars) {
        std::unique_ptr<rt::ui::MenuBar> m;
        if (rt::ui::internal::buildMenuBar(rt::resourcePath(uirFile), e.id, "", m) < 0) continue;
        for (auto& it : m->items) add(it.callbackName, rt::CallbackForm::Menu);
    }
    return out;
}

std::vector<Unbound> unboundCallbacks(const std::string& uirFile) {
    std::vector<Unbound> out;
    auto idx = rt::readResourceIndex(rt::resourcePath(uirFile));
    if (!idx) {
        // Load failures are returned as entries too, with the reason in parentheses where the name
        // would be. A caller that just tests for an empty list thus notices them. The form has no
        // meaning in this entry.
        out.push_back({uirFile, "(resource file unreadable: " + rt::lastResourceError() + ")", rt::CallbackForm::Panel});
        return out;
    }
    for (auto& e : idx->panels) {
        std::unique_ptr<rt::ui::Panel> p;
        if (rt::ui::internal::buildPanel(rt::resourcePath(uirFile), e.id, "", p) < 0) {
            // The error text is read at once, before the next build can replace it.
            out.push_back({e.name, "(panel cannot be loaded: " + rt::lastResourceError() + ")", rt::CallbackForm::Panel});
            continue;
        }
        // The lookup includes the form: a name registered as a menu callback does not satisfy a
        // panel. Unlike boundCallbackNames, repeats are kept, so each place that uses a missing
        // name is listed.
        if (!p->callbackName.empty() && !rt::isRegistered(p->callbackName, rt::CallbackForm::Panel))
            out.push_back({e.name, p->callbackName, rt::CallbackForm::Panel});
        for (auto& c : p->controls)
            if (!c->callbackName.empty() && !rt::isRegistered(c->callbackName, rt::CallbackForm::Control))
                out.push_back({e.name + " control " + std::to_string(c->id), c->callbackName, rt::CallbackForm::Control});
    }
    for (auto& e : idx->menuBars) {
        std::unique_ptr<rt::ui::MenuBar> m;
        if (rt::ui::internal::buildMenuBar(rt::resourcePath(uirFile), e.id, "", m) < 0) {
            out.push_back({e.name, "(menu bar cannot be loaded: " + rt::lastResourceError() + ")", rt::CallbackForm::Menu});
            continue;
        }
        for (auto& it : m->items)
            if (!it.callbackName.empty() && !rt::isRegistered(it.callbackName, rt::CallbackForm::Menu))
                out.push_back({e.name + " item " + std::to_string(it.id), it.callbackName, rt::CallbackForm::Menu});
    }
    return out;
}

namespace {
// Returning 0 means the stub does not swallow the event, since swallowing takes a 1.
int stubCtrl(int, int, int, void*, int, int) { return 0; }
int stubPanel(int, int, void*, int, int) { return 0; }
void stubMenu(int, int, void*, int) {}
}  // namespace

std::vector<std::string> registerStubs(const std::vector<std::pair<std::string, rt::CallbackForm>>& names) {
    std::vector<std::string> stubbed;
    for (auto& [name, form] : names) {
        // Callbacks that are already there stay in place. Since the test is repeated for each
        // entry, a name that occurs twice in the same form is stubbed and returned once.
        if (rt::isRegistered(name, form)) continue;
        // registerCallback is given no form; the signature of the stub passed to it tells which
        // one is meant, so each form needs its own stub.
        switch (form) {
        case rt::CallbackForm::Control: rt::registerCallback(name, stubCtrl); break;
        case rt::CallbackForm::Panel: rt::registerCallback(name, stubPanel); break;
        case rt::CallbackForm::Menu: rt::registerCallback(name, stubMenu); break;
        }
        stubbed.push_back(name);
    }
    return stubbed;
}

std::vector<std::pair<std::string, rt::CallbackForm>> readBindingLists(const std::string& folder,
                                                                        std::vector<std::string>* errors) {
    std::vector<std::pair<std::string, rt::CallbackForm>> out;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code form, a folder that cannot be opened gives an empty walk. The result is
    // then an empty list, with nothing added to errors.
    for (auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // A directory is walked in no fixed order; sorting makes the results and the error lines come
    // out the same on each run.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::ifstream in(f);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            // The comment is cut before parsing, so it can follow a binding on the same line; an
            // error entry shows the line without it.
            if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
            std::istringstream ls(line);
            std::string form, name, extra;
            // Blank lines and lines that held just a comment have no first word and are skipped
            // without an error.
            if (!(ls >> form)) continue;
            // extra exists to catch a third word. "menu Quit" passes, while "menu" leaves name
            // empty and "menu Quit now" fills extra, and both are refused.
            ls >> name >> extra;
            rt::CallbackForm fm;
            bool ok = !name.empty() && extra.empty();
            if (form == "control") fm = rt::CallbackForm::Control;
            else if (form == "panel") fm = rt::CallbackForm::Panel;
            else if (form == "menu") fm = rt::CallbackForm::Menu;
            else ok = false;
            // fm has no value if the form was unknown, so the loop must go on to the next line
            // before fm is used below.
            if (!ok) {
                // n counts from 1 and includes the skipped lines, so it matches the line number an
                // editor shows.
                if (errors) errors->push_back(f.filename().string() + ":" + std::to_string(n) + ": " + line);
                continue;
            }
            out.emplace_back(name, fm);
        }
    }
    return out;
}

std::vector<std::string> checkControls(int resourceId, const std::vector<ExpectedCtrl>& expected,
                                       const std::string& uirFile) {
    std::vector<std::string> out;
    std::unique_ptr<rt::ui::Panel> p;
    // Without the panel no control can be checked, so the load error is the one line returned.
    if (rt::ui::internal::buildPanel(rt::resourcePath(uirFile), resourceId, "", p) < 0) {
        out.push_back("panel " + std::to_string(resourceId) + ": " + rt::lastResourceError());
        return out;
    }
    for (auto& e : expected) {
        std::string where = "panel " + std::to_string(resourceId) + " control " + std::to_string(e.id);
        const rt::ui::Control* c = p->find(e.id);
        if (!c) {
            out.push_back(where + ": missing");
            continue;
        }
        // Kind and item count are tested independently, so one control can give two lines; a
        // missing control gives just the one above.
        if (c->kind != e.kind)
            out.push_back(where + ": is a " + rt::ui::kindName(c->kind) + ", not a " + rt::ui::kindName(e.kind));
        // The size is cast to int to compare signed with signed; the default minItems of 0 then
        // passes for each control.
        if (static_cast<int>(c->items.size()) < e.minItems)
            out.push_back(where + ": " + std::to_string(c->items.size()) + " items, needs " + std::to_string(e.minItems));
    }
    return out;
}

}  // namespace rt::test
