// The event loop: dispatch of input, deferred calls, timers and fd watches.

#include "runtime/ui/loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "runtime/clock.h"
#include "runtime/ui/internal.h"

namespace rt {

using namespace rt::ui;
using namespace rt::ui::internal;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinRepeat = 0.001;        // a timer left at interval 0 ticks at most every 1 ms
constexpr double kBriefWait = 0.002;        // ProcessSystemEvents' wait for the next event
constexpr double kFakeFdPoll = 0.001;       // real time a fake-clock wait gives watched fds

struct Watch {
    int fd;
    std::function<void()> fn;
    std::function<bool()> buffered;   // may be empty
    bool suspended = false;
    bool holdsInput() const { return !suspended && buffered && buffered(); }
};

struct LoopState {
    PollPump pollPump;
    Pump* pump = nullptr;
    std::map<int, Watch> watches;
    std::vector<int> fds;     // their fds (watchedFds)
    bool fdsStale = false;
    int nextWatch = 1;
    std::function<bool(double)> idleHook;
};

LoopState& ls() {
    static LoopState s;
    return s;
}

struct LoopScope {
    LoopScope() { ++st().loopDepth; }
    ~LoopScope() { --st().loopDepth; }
};

// The fds watched now; made anew only after the watches changed.
const std::vector<int>& watchedFds() {
    auto& s = ls();
    if (s.fdsStale) {
        s.fds.clear();
        for (auto& [id, w] : s.watches)
            if (!w.suspended) s.fds.push_back(w.fd);
        s.fdsStale = false;
    }
    return s.fds;
}

// ---- callbacks ------------------------------------------------------------------

int callCtrl(int panel, int ctrl, int event, int d1, int d2, bool* called) {
    Control* c = liveCtrl(panel, ctrl, nullptr);
    *called = false;
    if (!c) return 0;
    if (!c->callback && !c->callbackName.empty()) c->callback = findCtrlCallback(c->callbackName);
    CtrlCallbackPtr fn = c->callback;
    void* data = c->callbackData;
    if (!fn) return 0;
    *called = true;
    CallbackScope scope;
    return fn(panel, ctrl, event, data, d1, d2);
}

int callPanel(int panel, int event, int d1, int d2) {
    Panel* p = livePanel(panel);
    if (!p) return 0;
    if (!p->callback && !p->callbackName.empty()) p->callback = findPanelCallback(p->callbackName);
    PanelCallbackPtr fn = p->callback;
    void* data = p->callbackData;
    if (!fn) return 0;
    CallbackScope scope;
    return fn(panel, event, data, d1, d2);
}

void deliverCommit(int panel, int ctrl) {
    auto& sinks = st().sinks;
    if (sinks.empty()) return;
    UserEventSink* s = sinks.back();
    if (s->got) return;
    s->got = true;
    s->panel = panel;
    s->ctrl = ctrl;
}

// A table's active cell moved by the keys is its selection, as a click makes it.
void selectActiveCell(Control& c) {
    c.selTop = c.activeRow;
    c.selLeft = c.activeCol;
    c.selHeight = c.selWidth = 1;
}

// Moves the active item of a tree or list by one line (default action of the arrow keys).
void moveActive(int panel, int ctrl, int delta) {
    Control* c = liveCtrl(panel, ctrl, nullptr);
    if (!c) return;
    if (c->kind == Kind::Tree || c->kind == Kind::ListBox || c->kind == Kind::Ring) {
        int n = static_cast<int>(c->items.size());
        if (n == 0) return;
        c->index = std::clamp(c->index + delta, 0, n - 1);
        keepActiveInView(*c);
        notify(Change::ControlValue, panel, ctrl);
    } else if (c->kind == Kind::Table && c->rows() > 0) {
        c->activeRow = std::clamp(c->activeRow + delta, 1, c->rows());
        selectActiveCell(*c);
        notify(Change::ControlAttr, panel, ctrl);
    }
}

// Left and right move a table's active cell along its row.
void moveActiveColumn(int panel, int ctrl, int delta) {
    Control* c = liveCtrl(panel, ctrl, nullptr);
    if (!c || c->kind != Kind::Table || c->cols() <= 0) return;
    c->activeCol = std::clamp(c->activeCol + delta, 1, c->cols());
    selectActiveCell(*c);
    notify(Change::ControlAttr, panel, ctrl);
}

// The user can only reach a panel that is on the screen: it and every parent
// shown. An installed popup is a window of its own, whatever its parent.
bool onScreen(int panel) {
    const auto& pops = st().popups;
    for (int h = panel; h != 0;) {
        Panel* p = livePanel(h);
        if (!p || !p->visible) return false;
        if (std::find(pops.begin(), pops.end(), h) != pops.end()) return true;
        h = p->parent;
    }
    return true;
}

void dispatchInput(Input in);

// Enter or Escape that no callback swallowed: Enter on a command button
// operates it; otherwise the key operates the panel's button for it.
void pressKeyButton(int panel, int ctrl, int key) {
    const Control* c = liveCtrl(panel, ctrl, nullptr);
    int button = c && c->kind == Kind::CommandButton && key == VAL_ENTER_VKEY ? ctrl : keyButton(panel, key);
    if (!button) return;
    Input commit;
    commit.type = Input::Commit;
    commit.panel = panel;
    commit.ctrl = button;
    dispatchInput(std::move(commit));
}

void dispatchInput(Input in) {
    InputResult dummy;
    InputResult& res = in.result ? *in.result : dummy;
    auto block = [&] { res.blocked = true; };

    switch (in.type) {
    case Input::Menu: {
        MenuBar* m = liveMenuBar(in.menuBar);
        if (!m || !acceptsInput(m->panel)) return block();
        Panel* p = livePanel(m->panel);
        if (!p || !onScreen(m->panel) || (!p->menuBarVisible && !in.fromToolbar)) return block();
        MenuItem* it = m->find(in.item);
        if (!it || it->dimmed || it->isMenu || it->separator) return block();
        // A dimmed pull-down menu shuts out its items too.
        for (MenuItem* up = m->find(it->menu); up; up = up->menu ? m->find(up->menu) : nullptr)
            if (up->dimmed) return block();
        if (!it->callback && !it->callbackName.empty()) it->callback = findMenuCallback(it->callbackName);
        MenuCallbackPtr fn = it->callback;
        void* data = it->callbackData;
        int panel = m->panel;
        res.dispatched = true;
        if (fn) {
            CallbackScope scope;
            fn(in.menuBar, in.item, data, panel);
        }
        return;
    }
    case Input::Close: case Input::PanelClick: case Input::PanelSize: case Input::Activate: {
        Panel* p = livePanel(in.panel);
        if (!p || !acceptsInput(in.panel) || !onScreen(in.panel)) return block();
        res.dispatched = true;
        if (in.type == Input::Activate) {
            activateWindow(in.panel);
            return;
        }
        if (in.type == Input::PanelSize) {
            p->width = in.data1;
            p->height = in.data2;
            notify(Change::PanelGeometry, in.panel);
            callPanel(in.panel, EVENT_PANEL_SIZE, 0, 0);
            return;
        }
        if (in.type == Input::Close) {
            if (!p->closeBox) {
                res.dispatched = false;
                return block();
            }
            callPanel(in.panel, EVENT_CLOSE, 0, 0);
            return;
        }
        callPanel(in.panel, EVENT_LEFT_CLICK, in.data1, in.data2);
        return;
    }
    case Input::CtxMenu: {
        Control* c = liveCtrl(in.panel, in.ctrl, nullptr);
        if (!c || !acceptsInput(in.panel) || !onScreen(in.panel) || c->dimmed || !c->visible) return block();
        auto it = std::find_if(c->ctxMenu.begin(), c->ctxMenu.end(), [&](auto& x) { return x.id == in.item; });
        if (it == c->ctxMenu.end() || it->label.empty()) return block();
        CtxMenuCallbackPtr fn = it->callback;
        void* data = it->callbackData;
        res.dispatched = true;
        if (fn) {
            CallbackScope scope;
            fn(in.panel, in.ctrl, in.item, data);
        }
        return;
    }
    case Input::Key:
        if (in.ctrl == 0) {  // a key on the panel itself: to the panel callback
            if (!livePanel(in.panel) || !acceptsInput(in.panel) || !onScreen(in.panel)) return block();
            res.dispatched = true;
            res.swallowed = callPanel(in.panel, EVENT_KEYPRESS, in.data1, in.data2) == 1;
            if (!res.swallowed) pressKeyButton(in.panel, 0, in.data1);
            return;
        }
        break;
    default: break;
    }

    // Control input.
    Control* c = liveCtrl(in.panel, in.ctrl, nullptr);
    Panel* p = livePanel(in.panel);
    if (!c || !p || !acceptsInput(in.panel) || !onScreen(in.panel) || c->dimmed || !c->visible) return block();
    bool valueInput = in.type == Input::Commit || in.type == Input::ValueChanged;
    if (valueInput && c->mode == VAL_INDICATOR) return block();
    if (valueInput) {
        bool changed = false;
        if (in.index) {
            if (setIndex(*c, *in.index) < 0) return block();
            changed = true;
        }
        if (in.value) {
            if (setValue(*c, *in.value) < 0) return block();
            changed = true;
        }
        if (changed) notify(Change::ControlValue, in.panel, in.ctrl);
    }
    int event = EVENT_COMMIT;
    switch (in.type) {
    case Input::Commit: event = EVENT_COMMIT; break;
    case Input::ValueChanged: event = EVENT_VAL_CHANGED; break;
    case Input::Click: event = EVENT_LEFT_CLICK; break;
    case Input::DoubleClick: event = EVENT_LEFT_DOUBLE_CLICK; break;
    case Input::Key: event = EVENT_KEYPRESS; break;
    default: return block();
    }
    p->activeCtrl = in.ctrl;
    res.dispatched = true;
    bool called = false;
    int r = callCtrl(in.panel, in.ctrl, event, in.data1, in.data2, &called);
    res.swallowed = called && r == 1;
    if (res.swallowed) return;
    // Default actions, when the callback let the event through.
    if (in.type == Input::Key) {
        pressKeyButton(in.panel, in.ctrl, in.data1);
        if (in.data1 == VAL_UP_ARROW_VKEY) moveActive(in.panel, in.ctrl, -1);
        if (in.data1 == VAL_DOWN_ARROW_VKEY) moveActive(in.panel, in.ctrl, +1);
        if (in.data1 == VAL_LEFT_ARROW_VKEY) moveActiveColumn(in.panel, in.ctrl, -1);
        if (in.data1 == VAL_RIGHT_ARROW_VKEY) moveActiveColumn(in.panel, in.ctrl, +1);
    } else if (in.type == Input::Click) {
        Control* cc = liveCtrl(in.panel, in.ctrl, nullptr);
        if (cc && (cc->kind == Kind::Tree || cc->kind == Kind::ListBox)) {
            int index = -1, area = 0;
            GetIndexFromPoint(in.panel, in.ctrl, Point{in.data2, in.data1}, &index, &area, nullptr);
            if (index >= 0) {
                cc->index = index;
                keepActiveInView(*cc);
                notify(Change::ControlValue, in.panel, in.ctrl);
            }
        }
    } else if (in.type == Input::Commit) {
        deliverCommit(in.panel, in.ctrl);
    }
}

// ---- timers ----------------------------------------------------------------------

double nextTimerDue() {
    double t = kInf;
    for (auto& [ph, id] : st().timers) {
        Control* c = liveCtrl(ph, id, nullptr);
        if (c && c->enabled && !c->ticking) t = std::min(t, c->due);
    }
    return t;
}

bool fireDueTimer() {
    double now = rt::clock().monotonic();
    int bestP = 0, bestC = 0;
    double best = kInf;
    for (auto& [ph, id] : st().timers) {
        Control* c = liveCtrl(ph, id, nullptr);
        if (c && c->enabled && !c->ticking && c->due <= now && c->due < best) {
            best = c->due;
            bestP = ph;
            bestC = id;
        }
    }
    if (!bestP) return false;
    Control* c = liveCtrl(bestP, bestC, nullptr);
    c->ticking = true;
    c->due = now + std::max(c->interval, kMinRepeat);
    struct Clear {
        int p, id;
        ~Clear() {
            if (Control* x = liveCtrl(p, id, nullptr)) x->ticking = false;
        }
    } clear{bestP, bestC};
    bool called = false;
    callCtrl(bestP, bestC, EVENT_TIMER_TICK, 0, 0, &called);
    return true;
}

// ---- fds ---------------------------------------------------------------------------

bool anyInputHeld() {
    for (auto& [id, w] : ls().watches)
        if (w.holdsInput()) return true;
    return false;
}

// Calls the watchers of readable fds. seen: the fds the pump has just seen
// readable (nullptr: poll them here).
bool dispatchFds(const std::vector<int>* seen) {
    auto& w = ls().watches;
    if (w.empty()) return false;
    std::vector<int> ids;
    if (seen) {
        for (auto& [id, x] : w)
            if (x.holdsInput() || (!x.suspended && std::find(seen->begin(), seen->end(), x.fd) != seen->end()))
                ids.push_back(id);
    } else {
        std::vector<pollfd> pfds;
        std::vector<int> all;
        for (auto& [id, x] : w) {
            if (x.suspended) continue;
            pfds.push_back(pollfd{x.fd, POLLIN, 0});
            all.push_back(id);
        }
        if (pfds.empty()) return false;
        if (::poll(pfds.data(), pfds.size(), 0) < 0) return false;
        for (std::size_t i = 0; i < pfds.size(); ++i) {
            auto it = w.find(all[i]);
            if (pfds[i].revents & POLLNVAL) {
                w.erase(it);  // a closed fd would make the loop spin
                ls().fdsStale = true;
                pump().release(pfds[i].fd);
                continue;
            }
            if ((pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) || it->second.holdsInput()) ids.push_back(all[i]);
        }
    }
    bool any = false;
    for (int id : ids) {
        auto it = w.find(id);
        if (it == w.end() || it->second.suspended) continue;  // unwatched or suspended by an earlier callback
        auto fn = it->second.fn;  // the callback may unwatch itself
        any = true;
        CallbackScope scope;
        fn();
    }
    return any;
}

// ---- the loop ------------------------------------------------------------------------

// Reply waits (ProcessSystemEventsUntil) on the stack.
int gReplyWaits = 0;

// How a step finds the pump.
enum class Pumped {
    Ask,        // asked for what is there now, before anything runs
    JustWaited, // a wait has just ended and handed over its events: not asked again
    NotAsked,   // the first step of a loop: neither the pump nor the fds are asked (the wait
                // that follows hands Qt's events over and ends at once on a readable fd)
};

bool stepOnce(Pumped pumped = Pumped::Ask) {
    auto& s = st();
    // Back in the loop: what changed is painted, once; while the program
    // waits for a reply, within the interim paint interval.
    if (gReplyWaits > 0) flushViewSoon();
    else flushView();
    if (ls().pump && pumped == Pumped::Ask) ls().pump->wait(0, watchedFds());
    if (!s.deferred.empty()) {
        auto [fn, data] = s.deferred.front();
        s.deferred.pop_front();
        if (fn) {
            CallbackScope scope;
            fn(data);
        }
        return true;
    }
    if (!s.input.empty()) {
        Input in = std::move(s.input.front());
        s.input.pop_front();
        dispatchInput(std::move(in));
        return true;
    }
    if (fireDueTimer()) return true;
    if (pumped == Pumped::NotAsked) return false;
    // The pump has just looked at the fds (a wait of its own, or the one
    // that ended before this step): what it saw readable needs no second look.
    std::vector<int> seen;
    const bool known = ls().pump && ls().pump->seenReadable(seen);
    return dispatchFds(known ? &seen : nullptr);
}

// Blocks until `until` (monotonic), the next timer, input or a readable fd.
// True when it waited in the pump (which then has handed over its events).
bool waitIdle(double until) {
    double now = rt::clock().monotonic();
    double t = std::min(until, nextTimerDue());
    double dt = t - now;
    if (dt <= 0 || anyInputHeld()) return false;
    const std::vector<int>& fds = watchedFds();
    if (ls().idleHook) {
        // A watched fd can wake the loop, so the wait is not endless then.
        double w = std::isinf(dt) && !fds.empty() ? 1.0 : dt;
        if (ls().idleHook(w)) return false;
        if (!st().input.empty() || !st().deferred.empty()) return false;
    }
    Clock& clk = rt::clock();
    if (clk.isFake()) {
        if (!fds.empty()) {
            pump().wait(std::min(dt, kFakeFdPoll), fds);
            std::vector<pollfd> pfds;
            for (int fd : fds) pfds.push_back(pollfd{fd, POLLIN, 0});
            if (::poll(pfds.data(), pfds.size(), 0) > 0) return false;  // data came: no time passes
        }
        if (!st().input.empty()) return false;
        if (std::isinf(dt)) dt = 1.0;  // nothing can wake us: let time move on
        clk.sleepFor(dt);
        return false;
    }
    pump().wait(std::isinf(dt) ? 1.0 : std::min(dt, 1.0), fds);
    return &pump() == ls().pump;
}

bool runLoop(double until, const std::function<bool()>& stop) {
    LoopScope scope;
    // Neither the pump nor the fds are asked before the first step: when
    // nothing else is due, the wait that follows hands over Qt's events and
    // ends at once on a readable fd. (A loop started right after a request
    // was sent saves a look that could not find its reply yet.)
    for (Pumped pumped = Pumped::NotAsked;;) {
        if (stop && stop()) return true;
        const bool first = pumped == Pumped::NotAsked;
        bool did = stepOnce(pumped);
        pumped = Pumped::Ask;
        if (stop && stop()) return true;
        if (rt::clock().monotonic() >= until) {
            // Out of time after the first step: the fds still get their look.
            if (first && !did && dispatchFds(nullptr) && stop) return stop();
            return false;
        }
        if (!did && waitIdle(until)) pumped = Pumped::JustWaited;
    }
}

}  // namespace

