// Start-up on a real X server: from exec to the main window mapped and
// painted, beside a minimal Qt widgets program built with the same flags.
//
// The bench starts its own Xvfb (or uses $DISPLAY when it is set), watches
// the root window for top-level windows being mapped and reads the top rows
// of the window it waits for until they are no longer one colour (painted).
// The program runs with a settings folder that holds the demonstration's INI
// files (tools/demo/home); it shows its splash ("About Kolvdesk") for 2.0 s
// first, which is subtracted: the aim is the start-up beyond the splash at
// most 1.5 x the minimal program's time to its painted window. The two run
// alternately, several times each; median, min and max are printed.
//
//   startup_x_bench [runs]      (default 5 of each)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The top rows of w hold more than one colour.
bool painted(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    const int rows = std::min(a.height, 64);
    XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(rows), AllPlanes, ZPixmap);
    if (!img) return false;
    const unsigned long first = XGetPixel(img, 0, 0);
    bool more = false;
    for (int y = 0; y < rows && !more; ++y)
        for (int x = 0; x < a.width && !more; ++x) more = XGetPixel(img, x, y) != first;
    XDestroyImage(img);
    return more;
}

std::string nameOf(Display* d, Window w) {
    char* n = nullptr;
    std::string s;
    if (XFetchName(d, w, &n) && n) s = n;
    if (n) XFree(n);
    return s;
}

// Seconds from exec until a top-level window titled `title` is mapped and
// painted (-1 after 20 s); `also` gets the same for a second title on the way.
double timeToWindow(Display* d, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& title, const std::string& alsoTitle, double* also) {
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
    std::vector<Window> mapped;
    double result = -1;
    if (also) *also = -1;
    while (since(t0) < 20.0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) mapped.push_back(e.xmap.window);
        }
        for (Window w : mapped) {
            const std::string n = nameOf(d, w);
            if (also && *also < 0 && n == alsoTitle && painted(d, w)) *also = since(t0);
            if (n == title && painted(d, w)) result = since(t0);
        }
        if (result >= 0) break;
        usleep(500);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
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
        char num[16] = {};
        const ssize_t n = read(fds[0], num, sizeof num - 1);
        close(fds[0]);
        if (n <= 0) return 1;
        display = ":" + std::string(num, static_cast<std::size_t>(n));
        display.erase(display.find_last_not_of("\n") + 1);
    }
    struct StopServer {
        pid_t pid;
        ~StopServer() {
            if (pid <= 0) return;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stopServer{xvfb};
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        std::fprintf(stderr, "startup_x_bench: cannot open display %s\n", display.c_str());
        return 1;
    }

    std::vector<double> prog, splash, mini;
    for (int i = 0; i < runs; ++i) {
        // A fresh copy of the demonstration's settings each time.
        std::string tmpl = (fs::temp_directory_path() / "kolvbench.XXXXXX").string();
        const fs::path home = mkdtemp(tmpl.data());
        for (const auto& f : fs::directory_iterator(demoHome))
            if (f.path().extension() == ".ini") fs::copy_file(f.path(), home / f.path().filename());
        double s = -1;
        const double p = timeToWindow(d, {program}, {"DISPLAY=" + display, "KOLVDESK_HOME=" + home.string()},
                                      "Kolvdesk", "About Kolvdesk", &s);
        fs::remove_all(home);
        const double m = timeToWindow(d, {minimal}, {"DISPLAY=" + display}, "minimal", "", nullptr);
        if (p < 0 || m < 0) {
            std::fprintf(stderr, "startup_x_bench: a window did not appear (program %.3f, minimal %.3f)\n", p, m);
            return 1;
        }
        prog.push_back(p);
        splash.push_back(s);
        mini.push_back(m);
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
    std::printf("start-up on X (%s), exec -> window mapped and painted, %d runs each, alternating:\n", display.c_str(),
                runs);
    line("minimal Qt program:", spread(mini));
    line("program, its splash (\"About Kolvdesk\"):", spread(splash));
    line("program, the main window:", spread(prog));
    line("program, the main window less the 2.0 s splash:", spread(beyond));
    const Spread r = spread(ratio);
    std::printf("  ratio beyond the splash / minimal: median %.2f (min %.2f, max %.2f), aim <= 1.5\n", r.median, r.min,
                r.max);
    return 0;
}
