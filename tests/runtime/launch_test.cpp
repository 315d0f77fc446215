// Launching through a stand-in xdg-open that records the arguments it got.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/launch/launch.h"
#include "runtime/ui/loop.h"
#include "tests/runtime/test_util.h"

namespace {

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = bin_.file("xdg-open");
        // Writes its argument count and arguments, each ended by a NUL.
        testutil::writeAll(script,
                           "#!/bin/sh\n"
                           "printf '%s\\0' \"$#\" \"$@\" > \"$KOLV_TEST_LOG.part\" && "
                           "mv \"$KOLV_TEST_LOG.part\" \"$KOLV_TEST_LOG\"\n");
        chmod(script.c_str(), 0755);
        const char* old = getenv("PATH");
        const std::string path = bin_.path() + ":" + (old ? old : "/usr/bin:/bin");
        path_.emplace("PATH", path.c_str());
        log_.emplace("KOLV_TEST_LOG", logFile().c_str());
    }
    std::string logFile() const { return out_.file("args"); }

    // The arguments the opener of pid got, after it ended.
    std::vector<std::string> argsOf(int pid) {
        EXPECT_GT(pid, 0);
        if (pid <= 0) return {};
        EXPECT_EQ(rt::waitLaunched(pid, 10.0), 0);
        const std::string raw = testutil::readAll(logFile());
        std::filesystem::remove(logFile());
        std::vector<std::string> parts;
        size_t at = 0;
        while (at < raw.size()) {
            const size_t end = raw.find('\0', at);
            parts.push_back(raw.substr(at, end - at));
            at = end + 1;
        }
        return parts;
    }
    bool launchedAnything() const { return std::filesystem::exists(logFile()); }

    testutil::TempDir bin_, out_;
    std::optional<testutil::ScopedEnv> path_, log_;
};

TEST_F(Launch, TheTargetIsOneArgumentAndNoShellSeesIt) {
    const std::string hostile = out_.file("report $(touch pwned) `touch pwned2`; rm -rf x | y & \"q\" 'p'.xlsx");
    EXPECT_EQ(argsOf(rt::openWithDesktop(hostile)), (std::vector<std::string>{"1", hostile}));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));

    // A relative path becomes absolute: "-h" can never reach the opener as an option.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(argsOf(rt::openWithDesktop("-h")), (std::vector<std::string>{"1", std::string(cwd) + "/-h"}));
    EXPECT_EQ(argsOf(rt::openWithDesktop("http://10.0.0.1/")), (std::vector<std::string>{"1", "http://10.0.0.1/"}));
    EXPECT_EQ(rt::openWithDesktop(""), -1);
}

TEST_F(Launch, HelpFileMustExist) {
    std::filesystem::create_directories(out_.file("help"));
    testutil::writeAll(out_.file("help/Kolv_E.chm"), "chm");
    const std::string winPath = out_.path() + "\\help\\Kolv_E.chm";
    EXPECT_EQ(argsOf(rt::showHelpFile(winPath)), (std::vector<std::string>{"1", out_.file("help/Kolv_E.chm")}));
    EXPECT_EQ(HtmlHelpA(nullptr, (out_.path() + "\\help\\Kolv_D.chm").c_str(), 1, 0), 0);
    EXPECT_FALSE(launchedAnything());
}

TEST_F(Launch, BrowserTakesOnlyADottedQuad) {
    EXPECT_EQ(InetLaunchDefaultWebBrowser(" 192.168.1.10 "), 0);
    // The call does not hand back the pid: wait for the log instead.
    for (int i = 0; i < 500 && !launchedAnything(); ++i) usleep(10000);  // the log appears whole (mv)
    const std::string raw = testutil::readAll(logFile());
    EXPECT_EQ(raw, std::string("1\0http://192.168.1.10/\0", 23));
    std::filesystem::remove(logFile());

    const char* refused[] = {"",         "1.2.3",       "1.2.3.4.5",       "256.1.1.1",     "01.2.3.4",
                             "1..2.3",   "1.2.3.4;id",  "1.2.3.4/evil",    "-1.2.3.4",      "a.b.c.d",
                             "1.2.3.4a", "0x1.2.3.4",   "http://1.2.3.4",  "1.2.3.4:80",    "1.2.3. 4",
                             "1234.1.1.1", "1.2.3.4\n", "$(id).1.1.1"};
    for (const char* a : refused) {
        SCOPED_TRACE(a);
        EXPECT_EQ(InetLaunchDefaultWebBrowser(a), -1);
    }
    EXPECT_EQ(InetLaunchDefaultWebBrowser(nullptr), -1);
    usleep(50000);
    EXPECT_FALSE(launchedAnything());
    EXPECT_TRUE(rt::isDottedQuad("0.0.0.0"));
    EXPECT_TRUE(rt::isDottedQuad("255.255.255.255"));
}

// An opener that was started but could not open the file (xdg-open found no
// viewer: exit status 3 or 4) is reported from the loop when it ends, and
// every opener is reaped then, whether it failed or not.
TEST(LaunchedOpener, AFailureAfterTheStartIsReportedAndEveryOpenerIsReaped) {
    testutil::TempDir bin;
    const std::string script = bin.file("xdg-open");
    testutil::writeAll(script, "#!/bin/sh\ncase \"$1\" in *fails*) exit 4;; esac\nexit 0\n");
    chmod(script.c_str(), 0755);
    testutil::ScopedEnv path("PATH", (bin.path() + ":/usr/bin:/bin").c_str());

    struct Case {
        const char* target;
        int reported;  // exit status passed to the failure callback, 0: none
    };
    for (const Case c : {Case{"/tmp/help-fails.chm", 4}, Case{"/tmp/help-opens.chm", 0}}) {
        SCOPED_TRACE(c.target);
        int reported = 0;
        const int pid = rt::openWithDesktop(c.target, [&](int status) { reported = status; });
        ASSERT_GT(pid, 0);
        // A zombie keeps its /proc entry until it is reaped.
        const std::string proc = "/proc/" + std::to_string(pid);
        rt::runFor(10.0, [&] { return !std::filesystem::exists(proc); });
        EXPECT_FALSE(std::filesystem::exists(proc)) << "no zombie is left";
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(LaunchWithoutOpener, ReportsFailure) {
    testutil::TempDir empty;
    testutil::ScopedEnv path("PATH", empty.path().c_str());
    EXPECT_EQ(rt::openWithDesktop("/tmp/x.xlsx"), -1);
    EXPECT_EQ(InetLaunchDefaultWebBrowser("10.1.2.3"), -2);
}

}  // namespace