void PollPump::wait(double maxSeconds, const std::vector<int>& fds) {
    if (maxSeconds <= 0 && fds.empty()) return;
    int ms = maxSeconds <= 0 ? 0 : static_cast<int>(std::ceil(std::min(maxSeconds, 3600.0) * 1000.0));
    std::vector<pollfd> pfds;
    for (int fd : fds) pfds.push_back(pollfd{fd, POLLIN, 0});
    ::poll(pfds.empty() ? nullptr : pfds.data(), pfds.size(), ms);
}

void setPump(Pump* p) { ls().pump = p; }
Pump& pump() { return ls().pump ? *ls().pump : ls().pollPump; }

int watchFd(int fd, std::function<void()> onReadable, std::function<bool()> buffered) {
    int id = ls().nextWatch++;
    ls().watches[id] = Watch{fd, std::move(onReadable), std::move(buffered)};
    ls().fdsStale = true;
    return id;
}

void unwatchFd(int id) {
    if (ls().watches.erase(id)) ls().fdsStale = true;
}

void suspendWatch(int id, bool suspended) {
    auto it = ls().watches.find(id);
    if (it == ls().watches.end() || it->second.suspended == suspended) return;
    it->second.suspended = suspended;
    ls().fdsStale = true;
}

void closeWatchedFd(int fd) {
    if (fd < 0) return;
    pump().release(fd);
    ::close(fd);
}

