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

extern char** environ;

namespace {

// Run by the test below in a process of its own, without a display.
TEST(Start, ChildWithoutDisplay) {
    if (!std::getenv("KOLVDESK_NO_DISPLAY_CHILD")) GTEST_SKIP() << "run by NoDisplayGivesOneLine";
    static char name[] = "kolvdesk";
    static char* argv[] = {name, nullptr};
    EXPECT_EQ(InitCVIRTEEx(0, argv, 0), 0);
}

TEST(Start, NoDisplayGivesOneLine) {
    std::string self;
    {
        std::ifstream cmd("/proc/self/cmdline");
        std::getline(cmd, self, '\0');
    }
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("KOLVDESK_NO_DISPLAY_CHILD=1");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string errFile = testing::TempDir() + "/nodisplay.err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::string filter = "--gtest_filter=Start.ChildWithoutDisplay";
    char* args[] = {exe, filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe, &fa, nullptr, args, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child crashed inside Qt";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream f(errFile);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_NE(ss.str().find("kolvdesk: no display available (set DISPLAY or QT_QPA_PLATFORM)\n"), std::string::npos)
        << ss.str();
}

class StartView : public viewtest::ViewTest {};

TEST_F(StartView, NumbersKeepTheirPointAfterQtStarts) {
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
