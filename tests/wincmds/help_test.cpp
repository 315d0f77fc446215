// The help command through a stand-in xdg-open that records its arguments.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/Help.h"
#include "app/Kolv.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"

using namespace kolv;

namespace {

// The fixture runs the real help command but puts its own xdg-open first in PATH, so the test sees
// which file would be opened without starting a viewer. SetUp points the program folder at an
// empty temporary directory, Install fills it with the help files a case needs, and Opened sends
// the command and reads back the arguments the script logged. The last test calls HelpPath
// directly and needs none of this.
class Help : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = bin.file("xdg-open");
        // The script writes the argument count and then each argument, all ended by a NUL, so
        // spaces in a path cannot split it. The log is written under another name and moved into
        // place, so the polling in Opened never reads half of it.
        testutil::writeAll(script,
                           "#!/bin/sh\n"
                           "printf '%s\\0' \"$#\" \"$@\" > \"$KOLV_TEST_LOG.part\" && "
                           "mv \"$KOLV_TEST_LOG.part\" \"$KOLV_TEST_LOG\"\n");
        chmod(script.c_str(), 0755);
        const char* old = getenv("PATH");
        path.emplace("PATH", (bin.path() + ":" + (old ? old : "/usr/bin:/bin")).c_str());
        log.emplace("KOLV_TEST_LOG", out.file("args").c_str());
        project.emplace("KOLVDESK_PROJECT_DIR", program.path().c_str());
        ResetProgramState();
    }

    void Install(const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(program.file(name)).parent_path());
        testutil::writeAll(program.file(name), "ITSF");
    }

    // The arguments the viewer got from one help command ({} when none was started).
    std::vector<std::string> Opened(int language, bool expectViewer = true) {
        Language = language;
        CmHelpContents(0, 46, nullptr, 0);
        const std::string logFile = out.file("args");
        // Polls every 10 ms, for up to 5 seconds when a viewer is expected, but only 0.2 seconds
        // when none should start, as that case always waits the full time.
        for (int i = 0; i < (expectViewer ? 500 : 20) && !std::filesystem::exists(logFile); ++i) usleep(10000);
        if (!std::filesystem::exists(logFile)) return {};
        const std::string raw = testutil::readAll(logFile);
        // Without this the next call would find the old log at once and return its arguments.
        std::filesystem::remove(logFile);
        std::vector<std::string> parts;
        // Every part ends in a NUL, so find succeeds each time: "1", NUL, "a b", NUL gives the
        // parts "1" and "a b", and at ends on the size.
        for (size_t at = 0; at < raw.size();) {
            const size_t end = raw.find('\0', at);
            parts.push_back(raw.substr(at, end - at));
            at = end + 1;
        }
        return parts;
    }
    std::vector<std::string> Viewer(const std::string& file) { return {"1", program.file(file)}; }

    testutil::TempDir bin, out, program;
    // Optional, as their values are put together only in SetUp.
    std::optional<testutil::ScopedEnv> path, log, project;
    rt::test::Driver ui;
};

TEST_F(Help, EachLanguageOpensItsFileOrTheProgramFoldersEnglishOne) {
    Install("help/Kolv_D.chm");
    Install("help/Kolv_E.chm");
    Install("help/Kolv_F.chm");
    Install("Kolv_E.chm");  // the fallback; Dutch is missing
    EXPECT_EQ(Opened(0), Viewer("help/Kolv_D.chm"));
    // Both English files exist here, so this also shows that the one in the help folder wins.
    EXPECT_EQ(Opened(1), Viewer("help/Kolv_E.chm"));
    EXPECT_EQ(Opened(2), Viewer("Kolv_E.chm"));
    EXPECT_EQ(Opened(3), Viewer("help/Kolv_F.chm"));
    // A language an edited settings file made up means English.
    EXPECT_EQ(Opened(-1), Viewer("help/Kolv_E.chm"));
    EXPECT_EQ(Opened(7), Viewer("help/Kolv_E.chm"));
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(Help, WithoutAnyHelpFileTheUserIsTold) {
    // Only the German file exists, so English finds neither its own file nor the fallback.
    Install("help/Kolv_D.chm");
    ui.answerMessage();
    EXPECT_TRUE(Opened(1, false).empty());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].text.find(program.file("Kolv_E.chm")), std::string::npos) << ui.messages()[0].text;
}

TEST(HelpPath, FallsBackOnlyWhenTheLanguagesFileIsMissing) {
    testutil::TempDir dir;
    std::filesystem::create_directories(dir.file("help"));
    testutil::writeAll(dir.file("help/Kolv_N.chm"), "ITSF");
    EXPECT_EQ(HelpPath(dir.path().c_str(), 2), dir.path() + "\\help\\Kolv_N.chm");
    // No Kolv_E.chm exists in dir, so the fallback path is expected whether or not there is a file
    // behind it.
    EXPECT_EQ(HelpPath(dir.path().c_str(), 0), dir.path() + "\\Kolv_E.chm");
    EXPECT_EQ(HelpPath(dir.path().c_str(), -5), dir.path() + "\\Kolv_E.chm");
}

}  // namespace