void setIdleHook(std::function<bool(double)> hook) { ls().idleHook = std::move(hook); }

bool loopRunning() { return st().loopDepth > 0; }

bool runFor(double seconds, const std::function<bool()>& stop) {
    double until = rt::clock().monotonic() + std::max(0.0, seconds);
    return runLoop(until, stop);
}

int dispatchPending(int limit) {
    LoopScope scope;
    int n = 0;
    while (n < limit && stepOnce()) ++n;
    return n;
}

bool quitRequested() { return st().quit; }

}  // namespace rt

namespace rt::ui {
void postInput(Input in) { internal::st().input.push_back(std::move(in)); }
bool inputPending() { return !internal::st().input.empty(); }
}  // namespace rt::ui

using namespace rt::ui::internal;

int RunUserInterface() {
    st().quit = false;
    rt::runLoop(std::numeric_limits<double>::infinity(), [] { return st().quit; });
    st().quit = false;
    return st().quitCode;
}

int QuitUserInterface(int code) {
    st().quit = true;
    st().quitCode = code;
    return 0;
}

int ProcessSystemEvents() {
    rt::LoopScope scope;
    int n = 0;
    const int limit = 1000;
    while (n < limit && rt::stepOnce()) ++n;
    if (n == 0) {
        rt::waitIdle(rt::clock().monotonic() + rt::kBriefWait);
        while (n < limit && rt::stepOnce()) ++n;
    }
    return 0;
}

