#pragma once
// STAND-IN for the event loop while the user-interface model (runtime/ui)
// is not in the tree: the same watchFd / unwatchFd / ProcessSystemEvents
// the loop provides, dispatching readable descriptors only. It compiles to
// nothing once runtime/ui/loop.h exists, so the real loop takes over without
// a change to its callers.

#if __has_include("runtime/ui/loop.h")
#include "runtime/ui/loop.h"
#include "runtime/ui/userint.h"
#else
#include <functional>

namespace rt {
// Calls onReadable from ProcessSystemEvents whenever fd is readable
// (level-triggered). Returns an id, never reused.
int watchFd(int fd, std::function<void()> onReadable);
// Stops watching; safe from inside the watcher's own callback.
void unwatchFd(int id);
}  // namespace rt

// Dispatches the readable descriptors; waits at most 5 ms for one. With a
// fake clock installed the clock moves on by the time waited.
int ProcessSystemEvents();
#endif
