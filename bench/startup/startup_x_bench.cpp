// Start-up on a real X server: from exec to the main window mapped and
// painted, beside a minimal Qt widgets program built with the same flags.
//
// The bench starts its own Xvfb (or uses $DISPLAY when it is set) and
// follows, through the X Damage extension, every drawing into each top-level
// window from the moment the window is created. A window counts as painted
// at its last drawing before it stays unchanged for half a second: for the
// program that is the background window with its menu bar, toolbar and main
// panel drawn, not the first drawing of its menu bar alone. Nothing polls the
// window's pixels, so the X server serves the program, not the bench.
// The program runs with a settings folder that holds the demonstration's INI
// files (tools/demo/home); it shows its splash ("About Kolvdesk") for the
// 2.0 s its start-up prescribes, which is subtracted: the aim is the start-up
// beyond the splash at most 1.5 x the minimal program's time to its painted
// window. The two run alternately, several times each; median, min and max
// are printed.
//
//   startup_x_bench [runs]      (default 5 of each)
//
// The minimal program also runs maximized, its window as large as the
// program's main window: printed beside, for what the window size alone costs.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The one-minute load average, to print beside the figures.
std::string loadAverage() {
    char buf[64] = {};
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return "?";
    const bool ok = std::fscanf(f, "%63s", buf) == 1;
    std::fclose(f);
    return ok ? buf : "?";
}

// A window may be gone before the bench gets to it.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

std::string nameOf(Display* d, Window w) {
    char* n = nullptr;
    std::string s;
    if (XFetchName(d, w, &n) && n) s = n;
    if (n) XFree(n);
    return s;
}

// What the bench saw of one top-level window.
struct Seen {
    Damage damage = 0;
    double mapped = -1;       // seconds from exec
    double lastDrawn = -1;    // the last drawing into it
    std::string name;
};

constexpr double Settled = 0.5;   // unchanged this long: painted

// Seconds from exec until the top-level window titled `title` is mapped and
// painted (-1 after 20 s); `also` gets the time a second window titled
// `alsoTitle` was last drawn before that.
double timeToWindow(Display* d, int damageEvent, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env, const std::string& title, const std::string& alsoTitle,
                    double* also) {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);   // drop what came before
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "KOLVDESK_HOME=", 14) != 0) envp.push_back(*e);
    envp.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    std::map<Window, Seen> seen;
    double result = -1;
    if (also) *also = -1;
    const int fd = ConnectionNumber(d);
    while (since(t0) < 20.0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            const double now = since(t0);
            if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d)) {
                // Followed from its creation, so no drawing is missed.
                seen[e.xcreatewindow.window].damage =
                    XDamageCreate(d, e.xcreatewindow.window, XDamageReportRawRectangles);
            } else if (e.type == MapNotify) {
                auto it = seen.find(e.xmap.window);
                if (it != seen.end()) {
                    it->second.mapped = now;
                    it->second.name = nameOf(d, e.xmap.window);
                }
            } else if (e.type == damageEvent + XDamageNotify) {
                auto* de = reinterpret_cast<XDamageNotifyEvent*>(&e);
                auto it = seen.find(de->drawable);
                if (it != seen.end() && it->second.mapped >= 0) it->second.lastDrawn = now;
            }
        }
        for (auto& [w, s] : seen) {
            if (s.name == title && s.lastDrawn >= 0 && since(t0) - s.lastDrawn >= Settled) result = s.lastDrawn;
            if (also && s.name == alsoTitle && s.lastDrawn >= 0) *also = s.lastDrawn;
        }
        if (result >= 0) break;
        fd_set in;
        FD_ZERO(&in);
        FD_SET(fd, &in);
        timeval tv{0, 5000};
        select(fd + 1, &in, nullptr, nullptr, &tv);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    for (auto& [w, s] : seen)
        if (s.damage) XDamageDestroy(d, s.damage);
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    XSync(d, True);
    return result;
}

struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? Spread{} : Spread{v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path build = self.parent_path().parent_path().parent_path();   // build/bench/startup/..
    const std::string program = (build / "kolvdesk").string();
    const std::string minimal = (self.parent_path() / "startup_minimal_qt").string();
    const fs::path demoHome = fs::path(KOLV_SOURCE_DIR) / "tools" / "demo" / "home";

    // An X server of our own unless one is given.
    pid_t xvfb = 0;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const std::string fdArg = std::to_string(fds[1]);
        const char* xargs[] = {"Xvfb", "-displayfd", fdArg.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               nullptr};
        posix_spawn_file_actions_t quiet;   // its output (and our stdout) not kept open by it
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&quiet, fds[0]);
        const int spawned = posix_spawnp(&xvfb, "Xvfb", &quiet, nullptr, const_cast<char**>(xargs), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            std::fprintf(stderr, "startup_x_bench: cannot start Xvfb\n");
            return 1;
        }
        close(fds[1]);
        // The server writes its number and then a newline: the pipe stays
        // open until both are read (a server whose write fails exits).
        std::string num;
        char ch = 0;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n') num += ch;
        close(fds[0]);
        if (num.empty()) {
            std::fprintf(stderr, "startup_x_bench: Xvfb did not say its display number\n");
            return 1;
        }
        display = ":" + num;
    }
    struct StopServer {
        pid_t pid;
        ~StopServer() {
            if (pid <= 0) return;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stopServer{xvfb};
    // A server just started may take a moment to accept connections.
    Display* d = nullptr;
    for (int i = 0; i < 500 && !(d = XOpenDisplay(display.c_str())); ++i) usleep(10000);
    if (!d) {
        std::fprintf(stderr, "startup_x_bench: cannot open display %s\n", display.c_str());
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
        std::fprintf(stderr, "startup_x_bench: the X server %s has no Damage extension\n", display.c_str());
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);

    const std::string loadBefore = loadAverage();
    std::vector<double> prog, splash, mini, miniMax;
    for (int i = 0; i < runs; ++i) {
        // A fresh copy of the demonstration's settings each time.
        std::string tmpl = (fs::temp_directory_path() / "kolvbench.XXXXXX").string();
        const fs::path home = mkdtemp(tmpl.data());
        for (const auto& f : fs::directory_iterator(demoHome))
            if (f.path().extension() == ".ini") fs::copy_file(f.path(), home / f.path().filename());
        double s = -1;
        const double p = timeToWindow(d, damageEvent, {program}, {"DISPLAY=" + display, "KOLVDESK_HOME=" + home.string()},
                                      "Kolvdesk", "About Kolvdesk", &s);
        fs::remove_all(home);
        const double m = timeToWindow(d, damageEvent, {minimal}, {"DISPLAY=" + display}, "minimal", "", nullptr);
        const double mm =
            timeToWindow(d, damageEvent, {minimal, "--maximized"}, {"DISPLAY=" + display}, "minimal", "", nullptr);
        if (p < 0 || m < 0 || mm < 0) {
            std::fprintf(stderr, "startup_x_bench: a window did not appear (program %.3f, minimal %.3f)\n", p, m);
            return 1;
        }
        prog.push_back(p);
        splash.push_back(s);
        mini.push_back(m);
        miniMax.push_back(mm);
    }
    XCloseDisplay(d);

    constexpr double Splash = 2.0;
    std::vector<double> beyond, ratio;
    for (int i = 0; i < runs; ++i) {
        beyond.push_back(prog[static_cast<std::size_t>(i)] - Splash);
        ratio.push_back(beyond.back() / mini[static_cast<std::size_t>(i)]);
    }
    auto line = [](const char* what, const Spread& s) {
        std::printf("  %-44s median %7.1f ms (min %7.1f, max %7.1f)\n", what, 1e3 * s.median, 1e3 * s.min, 1e3 * s.max);
    };
    std::printf("start-up on X (%s), exec -> window mapped and painted, %d runs each, alternating (load %s -> %s):\n",
                display.c_str(), runs, loadBefore.c_str(), loadAverage().c_str());
    line("minimal Qt program:", spread(mini));
    line("minimal Qt program, maximized (not the aim):", spread(miniMax));
    line("program, its splash (\"About Kolvdesk\"):", spread(splash));
    line("program, the main window:", spread(prog));
    line("program, the main window less the 2.0 s splash:", spread(beyond));
    const Spread r = spread(ratio);
    std::printf("  ratio beyond the splash / minimal: median %.2f (min %.2f, max %.2f), aim <= 1.5\n", r.median, r.min,
                r.max);
    return 0;
}