int ProcessDrawEvents() {
    rt::ui::flushView();
    return 0;
}

bool ProcessSystemEventsUntil(double seconds, const std::function<bool()>& done) {
    struct ReplyWait {
        ReplyWait() { ++rt::gReplyWaits; }
        ~ReplyWait() { --rt::gReplyWaits; }
    } replyWait;
    rt::Clock& clk = rt::clock();
    const double end = clk.monotonic() + std::max(0.0, seconds);
    for (;;) {
        if (done && done()) return true;
        const double now = clk.monotonic();
        if (now >= end) return false;
        // A fake clock moves in short steps here, so a real peer on a watched
        // fd still gets its time to answer (see waitIdle).
        const double until = clk.isFake() ? std::min(end, now + rt::kBriefWait) : end;
        if (rt::runLoop(until, done)) return true;
    }
}

int PostDeferredCall(DeferredCallbackPtr fn, void* data) {
    if (!fn) return UIE_BAD_VALUE;
    st().deferred.emplace_back(fn, data);
    return 0;
}

int GetUserEvent(int wait, int* panel, int* ctrl) {
    UserEventSink sink;
    st().sinks.push_back(&sink);
    struct Pop {
        UserEventSink* s;
        ~Pop() {
            auto& v = st().sinks;
            v.erase(std::remove(v.begin(), v.end(), s), v.end());
        }
    } pop{&sink};
    if (wait) {
        rt::runLoop(std::numeric_limits<double>::infinity(), [&] { return sink.got; });
    } else {
        rt::LoopScope scope;
        int n = 0;
        while (!sink.got && n < 1000 && rt::stepOnce()) ++n;
    }
    if (!sink.got) return EVENT_NONE;
    if (panel) *panel = sink.panel;
    if (ctrl) *ctrl = sink.ctrl;
    return EVENT_COMMIT;
}
