#pragma once
// Handing a file or an address to the desktop: the help viewer, the web
// browser, the spreadsheet application.
//
// Everything goes through `xdg-open` (found on PATH), started with
// posix_spawn and the target as its one argument: never through a shell,
// so nothing in a file name or address is interpreted. The opener runs in a
// session of its own with standard input from /dev/null; the call does not
// wait for it. The event loop reaps each opener when it ends and tells the
// caller when it ended with a failure (xdg-open found no program for the
// file, or the program could not open it).

#include <functional>
#include <string>
#include <string_view>

namespace rt {

// Starts `xdg-open target`. A target that is not a URL ("scheme://...") is
// a path: '\' becomes '/' and a relative path is made absolute, so the
// argument can never be taken for an option. Returns the opener's process
// id, or -1 when the target is empty or xdg-open cannot be started.
// onFailed, when given, is called from the event loop with the opener's exit
// status once it has ended with a non-zero status.
using LaunchFailed = std::function<void(int exitStatus)>;
int openWithDesktop(std::string_view target, LaunchFailed onFailed = {});

// Opens a help file (a path that may use '\') with the desktop's viewer.
// Returns the opener's process id, or -1 when the file does not exist or
// cannot be handed on; onFailed as for openWithDesktop.
int showHelpFile(std::string_view path, LaunchFailed onFailed = {});

// Four decimal numbers 0..255 joined by '.', without signs, blanks or
// leading zeros ("0" itself is fine).
bool isDottedQuad(std::string_view text);

// Waits up to timeoutSeconds (real time) for a launched opener to end.
// Returns its exit status, or -1 when it did not end in time or is unknown.
int waitLaunched(int pid, double timeoutSeconds);

}  // namespace rt

// Opens "http://<address>/" in the default browser. The address must be a
// dotted-quad IPv4 address (surrounding blanks are dropped); anything else
// is refused. 0, -1 refused address, -2 the browser cannot be started.
int InetLaunchDefaultWebBrowser(const char* address);

// Opens the help file at its contents; window, command and data are
// accepted for the program's call form and not used. Returns 1 when the
// viewer was started, 0 otherwise; onFailed as for rt::openWithDesktop.
int HtmlHelpA(void* window, const char* path, unsigned int command, unsigned long data,
              rt::LaunchFailed onFailed = {});
