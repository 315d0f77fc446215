#pragma once
// Runs the whole program (start-up to shutdown) headless through the test
// driver, with the fake clock, a fresh per-user folder and a chosen program
// folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Kolv.h"
#include "runtime/clock.h"
#include "runtime/toolbar/toolbar.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/model.h"
#include "runtime/ui/testdriver.h"
#include "tests/support/messages.h"
#include "tests/runtime/test_util.h"

namespace startup_test {

inline const std::string kResources = KOLV_SOURCE_DIR "/resources";

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Replaces "key = old" by "key = value" in an INI text; false when the key
// is not there.
inline bool setIniValue(std::string& text, const std::string& key, const std::string& value) {
    const std::string head = "\n" + key + " = ";
    auto at = text.find(head);
    if (at == std::string::npos) return false;
    at += head.size();
    text.replace(at, text.find_first_of("\r\n", at) - at, value);
    return true;
}

// The live toolbar strips on a panel.
inline int toolbarStrips(int parent) {
    int n = 0;
    for (int h : rt::ui::panels()) {
        const rt::ui::Panel* p = rt::ui::panel(h);
        int mark = 0;
        if (p && p->parent == parent && GetPanelAttribute(h, ATTR_TOOLBAR_STRIP, &mark) >= 0 && mark == 1) ++n;
    }
    return n;
}

inline bool toolbarVisible(ToolbarType tb) {
    int v = 0;
    return Toolbar_GetAttribute(tb, TOOLBAR_ATTR_VISIBLE, &v) >= 0 && v == 1;
}

// The checked items among 41..44 of the menu bar.
inline std::vector<int> checkedLanguages(const rt::test::Driver& ui, int menuBar) {
    std::vector<int> on;
    for (int i = 41; i <= 44; ++i)
        if (ui.menuChecked(menuBar, i)) on.push_back(i);
    return on;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        homeEnv = std::make_unique<testutil::ScopedEnv>("KOLVDESK_HOME", home.path().c_str());
        useProject(kResources);
        kolv::ResetProgramState();
    }

    void useProject(const std::string& dir) {
        projectEnv.reset();
        projectEnv = std::make_unique<testutil::ScopedEnv>("KOLVDESK_PROJECT_DIR", dir.c_str());
    }

    // A copy of the program folder to break things in.
    std::string copyResources() {
        const std::string dir = scratch.file("program");
        std::filesystem::copy(kResources, dir, std::filesystem::copy_options::recursive);
        useProject(dir);
        return dir;
    }

    void storeIni(const std::string& name, const std::string& text) { writeFile(home.file(name), text); }

    // The demonstration's settings (tools/demo/home: the gateway 127.0.0.1
    // with units 1 and 2) in the per-user folder; a port above 0 in place of
    // the gateway's port 1502, a language from 0 as "Language".
    void storeDemoSettings(int port = 0, int language = -1) {
        for (const auto& e : std::filesystem::directory_iterator(KOLV_SOURCE_DIR "/tools/demo/home")) {
            std::string text = readFile(e.path().string());
            if (port > 0 && e.path().filename() == "KolvTCP.ini") {
                ASSERT_TRUE(setIniValue(text, "TCPPort", std::to_string(port))) << text;
            }
            if (language >= 0 && e.path().filename() == "Kolv.ini") {
                ASSERT_TRUE(setIniValue(text, "Language", std::to_string(language))) << text;
            }
            storeIni(e.path().filename().string(), text);
        }
    }
    std::string storedIni(const std::string& name) { return readFile(home.file(name)); }

    // Queues a step that runs when the user interface next waits for input.
    void then(std::function<void()> step) { ui.then(std::move(step)); }

    // Runs the program. Queued steps run as the user interface waits; after
    // them the program is ended (QuitUserInterface) unless a step ended it.
    int run() {
        ui.then([] {
            if (!rt::quitRequested()) QuitUserInterface(0);
        });
        char arg0[] = "kolvdesk";
        char* argv[] = {arg0, nullptr};
        return kolv::KolvMain(1, argv);
    }

    testutil::TempDir home, scratch;
    std::unique_ptr<testutil::ScopedEnv> homeEnv, projectEnv;
    rt::ScopedFakeClock clk;
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui};  // the message panels the user was shown
};

}  // namespace startup_test
