// Start of the view: InitCVIRTEEx with and without a display.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

// The display tests start this same program again through runChild, with a filter that picks
// ChildWithoutDisplay, so a crash inside Qt ends only the child. The result comes back as the
// child's exit code and its standard error, which the parent checks. StartView stays in this
// process and checks the number format and a second start after resetAll.
extern char** environ;

namespace {

// Run by the test below in a process of its own, without a display.
TEST(Start, ChildWithoutDisplay) {
    // runChild sets this variable; in an ordinary run of all tests it is absent and the test
    // skips.
    if (!std::getenv("KOLVDESK_NO_DISPLAY_CHILD")) GTEST_SKIP() << "run by NoDisplayGivesOneLine";
    static char name[] = "kolvdesk";
    static char* argv[] = {name, nullptr};
    EXPECT_EQ(InitCVIRTEEx(0, argv, 0), 0);
}

// Runs this test program again, with the environment changed, and returns
// the child's standard error.
std::string runChild(const std::vector<std::string>& extraEnv, int* exitCode) {
    char exe[4096] = {};
    // readlink writes no terminating zero; the last byte of the cleared buffer is kept for it.
    if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return "no /proc/self/exe";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        // Dropped first, so that an inherited DISPLAY=:0 cannot stand ahead of the caller's
        // DISPLAY=:987 in the list.
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("KOLVDESK_NO_DISPLAY_CHILD=1");
    for (auto& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    // These pointers go into the strings of env, which must not change from here until the spawn.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string errFile = testing::TempDir() + "/nodisplay-" + std::to_string(::getpid()) + ".err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::string filter = "--gtest_filter=Start.ChildWithoutDisplay";
    char* args[] = {exe, filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, &fa, nullptr, args, envp.data()) != 0) return "spawn failed";
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    // The error file is complete only once the child has ended. Death by a signal gives -1, so the
    // callers' check for 0 fails.
    if (::waitpid(pid, &status, 0) != pid) return "wait failed";
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(errFile);
    std::stringstream ss;
    ss << f.rdbuf();
    ::unlink(errFile.c_str());
    return ss.str();
}

TEST(Start, NoDisplayGivesOneLine) {
    int code = 0;
    std::string err = runChild({}, &code);
    EXPECT_EQ(code, 0) << "the child crashed inside Qt: " << err;
    EXPECT_NE(err.find("kolvdesk: no display available (set DISPLAY or QT_QPA_PLATFORM)\n"), std::string::npos) << err;
}

TEST(Start, UnreachableDisplayGivesOneLine) {
    int code = 0;
    std::string err = runChild({"DISPLAY=:987"}, &code);
    EXPECT_EQ(code, 0) << "the child crashed inside Qt: " << err;
    EXPECT_NE(err.find("kolvdesk: no display available (cannot open display \":987\")\n"), std::string::npos) << err;
}

class StartView : public viewtest::ViewTest {};

TEST_F(StartView, NumbersKeepTheirPointAfterQtStarts) {
    // A null locale only asks. Qt takes over the user's locale on Unix, and one with a decimal
    // comma would print 2,5 below.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5");
    // Started again (after resetAll): the view is installed again.
    rt::ui::resetAll();
    viewtest::startOnce();
    EXPECT_NE(rt::ui::view(), nullptr);
    EXPECT_NE(rt::ui::dialogs(), nullptr);
}

}  // namespace
