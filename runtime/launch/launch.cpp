/*
 * Opens web addresses and files by starting xdg-open as a child process, and collects the child
 * when it ends. openWithDesktop makes the start and puts the pid in one shared list; the other
 * launching functions check their argument and end there. A pid leaves the list through the loop's
 * watch, the next launch or waitLaunched, and the system hands out its exit status only once.
 */
#include "runtime/launch/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/ui/loop.h"

extern char** environ;

namespace rt {

namespace {

// Children whose exit status is still to be collected. The list has no lock, so its users belong
// on one thread.
std::vector<pid_t>& launched() {
    static std::vector<pid_t> pids;
    return pids;
}

// Asks for each listed pid rather than for any child, so children started elsewhere in the program
// keep their status. ECHILD means that this one was collected already.
void reapFinished() {
    auto& pids = launched();
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = pids.erase(it);
        else
            ++it;
    }
}

bool isUrl(std::string_view t) {
    const size_t colon = t.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = t[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

std::string absolutePath(std::string_view target) {
    std::string p = nativePath(target);
    if (!p.empty() && p[0] == '/') return p;
    std::vector<char> cwd(4096);
    if (!::getcwd(cwd.data(), cwd.size())) return {};
    return makePathname(cwd.data(), p);
}

// Reaps pid from the loop when it ends: a pidfd becomes readable then.
void watchExit(pid_t pid, LaunchFailed onFailed) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return;  // no pidfd: reaped by the next launch
    // The callback needs its own watch id, which exists only after watchFd returns; the shared int
    // carries it in.
    auto id = std::make_shared<int>(0);
    *id = watchFd(pidfd, [pid, pidfd, id, onFailed = std::move(onFailed)]() {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) return;  // not ended after all
        // The watch ends before the descriptor closes, because its number can be reused at once.
        unwatchFd(*id);
        closeWatchedFd(pidfd);
        if (r != pid) return;  // reaped elsewhere (waitLaunched)
        std::erase(launched(), pid);
        // An end by signal counts as a failure: signal 15 gives 128 + 15 = 143.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (code != 0 && onFailed) onFailed(code);
    });
}

}  // namespace

int openWithDesktop(std::string_view target, LaunchFailed onFailed) {
    reapFinished();
    // An argument string ends at its first NUL, so such a target would be opened under a shortened
    // name.
    if (target.empty() || target.find('\0') != std::string_view::npos) return -1;
    const std::string arg = isUrl(target) ? std::string(target) : absolutePath(target);
    if (arg.empty()) return -1;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals are inherited through exec, so both are reset for the child. Its
    // own session keeps the terminal's Ctrl+C away from it.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    char program[] = "xdg-open";
    std::string argCopy = arg;
    char* argv[] = {program, argCopy.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself. Zero means that the process was started, not
    // that the target opened.
    if (rc != 0) return -1;
    launched().push_back(pid);
    watchExit(pid, std::move(onFailed));
    return static_cast<int>(pid);
}

int showHelpFile(std::string_view path, LaunchFailed onFailed) {
    const std::string p = nativePath(path);
    if (GetFileInfo(p.c_str(), nullptr) != 1) return -1;
    return openWithDesktop(p, std::move(onFailed));
}

bool isDottedQuad(std::string_view text) {
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t digits = 0;
        int value = 0;
        // Stopping at four digits is enough to refuse the part and keeps value at 9999 or below.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        if (digits > 1 && text[i - digits] == '0') return false;  // no leading zeros
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    return i == text.size();
}

// Blocks the calling thread and polls every 5 ms. After a timeout the pid stays listed, so the
// call can be repeated; an end by signal also gives -1.
int waitLaunched(int pid, double timeoutSeconds) {
    auto& pids = launched();
    bool known = false;
    for (pid_t p : pids) known = known || p == pid;
    if (!known) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            std::erase(pids, pid);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (r < 0) {
            std::erase(pids, pid);
            return -1;
        }
        // Tested after waitpid, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace rt

int InetLaunchDefaultWebBrowser(const char* address) {
    if (!address) return -1;
    std::string_view a(address);
    while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.remove_prefix(1);
    while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.remove_suffix(1);
    if (!rt::isDottedQuad(a)) return -1;
    // -2 tells a failed start from the -1 of a refused address.
    return rt::openWithDesktop("http://" + std::string(a) + "/") > 0 ? 0 : -2;
}

int HtmlHelpA(void*, const char* path, unsigned int, unsigned long, rt::LaunchFailed onFailed) {
    return path && rt::showHelpFile(path, std::move(onFailed)) > 0 ? 1 : 0;
}
