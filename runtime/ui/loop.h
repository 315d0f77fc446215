#pragma once
// The event loop. One user-interface thread; callbacks run only from
// RunUserInterface, ProcessSystemEvents, a waiting GetUserEvent, and the test
// helpers below that run the loop (runFor, dispatchPending).
//
// Each pass of the loop dispatches one thing, in this order: a deferred call
// (PostDeferredCall), a piece of user input (model.h postInput), a due timer
// tick, a readable file descriptor (watchFd). When nothing is pending the loop
// blocks in the Pump until the next timer deadline or the caller's deadline,
// whichever comes first; it never spins.
//
// With a FakeClock installed (runtime/clock.h) a wait with nothing to do
// advances the fake clock instead of sleeping, so timers tick at once in
// tests. While file descriptors are watched the pump still polls them, for at
// most 1 ms of real time per wait, so a real peer gets a chance to answer.
//
// Timers: the first tick of a timer comes `interval` after it was enabled,
// loaded enabled, given a new interval or reset (interval 0: at once). After a
// tick the next one is due `interval` after the tick began (at least 1 ms, so
// a timer left at interval 0 cannot starve the loop). A timer never re-enters
// its own callback; timers of a discarded panel never tick; timers keep
// ticking while popups are up.

#include <functional>
#include <vector>

namespace rt {

// Waits for outside activity on behalf of the loop. The default pump uses
// poll(). The Qt view installs its own that runs the Qt event loop instead
// (QEventLoop::processEvents with WaitForMoreEvents, a single-shot QTimer for
// maxSeconds and a QSocketNotifier per fd); Qt input then reaches the model
// through rt::ui::postInput during that wait.
class Pump {
public:
    virtual ~Pump() = default;
    // Blocks (in real time) until one of fds is readable, user input has been
    // posted (rt::ui::inputPending()), or maxSeconds have passed. maxSeconds 0:
    // only collect what is there now. May return early; the loop checks the
    // fds itself afterwards (poll with time-out 0) unless seenReadable tells.
    virtual void wait(double maxSeconds, const std::vector<int>& fds) = 0;
    // Right after a wait: the fds of that wait it has seen readable, for the
    // loop to dispatch without looking at them again. A pump that saw them
    // all (every fd of the wait looked at) answers true; false makes the
    // loop poll the fds itself.
    virtual bool seenReadable(std::vector<int>& /*fds*/) { return false; }
    // fd is about to be closed: nothing of the pump may watch it any more
    // (a pump may keep watching an fd from one wait to the next).
    virtual void release(int /*fd*/) {}
};

// The poll()-based pump used when nothing else is installed.
class PollPump : public Pump {
public:
    void wait(double maxSeconds, const std::vector<int>& fds) override;
};

// Installs a pump (the caller keeps it alive); nullptr restores the default.
void setPump(Pump* p);
Pump& pump();

// Calls onReadable from the loop whenever fd is readable (level-triggered:
// again on the next pass if data is left). Returns an id, never reused.
// buffered, when given, tells that the watcher holds input it has already
// read from fd and not yet handed on: while it answers true the watch counts
// as readable whatever the fd says, and the loop does not block.
int watchFd(int fd, std::function<void()> onReadable, std::function<bool()> buffered = nullptr);
// Stops watching; safe from inside the watcher's own callback.
void unwatchFd(int id);
// A suspended watch is neither dispatched nor waited on until it is resumed
// (a watcher keeps its watch while it runs a nested loop, without being
// called again from it).
void suspendWatch(int id, bool suspended);
// Closes an fd that the loop watches or watched (unwatch it first): the pump
// lets go of it before it is closed.
void closeWatchedFd(int fd);

// Called when the loop is about to block for waitSeconds (infinity when no
// timer, fd or deadline can wake it); returns true when it did something
// (posted input, ...), so the loop looks again before blocking. While
// readable fds alone keep the loop from ever blocking (a peer that floods),
// it is also called (waitSeconds 0) once a second of real time, as the
// user's input reaches a real view at every step. The test driver installs
// one to play its script. nullptr removes it.
void setIdleHook(std::function<bool(double waitSeconds)> hook);

// True while any loop (RunUserInterface, ProcessSystemEvents, GetUserEvent,
// runFor, dispatchPending) is running on the stack.
bool loopRunning();

// Runs the loop until the clock has advanced by `seconds` (with a fake clock
// this takes no real time) or until stop() returns true; returns stop()'s last
// answer. Test helper; program code uses RunUserInterface.
bool runFor(double seconds, const std::function<bool()>& stop = nullptr);
// Dispatches everything pending now (input, deferred calls, due timers,
// readable fds) without waiting. At most `limit` dispatches.
int dispatchPending(int limit = 10000);

// True after QuitUserInterface until the next RunUserInterface starts.
bool quitRequested();

}  // namespace rt
